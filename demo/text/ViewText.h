// The words of the viewers' windows (vantor-demo view, vantor-vtkviewer): the
// status line, the messages of the mode keys and the help rows, as text; each
// window draws them its own way.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// What the status line reports.
struct StatusInfo {
    bool bOrthographic = false;
    double dDistance = 0.0;
    // Appended to lengths: " m", or empty where the file names no unit.
    std::string unit;
    bool bFly = false;
    // Terrain following: whether there is ground below the eye, and how far.
    bool bTerrain = false;
    bool bGround = false;
    double dAbove = 0.0;
    // The renderer's mean milliseconds per drawn frame, while frames are drawn.
    bool bDrawing = false;
    double dMsPerFrame = 0.0;
    int nViews = 0, iView = 0;
    bool bCollision = false, bAccel = true, bAnimate = true;
};
std::string StatusText(const StatusInfo& s);

// The renderer's time per drawn frame: its mean over the last second, only
// while frames are being drawn (the number of redraws says how often
// something moved, not what the renderer could do).
class CFrameMeter {
public:
    void Drawn(double dNow, double dRenderSeconds);
    // False (idle) when no frame was drawn in the last half second.
    bool MsPerFrame(double dNow, double* pMs);

private:
    std::deque<double> m_drawTimes, m_renderTimes;
};

// The messages of the mode keys.
std::string FlyMessage(bool bFly);
std::string CollisionMessage(bool bOn, double dDistance, const std::string& unit);
std::string AccelMessage(bool bOn);
std::string TerrainMessage(bool bOn, bool bGround, double dAbove, const std::string& unit);
std::string TransitionsMessage(bool bOn);

// The text with the method names in parentheses taken out ("zoom to a
// rectangle (ZoomWindow)" -> "zoom to a rectangle", "roll (Twist; roll in fly
// mode)" -> "roll (roll in fly mode)").
std::string PlainWords(const std::string& text);

using HelpRows = std::vector<std::pair<std::string, std::string>>;
// The key and mouse bindings (keys, what they do in plain words).
HelpRows ViewHelpRows();
// The title and the rows in two aligned columns, one row a line.
std::string HelpText(const std::string& title, const HelpRows& rows);

}  // namespace demo
