// The steps of the tour, in order: each drives the component as a host would,
// marks its key frame and writes its caption and the facts that the tests check.
#include <algorithm>
#include <cmath>
#include <string>

#include "TourInternal.h"

namespace demo {
namespace tour {

const StepDef CTour::kSteps[] = {
    {"start", "The scene and the component", &CTour::Start, 1},
    {"view-all", "View all", &CTour::ViewAll, 20},
    {"orbit", "Orbit", &CTour::Orbit, 60},
    {"pan", "Pan", &CTour::Pan, 40},
    {"zoom", "Zoom in and out to the limits", &CTour::Zoom, 110},
    {"seek", "Seek", &CTour::Seek, 45},
    {"seek-normal", "Seek with normal alignment", &CTour::SeekNormal, 25},
    {"zoom-window", "Zoom to a rectangle dragged with the rubber band", &CTour::ZoomWindow, 60},
    {"align", "Align to each axis", &CTour::Align, 90},
    {"level", "Level and undo roll", &CTour::Level, 50},
    {"walk", "Walk into a wall", &CTour::Walk, 65},
    {"fly", "Fly into a wall", &CTour::Fly, 70},
    {"terrain", "Terrain following over the hills", &CTour::Terrain, 110},
    {"views", "Recorded views, back and forward", &CTour::Views, 80},
    {"crosshair", "The crosshair", &CTour::Crosshair, 40},
    {"gestures", "Turntable, zoom to the pointer, inertia, home", &CTour::Gestures, 190},
    {"acceleration", "Timer-driven acceleration", &CTour::Acceleration, 45},
};
const size_t CTour::kStepCount = sizeof(CTour::kSteps) / sizeof(CTour::kSteps[0]);

void CTour::Start() {
    Cut(170.0f, 75.0f, 215.0f, 0.0f, 4.0f, 0.0f);
    Hold(1);
    Caption(Format("The reference host shows its built-in scene: %u triangles, generated in %.0f ms. It created the "
                   "component with CoCreateInstance (registering it first if needed), bound it to its view with "
                   "SetView3DObjectInterface and registered a timer client, so the component samples every frame.",
                   m_h.Host().Scene().TriangleCount(), m_h.SceneBuildSeconds() * 1000.0));
    Fact("triangles", std::to_string(m_h.Host().Scene().TriangleCount()));
}

void CTour::ViewAll() {
    Animate(true, 0.6f);
    const int before = m_pStep->nFrames;
    Check(V()->ViewAll(), "ViewAll");
    m_h.Pump();
    float centre[3], diagonal = 0.0f;
    Check(m_h.Utils()->GetBBoxData(centre, &diagonal), "GetBBoxData");
    m_fSceneSize = diagonal;
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("ViewAll fits the scene's bounding sphere (centre %s, diagonal %.1f%s) into the view, animated over "
                   "0.6 s: %d frames with a cosine ease. The view is recorded as view 1.",
                   Vec3Text(centre).c_str(), diagonal, m_h.UnitSuffix().c_str(), m_pStep->nFrames - before));
    Fact("animation_frames", std::to_string(m_pStep->nFrames - before));
}

void CTour::Orbit() {
    Check(V()->MotionStarting(), "MotionStarting");
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        float fX, fY, fZ;
        Turntable(1.5f, &fX, &fY, &fZ);
        Check(V()->Examine(fX, fY, fZ), "Examine");
        Frame();
    }
    // The host's camera turns its up vector with it; set it back to world up, so
    // that later changes of the view direction do not roll the picture.
    Animate(false, 0.5f);
    Check(V()->UndoRoll(2), "UndoRoll");
    Caption(Format("Examine orbits the eye about the target, one increment per frame as a host forwards a mouse drag. "
                   "Here the host maps a sideways drag to a turntable: each of the 60 increments turns 1.5 degrees about "
                   "the vertical axis through the target (the amounts follow the camera's tilt), so the eye stays %.0f "
                   "degrees above the target and the horizon level. At the end of the drag UndoRoll(+Y) makes the "
                   "camera's up vector world up again, which the picture does not show.",
                   Elevation()));
}

void CTour::Pan() {
    Check(V()->MotionStarting(), "MotionStarting");
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pan(0.008f, 0.0f), "Pan");
        Frame();
    }
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pan(-0.004f, 0.005f), "Pan");
        Frame();
    }
    Caption("Pan moves the camera in the view plane so that the scene follows the pointer: 20 steps of 0.8 % of the "
            "view width to the right, then 20 steps back left and down.");
}

