// The zoom to window controller on its own: a camera and a view in memory stand
// in for the host, so each case shows the move about each zoom point and what
// the camera and the view were asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MemoryCamera.h"
#include "MemoryView.h"
#include "motion/ZoomWindowController.h"

namespace {

using motiontest::CMemoryCamera;
using motiontest::CMemoryView;

// The lower right quarter: its centre a quarter of the view right of and below
// the view centre, its larger side half the view's.
const ZoomWindowRect kQuarter{0.5f, 0.5f, 1.0f, 1.0f};

// View height at distance d of the memory camera's 45 degree field of view.
double PerspectiveHeight(double d) { return 2.0 * d * std::tan(std::atan(1.0) / 2.0); }  // tan of 22.5 degrees

void ExpectNear(double expected, double actual, const char* what) {
    EXPECT_NEAR(expected, actual, 1e-5 * std::max(1.0, std::fabs(expected))) << what;
}

bool Logged(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A plane facing the eye at z (the memory camera looks down -z from z = 30).
auto PlaneAt(float z) {
    return [z](LONG, LONG, Vec3* p, Vec3* n) {
        *p = Vec3(0.0f, 0.0f, z);
        *n = Vec3(0.0f, 0.0f, 1.0f);
        return S_OK;
    };
}

TEST(ZoomWindowController, EachZoomPointSetsTheDepthOfTheMove) {
    struct Case {
        const char* name;
        INT iAtType;
        float fSceneSize;      // negative: the host has no bounds
        double dDist;          // eye to zoom point
        bool bPointMode;       // eye and target move along the axis, else the distance shortens
        const char* logged;    // the step that finds the point
    };
    const double dScene = std::sqrt(1.0 + 4.0 + 27.0 * 27.0);  // the scene centre (1, 2, 3)
    const Case cases[] = {
        {"target", 0, 7.0f, 30.0, false, "GetTarget"},
        {"scene centre", kZoomAtSceneCentre, 7.0f, dScene, true, "GetSceneCentre"},
        {"scene centre without bounds", kZoomAtSceneCentre, -1.0f, 30.0, true, "GetSceneCentre"},
        {"orbit point", kZoomAtOrbitPoint, 7.0f, 20.0, true, "ReadFrame"},
        {"auto orbit point", kZoomAtAutoOrbitPoint, 7.0f, 10.0, true, "ReadFrame"},
        {"host point", kZoomAtHostPoint, 7.0f, 30.0, false, "PrepareZoomWindow"},
        {"unknown type", 9, 7.0f, 30.0, false, "GetTarget"},
    };
    ZoomWindowContext context;
    context.vOrbitPoint = Vec3(0.0f, 0.0f, 10.0f);
    context.vAutoOrbitPoint = Vec3(0.0f, 0.0f, 20.0f);
    for (const Case& c : cases) {
        CMemoryCamera camera;
        CMemoryView view;
        camera.fSceneSize = c.fSceneSize;
        camera.fAspect = 2.0f;
        ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, kQuarter, c.iAtType, context)) << c.name;
        const double h = PerspectiveHeight(static_cast<float>(c.dDist));
        // The rectangle's centre comes to the view centre (x scaled by the aspect).
        ExpectNear(2.0 * h * 0.25, camera.vEye.x, c.name);
        ExpectNear(-h * 0.25, camera.vEye.y, c.name);
        if (c.bPointMode) {
            ExpectNear(30.0 - 0.5 * c.dDist, camera.vEye.z, c.name);  // half the way to the point
            EXPECT_EQ(30.0f, camera.fDistance) << c.name;
        } else {
            EXPECT_EQ(30.0f, camera.vEye.z) << c.name;
            EXPECT_EQ(15.0f, camera.fDistance) << c.name;
        }
        EXPECT_TRUE(Logged(camera.log, c.logged) || Logged(view.log, c.logged)) << c.name;
        // The state first, then the frame; the host's preparation before the target is read.
        ASSERT_LE(2u, camera.log.size());
        EXPECT_EQ("ReadState", camera.log[0]) << c.name;
        EXPECT_EQ("ReadFrame", camera.log[1]) << c.name;
        EXPECT_EQ(c.iAtType == kZoomAtHostPoint ? 1u : 0u, view.log.size()) << c.name;
    }
}

using NameList = std::vector<std::string>;

// The log's operation names, without their arguments.
NameList Names(const std::vector<std::string>& log) {
    NameList names;
    for (const std::string& entry : log) names.push_back(entry.substr(0, entry.find(' ')));
    return names;
}

