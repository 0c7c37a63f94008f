/*
 * Turns viewer state into the strings the windows show: the status line, the messages of the mode
 * keys and the help table. The functions keep no state and draw nothing; only CFrameMeter
 * remembers anything, the times of recent frames, which its caller feeds in and asks back as a
 * mean. Help rows start as the actions of the binding table, lose their method names in
 * PlainWords, and are padded into columns by HelpText.
 */
#include "ViewText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "bindings/ViewBindings.h"

namespace demo {
namespace {

// A length as the status line and the messages give it: two decimals below 10.
std::string Length(double d, const std::string& unit) {
    char text[64];
    // With " m", 9.5 gives "9.50 m" and 12.6 gives "13 m". The unit is an argument and not part of
    // the format, so a percent sign in it does no harm.
    std::snprintf(text, sizeof text, d < 10.0 ? "%.2f%s" : "%.0f%s", d, unit.c_str());
    return text;
}

// A length as set by the user (1.7 m, 0.05): no trailing zeros.
std::string Setting(double d, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g%s", d, unit.c_str());
    return text;
}


// Whether text is a list of the component's method names ("ZoomWindow",
// "Seek, SetHomeView"): words of letters and digits, each a capital followed by
// lower case, separated by commas, slashes or "+".
bool IsMethodList(const std::string& text) {
    // Stays false for empty text or separators alone, which therefore do not count as a list.
    bool bAny = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == '/' || text[i] == '+') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start) return false;
        // A lone capital such as the key W fails the length test, so a part naming keys is not
        // mistaken for a method.
        if (!std::isupper(static_cast<unsigned char>(text[start])) || i - start < 2 ||
            !std::islower(static_cast<unsigned char>(text[start + 1])))
            return false;
        bAny = true;
    }
    return bAny;
}

}  // namespace

std::string StatusText(const StatusInfo& s) {
    std::string text = s.bOrthographic ? "orthographic" : "perspective";
    text += "  distance " + Length(s.dDistance, s.unit);
    text += s.bFly ? "  fly" : "  walk";
    if (s.bTerrain) text += s.bGround ? "  eye " + Length(s.dAbove, s.unit) + " above ground" : "  no ground below";
    char part[64];
    if (s.bDrawing) {
        std::snprintf(part, sizeof part, "  %.1f ms per frame", s.dMsPerFrame);
        text += part;
    } else {
        text += "  idle";
    }
    // iView counts from 0 but is shown from 1: index 2 of 5 reads "views 3/5", and without views
    // it reads "views 0/0".
    std::snprintf(part, sizeof part, "  views %d/%d", s.nViews ? s.iView + 1 : 0, s.nViews);
    text += part;
    if (s.bCollision) text += "  collision";
    if (!s.bAccel) text += "  no accel";
    if (!s.bAnimate) text += "  no anim";
    return text;
}

// Each frame adds one entry to both queues, which must stay equally long because MsPerFrame drops
// their fronts together.
void CFrameMeter::Drawn(double dNow, double dRenderSeconds) {
    m_drawTimes.push_back(dNow);
    m_renderTimes.push_back(dRenderSeconds);
}

bool CFrameMeter::MsPerFrame(double dNow, double* pMs) {
    while (!m_drawTimes.empty() && dNow - m_drawTimes.front() > 1.0) m_drawTimes.pop_front(), m_renderTimes.pop_front();
    // Also keeps the division below from an empty queue. Render times of 0.004 and 0.006 seconds
    // give 1000 * 0.010 / 2 = 5 ms.
    if (m_drawTimes.empty() || dNow - m_drawTimes.back() >= 0.5) return false;
    double sum = 0.0;
    for (double s : m_renderTimes) sum += s;
    *pMs = 1000.0 * sum / static_cast<double>(m_renderTimes.size());
    return true;
}

std::string FlyMessage(bool bFly) {
    return bFly ? "fly mode: W/S forward and back, arrows and page up/down turn, Q/E roll" : "walk mode";
}

std::string CollisionMessage(bool bOn, double dDistance, const std::string& unit) {
    return bOn ? "collision detection on (" + Setting(dDistance, unit) + ")" : "collision detection off";
}

std::string AccelMessage(bool bOn) {
    return bOn ? "acceleration on: walking speed follows the frame time" : "acceleration off: a fixed step per frame";
}

std::string TerrainMessage(bool bOn, bool bGround, double dAbove, const std::string& unit) {
    if (!bOn) return "terrain following off";
    if (!bGround) return "terrain following on, but there is no ground below the eye";
    return "terrain following on: the eye keeps " + Setting(dAbove, unit) + " above the ground";
}

std::string TransitionsMessage(bool bOn) { return bOn ? "animated transitions on" : "animated transitions off"; }

std::string PlainWords(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(" (", i);
        // Without a further " (", or without its closing parenthesis, the loop ends and the rest
        // is copied unchanged after it.
        if (open == std::string::npos) break;
        const size_t close = text.find(')', open);
        if (close == std::string::npos) break;
        out.append(text, i, open - i);
        // The parts between "; " that are not method lists stay.
        const std::string inside = text.substr(open + 2, close - open - 2);
        std::string kept;
        for (size_t b = 0; b <= inside.size();) {
            size_t e = inside.find("; ", b);
            if (e == std::string::npos) e = inside.size();
            const std::string part = inside.substr(b, e - b);
            if (!IsMethodList(part)) kept += (kept.empty() ? "" : "; ") + part;
            // After the last part e is the end of the text, so b passes the size and the loop
            // stops.
            b = e + 2;
        }
        // When only method names stood inside, the parentheses go too, together with the space
        // before them.
        if (!kept.empty()) out += " (" + kept + ")";
        i = close + 1;
    }
    out.append(text, i, std::string::npos);
    return out;
}

HelpRows ViewHelpRows() {
    HelpRows rows;
    for (const ViewBinding& r : ViewBindingTable()) rows.emplace_back(r.keys, PlainWords(r.action));
    return rows;
}

std::string HelpText(const std::string& title, const HelpRows& rows) {
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.first.size());
    std::string text = title + "\n";
    // Pads to the longest key plus two spaces: if that is 6 long, a key of 1 is followed by 7
    // spaces.
    for (const auto& r : rows) text += r.first + std::string(width + 2 - r.first.size(), ' ') + r.second + "\n";
    return text;
}

}  // namespace demo