void CTour::Zoom() {
    // The target is a point in the air over the south side of the plaza, so that at
    // the near limit the eye is there, among the houses, rather than pressed to a
    // surface; the reference distance the drag starts from puts the far limit
    // where the whole village is still in view.
    const float reference = 1.5f;
    const float t[3] = {0.0f, 5.0f, 14.0f};
    const double dir[3] = {0.0, 0.34, 0.94};  // from the target toward the eye
    Cut(t[0] + static_cast<float>(dir[0] * reference), t[1] + static_cast<float>(dir[1] * reference),
        t[2] + static_cast<float>(dir[2] * reference), t[0], t[1], t[2]);
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    Check(V()->MotionStarting(), "MotionStarting");
    Hold(1);
    // Zoom's distance is reference / (2z + 1) for the accumulated amount z; these
    // amounts step the distance so that the picture changes evenly: equal steps of
    // log(distance + 15 m), the houses being some 15 m from the target.
    const double kScene = 15.0;
    auto zoomTo = [&](double dNext) {
        const double dNow = Distance();
        Check(V()->Zoom(static_cast<float>(0.5 * (reference / dNext - reference / dNow))), "Zoom");
        Frame();
    };
    const double farLimit = 500.0 * reference;
    const int nOut = 40, nIn = 42, nAtLimit = 8;
    for (int i = 1; i <= nOut; ++i) zoomTo(std::exp(std::log(reference + kScene) + (std::log(farLimit + kScene) - std::log(reference + kScene)) * i / nOut) - kScene);
    // Past the far limit: the same calls leave the distance where it is.
    for (int i = 0; i < nAtLimit; ++i) zoomTo(2.0 * farLimit);
    const float farthest = Distance();
    for (int i = 1; i <= nIn; ++i) zoomTo(std::max(1e-5, std::exp(std::log(farLimit + kScene) + (std::log(kScene) - std::log(farLimit + kScene)) * i / nIn) - kScene));
    // And past the near limit.
    for (int i = 0; i < nAtLimit; ++i) zoomTo(1e-6);
    MarkKey();
    const float nearest = Distance();
    Caption(Format("Zoom moves the eye along the line of sight to the target, here a point in the air over the plaza. "
                   "The drag starts %.1f m from it, and that distance becomes Zoom's reference: out, the eye stops at "
                   "the far limit, 500 times the reference, %.0f m (further increments leave it there); in, it stops "
                   "at the near limit, %g m from the target, where the eye is in effect at the target, among the "
                   "houses. The amounts are chosen so the picture changes evenly.",
                   reference, farthest, nearest));
    Fact("nearest", Format("%g", nearest));
    Fact("farthest", Format("%g", farthest));
    Fact("reference", Format("%g", reference));
}

void CTour::Seek() {
    Animate(true, 0.5f);
    Check(V()->ViewAll(), "ViewAll");
    m_h.Pump();
    Hold(2);
    // First a double-click on the plaza, then, from closer, on the red sphere.
    Animate(true, 0.7f);
    const float plaza[3] = {0.0f, 0.0f, 0.0f};
    double px = 0, py = 0;
    refhost::CRenderer::Project(m_h.Host(), plaza, &px, &py);
    const LONG x0 = static_cast<LONG>(px), y0 = static_cast<LONG>(py);
    float p0[3] = {0, 0, 0};
    Check(V()->Seek(x0, y0, 0.9f, 0, p0), "Seek");
    m_h.Pump();
    Hold(2);
    LONG x = 0, y = 0;
    if (!m_h.FindPixelOn("red sphere", &x, &y)) {
        m_problems += "  step seek: the red sphere is not in view\n";
        return;
    }
    Fact("sphere_first", std::to_string(m_nWritten + 1));
    float p[3] = {0, 0, 0};
    Check(V()->Seek(x, y, 0.85f, 0, p), "Seek");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    float eye[3];
    m_h.Host().GetEye(eye);
    const float d = std::sqrt((eye[0] - p[0]) * (eye[0] - p[0]) + (eye[1] - p[1]) * (eye[1] - p[1]) + (eye[2] - p[2]) * (eye[2] - p[2]));
    Caption(Format("Back to the whole scene with ViewAll; a double-click on the plaza at pixel (%ld, %ld) seeks there "
                   "(Seek picks the point under the pixel, makes it the target and moves the eye 90 %% of the way, "
                   "animated over 0.7 s); a second double-click, on the red sphere at (%ld, %ld), brings the eye 85 %% "
                   "closer to the picked point %s. The sphere is now at the centre of the view, %.1f m away. View "
                   "recorded (2).",
                   static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(x), static_cast<long>(y),
                   Vec3Text(p).c_str(), d));
    Fact("pixel", Format("%ld,%ld", static_cast<long>(x), static_cast<long>(y)));
    Fact("landmark", "red sphere");
    Fact("point", Format("%g,%g,%g", p[0], p[1], p[2]));
}

