// The pan controller on its own: a camera and a view in memory stand in for
// the host, so each case shows the controller's own state and arithmetic.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <string>

#include "MemoryCamera.h"
#include "MemoryView.h"
#include "motion/PanController.h"

namespace {

using motiontest::CMemoryCamera;
using motiontest::CMemoryView;
using Log = CMemoryCamera::Log;

// The perspective view height at distance d for a field of view in degrees, as
// the controller computes it (a double tangent of the float field of view).
float PerspectiveHeight(float d, float fFieldOfView) { return static_cast<float>(2.0 * d * std::tan(fFieldOfView * 0.00872665)); }

std::string Translation(float x, float y, float z) {
    return "Translate " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

// Logs each step it hears into the camera's log, so its place among the host
// calls shows.
struct CListener final : IPanListener {
    explicit CListener(Log& l) : log(l) {}
    void PanStep(double dx, double dy) override { log.push_back("PanStep " + std::to_string(dx) + " " + std::to_string(dy)); }
    Log& log;
};

TEST(PanController, PanStepsByFractionsOfTheViewsExtents) {
    const float h30 = PerspectiveHeight(30.0f, 30.0f);
    struct Case {
        const char* name;
        bool bOrtho;
        float fAccelScale;        // 0: no acceleration
        float fTranslationScale;  // 0: no transformation limit
        HRESULT hrRead;
        float fX, fY;
        float dx, dy;  // the translation
    };
    const Case cases[] = {
        // Perspective at 30, 30 degrees, aspect 2; the width comes negated.
        {"perspective", false, 0.0f, 0.0f, S_OK, 0.5f, 0.25f, -(2.0f * h30) * 0.5f, h30 * 0.25f},
        // Orthographic height 8: the distance does not count.
        {"orthographic", true, 0.0f, 0.0f, S_OK, 0.5f, -1.0f, -8.0f, -8.0f},
        // Acceleration scales the extents by scale x 0.04.
        {"accelerated", true, 0.5f, 0.0f, S_OK, 0.5f, -1.0f, -16.0f * 0.02f * 0.5f, -8.0f * 0.02f},
        {"transformation limit", true, 0.0f, 0.5f, S_OK, 0.5f, -1.0f, -4.0f, -4.0f},
        // Unreadable extents keep their defaults (distance 1, 30 degrees, aspect 1) and are not reported.
        {"defaults", false, 0.0f, 0.0f, E_FAIL, 1.0f, 1.0f, -PerspectiveHeight(1.0f, 30.0f), PerspectiveHeight(1.0f, 30.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPanController pan;
        CMemoryCamera camera;
        camera.bOrtho = c.bOrtho;
        camera.fFov = 30.0f;
        camera.fAspect = 2.0f;
        camera.hrRead = c.hrRead;
        CMotionScales scales;
        scales.bAccelEnabled = c.fAccelScale > 0.0f;
        scales.fAccelScale = c.fAccelScale;
        scales.bTransformationLimit = c.fTranslationScale > 0.0f;
        if (scales.bTransformationLimit) scales.fTranslationScale = c.fTranslationScale;
        CListener listener(camera.log);
        EXPECT_EQ(S_OK, pan.Pan(camera, scales, c.fX, c.fY, &listener));
        // The listener hears the step before the camera moves.
        EXPECT_EQ((Log{"ReadViewSize", "PanStep " + std::to_string(static_cast<double>(c.dx)) + " " + std::to_string(static_cast<double>(c.dy)),
                       Translation(c.dx, c.dy, 0.0f)}),
                  camera.log);
        // The default pose's view axes are the world's: the target moves by the translation.
        EXPECT_FLOAT_EQ(c.dx, camera.vTarget.x);
        EXPECT_FLOAT_EQ(c.dy, camera.vTarget.y);
        EXPECT_EQ(0.0f, camera.vTarget.z);
    }
}

TEST(PanController, APanFollowsAChangedFieldOfView) {
    CPanController pan;
    CMemoryCamera camera;
    camera.fFov = 30.0f;
    ASSERT_EQ(S_OK, pan.Pan(camera, CMotionScales{}, 0.0f, 1.0f, nullptr));
    EXPECT_FLOAT_EQ(PerspectiveHeight(30.0f, 30.0f), camera.vTarget.y);
    // The kept tangent belongs to the old field of view: a new one is computed anew.
    camera.fFov = 60.0f;
    camera.vEye = Vec3(0.0f, 0.0f, 30.0f);
    camera.vTarget = Vec3();
    ASSERT_EQ(S_OK, pan.Pan(camera, CMotionScales{}, 0.0f, 1.0f, nullptr));
    EXPECT_FLOAT_EQ(PerspectiveHeight(30.0f, 60.0f), camera.vTarget.y);
    float ext[3];
    pan.ScreenExtents(camera, ext);
    EXPECT_EQ(-PerspectiveHeight(30.0f, 60.0f), ext[0]);
    EXPECT_EQ(PerspectiveHeight(30.0f, 60.0f), ext[1]);
    EXPECT_EQ(30.0f, ext[2]);
}

TEST(PanController, AnOverflowingPanMovesNothingAndAFailedTranslateIsReturned) {
    CPanController pan;
    CMemoryCamera camera;
    CListener listener(camera.log);
    CMotionScales limit;
    limit.bTransformationLimit = TRUE;
    limit.fTranslationScale = FLT_MAX;
    EXPECT_EQ(E_INVALIDARG, pan.Pan(camera, limit, 1e30f, 0.0f, &listener));
    EXPECT_EQ((Log{"ReadViewSize"}), camera.log);

    camera.log.clear();
    camera.hrMove = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, pan.Pan(camera, CMotionScales{}, 0.5f, 0.0f, nullptr));
    EXPECT_EQ(2u, camera.log.size());
    EXPECT_EQ(Vec3(), camera.vTarget);
}

TEST(PanController, SlideIsQuadraticInTheDeflectionTimesEyeHeightAndFrameTime) {
    struct Case {
        const char* name;
        float fAbove;
        HRESULT hrFrame;
        float fTranslationScale;  // 0: no transformation limit
        float fX, fY;
        HRESULT hrResult;
        Log log;
        Vec3 vMove;
    };
    const Case cases[] = {
        // 0.5 x 0.5 x 2 x 100 x 0.05 and -1 x 1 x 2 x 100 x 0.05.
        {"eye height 2, 50 ms", 2.0f, S_OK, 0.0f, 0.5f, -1.0f, S_OK, {Translation(2.5f, -10.0f, 0.0f)}, {2.5f, -10.0f, 0.0f}},
        {"transformation limit", 2.0f, S_OK, 0.5f, 0.5f, -1.0f, S_OK, {Translation(1.25f, -5.0f, 0.0f)}, {1.25f, -5.0f, 0.0f}},
        {"no frame time: no motion", 2.0f, E_FAIL, 0.0f, 0.5f, -1.0f, S_OK, {Translation(0.0f, -0.0f, 0.0f)}, {}},
        {"overflow refused", FLT_MAX, S_OK, 0.0f, 1.0f, 0.0f, E_INVALIDARG, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPanController pan;
        CMemoryCamera camera;
        CMemoryView view;
        view.hrFrameTime = c.hrFrame;
        CMotionScales scales;
        scales.bTransformationLimit = c.fTranslationScale > 0.0f;
        if (scales.bTransformationLimit) scales.fTranslationScale = c.fTranslationScale;
        EXPECT_EQ(c.hrResult, pan.Slide(camera, view, scales, c.fAbove, c.fX, c.fY));
        EXPECT_EQ((Log{"GetFrameTime"}), view.log);
        EXPECT_EQ(c.log, camera.log);
        EXPECT_FLOAT_EQ(c.vMove.x, camera.vTarget.x);
        EXPECT_FLOAT_EQ(c.vMove.y, camera.vTarget.y);
    }
}

// The camera of the zoom cases: eye at 30 on z looking at the origin, 30
// degrees, aspect 2, view axes the world's; a surface point 10 in front of the
// target, the scene's box (diagonal 10) centred on the target.
struct CZoomScene {
    CMemoryCamera camera;
    CMemoryView view;
    CZoomScene() {
        camera.fFov = 30.0f;
        camera.fAspect = 2.0f;
        camera.fSceneSize = 10.0f;
        camera.vSceneCentre = Vec3();
        view.pick = [this](LONG, LONG, Vec3* pvPoint, Vec3* pvNormal) {
            if (!bHit) return E_FAIL;
            *pvPoint = Vec3(0.0f, 0.0f, 10.0f);
            *pvNormal = Vec3(0.0f, 0.0f, 1.0f);
            return S_OK;
        };
    }
    bool bHit = true;
};

TEST(PanController, ZoomToPixelKeepsThePointUnderThePixel) {
    struct Case {
        const char* name;
        bool bOrtho;
        bool bHit;
        Log cameraLog;
        Log viewLog;
        Vec3 vMove;
        Vec3 vPivot;
    };
    const Case cases[] = {
        // The target moves half way to the surface and the distance halves, so
        // the point's distance from the eye halves too.
        {"perspective, a surface hit",
         false,
         true,
         {"GetEye", "GetTarget", "Orthographic", "GetFieldOfView", "GetMatrix", Translation(0.0f, 0.0f, 5.0f), "SetDistance 15.000000"},
         {"Pick 149 24"},
         {0.0f, 0.0f, 5.0f},
         {0.0f, 0.0f, 10.0f}},
        // Pixel (149, 24) of 200 x 100 is at (0.495, 0.51) of the view: on an
        // orthographic view 16 x 8 the point (3.96, 2.04), whose depth does not count.
        {"orthographic, the background",
         true,
         false,
         {"GetEye", "GetTarget", "Orthographic", "GetHeight", "GetSceneCentre", "GetAspect", Translation(1.98f, 1.02f, 0.0f),
          "SetHeight 4.000000", "GetMatrix"},
         {"Pick 149 24", "GetWindowSize"},
         {1.98f, 1.02f, 0.0f},
         {3.96f, 2.04f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPanController pan;
        CZoomScene scene;
        scene.camera.bOrtho = c.bOrtho;
        scene.bHit = c.bHit;
        CPanController::ZoomOutcome outcome;
        EXPECT_EQ(S_OK, pan.ZoomToPixel(scene.camera, scene.view, CMotionScales{}, 149, 24, 2.0f, true, &outcome));
        EXPECT_EQ(c.cameraLog, scene.camera.log);
        EXPECT_EQ(c.viewLog, scene.view.log);
        EXPECT_TRUE(outcome.bMoved);
        EXPECT_TRUE(outcome.bPivot);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.vMove.Data()[i], scene.camera.vTarget.Data()[i], 1e-6f);
            EXPECT_NEAR(c.vPivot.Data()[i], outcome.vPivot.Data()[i], 1e-6f);
        }
    }
}

TEST(PanController, ZoomToPixelOverTheBackgroundAimsAtTheLastSurfaceFound) {
    CPanController pan;
    CZoomScene scene;
    CPanController::ZoomOutcome outcome;
    ASSERT_EQ(S_OK, pan.ZoomToPixel(scene.camera, scene.view, CMotionScales{}, 100, 50, 2.0f, false, &outcome));
    EXPECT_FALSE(outcome.bPivot);  // not asked for

    // The surface 20 from the eye is the depth over the background: back at the
    // start pose the target moves half of 10 toward the eye.
    const auto zoomOverTheBackground = [&] {
        scene.bHit = false;
        scene.camera.vEye = Vec3(0.0f, 0.0f, 30.0f);
        scene.camera.vTarget = Vec3();
        scene.camera.log.clear();
        return pan.ZoomToPixel(scene.camera, scene.view, CMotionScales{}, 100, 50, 2.0f, false, &outcome);
    };
    ASSERT_EQ(S_OK, zoomOverTheBackground());
    EXPECT_EQ(0, std::count(scene.camera.log.begin(), scene.camera.log.end(), "GetSceneCentre"));
    EXPECT_FLOAT_EQ(5.0f, scene.camera.vTarget.z);

    // A new binding forgets it: the scene's centre (the target itself) is the depth.
    pan.ForgetLastZoomHit();
    ASSERT_EQ(S_OK, zoomOverTheBackground());
    EXPECT_EQ(1, std::count(scene.camera.log.begin(), scene.camera.log.end(), "GetSceneCentre"));
    EXPECT_EQ(0.0f, scene.camera.vTarget.z);
}

TEST(PanController, ZoomToPixelStopsOrRefusesBeforeAnythingMoves) {
    struct Case {
        const char* name;
        float fFactor;
        float fEyeZ, fTargetZ;
        HRESULT hrRead, hrMove;
        HRESULT hrResult;
        Log cameraLog;
    };
    const Case cases[] = {
        // Diagonal 10 at 30 degrees: the view-all distance is 5 / sin 15 degrees,
        // the limit ten times that (193.2); at 200 the zoom out is there already.
        {"out at the limit", 0.5f, 200.0f, 0.0f, S_OK, S_OK, S_OK,
         {"GetEye", "GetTarget", "Orthographic", "GetFieldOfView", "GetMatrix", "GetSceneBox", "GetAspect"}},
        {"a failed read", 2.0f, 30.0f, 0.0f, E_FAIL, S_OK, E_FAIL, {"GetEye"}},
        {"a failed translate", 2.0f, 30.0f, 0.0f, S_OK, E_ACCESSDENIED, E_ACCESSDENIED,
         {"GetEye", "GetTarget", "Orthographic", "GetFieldOfView", "GetMatrix", Translation(0.0f, 0.0f, 5.0f)}},
        // An eye and target so far apart that their distance overflows.
        {"a distance beyond float", 2.0f, 3e38f, -3e38f, S_OK, S_OK, E_INVALIDARG,
         {"GetEye", "GetTarget", "Orthographic", "GetFieldOfView", "GetMatrix"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPanController pan;
        CZoomScene scene;
        scene.camera.vEye = Vec3(0.0f, 0.0f, c.fEyeZ);
        scene.camera.vTarget = Vec3(0.0f, 0.0f, c.fTargetZ);
        scene.camera.hrRead = c.hrRead;
        scene.camera.hrMove = c.hrMove;
        CPanController::ZoomOutcome outcome;
        EXPECT_EQ(c.hrResult, pan.ZoomToPixel(scene.camera, scene.view, CMotionScales{}, 100, 50, c.fFactor, true, &outcome));
        EXPECT_FALSE(outcome.bMoved);
        EXPECT_FALSE(outcome.bPivot);
        EXPECT_EQ(c.cameraLog, scene.camera.log);
        EXPECT_EQ(c.fTargetZ, scene.camera.vTarget.z);
    }
}

}  // namespace
