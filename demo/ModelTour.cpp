// The tour on a loaded model: the steps that work on any model run as they
// are; those built around places of the built-in scene have variants here that
// use the model's bounds and picks instead; the rest are skipped.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TourInternal.h"

namespace demo {
namespace tour {

// Looks the step up by exact name and hands back the member function for the caller to invoke.
// *pWhy is written on each path, so pWhy must not be null: it is null for a step that runs, the
// row's reason for a skipped one, and a general reason for a name that is not in the table. A null
// return means skip.
CTour::StepFn CTour::ForModel(const std::string& name, const char** pWhy) {
    struct Entry {
        const char* name;
        StepFn run;         // null: skipped
        const char* why;
    };
    // A row with a null function needs a reason beside it, since that text is all the caller gets
    // to explain the skip.
    static const Entry kTable[] = {
        {"start", &CTour::ModelStart, nullptr},
        {"view-all", &CTour::ViewAll, nullptr},
        {"orbit", &CTour::Orbit, nullptr},
        {"pan", &CTour::Pan, nullptr},
        {"zoom", &CTour::Zoom, nullptr},
        {"seek", &CTour::ModelSeek, nullptr},
        {"seek-normal", nullptr, "a wall above a door seen at an angle"},
        {"zoom-window", &CTour::ModelZoomWindow, nullptr},
        {"align", &CTour::Align, nullptr},
        {"level", &CTour::ModelLevel, nullptr},
        {"walk", &CTour::ModelWalk, nullptr},
        {"fly", nullptr, "the tower to fly into"},
        {"terrain", nullptr, "the hills and the path over them"},
        {"views", &CTour::Views, nullptr},
        {"crosshair", &CTour::Crosshair, nullptr},
        {"gestures", &CTour::Gestures, nullptr},
        {"acceleration", nullptr, "the plaza to walk across"},
    };
    for (const Entry& e : kTable) {
        if (name == e.name) {
            *pWhy = e.why;
            return e.run;
        }
    }
    *pWhy = "the built-in scene";
    return nullptr;
}

// Takes its camera and figures from the host's model and navigation data, so nothing here depends
// on the model's size or units.
void CTour::ModelStart() {
    float eye[3], target[3];
    m_h.HomeView(eye, target);
    Cut(eye[0], eye[1], eye[2], target[0], target[1], target[2]);
    Hold(1);
    const refhost::ModelInfo& m = m_h.Model();
    const refhost::NavDefaults& n = m_h.Nav();
    Caption(Format("The reference host shows %s (%s): %u triangles, loaded and ready in %.2f s, up axis %c (%s). "
                   "Navigation is scaled to its size: eye height %.3g, walk speed %.3g per second, collision distance %.3g. "
                   "The component was created with CoCreateInstance and bound to the view.",
                   m_h.ModelPath().c_str(), m.format.c_str(), m.nTriangles, m_h.SceneBuildSeconds(), m.cUp,
                   m.upSource.c_str(), n.fEyeHeight, n.fWalkSpeed, n.fCollisionDistance));
    Fact("triangles", std::to_string(m.nTriangles));
}

// Finds a pixel that shows the model first, because Seek needs something under the cursor and an
// arbitrary model need not cover the exact centre.
void CTour::ModelSeek() {
    Animate(true, 0.5f);
    Check(V()->ViewAll(), "ViewAll");
    m_h.Pump();
    Hold(2);
    // The hit nearest the view's centre, in rings around it.
    const LONG w = m_h.Width(), h = m_h.Height();
    // -1 means no hit yet. A hit cannot produce it: r stays below half the shorter side, so w / 2
    // + dx is at least 1.
    LONG x = -1, y = -1;
    float point[3], normal[3];
    // Square rings grow by two pixels, and the x < 0 tests end all three loops at the first hit.
    // Nearest therefore means the smallest larger offset, not the shortest straight distance.
    for (LONG r = 0; r < std::min(w, h) / 2 && x < 0; r += 2) {
        for (LONG dy = -r; dy <= r && x < 0; dy += 2) {
            for (LONG dx = -r; dx <= r && x < 0; dx += 2) {
                // Skips the inside of the square, which smaller rings have tested. For r = 2 the
                // offsets are -2, 0 and 2, nine pairs, of which (0, 0) is dropped and eight are
                // picked.
                if (std::max(std::labs(dx), std::labs(dy)) != r) continue;
                if (m_h.Host().Pick(w / 2 + dx, h / 2 + dy, point, normal) == S_OK) x = w / 2 + dx, y = h / 2 + dy;
            }
        }
    }
    // Returns before Seek, so on this path no view is recorded and neither fact is written.
    if (x < 0) {
        Caption("Nothing of the model lies near the centre of the whole view, so there is nothing to seek to.");
        return;
    }
    Animate(true, 0.7f);
    float p[3] = {0, 0, 0};
    // p receives the point that the caption and the "point" fact report. The 0.85 here and the 0.7
    // above are repeated as text in the caption, so change them together.
    Check(V()->Seek(x, y, 0.85f, 0, p), "Seek");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("From the whole model (ViewAll), a double-click at pixel (%ld, %ld), the hit nearest the centre of the "
                   "view: Seek picks the point %s under it, makes it the target and moves the eye 85 %% of the way, "
                   "animated over 0.7 s. View recorded (2).",
                   static_cast<long>(x), static_cast<long>(y), Vec3Text(p).c_str()));
    Fact("pixel", Format("%ld,%ld", static_cast<long>(x), static_cast<long>(y)));
    Fact("point", Format("%g,%g,%g", p[0], p[1], p[2]));
}

void CTour::ModelZoomWindow() {
    Animate(true, 0.5f);
    float eye[3], target[3];
    m_h.HomeView(eye, target);
    Cut(eye[0], eye[1], eye[2], target[0], target[1], target[2]);
    Hold(1);
    // A rectangle over the middle of the view, dragged from its top left.
    const LONG w = m_h.Width(), h = m_h.Height();
    // Multiplying before dividing keeps the integer arithmetic from dropping to zero. A 1000 by
    // 800 view gives (300, 240) to (600, 480).
    const LONG x0 = w * 3 / 10, y0 = h * 3 / 10, x1 = w * 6 / 10, y1 = h * 6 / 10;
    const int n = 18;
    LONG px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        // Cosine easing makes the drag start and end slowly: t is about 0.008 at i = 1, 0.5 at i =
        // 9 and 1 at i = 18, so the last step lands on (x1, y1).
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        const LONG nx = x0 + static_cast<LONG>(std::lround((x1 - x0) * t)), ny = y0 + static_cast<LONG>(std::lround((y1 - y0) * t));
        // Takes the fixed corner, the corner of the previous band and the new one. px and py must
        // hold what was drawn last, also for the erase after the loop.
        Check(V()->ZoomArea(m_h.Window(), x0, y0, px, py, nx, ny), "ZoomArea");
        px = nx, py = ny;
        Frame();
        if (i == n) MarkKey();
    }
    Check(V()->ZoomAreaErase(m_h.Window(), x0, y0, px, py), "ZoomAreaErase");
    Frame();
    // ZoomWindow takes fractions of the view measured from the top left, in the order top, left,
    // bottom, right; the 1000 by 800 example gives 0.3, 0.3, 0.6, 0.6.
    const float top = static_cast<float>(y0) / h, left = static_cast<float>(x0) / w;
    const float bottom = static_cast<float>(py) / h, right = static_cast<float>(px) / w;
    Check(V()->ZoomWindow(top, left, bottom, right), "ZoomWindow");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("From the home view, a drag over the middle of the view from (%ld, %ld) to (%ld, %ld) draws the "
                   "component's rubber band; ZoomWindow then zooms to it (top %.2f, left %.2f, bottom %.2f, right %.2f), "
                   "animated. View recorded (3).",
                   static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(px), static_cast<long>(py), top, left,
                   bottom, right));
}