void CTour::SeekNormal() {
    Animate(true, 0.7f);
    // The wall above a door that faces this way, seen at an angle from here.
    LONG x = 0, y = 0;
    std::string name;
    for (const char* candidate : {"house 5", "house 3", "house 4", "house 1", "house 2"}) {
        const refhost::Landmark* door = m_h.Info().Find(std::string(candidate) + " door");
        const float above[3] = {door->centre[0], door->centre[1] + 2.2f, door->centre[2]};
        double px, py;
        if (!refhost::CRenderer::Project(m_h.Host(), above, &px, &py)) continue;
        const LONG cx = static_cast<LONG>(px), cy = static_cast<LONG>(py);
        if (cx < 0 || cy < 0 || cx >= m_h.Width() || cy >= m_h.Height() || m_h.LandmarkAt(cx, cy) != candidate) continue;
        float point[3], normal[3];
        if (FAILED(m_h.Host().Pick(cx, cy, point, normal)) || std::fabs(normal[1]) > 0.2f) continue;
        x = cx, y = cy, name = candidate;
        break;
    }
    if (name.empty()) {
        m_problems += "  step seek-normal: no door wall in view\n";
        return;
    }
    float p[3] = {0, 0, 0};
    Check(V()->Seek(x, y, 0.4f, 1, p), "Seek");
    m_h.Pump();
    Hold(3);
    Caption(Format("Seek with normal alignment on the wall of %s above its door, at pixel (%d, %d): the eye moves onto "
                   "the wall's normal through the picked point %s, so the view ends square to the wall, 40 %% closer.",
                   name.c_str(), x, y, Vec3Text(p).c_str()));
    Fact("landmark", name);
    Fact("pixel", Format("%d,%d", x, y));
}

void CTour::ZoomWindow() {
    Animate(true, 0.5f);
    // High over the south-east, where the village is large enough to drag around;
    // the view it zooms to is recorded, and from that height the transitions of
    // the views step come down onto the plaza over the roofs, not through them.
    Cut(105.0f, 150.0f, 135.0f, 0.0f, 4.0f, 0.0f);
    // The rectangle around the plaza and its houses.
    refhost::CReferenceHost& host = m_h.Host();
    double xs[4], ys[4];
    const float corners[4][3] = {{-45, 0, -48}, {45, 0, -48}, {-45, 0, 42}, {45, 0, 42}};
    for (int i = 0; i < 4; ++i) refhost::CRenderer::Project(host, corners[i], &xs[i], &ys[i]);
    const LONG w = m_h.Width(), h = m_h.Height();
    auto clampX = [&](double v) { return static_cast<LONG>(std::min<double>(w - 2, std::max(1.0, v))); };
    auto clampY = [&](double v) { return static_cast<LONG>(std::min<double>(h - 2, std::max(1.0, v))); };
    const LONG x0 = clampX(*std::min_element(xs, xs + 4)), x1 = clampX(*std::max_element(xs, xs + 4));
    const LONG y0 = clampY(*std::min_element(ys, ys + 4)), y1 = clampY(*std::max_element(ys, ys + 4));
    Hold(1);
    const int before = m_nWritten;
    // The drag: the host hands every pointer position to ZoomArea.
    const int n = 18;
    LONG px = x0, py = y0;
    const int dragFirst = m_nWritten + 1;
    for (int i = 1; i <= n; ++i) {
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        const LONG nx = x0 + static_cast<LONG>(std::lround((x1 - x0) * t)), ny = y0 + static_cast<LONG>(std::lround((y1 - y0) * t));
        Check(V()->ZoomArea(m_h.Window(), x0, y0, px, py, nx, ny), "ZoomArea");
        px = nx, py = ny;
        Frame();
        if (i == n) {
            MarkKey();
            // The dotted band is one pixel wide: the key picture shows its corner magnified.
            if (m_pStep->bSelected) {
                const LONG cw = std::max<LONG>(16, w / 12), ch = std::max<LONG>(12, h / 12);
                AddInset(&m_pStep->key, x0 - cw / 3, y0 - ch / 3, cw, ch, 4, "band x4");
            }
        }
    }
    const int dragLast = m_nWritten;
    Check(V()->ZoomAreaErase(m_h.Window(), x0, y0, px, py), "ZoomAreaErase");
    Frame();
    const int clean = m_nWritten;
    const float top = static_cast<float>(y0) / h, left = static_cast<float>(x0) / w;
    const float bottom = static_cast<float>(py) / h, right = static_cast<float>(px) / w;
    Check(V()->ZoomWindow(top, left, bottom, right), "ZoomWindow");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("From high over the village, a shift-drag from (%ld, %ld) to (%ld, %ld): the host forwards each pointer position to ZoomArea, which "
                   "draws the rubber band by inverting a dotted frame in the host's window; the host redraws the scene "
                   "every frame and the component draws the band again after it. ZoomAreaErase removes it, and "
                   "ZoomWindow zooms to the rectangle (top %.3f, left %.3f, bottom %.3f, right %.3f of the view), "
                   "animated. View recorded (3).",
                   static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(px), static_cast<long>(py), top, left,
                   bottom, right));
    if (m_pStep->bSelected) {
        Fact("before_frame", std::to_string(before));
        Fact("drag_frames", Format("%d-%d", dragFirst, dragLast));
        Fact("erased_frame", std::to_string(clean));
    }
    Fact("rect", Format("%ld,%ld,%ld,%ld", static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(px),
                        static_cast<long>(py)));
}

