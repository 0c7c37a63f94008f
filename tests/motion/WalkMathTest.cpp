// The walk's and fly's step and turn arithmetic on its own.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/WalkMath.h"

TEST(WalkMath, SceneStepIsWhatAZoomOfTheAmountTakesOff) {
    EXPECT_FLOAT_EQ(0.0f, SceneStep(0.0f, 10.0f));
    EXPECT_FLOAT_EQ(5.0f, SceneStep(0.5f, 10.0f));
    EXPECT_FLOAT_EQ(5.0f, SceneStep(-0.5f, 10.0f));  // the sign is applied by the caller
    EXPECT_NEAR(2.0 * 0.001 * 10.0, SceneStep(0.001f, 10.0f), 1e-4);
    EXPECT_LT(SceneStep(1e6f, 10.0f), 10.0f);
}

TEST(WalkMath, TurnsApplyAccelerationThenLimitThenGain) {
    CMotionScales s;
    EXPECT_FLOAT_EQ(0.3f * 200.0f, WalkTurnDegrees(-0.3f, s));
    EXPECT_FLOAT_EQ(0.3f * 200.0f, FlyTurnDegrees(0.3f, s));

    s.bAccelEnabled = TRUE;
    s.fFrameTimeScale = 2.0f;
    s.fAccelScale = 100.0f;  // not used by the turns
    EXPECT_FLOAT_EQ(0.3f * 2.0f * 200.0f, WalkTurnDegrees(0.3f, s));
    EXPECT_FLOAT_EQ(0.3f * (2.0f * 0.03f) * 200.0f, FlyTurnDegrees(0.3f, s));

    s.bTransformationLimit = TRUE;
    s.fRotationScale = 0.5f;
    s.fTranslationScale = 9.0f;  // not used by the turns
    EXPECT_FLOAT_EQ(0.3f * 2.0f * 0.5f * 200.0f, WalkTurnDegrees(0.3f, s));
    EXPECT_FLOAT_EQ(0.3f * (2.0f * 0.03f) * 0.5f * 200.0f, FlyTurnDegrees(0.3f, s));
}

TEST(WalkMath, ExploreIsQuadraticInTheDeflectionOverTheFrameTime) {
    // Full deflection for one second: 100 eye heights and 1250 degrees.
    EXPECT_FLOAT_EQ(150.0f, ExploreStep(1.0f, 1.5f, 1.0));
    EXPECT_FLOAT_EQ(1250.0f, ExploreTurnDegrees(1.0f, 1.0));
    // Half the deflection for 20 ms: a quarter of the rate for 1/50 of the time.
    EXPECT_FLOAT_EQ(0.25f * 150.0f * 0.02f, ExploreStep(0.5f, 1.5f, 0.02));
    EXPECT_FLOAT_EQ(ExploreStep(0.5f, 1.5f, 0.02), ExploreStep(-0.5f, 1.5f, 0.02));
    EXPECT_FLOAT_EQ(0.25f * 1250.0f * 0.02f, ExploreTurnDegrees(-0.5f, 0.02));
    // Beyond float range: an infinity, which the walk refuses.
    EXPECT_TRUE(std::isinf(ExploreStep(1e20f, 1e20f, 1.0)));
    EXPECT_TRUE(std::isinf(ExploreTurnDegrees(1e30f, 1.0)));
}