void CTour::ModelLevel() {
    Animate(true, 0.6f);
    // Beside the model at a third of its height, looking at its centre.
    const refhost::ModelInfo& m = m_h.Model();
    float c[3], size = 0.0f;
    // c is the centre of the bounding box and size its longest side, which scales the eye's
    // distance. As half the depth is at most half of size, an eye 0.9 of size from the centre
    // stands at least 0.4 of size in front of the box.
    for (int a = 0; a < 3; ++a) c[a] = 0.5f * (m.bmin[a] + m.bmax[a]), size = std::max(size, m.bmax[a] - m.bmin[a]);
    const float y = m.bmin[1] + (m.bmax[1] - m.bmin[1]) / 3.0f;
    // Eye and target share the height y, so the view starts horizontal and the tilt comes from the
    // loop below.
    Cut(c[0] + 0.4f * size, y, c[2] + 0.9f * size, c[0], y, c[2]);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pitch(0.004f), "Pitch");
        Check(V()->Twist(1.2f), "Twist");
        Frame();
    }
    // The axis is asked of the component, and the same value goes to Level and UndoRoll so that
    // both work against one up direction.
    INT upAxis = -1;
    Check(m_h.Utils()->GetCurrentUpAxis(&upAxis), "GetCurrentUpAxis");
    Check(V()->Level(upAxis, 1, 0), "Level");
    m_h.Pump();
    Hold(3);
    Check(V()->UndoRoll(upAxis), "UndoRoll");
    m_h.Pump();
    Hold(2);
    float up[3];
    m_h.Host().GetUp(up);
    Caption("Beside the model: Pitch tilts the view and Twist rolls it; Level takes the pitch out and UndoRoll sets the "
            "up vector back to the model's up axis, each animated.");
    Fact("up_after", Format("%g,%g,%g", up[0], up[1], up[2]));
}

