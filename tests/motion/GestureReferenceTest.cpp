// The gestures on the reference host's real camera: the point under the cursor
// stays there, wheel steps return exactly, the turntable never rolls and stops
// at its limits, and inertia and auto-rotate do the same at 10, 30 and 60 frames
// per second.
#include <cmath>
#include <functional>
#include <string>

#include "MotionFixture.h"
#include "reference/ReferenceHost.h"

namespace {

using motiontest::V3;
using refhost::DVec3;
using refhost::Projection;

using vt::PumpMessages;

class GesturesOnReferenceHost : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetManualClock(TRUE, 1000);
        ASSERT_EQ(S_OK, host.SetWindowSize(320, 200));
        ASSERT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0.5f, 0.5f, -1), V3(0, 1, 0)));
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        v4 = vt::Query<IVantor4>(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    }
    void TearDown() override {
        v4 = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }
    // Window position (pixels, continuous) of a world point.
    void Project(const DVec3& p, double* pX, double* pY) const {
        const refhost::CameraData& d = host.Camera().Data();
        const refhost::ViewBasis b = host.Camera().Basis();
        const DVec3 r = p - d.eye;
        const double aspect = host.GetAspect();
        double sx, sy;
        if (d.projection == Projection::Perspective) {
            const double depth = -refhost::Dot(r, b.back);
            const double th = std::tan(0.5 * d.fov * refhost::kDegToRad);
            sx = refhost::Dot(r, b.right) / (depth * th * aspect);
            sy = refhost::Dot(r, b.up) / (depth * th);
        } else {
            sx = refhost::Dot(r, b.right) / (0.5 * d.orthoHeight * aspect);
            sy = refhost::Dot(r, b.up) / (0.5 * d.orthoHeight);
        }
        *pX = (sx + 1.0) * 0.5 * host.GetWindowWidth();
        *pY = (1.0 - sy) * 0.5 * host.GetWindowHeight();
    }
    // The world point under a pixel's centre: the surface hit, else the ray's
    // point at the target's depth.
    DVec3 PointUnder(LONG x, LONG y) {
        float pt[3], n[3];
        if (SUCCEEDED(host.Pick(x, y, pt, n))) return DVec3(pt[0], pt[1], pt[2]);
        float o[3], dir[3];
        host.GetRay(x + 0.5, y + 0.5, o, dir);
        const refhost::CameraData& d = host.Camera().Data();
        const DVec3 fwd = -host.Camera().Basis().back;
        const DVec3 origin(o[0], o[1], o[2]), ray(dir[0], dir[1], dir[2]);
        const double depth = refhost::Dot(d.target - origin, fwd);
        return origin + ray * (depth / refhost::Dot(ray, fwd));
    }
    // Elevation of the eye above the plane normal to up through the target, degrees.
    double Elevation(const DVec3& up) const {
        const refhost::CameraData& d = host.Camera().Data();
        const DVec3 o = d.eye - d.target;
        return std::asin(refhost::Dot(o, up) / refhost::Length(o)) / refhost::kDegToRad;
    }
    // How far the view's right vector leans out of the horizontal (0: no roll).
    double RollSine(const DVec3& up) const { return refhost::Dot(host.Camera().Basis().right, up); }

    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
};

