// The cosine ease of a transition on its own.
#include <gtest/gtest.h>

#include <cfloat>

#include "animation/AnimationState.h"

TEST(Ease, StartsAtZeroEndsAtOneAndPassesHalfWayAtTheMiddle) {
    const CEase ease(500.0f);
    ASSERT_TRUE(ease.HasDuration());
    EXPECT_NEAR(0.0, ease.At(0.0f), 1e-7);
    EXPECT_NEAR(0.5, ease.At(250.0f), 1e-6);
    EXPECT_NEAR(1.0, ease.At(500.0f), 1e-7);
    // Flat at both ends: the first and last tenth cover about 2.4 % each.
    EXPECT_NEAR(0.0245, ease.At(50.0f), 1e-3);
    EXPECT_NEAR(1.0 - 0.0245, ease.At(450.0f), 1e-3);
}

TEST(Ease, NeverMovesBackward) {
    const CEase ease(26.0f * 20.0f);
    float fPrev = ease.At(0.0f);
    for (float e = 1.0f; e <= 520.0f; e += 1.0f) {
        const float t = ease.At(e);
        ASSERT_GE(t, fPrev) << e;
        fPrev = t;
    }
}

TEST(Ease, NoDurationWhenZeroOrTooShortForAFiniteRate) {
    EXPECT_FALSE(CEase(0.0f).HasDuration());
    EXPECT_FALSE(CEase(FLT_TRUE_MIN).HasDuration());  // pi / D overflows
    EXPECT_TRUE(CEase(1e-30f).HasDuration());
}