void CTour::Align() {
    refhost::CReferenceHost& host = m_h.Host();
    Animate(false, 0.5f);
    // The host switches to an orthographic projection of the same size at the target.
    const float d = Distance();
    host.SetOrthoHeight(2.0f * d * std::tan(0.5f * host.GetFieldOfView() * 3.14159265f / 180.0f));
    host.SetProjection(refhost::Projection::Orthographic);
    Check(V()->ViewAll(), "ViewAll");
    Hold(2);
    Animate(true, 0.4f);
    for (INT axis = 0; axis < 6; ++axis) {
        Check(V()->AlignView(axis), "AlignView");
        m_h.Pump();
        Hold(3);
        if (axis == 1) MarkKey();
    }
    Animate(true, 0.5f);
    Check(V()->AlignView(2), "AlignView");
    m_h.Pump();
    host.SetProjection(refhost::Projection::Perspective);
    Hold(1);
    Caption("In an orthographic projection (the host's choice), AlignView looks at the target from each world axis in "
            "turn, keeping the distance, each animated over 0.4 s: +X, +Y (the plan view, north up), +Z, -X, -Y (from "
            "below the ground) and -Z; then back to +Z and to the perspective projection.");
}

void CTour::Level() {
    Animate(true, 0.6f);
    Cut(12.0f, kEyeHeight, 26.0f, 0.0f, 3.0f, -40.0f);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pitch(0.004f), "Pitch");
        Check(V()->Twist(1.2f), "Twist");
        Frame();
    }
    INT upAxis = -1;
    Check(m_h.Utils()->GetCurrentUpAxis(&upAxis), "GetCurrentUpAxis");
    float up[3];
    m_h.Host().GetUp(up);
    const float rollBefore = std::acos(std::min(1.0f, std::max(-1.0f, up[1]))) * 180.0f / 3.14159265f;
    Check(V()->Level(upAxis, 1, 0), "Level");
    m_h.Pump();
    Hold(3);
    Check(V()->UndoRoll(upAxis), "UndoRoll");
    m_h.Pump();
    Hold(2);
    m_h.Host().GetUp(up);
    Caption(Format("Pitch tilts the view up and Twist rolls it (the camera's up vector leans %.0f degrees). "
                   "GetCurrentUpAxis still finds +Y (code %d) closest to it. Level takes the pitch out (the view "
                   "direction becomes horizontal) and UndoRoll sets the up vector back to +Y, each animated.",
                   rollBefore, upAxis));
    Fact("up_after", Format("%g,%g,%g", up[0], up[1], up[2]));
}

