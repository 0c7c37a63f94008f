// The zoom controller on its own: a camera in memory stands in for the host,
// so each case shows the controller's own state and arithmetic.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "motion/ZoomController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

// f = 1 / (2z + 1) on the reference B, rounded to float as the zoom does.
float ZoomDistance(float fRef, float z) { return static_cast<float>(1.0 / (2.0 * z + 1.0)) * fRef; }

TEST(ZoomController, ZoomRebasesOnAForeignDistanceAndKeepsItsReferenceAfterASeek) {
    CZoomController zoom;
    CMemoryCamera camera;
    const CMotionScales scales;
    // The first zoom re-syncs: the camera's distance becomes the reference.
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));
    EXPECT_EQ((Log{"Orthographic", "SceneSize", "GetDistance", "SetDistance 15.000000"}), camera.log);
    // Without a re-sync the state alone decides: z = 1 on B = 30.
    camera.log.clear();
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));
    EXPECT_EQ((Log{"Orthographic", "SceneSize", "SetDistance 10.000000"}), camera.log);
    EXPECT_FLOAT_EQ(ZoomDistance(30.0f, 1.0f), camera.fDistance);

    // Something else moved the camera: the next zoom after MotionStarting
    // starts again from the distance it finds.
    camera.fDistance = 20.0f;
    zoom.MotionStarting();
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));
    EXPECT_FLOAT_EQ(10.0f, camera.fDistance);

    // After a seek the reference stays (B = 20) and the amount is the one that
    // lands on the distance found, so the zoom goes on from there without a jump.
    camera.fDistance = 12.0f;
    zoom.KeepReference();
    zoom.MotionStarting();
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.25f));
    EXPECT_FLOAT_EQ(12.0f, camera.fDistance);
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.25f));
    EXPECT_FLOAT_EQ(ZoomDistance(20.0f, 20.0f / 24.0f - 0.25f), camera.fDistance);
}

TEST(ZoomController, OrthographicZoomScalesTheViewHeightByTheSameFactor) {
    CZoomController zoom;
    CMemoryCamera camera;
    camera.bOrtho = true;
    const CMotionScales scales;
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));
    EXPECT_EQ((Log{"Orthographic", "SceneSize", "GetDistance", "GetHeight", "SetHeight 4.000000", "SetDistance 15.000000"}),
              camera.log);
}

TEST(ZoomController, AnOverflowingZoomIsRefusedAndKeepsNothing) {
    struct Case {
        const char* name;
        CMotionScales scales;
        float fZoom;
    };
    CMotionScales accel;
    accel.bAccelEnabled = TRUE;
    accel.fAccelScale = FLT_MAX;
    CMotionScales limit;
    limit.bTransformationLimit = TRUE;
    limit.fTranslationScale = FLT_MAX;
    const Case cases[] = {{"accelerated amount", accel, 1e30f}, {"scaled distance", limit, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZoomController zoom;
        CMemoryCamera camera;
        EXPECT_EQ(E_INVALIDARG, zoom.Zoom(camera, c.scales, c.fZoom));
        EXPECT_EQ(30.0f, camera.fDistance);
        // The refused step kept neither amount nor distance.
        ASSERT_EQ(S_OK, zoom.Zoom(camera, CMotionScales{}, 0.5f));
        EXPECT_FLOAT_EQ(15.0f, camera.fDistance);
    }
}

TEST(ZoomController, DollyDividesTheDistanceOrTheViewHeight) {
    struct Case {
        const char* name;
        bool bOrtho;
        float fTranslationScale;  // 0: no transformation limit
        HRESULT hrRead, hrWrite;
        HRESULT hrResult;
        Log log;
        float fDistance, fHeight;  // after the step
    };
    const Case cases[] = {
        {"perspective: the distance", false, 0.0f, S_OK, S_OK, S_OK, {"Orthographic", "GetDistance", "SetDistance 15.000000"}, 15.0f, 8.0f},
        {"orthographic: the height", true, 0.0f, S_OK, S_OK, S_OK, {"Orthographic", "GetHeight", "SetHeight 4.000000"}, 30.0f, 4.0f},
        {"the limit's scale is the exponent", false, 0.5f, S_OK, S_OK, S_OK,
         {"Orthographic", "GetDistance", "SetDistance 21.213203"}, static_cast<float>(30.0 / std::sqrt(2.0)), 8.0f},
        {"a failed read moves nothing", false, 0.0f, E_FAIL, S_OK, E_FAIL, {"Orthographic", "GetDistance"}, 30.0f, 8.0f},
        {"a failed write is returned", true, 0.0f, S_OK, E_ACCESSDENIED, E_ACCESSDENIED,
         {"Orthographic", "GetHeight", "SetHeight 4.000000"}, 30.0f, 8.0f},
        {"a host's S_FALSE is success", false, 0.0f, S_OK, S_FALSE, S_OK, {"Orthographic", "GetDistance", "SetDistance 15.000000"}, 15.0f, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZoomController zoom;
        CMemoryCamera camera;
        camera.bOrtho = c.bOrtho;
        camera.hrRead = c.hrRead;
        camera.hrWrite = c.hrWrite;
        CMotionScales scales;
        scales.bTransformationLimit = c.fTranslationScale > 0.0f;
        if (scales.bTransformationLimit) scales.fTranslationScale = c.fTranslationScale;
        EXPECT_EQ(c.hrResult, zoom.Dolly(camera, scales, 2.0f));
        EXPECT_EQ(c.log, camera.log);
        EXPECT_FLOAT_EQ(c.fDistance, camera.fDistance);
        EXPECT_FLOAT_EQ(c.fHeight, camera.fHeight);
    }
}

TEST(ZoomController, DollyInAndOutByReciprocalsReturnsExactly) {
    for (const bool bOrtho : {false, true}) {
        SCOPED_TRACE(bOrtho ? "orthographic" : "perspective");
        CZoomController zoom;
        CMemoryCamera camera;
        camera.bOrtho = bOrtho;
        camera.fDistance = 7.3f;
        camera.fHeight = 7.3f;
        const CMotionScales scales;
        for (int i = 0; i < 25; ++i) ASSERT_EQ(S_OK, zoom.Dolly(camera, scales, 1.1f));
        for (int i = 0; i < 25; ++i) ASSERT_EQ(S_OK, zoom.Dolly(camera, scales, 1.0f / 1.1f));
        EXPECT_EQ(7.3f, bOrtho ? camera.fHeight : camera.fDistance);
        // A new binding forgets the lengths: the next step starts from what the host reports.
        zoom.ForgetDollyLengths();
        (bOrtho ? camera.fHeight : camera.fDistance) = 4.0f;
        ASSERT_EQ(S_OK, zoom.Dolly(camera, scales, 2.0f));
        EXPECT_EQ(2.0f, bOrtho ? camera.fHeight : camera.fDistance);
    }
}

TEST(ZoomController, ADollyMakesTheNextZoomFindTheDistanceAgain) {
    CZoomController zoom;
    CMemoryCamera camera;
    const CMotionScales scales;
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));  // B = 30, now 15
    ASSERT_EQ(S_OK, zoom.Dolly(camera, scales, 3.0f));  // 5
    camera.log.clear();
    ASSERT_EQ(S_OK, zoom.Zoom(camera, scales, 0.5f));
    // The dollied distance is the new reference: 5 halves to 2.5.
    EXPECT_EQ((Log{"Orthographic", "SceneSize", "GetDistance", "SetDistance 2.500000"}), camera.log);
}

}  // namespace