TEST_F(GesturesOnReferenceHost, ThePointUnderTheCursorStaysUnderIt) {
    const float lo[3] = {-30, -30, -6}, hi[3] = {30, 30, -5};
    struct Case {
        const char* what;
        Projection projection;
        bool bWall;  // a wall behind the target fills the view: every pixel hits
    } cases[] = {{"perspective, hits", Projection::Perspective, true},
                 {"perspective, nothing hit", Projection::Perspective, false},
                 {"orthographic, hits", Projection::Orthographic, true},
                 {"orthographic, nothing hit", Projection::Orthographic, false}};
    const LONG W = 320, H = 200;
    const POINT pixels[] = {{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {W / 2, H / 2}};
    for (const Case& c : cases) {
        host.Scene().Clear();
        if (c.bWall) {
            ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
        }
        for (const POINT& px : pixels) {
            SCOPED_TRACE(::testing::Message() << c.what << " at " << px.x << "," << px.y);
            // Bound afresh: no surface found before (over the empty scene the target's depth).
            ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
            ASSERT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0.5f, 0.5f, -1), V3(0, 1, 0)));
            host.SetProjection(c.projection);
            ASSERT_EQ(S_OK, host.SetOrthoHeight(14.0f));
            const DVec3 p = PointUnder(px.x, px.y);
            const double d0 = refhost::Length(host.Camera().Data().eye - p);
            // Three notches in, one out, one more in.
            for (float f : {1.5f, 1.5f, 1.5f, 1.0f / 1.5f, 2.0f}) {
                ASSERT_EQ(S_OK, v4->ZoomToPixel(px.x, px.y, f));
                double x, y;
                Project(p, &x, &y);
                EXPECT_NEAR(px.x + 0.5, x, 1.0);
                EXPECT_NEAR(px.y + 0.5, y, 1.0);
                // Well inside the pixel in fact.
                EXPECT_NEAR(px.x + 0.5, x, 1e-3);
                EXPECT_NEAR(px.y + 0.5, y, 1e-3);
            }
            // Perspective: the eye came 4.5 times closer to the point; orthographic: the view height.
            if (c.projection == Projection::Perspective)
                EXPECT_NEAR(d0 / 4.5, refhost::Length(host.Camera().Data().eye - p), 1e-4 * d0);
            else
                EXPECT_NEAR(14.0 / 4.5, host.GetOrthoHeight(), 1e-5);
        }
    }
    EXPECT_EQ(3, host.LiveReferences());
}

// The wheel over the background of a small model: out it stops at ten times
// the view-all distance (orthographic: height) with the orbit point still
// within that reach of the model; 20 notches in then 20 out return to the pose.
TEST_F(GesturesOnReferenceHost, WheelOverTheBackgroundKeepsTheModelInReach) {
    const float lo[3] = {-1, -0.5f, -2}, hi[3] = {1, 1.5f, 0};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    const DVec3 centre(0, 0.5, -1);
    const double radius = 0.5 * std::sqrt(4.0 + 4.0 + 4.0);
    const POINT corner = {5, 5};  // background in every case
    for (Projection projection : {Projection::Perspective, Projection::Orthographic}) {
        for (bool bHitFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (projection == Projection::Perspective ? "perspective" : "orthographic")
                                              << (bHitFirst ? ", after a zoom over the model" : ""));
            ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
            host.SetProjection(projection);
            ASSERT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0, 0.5f, -1), V3(0, 1, 0)));
            ASSERT_EQ(S_OK, host.SetOrthoHeight(6.0f));
            float pt[3], n[3];
            ASSERT_FALSE(SUCCEEDED(host.Pick(corner.x, corner.y, pt, n)));
            if (bHitFirst) {
                // Over the model and back: later misses aim at that surface's depth.
                ASSERT_EQ(S_OK, v4->ZoomToPixel(160, 100, 1.25f));
                ASSERT_EQ(S_OK, v4->ZoomToPixel(160, 100, 0.8f));
            }
            const refhost::CameraData start = host.Camera().Data();
            const double h0 = host.GetOrthoHeight();

            for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(corner.x, corner.y, 1.25f));
            for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(corner.x, corner.y, 0.8f));
            const refhost::CameraData back = host.Camera().Data();
            EXPECT_NEAR(0.0, refhost::Length(back.eye - start.eye), 1e-4 * refhost::Length(start.eye - centre));
            EXPECT_NEAR(0.0, refhost::Length(back.target - start.target), 1e-4 * refhost::Length(start.eye - centre));
            EXPECT_NEAR(h0, host.GetOrthoHeight(), 1e-4 * h0);

            for (int i = 0; i < 40; ++i) ASSERT_EQ(S_OK, v4->ZoomToPixel(corner.x, corner.y, 0.8f));
            const refhost::CameraData out = host.Camera().Data();
            const double t = std::tan(0.5 * host.GetFieldOfView() * refhost::kDegToRad) * std::min(1.0, static_cast<double>(host.GetAspect()));
            const double viewAll = radius * std::sqrt(1.0 + t * t) / t;
            if (projection == Projection::Perspective) {
                const double d = refhost::Length(out.target - out.eye);
                EXPECT_LE(d, 10.0 * viewAll * (1 + 1e-5));
                EXPECT_GE(d, 10.0 * viewAll * (1 - 1e-5));  // stopped at the limit, not short of it
            } else {
                const double hAll = 2.0 * radius / std::min(1.0, static_cast<double>(host.GetAspect()));
                EXPECT_NEAR(10.0 * hAll, host.GetOrthoHeight(), 1e-4 * hAll);
            }
            EXPECT_LT(refhost::Length(out.target - centre), 10.0 * viewAll);
            // A notch more changes nothing.
            ASSERT_EQ(S_OK, v4->ZoomToPixel(corner.x, corner.y, 0.8f));
            EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().eye - out.eye));
        }
    }
}