void CTour::Walk() {
    Animate(false, 0.5f);
    // Far enough from the wall that it still reads as a wall with a doorway, not a blank screen.
    const float kMinDistance = 6.0f;
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(V()->SetCollisionMinDistance(kMinDistance), "SetCollisionMinDistance");
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    // On the plaza, facing the front wall of house 1 beside its door.
    const refhost::Landmark* door = m_h.Info().Find("house 1 door");
    const float dx = door ? door->centre[0] : 0.0f, dz = door ? door->centre[2] : -31.0f;
    Cut(dx - 1.8f, kEyeHeight, dz + 22.0f, dx - 1.8f, kEyeHeight, dz - 10.0f);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(0.55);
    float eye0[3];
    m_h.Host().GetEye(eye0);
    int nStopped = 0, i = 0;
    for (; i < 90 && nStopped < 10; ++i) {
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Navigate(f, 0.0f), "Navigate");
        Frame();
        m_h.Host().GetEye(after);
        if (std::fabs(after[2] - before[2]) < 1e-4f) ++nStopped;
        if (nStopped == 1) MarkKey();
    }
    LONG bColl = 0;
    float dist = 0;
    Check(m_h.Collision()->SetDirection(1), "SetDirection");
    Check(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist), "INavCollision::Update");
    float eye[3];
    m_h.Host().GetEye(eye);
    double px = -1, py = -1;
    if (door) refhost::CRenderer::Project(m_h.Host(), door->centre, &px, &py);
    Caption(Format("Walking with collision detection (minimum distance %.0f m): Navigate steps 0.55 m forward per frame "
                   "toward house 1, beside its door, until the collision check (a ray through the centre of the view) "
                   "stops the eye in front of the wall. It walked %.1f m and stands %.2f m from the wall, its doorway "
                   "to the right; the last %d steps were cut to nothing.",
                   kMinDistance, eye0[2] - eye[2], kMinDistance - dist, nStopped));
    Fact("wall_distance", Format("%g", kMinDistance - dist));
    Fact("door_pixel", Format("%ld,%ld", std::lround(px), std::lround(py)));
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
}

void CTour::Fly() {
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(V()->SetCollisionMinDistance(1.5f), "SetCollisionMinDistance");
    const refhost::Landmark* tower = m_h.Info().Find("tower");
    const float tx = tower->centre[0], ty = tower->centre[1], tz = tower->centre[2];
    // From high over the path west of the tower, aimed at its wall.
    Cut(tx - 60.0f, ty + 22.0f, tz - 28.0f, tx, ty - 2.0f, tz);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(0.9);
    int nStopped = 0, i = 0;
    bool bKey = false;
    for (; i < 120 && nStopped < 8; ++i) {
        const float roll = (i % 60) < 30 ? 0.004f : -0.004f;
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Fly(f, 0.0f, 0.0f, roll), "Fly");
        Frame();
        m_h.Host().GetEye(after);
        const float dx = after[0] - before[0], dy = after[1] - before[1], dz = after[2] - before[2];
        if (dx * dx + dy * dy + dz * dz < 1e-8f) ++nStopped;
        LONG bColl = 0;
        float dist = 0;
        m_h.Collision()->SetDirection(1);
        if (SUCCEEDED(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist)) && dist > -14.0f && !bKey) {
            MarkKey();
            bKey = true;
        }
    }
    LONG bColl = 0;
    float dist = 0;
    Check(m_h.Collision()->SetDirection(1), "SetDirection");
    Check(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist), "INavCollision::Update");
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
    Check(V()->Level(2, 0, 1), "Level");
    Caption(Format("Fly combines a walk step with a free rotation about the eye: 0.9 m forward per frame while rolling "
                   "left and right, straight at the tower. With collision detection the flight ends %.2f m from its "
                   "wall.",
                   1.5f - dist));
    Fact("wall_distance", Format("%g", 1.5f - dist));
}