// Sets up collision checking, walks along -z until blocked or out of frames, then reports the
// distance. Collision detection is switched off again at the end; the yaw, acceleration and
// minimum distance settings stay as set here.
void CTour::ModelWalk() {
    const refhost::ModelInfo& m = m_h.Model();
    const refhost::NavDefaults& n = m_h.Nav();
    Animate(false, 0.5f);
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(V()->SetCollisionMinDistance(n.fCollisionDistance), "SetCollisionMinDistance");
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    // At eye height on the model's ground, in front of it, walking towards its centre.
    const float cx = 0.5f * (m.bmin[0] + m.bmax[0]), depth = m.bmax[2] - m.bmin[2];
    // The start is a quarter of the depth in front of the box, capped at 20 eye heights. With eye
    // height 1.6, a depth of 40 gives 10, while a depth of 200 gives 32 instead of 50.
    const float y = m.bmin[1] + n.fEyeHeight, z0 = m.bmax[2] + std::min(0.25f * depth, 20.0f * n.fEyeHeight);
    Cut(cx, y, z0, cx, y, m.bmin[2]);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    // A walk speed of 1.5 gives a step of 0.2, so the 90 frames cover at most about 18.
    const double step = n.fWalkSpeed / 30.0 * 4.0;
    const float f = -WalkAmount(step);
    int nStopped = 0, i = 0;
    // nStopped is not reset when the eye moves again, so ten still frames in total end the walk.
    for (; i < 90 && nStopped < 10; ++i) {
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Navigate(f, 0.0f), "Navigate");
        Frame();
        m_h.Host().GetEye(after);
        // The threshold grows with the depth because rounding in the coordinates does too: a depth
        // of 40 gives 0.00004. The floor of 1 keeps it above zero for a flat model.
        if (std::fabs(after[2] - before[2]) < 1e-6f * std::max(1.0f, depth)) ++nStopped;
    }
    float eye[3];
    m_h.Host().GetEye(eye);
    Caption(Format("Walking with collision detection (minimum distance %.3g): Navigate steps %.3g forward per frame "
                   "from in front of the model towards its centre at eye height %.3g; it walked %.3g%s.",
                   n.fCollisionDistance, step, n.fEyeHeight, z0 - eye[2],
                   nStopped ? ", until the collision check stopped it" : ""));
    Fact("walked", Format("%g", z0 - eye[2]));
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
}

}  // namespace tour
}  // namespace demo