TEST_F(GesturesOnReferenceHost, WheelNotchesInThenOutRestoreTheDistance) {
    for (Projection projection : {Projection::Perspective, Projection::Orthographic}) {
        host.SetProjection(projection);
        for (float f : {1.1f, 1.25f, 1.5f}) {
            for (int n : {1, 4, 15}) {
                SCOPED_TRACE(::testing::Message() << (projection == Projection::Perspective ? "perspective" : "orthographic")
                                                  << " factor " << f << " notches " << n);
                const float d0 = host.GetDistance(), h0 = host.GetOrthoHeight();
                for (int i = 0; i < n; ++i) ASSERT_EQ(S_OK, v4->Dolly(f));
                if (projection == Projection::Perspective) {
                    EXPECT_NEAR(d0 / std::pow(f, n), host.GetDistance(), 1e-5 * d0);
                } else {
                    EXPECT_NEAR(h0 / std::pow(f, n), host.GetOrthoHeight(), 1e-5 * h0);
                    EXPECT_EQ(d0, host.GetDistance());
                }
                for (int i = 0; i < n; ++i) ASSERT_EQ(S_OK, v4->Dolly(1.0f / f));
                EXPECT_EQ(d0, host.GetDistance());
                EXPECT_EQ(h0, host.GetOrthoHeight());
            }
        }
    }
    // The old wheel zoom's cliff is gone: each notch out is the same factor.
    host.SetProjection(Projection::Perspective);
    float d = host.GetDistance();
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(S_OK, v4->Dolly(0.8f));
        EXPECT_NEAR(d * 1.25, host.GetDistance(), 1e-5 * d);
        d = host.GetDistance();
    }
}