void CTour::Terrain() {
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
    Check(m_h.Terrain()->SetAboveHeight(kEyeHeight), "SetAboveHeight");
    // From beyond the crest back along the path, over the hill and past the tower
    // toward the village: the walk ends on the village's side of the hill, from
    // where the way back to the recorded views is open.
    const refhost::Landmark* path = m_h.Info().Find("path");
    const float x0 = path->centre[0] + 115.0f, z0 = 6.0f * std::sin(x0 / 35.0f),
                y0 = refhost::BuiltinTerrainHeight(x0, z0) + kEyeHeight;
    Cut(x0, y0, z0, x0 - 20.0f, y0, 6.0f * std::sin((x0 - 20.0f) / 35.0f));
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(1.0);
    ComPtr<IHostCamera> camera;
    m_h.View()->GetCamera(&camera);
    ComPtr<IHostCameraFrame> frame;
    camera->GetFrame(&frame);
    float minAbove = 1e9f, maxAbove = -1e9f, minGround = 1e9f, maxGround = -1e9f;
    const int n = 115;
    for (int i = 0; i < n; ++i) {
        Check(V()->Navigate(f, 0.0f), "Navigate");
        float adjust = 0.0f;
        Check(m_h.Terrain()->Update(m_h.Width() / 2, m_h.Height() / 2, &adjust), "INavTerrain::Update");
        // The client applies the adjustment, and looks at the path 25 m ahead.
        float eye[3];
        frame->GetEye(eye);
        eye[1] += adjust;
        frame->SetEye(eye[0], eye[1], eye[2]);
        const float ax = eye[0] - 25.0f, az = 6.0f * std::sin(ax / 35.0f);
        frame->SetTarget(ax, refhost::BuiltinTerrainHeight(ax, az) + kEyeHeight, az);
        Frame();
        const float ground = refhost::BuiltinTerrainHeight(eye[0], eye[2]);
        minAbove = std::min(minAbove, eye[1] - ground), maxAbove = std::max(maxAbove, eye[1] - ground);
        minGround = std::min(minGround, ground), maxGround = std::max(maxGround, ground);
        if (i == 30) MarkKey();
    }
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("Terrain following along the path over the hill, back toward the village: after each walk step INavTerrain::Update casts a ray "
                   "down from the eye and reports how far the eye must rise or sink to stay 1.7 m above the ground; "
                   "the client moves the eye by that much and looks at the path ahead. The ground rose and fell between %.1f and %.1f m; "
                   "the eye stayed %.2f to %.2f m above it. View recorded (4).",
                   minGround, maxGround, minAbove, maxAbove));
    Fact("above_min", Format("%g", minAbove));
    Fact("above_max", Format("%g", maxAbove));
}

