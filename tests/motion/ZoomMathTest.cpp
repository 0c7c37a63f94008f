// The zoom's arithmetic and remembered state on their own, without a host.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/ZoomState.h"

namespace {

struct StepCase {
    const char* name;
    float fZoom, fAmount, fRef;
    float fAmountOut, fFactor, fDistance;
};

const StepCase kSteps[] = {
    {"no amount is the reference", 0.0f, 0.0f, 8.0f, 0.0f, 1.0f, 8.0f},
    {"half an amount halves it", 0.5f, 0.0f, 8.0f, 0.5f, 0.5f, 4.0f},
    {"amounts accumulate", 0.25f, 0.25f, 8.0f, 0.5f, 0.5f, 4.0f},
    {"zoom out by a quarter doubles", -0.25f, 0.0f, 8.0f, -0.25f, 2.0f, 16.0f},
    {"z = -0.5 is the far limit", -0.5f, 0.0f, 8.0f, -0.499f, 500.0f, 4000.0f},
    {"below -0.5 the factor turns negative: far limit", -0.7f, 0.0f, 8.0f, -0.499f, 500.0f, 4000.0f},
    {"far limit capped when zooming out", -0.6f, 0.0f, 1e4f, -0.499f, 500.0f, 1e6f},
    {"nearest distance when zooming in", 1e5f, 0.0f, 1.0f, 4999.5f, static_cast<float>(1.0 / 200001.0), 0.0001f},
};

}  // namespace

TEST(ZoomMath, StepsFromTheAmountAndTheReference) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        const ZoomStepResult r = ZoomStep(c.fZoom, c.fAmount, c.fRef);
        EXPECT_FLOAT_EQ(c.fAmountOut, r.fAmount);
        EXPECT_FLOAT_EQ(c.fFactor, r.fFactor);
        EXPECT_FLOAT_EQ(c.fDistance, r.fDistance);
    }
}

TEST(ZoomMath, ANearDistanceIsKeptWhenNotZoomingIn) {
    // Only a zoom in is held at the nearest distance; a tiny reference stays itself.
    EXPECT_FLOAT_EQ(1e-6f, ZoomStep(0.0f, 0.0f, 1e-6f).fDistance);
    EXPECT_FLOAT_EQ(2e-6f, ZoomStep(-0.25f, 0.0f, 1e-6f).fDistance);
}

TEST(ZoomMath, TheAmountForADistanceLandsTheNextStepOnIt) {
    const struct {
        float fRef, s, fZoom;
    } cases[] = {{10.0f, 4.0f, 0.1f}, {10.0f, 25.0f, -0.05f}, {0.5f, 0.5f, 0.0f}, {3.0f, 120.0f, 0.2f}};
    for (const auto& c : cases) {
        const float fAmount = ZoomAmountFor(c.fRef, c.s, c.fZoom);
        EXPECT_NEAR(c.s, ZoomStep(c.fZoom, fAmount, c.fRef).fDistance, 1e-4 * c.s) << c.fRef << " " << c.s << " " << c.fZoom;
    }
    // A distance below the nearest counts as the nearest.
    EXPECT_FLOAT_EQ(ZoomAmountFor(1.0f, kZoomNearestDistance, 0.0f), ZoomAmountFor(1.0f, 0.0f, 0.0f));
}

TEST(ZoomMath, AccelerationGrowsWithTheSceneOverTheDistance) {
    // 0.05 x scale / distance x scene size per unit of amount.
    EXPECT_FLOAT_EQ(0.05f * 2.0f * 10.0f / 5.0f, AcceleratedZoom(1.0f, 2.0f, 5.0f, 10.0f));
    EXPECT_FLOAT_EQ(-AcceleratedZoom(0.3f, 1.0f, 4.0f, 8.0f), AcceleratedZoom(-0.3f, 1.0f, 4.0f, 8.0f));
    // A distance of 0 divides by the nearest distance instead.
    EXPECT_FLOAT_EQ(AcceleratedZoom(1.0f, 1.0f, kZoomNearestDistance, 1.0f), AcceleratedZoom(1.0f, 1.0f, 0.0f, 1.0f));
}

TEST(ZoomState, FirstResyncTakesTheCameraDistanceAsReference) {
    CZoomState zoom;
    EXPECT_TRUE(zoom.NeedsResync());
    zoom.Resync(7.0f, 0.1f, 20.0f, nullptr);
    EXPECT_FALSE(zoom.NeedsResync());
    EXPECT_FLOAT_EQ(7.0f, zoom.RefDistance());
    EXPECT_FLOAT_EQ(0.0f, zoom.Amount());
}

TEST(ZoomState, ADistanceChangedElsewhereRebasesUnlessTheReferenceIsKept) {
    CZoomState zoom;
    zoom.Resync(10.0f, 0.0f, 20.0f, nullptr);
    zoom.Commit(0.5f, 5.0f);

    // Same distance as the last zoom set (within the tolerance): nothing changes.
    zoom.MotionStarting();
    zoom.Resync(5.00005f, 0.0f, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(10.0f, zoom.RefDistance());
    EXPECT_FLOAT_EQ(0.5f, zoom.Amount());

    // Kept reference: the amount is chosen so that this step lands on the camera.
    zoom.KeepReference();
    zoom.MotionStarting();
    zoom.Resync(2.0f, 0.1f, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(10.0f, zoom.RefDistance());
    EXPECT_NEAR(2.0f, ZoomStep(0.1f, zoom.Amount(), zoom.RefDistance()).fDistance, 1e-5);

    // Without KeepReference the next change rebases again.
    zoom.Commit(zoom.Amount(), 2.0f);
    zoom.MotionStarting();
    zoom.Resync(3.0f, 0.0f, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(3.0f, zoom.RefDistance());
    EXPECT_FLOAT_EQ(0.0f, zoom.Amount());
}

TEST(ZoomState, AKeptReferenceNeverTakenIsTheSceneSizeOrTheDistance) {
    const struct {
        float fSceneSize, fExpectedRef;
    } cases[] = {{40.0f, 40.0f}, {0.0f, 6.0f}, {-1.0f, 6.0f}};
    for (const auto& c : cases) {
        CZoomState zoom;
        zoom.KeepReference();
        zoom.Resync(6.0f, 0.0f, c.fSceneSize, nullptr);
        EXPECT_FLOAT_EQ(c.fExpectedRef, zoom.RefDistance()) << c.fSceneSize;
    }
}

TEST(ZoomState, OrthographicResyncFollowsTheDistanceAndRestartsOnANewHeight) {
    CZoomState zoom;
    const float fHeight = 4.0f;
    zoom.Resync(10.0f, 0.0f, 20.0f, &fHeight);
    EXPECT_FLOAT_EQ(4.0f, zoom.RefHeight());
    zoom.Commit(0.3f, 10.0f);

    zoom.MotionStarting();
    zoom.Resync(10.0f, 0.0f, 20.0f, &fHeight);  // same height: the amount stays
    EXPECT_FLOAT_EQ(0.3f, zoom.Amount());

    const float fNewHeight = 9.0f;
    zoom.MotionStarting();
    zoom.Resync(10.0f, 0.0f, 20.0f, &fNewHeight);
    EXPECT_FLOAT_EQ(0.0f, zoom.Amount());
    EXPECT_FLOAT_EQ(9.0f, zoom.RefHeight());

    // With a kept reference the floored camera distance becomes the reference.
    zoom.KeepReference();
    zoom.MotionStarting();
    zoom.Resync(0.0f, 0.0f, 20.0f, &fNewHeight);
    EXPECT_FLOAT_EQ(kZoomNearestDistance, zoom.RefDistance());
}