TEST_F(GesturesOnReferenceHost, TurntableNeverRollsAndStopsAtTheElevationLimits) {
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    ASSERT_EQ(S_OK, v4->SetElevationLimits(-30.0f, 60.0f));
    struct Case {
        const char* what;
        float eye[3], up[3];
        INT iAxisSetting;
        DVec3 worldUp;
    } cases[] = {{"the host's up axis (+Y)", {2, 3, 12}, {0, 1, 0}, -1, DVec3(0, 1, 0)},
                 {"a set up axis (+Z), camera rolled at the start", {2, 12, 3}, {0.3f, 0.2f, 1}, 4, DVec3(0, 0, 1)},
                 {"the host's up axis (-X)", {2, 3, 12}, {-1, 0.1f, 0}, -1, DVec3(-1, 0, 0)}};
    // Diagonal drags of all kinds; the last ones push up, then down, against the limits.
    const float drags[][2] = {{0.02f, 0.01f}, {-0.05f, 0.03f}, {0.3f, -0.02f}, {0.01f, 0.2f}, {0.07f, 0.2f}, {0.1f, 0.3f},
                              {-0.2f, -0.4f}, {0.05f, -0.4f}, {0.05f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(S_OK, host.SetCamera(c.eye, V3(0.5f, 0.5f, -1), c.up));
        ASSERT_EQ(S_OK, v4->SetOrbitUpAxis(c.iAxisSetting));
        const float d0 = host.GetDistance();
        double dMax = -90, dMin = 90;
        for (const auto& g : drags) {
            for (int i = 0; i < 10; ++i) ASSERT_EQ(S_OK, v4->Orbit(g[0], g[1]));
            EXPECT_NEAR(0.0, RollSine(c.worldUp), 1e-6);
            EXPECT_NEAR(d0, host.GetDistance(), 1e-4 * d0);
            const double e = Elevation(c.worldUp);
            EXPECT_LE(e, 60.0 + 1e-3);
            EXPECT_GE(e, -30.0 - 1e-3);
            dMax = std::max(dMax, e);
            dMin = std::min(dMin, e);
        }
        // The drags reached both limits and stopped there.
        EXPECT_NEAR(60.0, dMax, 1e-3);
        EXPECT_NEAR(-30.0, dMin, 1e-3);
    }
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(GesturesOnReferenceHost, TheAutomaticUpAxisIsKeptHighAboveTheHorizon) {
    // At 80 degrees the camera's own up leans toward -Z; the turntable keeps +Y.
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(S_OK, v4->Orbit(0.0f, 0.02f));
    EXPECT_NEAR(89.0, Elevation(DVec3(0, 1, 0)), 1e-3);
    auto utils = vt::Query<INavUtils>(v);
    INT iAxis = -1;
    ASSERT_EQ(S_OK, utils->GetCurrentUpAxis(&iAxis));
    EXPECT_NE(2, iAxis);
    ASSERT_EQ(S_OK, v4->Orbit(0.3f, 0.0f));
    EXPECT_NEAR(89.0, Elevation(DVec3(0, 1, 0)), 1e-3);
    EXPECT_NEAR(0.0, RollSine(DVec3(0, 1, 0)), 1e-6);
    // Once another motion rolls the camera, the axis is taken afresh: here +X.
    ASSERT_EQ(S_OK, host.SetCamera(V3(0, 0, 10), V3(0, 0, 0), V3(1, 0.2f, 0)));
    ASSERT_EQ(S_OK, v4->Orbit(0.1f, 0.0f));
    EXPECT_NEAR(0.0, RollSine(DVec3(1, 0, 0)), 1e-6);
}

// The drags of the inertia tests: what moves, and the amounts per second.
struct Drag {
    const char* what;
    INT iStyle;
    bool bPan;
    float fX, fY;  // amounts per second
};

}  // namespace

// Inertia and auto-rotate share one fixture with the clock and pump.
class TimedGestures : public GesturesOnReferenceHost {
protected:
    // Frames at fps for dwMs milliseconds (the same clock times at every rate).
    void RunFrames(int fps, DWORD dwMs) {
        const DWORD dwStart = GetTickCount();
        DWORD dwPrev = 0;
        for (int k = 1; k * 1000 <= static_cast<int>(dwMs) * fps; ++k) {
            const DWORD dwNow = static_cast<DWORD>(std::lround(k * 1000.0 / fps));
            PlatformAdvanceClock(dwNow - dwPrev);
            dwPrev = dwNow;
            PumpMessages();
            ASSERT_EQ(S_OK, ViewRedraw());
        }
        PlatformAdvanceClock(dwMs - (GetTickCount() - dwStart));
    }
    HRESULT ViewRedraw() {
        ComPtr<IHostView> view;
        HRESULT hr = QueryTo(host.View(), view);
        return SUCCEEDED(hr) ? view->Redraw(0) : hr;
    }
    // A 400 ms drag at fps frames per second, then the release; the pose at the release.
    refhost::CameraData Flick(const Drag& d, int fps) {
        EXPECT_EQ(S_OK, v4->SetOrbitStyle(d.iStyle));
        EXPECT_EQ(S_OK, v4->BeginGesture());
        DWORD dwPrev = 0;
        for (int k = 1; k * 1000 <= 400 * fps; ++k) {
            const DWORD dwNow = static_cast<DWORD>(std::lround(k * 1000.0 / fps));
            const float dt = static_cast<float>(dwNow - dwPrev) * 0.001f;
            PlatformAdvanceClock(dwNow - dwPrev);
            dwPrev = dwNow;
            PumpMessages();
            EXPECT_EQ(S_OK, d.bPan ? v->Pan(d.fX * dt, d.fY * dt) : v4->Orbit(d.fX * dt, d.fY * dt));
        }
        EXPECT_EQ(S_OK, v4->EndGesture());
        return host.Camera().Data();
    }
};

TEST_F(TimedGestures, InertiaGivesTheSameEndPoseAtTenThirtyAndSixtyFramesPerSecond) {
    ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
    ASSERT_EQ(S_OK, v4->SetInertiaHalfLife(0.2f));
    const Drag drags[] = {{"trackball", 0, false, 0.6f, -0.25f}, {"turntable", 1, false, 0.8f, 0.1f}, {"pan", 0, true, -0.9f, 0.4f}};
    for (const Drag& d : drags) {
        refhost::CameraData release[3], end[3];
        const int rates[3] = {10, 30, 60};
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(::testing::Message() << d.what << " at " << rates[r] << " fps");
            ASSERT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0.5f, 0.5f, -1), V3(0, 1, 0)));
            release[r] = Flick(d, rates[r]);
            EXPECT_EQ(1u, PlatformGetThreadTimerCount());
            const uint64_t nFrames = host.FrameCount();
            // Long enough for the motion to run out (13 half-lives, 2.7 s).
            RunFrames(rates[r], 4000);
            end[r] = host.Camera().Data();
            EXPECT_EQ(0u, PlatformGetThreadTimerCount());
            // The component asked for frames while it moved (interim), the last one final.
            EXPECT_GT(host.FrameCount(), nFrames);
            // It went on well beyond the release pose: at 0.4 s of drag and 0.2 s
            // half-life, the flick travels about as far again as the drag (0.29 s worth).
            EXPECT_GT(refhost::Length(end[r].eye - release[r].eye), 0.2);
        }
        // Each step rounds its angle or move, and the camera, to float (relative
        // 6e-8); at 60 fps about 200 steps of up to a few degrees add up to below
        // 1e-4 units on a camera 13 units from its target. The release poses
        // differ only by such rounding too: the drag is the same at every rate.
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(::testing::Message() << d.what << " at " << rates[r] << " fps against 60");
            EXPECT_NEAR(0.0, refhost::Length(release[r].eye - release[2].eye), 1e-4);
            EXPECT_NEAR(0.0, refhost::Length(end[r].eye - end[2].eye), 1e-4);
            EXPECT_NEAR(0.0, refhost::Length(end[r].target - end[2].target), 1e-4);
            EXPECT_NEAR(0.0, refhost::Length(end[r].up - end[2].up), 1e-5);
        }
    }
}