void CTour::Views() {
    Animate(true, 0.5f);
    // With collision detection on, a transition whose straight path would pass
    // through a building rises over it (or cuts to its end) instead.
    ComPtr<IVantor4> v4;
    Check(QueryTo(V(), v4), "QueryInterface(IVantor4)");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(v4->SetTransitionAvoidanceEnabled(1), "SetTransitionAvoidanceEnabled");
    // Every frame's eye, and the steps between them that cross the scene's surfaces.
    bool bHaveEye = false;
    float prev[3] = {0.0f, 0.0f, 0.0f};
    int nCrossings = 0;
    m_h.SetFrameObserver([&] {
        float eye[3];
        m_h.Host().GetEye(eye);
        const float d[3] = {eye[0] - prev[0], eye[1] - prev[1], eye[2] - prev[2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        refhost::RayHit hit;
        if (bHaveEye && len > 0.0f) {
            const float dir[3] = {d[0] / len, d[1] / len, d[2] / len};
            if (m_h.Host().Scene().Intersect(prev, dir, len, &hit)) ++nCrossings;
        }
        std::copy(eye, eye + 3, prev);
        bHaveEye = true;
        OnFrame();
    });
    // The key frame: half way from the third recorded view back to the second.
    m_nKeyInStep = 27;
    INT count = 0, index = 0;
    V3()->NumSequenceViews(&count);
    std::string trail;
    for (int i = 0; i < 3; ++i) {
        Check(V3()->PreviousView(), "PreviousView");
        m_h.Pump();
        V3()->SequenceView(&index);
        trail += Format(" back to %d,", index + 1);
        Hold(2);
    }
    for (int i = 0; i < 2; ++i) {
        Check(V3()->NextView(), "NextView");
        m_h.Pump();
        V3()->SequenceView(&index);
        trail += Format(" forward to %d%s", index + 1, i == 0 ? "," : ".");
        Hold(2);
    }
    m_h.SetFrameObserver([this] { OnFrame(); });
    Check(v4->SetTransitionAvoidanceEnabled(0), "SetTransitionAvoidanceEnabled");
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
    Caption(Format("%d views were recorded on the way (SetSequenceView). PreviousView and NextView step through them, "
                   "each step animated, keeping out of the buildings (SetTransitionAvoidanceEnabled with collision "
                   "detection on):%s",
                   count, trail.c_str()));
    Fact("views", std::to_string(count));
    Fact("steps_through_surfaces", std::to_string(nCrossings));
    Fact("index", std::to_string(index));
}

void CTour::Crosshair() {
    const LONG w = m_h.Width(), h = m_h.Height();
    Check(V()->SetCrosshairsEnabled(1), "SetCrosshairsEnabled");
    Check(V()->SetCrosshairPos(w / 2, h / 2), "SetCrosshairPos");
    Hold(6);
    Check(V()->SetCrosshairColor(RGB(255, 40, 200)), "SetCrosshairColor");
    Check(V()->SetCrosshairLineWidth(3), "SetCrosshairLineWidth");
    LONG gx = w / 4, gy = h / 3;
    const bool bRing = m_h.FindPixelOn("golden ring", &gx, &gy);
    const int n = 24;
    for (int i = 1; i <= n; ++i) {
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        Check(V()->SetCrosshairPos(w / 2 + static_cast<LONG>((gx - w / 2) * t), h / 2 + static_cast<LONG>((gy - h / 2) * t)),
              "SetCrosshairPos");
        Frame();
    }
    Hold(4);
    MarkKey();
    Check(V()->SetCrosshairsEnabled(0), "SetCrosshairsEnabled");
    Frame();
    Caption(Format("SetCrosshairsEnabled shows the crosshair: four overlay line elements that the host draws over the "
                   "frame. It starts white at the centre, turns magenta and 3 pixels wide (SetCrosshairColor, "
                   "SetCrosshairLineWidth), and SetCrosshairPos moves it to %s at (%ld, %ld); then it is hidden again.",
                   bRing ? "the golden ring" : "a point", static_cast<long>(gx), static_cast<long>(gy)));
    Fact("crosshair", Format("%ld,%ld", static_cast<long>(gx), static_cast<long>(gy)));
}

void CTour::Acceleration() {
    // The frames' own times matter here: a clock on them shows the tour time.
    m_bClock = true;
    m_dClockStart = m_dTourSeconds;
    Check(V()->SetFramerateSampleSize(3), "SetFramerateSampleSize");
    Check(V()->SetAccelEnabled(1), "SetAccelEnabled");
    Check(V()->SetAccelMultiplier(8.0f), "SetAccelMultiplier");
    Check(V()->MotionStarting(), "MotionStarting");
    // At eye height on the plaza, looking at the fountain.
    Cut(0.0f, kEyeHeight + 1.0f, 24.0f, 0.0f, 1.5f, 0.0f);
    auto offset = [&](float* v) {
        float e[3], t[3];
        m_h.Host().GetEye(e);
        m_h.Host().GetTarget(t);
        for (int k = 0; k < 3; ++k) v[k] = e[k] - t[k];
    };
    auto orbit = [&](double dSeconds, int nFrames, float* pRate) {
        SetFrameSeconds(dSeconds);
        Hold(4);  // the frame-time mean settles on the new rate
        float a[3], b[3];
        offset(a);
        for (int i = 0; i < nFrames; ++i) {
            // The same input every frame: the direction of a turntable turn, amount 0.05.
            float fX, fY, fZ;
            Turntable(10.0f, &fX, &fY, &fZ);
            Check(V()->Examine(fX, fY, fZ), "Examine");
            Frame();
        }
        *pRate = m_h.RateSink().Rate();
        offset(b);
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        return std::acos(std::min(1.0, std::max(-1.0, dot / (la * lb)))) * 180.0 / 3.14159265;
    };
    float rate30 = 0, rate10 = 0;
    const double a30 = orbit(1.0 / 30.0, 30, &rate30);
    MarkKey();  // before the turn brings the golden ring across the view
    const double a10 = orbit(0.1, 10, &rate10);
    SetFrameSeconds(kTourFrameSeconds);
    m_bClock = false;
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    Check(V()->SetFramerateSampleSize(50), "SetFramerateSampleSize");
    Caption(Format("With acceleration on, the same orbit input per frame turns by an amount scaled by the mean frame "
                   "time, which the component's 20 ms timer refreshes. At %.0f frames per second (as NavTimer reports) "
                   "30 frames turned %.1f degrees; at %.0f frames per second 10 frames turned %.1f degrees: the same "
                   "speed per second whatever the frame rate. The clock in the corner shows the tour time: the "
                   "second half plays at 10 frames per second.",
                   rate30, a30, rate10, a10));
    Fact("rate_fast", Format("%g", rate30));
    Fact("rate_slow", Format("%g", rate10));
    Fact("degrees_fast", Format("%g", a30));
    Fact("degrees_slow", Format("%g", a10));
}

// The gestures of IVantor4, as vantor-demo view binds them: a turntable drag, wheel
// notches toward the pointer, a flick that inertia carries on, and the way home.
void CTour::Gestures() { GesturesAt(m_h.Width() * 3 / 4, m_h.Height() / 3); }

void CTour::GesturesAt(LONG x, LONG y) {
    ComPtr<IVantor4> v4;
    Check(QueryTo(V(), v4), "QueryInterface(IVantor4)");
    if (!v4) return;
    Animate(true, 0.8f);
    Check(v4->SetHomeView(), "SetHomeView");
    Check(v4->SetOrbitStyle(1), "SetOrbitStyle");
    Check(v4->SetOrbitUpAxis(2), "SetOrbitUpAxis");
    // A diagonal turntable drag: yaw and a rise, the horizon level throughout.
    double dRoll = 0.0;
    Check(v4->BeginGesture(), "BeginGesture");
    for (int i = 0; i < 24; ++i) {
        Check(v4->Orbit(0.01f, 0.0025f), "Orbit");
        Frame();
        dRoll = std::max(dRoll, std::fabs(m_h.Host().Camera().Basis().right.y));
    }
    Check(v4->EndGesture(), "EndGesture");
    // Wheel notches toward the point under (x, y): it stays under the pointer.
    float p[3], n[3];
    const bool bHit = SUCCEEDED(m_h.Host().Pick(x, y, p, n));
    for (int i = 0; i < 6; ++i) {
        Check(v4->ZoomToPixel(x, y, 1.25f), "ZoomToPixel");
        for (int k = 0; k < 3; ++k) Frame();
    }
    MarkKey();
    float q[3];
    double dDrift = -1.0;
    if (bHit && SUCCEEDED(m_h.Host().Pick(x, y, q, n)))
        dDrift = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    // A flick: a quick sideways drag released while moving; inertia carries it on
    // on the component's timer and slows it down (half the speed every 0.25 s).
    Check(v4->SetInertiaEnabled(1), "SetInertiaEnabled");
    Check(v4->BeginGesture(), "BeginGesture");
    for (int i = 0; i < 6; ++i) {
        Check(v4->Orbit(-0.02f, 0.0f), "Orbit");
        Frame();
    }
    const int nBefore = m_pStep->nFrames;
    Check(v4->EndGesture(), "EndGesture");
    // A second of it: the speed is down to a sixteenth, then the next input (here
    // StopMotion) stops what is left.
    while (m_pStep->nFrames - nBefore < 30) Frame();
    const int nInertia = m_pStep->nFrames - nBefore;
    Check(v4->StopMotion(), "StopMotion");
    Check(v4->SetInertiaEnabled(0), "SetInertiaEnabled");
    // Home: the view stored at the start of the step, animated.
    Check(v4->GoHome(), "GoHome");
    m_h.Pump();
    Check(v4->SetOrbitStyle(0), "SetOrbitStyle");
    Caption(Format("IVantor4's gestures, as vantor-demo view binds them. A turntable drag (Orbit in style 1) turns about "
                   "the world's up axis and rises over the target: the horizon stays level (largest roll %.1e) and the "
                   "view stops 1 degree short of the poles. Six wheel notches of ZoomToPixel toward the point under the "
                   "pointer bring it 1.25 times closer each: it stays under the pointer (%s). A flick released while "
                   "moving goes on under inertia, driven by the component's timer and slowing by half every 0.25 s; "
                   "%d frames after the release the next input (StopMotion) stops it. GoHome flies back to the view "
                   "stored at the start.",
                   dRoll, dDrift >= 0.0 ? Format("the surface point under it moved %.2g m", dDrift).c_str() : "no surface there",
                   nInertia));
    Fact("roll", Format("%.3g", dRoll));
    if (dDrift >= 0.0) Fact("pointer_drift", Format("%.3g", dDrift));
    Fact("inertia_frames", std::to_string(nInertia));
}

}  // namespace tour
}  // namespace demo
