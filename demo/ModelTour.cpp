// The tour on a loaded model: the steps that work on any model run as they
// are; those built around places of the built-in scene have variants here that
// use the model's bounds and picks instead; the rest are skipped.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TourInternal.h"

namespace demo {
namespace tour {

CTour::StepFn CTour::ForModel(const std::string& name, const char** pWhy) {
    struct Entry {
        const char* name;
        StepFn run;         // null: skipped
        const char* why;
    };
    static const Entry kTable[] = {
        {"start", &CTour::ModelStart, nullptr},
        {"view-all", &CTour::ViewAll, nullptr},
        {"orbit", &CTour::Orbit, nullptr},
        {"pan", &CTour::Pan, nullptr},
        {"zoom", &CTour::ModelZoom, nullptr},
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
        {"gestures", &CTour::ModelGestures, nullptr},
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

void CTour::ModelStart() {
    float eye[3], target[3];
    m_h.HomeView(eye, target);
    Cut(eye[0], eye[1], eye[2], target[0], target[1], target[2]);
    Hold(1);
    const refhost::ModelInfo& m = m_h.Model();
    const refhost::NavDefaults& n = m_h.Nav();
    // The pace W walks at in vantor-demo view from this view.
    float centre[3], r = 0.0f;
    const double walk = m_h.SceneSphere(centre, &r) ? m_h.WalkSpeed(Distance(), 2.0 * r, false) : n.fWalkSpeed;
    const std::string unit = m_h.UnitSuffix();
    Caption(Format("The reference host shows %s (%s): %u triangles, loaded and ready in %.2f s, up axis %c (%s). "
                   "Navigation is scaled to its size: eye height %.3g%s, the view's W walks %.3g%s per second from here "
                   "(0.3 of the distance to the target), collision distance %.3g%s. "
                   "The component was created with CoCreateInstance and bound to the view.",
                   m_h.ModelPath().c_str(), m.format.c_str(), m.nTriangles, m_h.SceneBuildSeconds(), m.cUp,
                   m.upSource.c_str(), n.fEyeHeight, unit.c_str(), walk, unit.c_str(), n.fCollisionDistance, unit.c_str()));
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
    const LONG x0 = w * 3 / 10, y0 = h * 3 / 10, x1 = w * 6 / 10, y1 = h * 6 / 10;
    const int n = 18;
    LONG px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        const LONG nx = x0 + static_cast<LONG>(std::lround((x1 - x0) * t)), ny = y0 + static_cast<LONG>(std::lround((y1 - y0) * t));
        Check(V()->ZoomArea(m_h.Window(), x0, y0, px, py, nx, ny), "ZoomArea");
        px = nx, py = ny;
        Frame();
        if (i == n) MarkKey();
    }
    Check(V()->ZoomAreaErase(m_h.Window(), x0, y0, px, py), "ZoomAreaErase");
    Frame();
    const float top = static_cast<float>(y0) / h, left = static_cast<float>(x0) / w;
    const float bottom = static_cast<float>(py) / h, right = static_cast<float>(px) / w;
    // Type 5, as the viewers zoom: at the nearest surface the rectangle shows.
    Check(V()->ZoomWindowExt(top, left, bottom, right, 5), "ZoomWindowExt");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("From the home view, a drag over the middle of the view from (%ld, %ld) to (%ld, %ld) draws the "
                   "component's rubber band; ZoomWindowExt then zooms to it (top %.2f, left %.2f, bottom %.2f, right %.2f) "
                   "at the nearest surface it shows, so the eye ends in front of the model, animated. View recorded (3).",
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

void CTour::ModelWalk() {
    const refhost::ModelInfo& m = m_h.Model();
    const refhost::NavDefaults& n = m_h.Nav();
    Animate(false, 0.5f);
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    // Stops a tenth of the model's size in front of it: at the person-sized
    // distance a large model would fill the view with one surface.
    const float size = std::max({m.bmax[0] - m.bmin[0], m.bmax[1] - m.bmin[1], m.bmax[2] - m.bmin[2]});
    const float fStop = std::max(n.fCollisionDistance, 0.1f * size);
    Check(V()->SetCollisionMinDistance(fStop), "SetCollisionMinDistance");
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    // In front of the model, walking towards its centre at the eye height, or
    // where the model is taller than a person, at the height of the surface
    // nearest along the walk (the middle of the model's height otherwise).
    const float cx = 0.5f * (m.bmin[0] + m.bmax[0]), depth = m.bmax[2] - m.bmin[2];
    const float z0 = m.bmax[2] + 0.75f * size;
    float y = m.bmin[1] + n.fEyeHeight;
    if (m.bmax[1] - m.bmin[1] > 4.0f * n.fEyeHeight) y = 0.5f * (m.bmin[1] + m.bmax[1]);
    Cut(cx, y, z0, cx, y, m.bmin[2]);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    // Steps that cover the way to the model in about 60 frames.
    const double step = std::max(static_cast<double>(n.fWalkSpeed) / 30.0 * 4.0, (z0 - m.bmax[2]) / 60.0);
    const float f = -WalkAmount(step);
    int nStopped = 0, i = 0;
    for (; i < 90 && nStopped < 10; ++i) {
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Navigate(f, 0.0f), "Navigate");
        Frame();
        m_h.Host().GetEye(after);
        if (std::fabs(after[2] - before[2]) < 1e-6f * std::max(1.0f, depth)) ++nStopped;
    }
    float eye[3];
    m_h.Host().GetEye(eye);
    Caption(Format("Walking with collision detection (minimum distance %.3g): Navigate steps %.3g forward per frame "
                   "from in front of the model towards its centre at height %.3g; it walked %.3g%s.",
                   fStop, step, y - m.bmin[1], z0 - eye[2],
                   nStopped ? ", until the collision check stopped it" : ""));
    Fact("walked", Format("%g", z0 - eye[2]));
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
}

// Zoom on the model: the target a point in the air in front of the model (half
// its radius outside its bounding sphere, toward the home view's eye), so that
// at the near limit the eye is there, looking at the model close up rather than
// inside it; the drag starts at a 250th of the home distance, which puts the far
// limit (500 times that) at twice the home distance, the model small but in view.
void CTour::ModelZoom() {
    float eye[3], target[3], centre[3], r = 0.0f;
    m_h.HomeView(eye, target);
    if (!m_h.SceneSphere(centre, &r)) return;
    double u[3], len = 0.0;
    for (int a = 0; a < 3; ++a) u[a] = eye[a] - centre[a], len += u[a] * u[a];
    len = std::sqrt(len);
    if (!(len > 0.0)) return;
    const double home = len;
    float t[3];
    for (int a = 0; a < 3; ++a) u[a] /= len, t[a] = static_cast<float>(centre[a] + u[a] * 1.5 * r);
    const double reference = home / 250.0;
    Cut(t[0] + static_cast<float>(u[0] * reference), t[1] + static_cast<float>(u[1] * reference),
        t[2] + static_cast<float>(u[2] * reference), t[0], t[1], t[2]);
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    Check(V()->MotionStarting(), "MotionStarting");
    Hold(1);
    // Even steps of log(distance + r): the model is some r from the target.
    const double kScene = r;
    auto zoomTo = [&](double dNext) {
        const double dNow = Distance();
        Check(V()->Zoom(static_cast<float>(0.5 * (reference / dNext - reference / dNow))), "Zoom");
        Frame();
    };
    const double farLimit = 500.0 * reference;
    const int nOut = 40, nIn = 42, nAtLimit = 8;
    for (int i = 1; i <= nOut; ++i)
        zoomTo(std::exp(std::log(reference + kScene) + (std::log(farLimit + kScene) - std::log(reference + kScene)) * i / nOut) - kScene);
    for (int i = 0; i < nAtLimit; ++i) zoomTo(2.0 * farLimit);
    const float farthest = Distance();
    for (int i = 1; i <= nIn; ++i)
        zoomTo(std::max(1e-5 * reference, std::exp(std::log(farLimit + kScene) + (std::log(kScene) - std::log(farLimit + kScene)) * i / nIn) - kScene));
    for (int i = 0; i < nAtLimit; ++i) zoomTo(1e-6 * reference);
    MarkKey();
    const float nearest = Distance();
    Caption(Format("Zoom moves the eye along the line of sight to the target, here a point in the air in front of the "
                   "model. The drag starts %.3g from it, and that distance becomes Zoom's reference: out, the eye stops "
                   "at the far limit, 500 times the reference, %.3g (further increments leave it there); in, it stops "
                   "at the near limit, %.3g from the target, in front of the model. The amounts are chosen so the "
                   "picture changes evenly.",
                   reference, farthest, nearest));
    Fact("nearest", Format("%g", nearest));
    Fact("farthest", Format("%g", farthest));
    Fact("reference", Format("%g", reference));
}

// The gestures from the home view, the wheel toward the hit nearest the point
// right of and above the centre (the built-in scene's pixel).
void CTour::ModelGestures() {
    float eye[3], target[3];
    m_h.HomeView(eye, target);
    Cut(eye[0], eye[1], eye[2], target[0], target[1], target[2]);
    const LONG w = m_h.Width(), h = m_h.Height();
    LONG x = w * 3 / 4, y = h / 3;
    float p[3], n[3];
    bool bFound = SUCCEEDED(m_h.Host().Pick(x, y, p, n));
    for (LONG r = 2; r < std::max(w, h) && !bFound; r += 2) {
        for (LONG dy = -r; dy <= r && !bFound; dy += 2) {
            for (LONG dx = -r; dx <= r && !bFound; dx += 2) {
                if (std::max(std::labs(dx), std::labs(dy)) != r) continue;
                const LONG px = w * 3 / 4 + dx, py = h / 3 + dy;
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                if (SUCCEEDED(m_h.Host().Pick(px, py, p, n))) x = px, y = py, bFound = true;
            }
        }
    }
    GesturesAt(x, y);
}

}  // namespace tour
}  // namespace demo