TEST_F(TimedGestures, InertiaIsOffByDefaultAndAnyInputStopsIt) {
    const Drag d = {"trackball", 0, false, 0.6f, -0.25f};
    // Off: the release is the end.
    const refhost::CameraData released = Flick(d, 30);
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    RunFrames(30, 500);
    EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().eye - released.eye));

    ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
    auto v3 = vt::Query<IVantor3>(v);
    const float lo[3] = {-30, -30, -6}, hi[3] = {30, 30, -5};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    struct Case {
        const char* what;
        std::function<void()> input;
    } cases[] = {
        {"a trackball drag step", [&] { ASSERT_EQ(S_OK, v->Examine(0.01f, 0.0f, 0.0f)); }},
        {"a zoom step", [&] { ASSERT_EQ(S_OK, v->Zoom(0.1f)); }},
        {"a walk step", [&] { ASSERT_EQ(S_OK, v3->Explore(0.0f, 0.01f)); }},
        {"a wheel notch", [&] { ASSERT_EQ(S_OK, v4->Dolly(1.2f)); }},
        {"a new drag", [&] { ASSERT_EQ(S_OK, v4->BeginGesture()); }},
        {"StopMotion", [&] { ASSERT_EQ(S_OK, v4->StopMotion()); }},
        {"MotionStarting", [&] { ASSERT_EQ(S_OK, v->MotionStarting()); }},
        {"Seek", [&] { ASSERT_EQ(S_OK, v->Seek(160, 100, 0.5f, 0, nullptr)); }},
        {"an animated view change", [&] {
             ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
             ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0.0f));
             ASSERT_EQ(S_OK, v->AlignView(2));
             ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(0));
         }},
        {"a new binding", [&] { ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0.5f, 0.5f, -1), V3(0, 1, 0)));
        Flick(d, 30);
        RunFrames(30, 100);
        const refhost::CameraData moving = host.Camera().Data();
        RunFrames(30, 100);
        ASSERT_GT(refhost::Length(host.Camera().Data().eye - moving.eye), 1e-3) << "inertia runs";
        c.input();
        const refhost::CameraData after = host.Camera().Data();
        RunFrames(30, 1000);
        EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().eye - after.eye));
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        if (std::string(c.what) == "a new drag") {
            ASSERT_EQ(S_OK, v4->EndGesture());
        }
    }
}