TEST(ZoomWindowController, TheProjectionIsAskedOnlyWhenTheHeightIsNeeded) {
    // State and frame first; the perspective question after the eye, the
    // orthographic one only of a camera that is not perspective.
    CMemoryCamera persp;
    CMemoryView view;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(persp, view, kQuarter, 0, ZoomWindowContext()));
    EXPECT_EQ((NameList{"ReadState", "ReadFrame", "GetTarget", "GetEye", "Perspective", "GetFieldOfView", "GetAspect", "Translate",
                      "SetDistance"}),
              Names(persp.log));
    CMemoryCamera ortho;
    ortho.bOrtho = true;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(ortho, view, kQuarter, kZoomAtOrbitPoint, ZoomWindowContext()));
    EXPECT_EQ((NameList{"ReadState", "ReadFrame", "GetEye", "Perspective", "Orthographic", "GetHeight", "GetAspect", "Translate",
                      "SetHeight"}),
              Names(ortho.log));
    // The nearest surface asks after its picks, and its second look at the
    // view reads the frame again.
    CMemoryCamera surface;
    view.pick = PlaneAt(10.0f);
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(surface, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
    EXPECT_EQ((NameList{"ReadState", "ReadFrame", "GetEye", "GetTarget", "Perspective", "GetFieldOfView", "GetAspect", "Translate",
                      "SetDistance", "ReadFrameAgain", "GetEye", "ReleaseProjection"}),
              Names(surface.log));
}

TEST(ZoomWindowController, OrthographicScalesTheHeightAndNeitherKeepsTheLastHeight) {
    CMemoryCamera ortho;
    ortho.bOrtho = true;
    CMemoryView view;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(ortho, view, kQuarter, 0, ZoomWindowContext()));
    EXPECT_EQ(2.0f, ortho.vEye.x);
    EXPECT_EQ(-2.0f, ortho.vEye.y);
    EXPECT_EQ(4.0f, ortho.fHeight);
    EXPECT_EQ(15.0f, ortho.fDistance);

    // A camera that is neither: the height of the last zoom to window (8), and no height set.
    CMemoryCamera neither;
    neither.bPerspective = false;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(neither, view, kQuarter, 0, ZoomWindowContext()));
    EXPECT_EQ(2.0f, neither.vEye.x);
    EXPECT_FALSE(Logged(neither.log, "GetFieldOfView"));
    EXPECT_EQ(8.0f, neither.fHeight);

    // A refused rectangle leaves the last height as it was.
    CMemoryCamera huge;
    EXPECT_EQ(E_INVALIDARG, CZoomWindowController().ZoomWindow(huge, view, ZoomWindowRect{0, 0, 1e38f, 1e38f}, 0, ZoomWindowContext()));
    CMemoryCamera again;
    again.bPerspective = false;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(again, view, kQuarter, 0, ZoomWindowContext()));
    EXPECT_EQ(2.0f, again.vEye.x);
}

TEST(ZoomWindowController, FailuresAndOverflowsMoveNothing) {
    struct Case {
        const char* name;
        INT iAtType;
        ZoomWindowRect rc;
        HRESULT hrFrame, hrPrepare;
        bool bViewport;
        HRESULT hr;
    };
    const Case cases[] = {
        {"no frame", 0, kQuarter, E_ACCESSDENIED, S_OK, true, E_FAIL},
        {"host refuses the rectangle", kZoomAtHostPoint, kQuarter, S_OK, E_ACCESSDENIED, true, E_ACCESSDENIED},
        {"host point without a viewport", kZoomAtHostPoint, kQuarter, S_OK, S_OK, false, E_FAIL},
        {"the move overflows", 0, ZoomWindowRect{0, 0, 1e38f, 1e38f}, S_OK, S_OK, true, E_INVALIDARG},
        {"the point-mode move overflows", kZoomAtSceneCentre, ZoomWindowRect{-1e38f, -1e38f, 1e38f, 1e38f}, S_OK, S_OK, true,
         E_INVALIDARG},
    };
    for (const Case& c : cases) {
        CMemoryCamera camera;
        CMemoryView view;
        camera.hrFrame = c.hrFrame;
        view.hrPrepare = c.hrPrepare;
        view.bViewport = c.bViewport;
        EXPECT_EQ(c.hr, CZoomWindowController().ZoomWindow(camera, view, c.rc, c.iAtType, ZoomWindowContext())) << c.name;
        for (const std::string& entry : camera.log)
            EXPECT_TRUE(entry.compare(0, 3, "Get") == 0 || entry.compare(0, 4, "Read") == 0 || entry == "Perspective")
                << c.name << ": " << entry;
    }
}

TEST(ZoomWindowController, TheNearestSurfaceTakesTheTargetOntoItsDepthAndBacksOffFromANearerOne) {
    const double h = PerspectiveHeight(20.0);
    {
        // The samples all hit the plane at z = 10, 20 in front of the eye.
        CMemoryCamera camera;
        CMemoryView view;
        view.pick = PlaneAt(10.0f);
        ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
        EXPECT_EQ(static_cast<size_t>(2 * kZoomWindowSampleCount), view.Picks());  // before and after the move
        ExpectNear(10.0, camera.vTarget.z, "target on the surface");
        ExpectNear(h * 0.25, camera.vTarget.x, "x");
        ExpectNear(-h * 0.25, camera.vTarget.y, "y");
        EXPECT_EQ(10.0f, camera.fDistance);
        EXPECT_TRUE(Logged(camera.log, "ReadFrameAgain"));
        // The centre sample is the rectangle's centre pixel of the 200 x 100 window.
        EXPECT_EQ("Pick 150 75", view.log[kZoomWindowSampleCount]);
    }
    {
        // After the move a surface the samples missed stands 0.05 in front of the
        // eye: it backs off to the clearance (a hundredth of the surface depth).
        CMemoryCamera camera;
        CMemoryView view;
        int nPicks = 0;
        view.pick = [&](LONG, LONG, Vec3* p, Vec3* n) {
            *p = Vec3(0.0f, 0.0f, ++nPicks > kZoomWindowSampleCount ? camera.vEye.z - 0.05f : 10.0f);
            *n = Vec3(0.0f, 0.0f, 1.0f);
            return S_OK;
        };
        ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
        EXPECT_NEAR(10.0 + (0.2 - 0.05), camera.fDistance, 1e-5);
    }
    {
        // Nothing hit, or no window to sample: as the target.
        for (LONG lWidth : {200, 0}) {
            CMemoryCamera camera;
            CMemoryView view;
            view.lWidth = lWidth;
            ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
            EXPECT_EQ(lWidth ? static_cast<size_t>(kZoomWindowSampleCount) : 0u, view.Picks());
            EXPECT_EQ(15.0f, camera.fDistance);
            EXPECT_EQ(0.0f, camera.vTarget.z);
        }
    }
    {
        // Without a viewport the window is taken as 200 x 200 pixels.
        CMemoryCamera camera;
        CMemoryView view;
        view.bViewport = false;
        view.pick = PlaneAt(10.0f);
        ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
        EXPECT_EQ("Pick 150 150", view.log[kZoomWindowSampleCount]);
    }
    {
        // The host refuses the move: its result, and the distance is not set.
        CMemoryCamera camera;
        CMemoryView view;
        view.pick = PlaneAt(10.0f);
        camera.hrMove = E_ACCESSDENIED;
        EXPECT_EQ(E_ACCESSDENIED,
                  CZoomWindowController().ZoomWindow(camera, view, kQuarter, kZoomAtNearestSurface, ZoomWindowContext()));
        EXPECT_EQ(30.0f, camera.fDistance);
    }
}

TEST(ZoomWindowController, WithCollisionTheEyeStopsTheMinimumDistanceShortOfWhatItsPathCrosses) {
    CMemoryCamera camera;
    CMemoryView view;
    int nPicks = 0;
    // The samples find the plane at z = 10; the pick along the eye's path finds
    // something 5 in front of the eye.
    view.pick = [&](LONG, LONG, Vec3* p, Vec3* n) {
        *p = Vec3(0.0f, 0.0f, ++nPicks == kZoomWindowSampleCount + 1 ? 25.0f : 10.0f);
        *n = Vec3(0.0f, 0.0f, 1.0f);
        return S_OK;
    };
    ZoomWindowContext context;
    context.bCollision = true;
    context.fCollisionMinDistance = 1.0f;
    // A rectangle whose centre's ray, from the eye's path, stays inside the window.
    const ZoomWindowRect rc{0.375f, 0.375f, 0.875f, 0.875f};
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(camera, view, rc, kZoomAtNearestSurface, context));
    // The target is on the surface; the eye went 4 along its path (5 less the minimum distance).
    ExpectNear(10.0, camera.vTarget.z, "target on the surface");
    const double dx = camera.vTarget.x, dy = camera.vTarget.y, dz = 20.0 - camera.fDistance;
    ExpectNear(4.0, std::sqrt(dx * dx + dy * dy + dz * dz), "path");
    // Without collision detection it goes all the way.
    CMemoryCamera free;
    nPicks = 0;
    ASSERT_EQ(S_OK, CZoomWindowController().ZoomWindow(free, view, rc, kZoomAtNearestSurface, ZoomWindowContext()));
    EXPECT_EQ(10.0f, free.fDistance);
}

}  // namespace