TEST_F(TimedGestures, AutoRotateSpinsByTheClockAtAnyFrameRate) {
    const DVec3 up(0, 1, 0);
    for (int fps : {10, 30, 60}) {
        SCOPED_TRACE(fps);
        ASSERT_EQ(S_OK, host.SetCamera(V3(0, 4, 10), V3(0, 0, 0), V3(0, 1, 0)));
        const double e0 = Elevation(up);
        ASSERT_EQ(S_OK, v4->SetAutoRotateSpeed(36.0f));
        RunFrames(fps, 2000);
        // One more tick at the same clock time at every rate: 2.04 s in all.
        PlatformAdvanceClock(40);
        PumpMessages();
        const refhost::CameraData& d = host.Camera().Data();
        // Right-handed about +Y from +Z: 73.44 degrees toward +X.
        const double turned = std::atan2(d.eye.x, d.eye.z) / refhost::kDegToRad;
        EXPECT_NEAR(36.0 * 2.04, turned, 1e-3);
        EXPECT_NEAR(e0, Elevation(up), 1e-4);
        EXPECT_NEAR(0.0, RollSine(up), 1e-6);
        // Input stops it; the setting stays.
        ASSERT_EQ(S_OK, v4->Orbit(0.01f, 0.0f));
        const refhost::CameraData stopped = host.Camera().Data();
        RunFrames(fps, 300);
        EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().eye - stopped.eye));
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        float f = 0;
        ASSERT_EQ(S_OK, v4->GetAutoRotateSpeed(&f));
        EXPECT_EQ(36.0f, f);
        ASSERT_EQ(S_OK, v4->SetAutoRotateSpeed(0.0f));
    }
}

TEST_F(TimedGestures, AutoRotateAndInertiaLiveBesideTimerClients) {
    // A client's timer is shared: the spin keeps it, and the client's leaving keeps the spin.
    vt::TimerSink sink;
    auto utils = vt::Query<INavUtils>(v);
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v4->SetAutoRotateSpeed(90.0f));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    RunFrames(30, 200);
    EXPECT_GT(sink.ticks, 5);
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    const refhost::CameraData before = host.Camera().Data();
    RunFrames(30, 200);
    EXPECT_GT(refhost::Length(host.Camera().Data().eye - before.eye), 0.1);
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v4->StopMotion());
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
}

TEST_F(TimedGestures, GoHomeAnimatesBackToTheStoredView) {
    ASSERT_EQ(S_OK, v4->SetHomeView());
    const refhost::CameraData home = host.Camera().Data();
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    ASSERT_EQ(S_OK, v4->Orbit(0.3f, 0.1f));
    ASSERT_EQ(S_OK, v4->Dolly(2.0f));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0.2f));
    host.SetFrameCallback([](LONG) { PlatformAdvanceClock(20); });
    const uint64_t nFrames = host.FrameCount();
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_GE(host.FrameCount() - nFrames, 10u);
    EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().eye - home.eye));
    EXPECT_EQ(0.0, refhost::Length(host.Camera().Data().up - home.up));
    // Forgotten: home is the pose that frames the scene.
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    ASSERT_EQ(S_OK, v4->ResetHomeView());
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_VEC3_NEAR(std::vector<float>({float(host.Camera().Data().target.x), float(host.Camera().Data().target.y),
                                         float(host.Camera().Data().target.z)})
                         .data(),
                     V3(0, 0, 0), 1e-6);
    host.SetFrameCallback(nullptr);
    EXPECT_EQ(0, host.LiveSnapshots());
}
