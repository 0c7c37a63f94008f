// Frame times at the edge of the double range: the rate given to clients stays
// positive and the motion factors finite, so accelerated motions still move by
// finite amounts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "FrameFixture.h"

using frame_test::BoundFrameTest;
using frame_test::Tick;

namespace {

class TimerRange : public BoundFrameTest {};

TEST_F(TimerRange, HugeFrameTimesGiveAPositiveRateAndFiniteFactors) {
    struct Case {
        const char* name;
        double dFrameTime;   // seconds, reported for every frame
        float fMultiplier;   // acceleration multiplier
    } cases[] = {
        {"a frame of 1e300 s", 1e300, 1.0f},
        {"frames whose mean overflows", DBL_MAX, 1.0f},
        {"the largest multiplier", 1.0, FLT_MAX},
    };
    Bind();
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, v->SetAccelMultiplier(c.fMultiplier));
        host.frameTime2 = c.dFrameTime;
        for (int i = 0; i < 3; ++i) host.FireFrameEnd();
        const float fRate = NextRate();
        EXPECT_TRUE(std::isfinite(fRate) && fRate > 0.0f) << fRate;
        // Accelerated orbit and flight: finite degrees (or refused), never an infinity.
        ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
        host.ClearCalls();
        v->Examine(1e-30f, 0, 0);
        v->Fly(0, 1e-30f, 0, 0);
        for (const fake::Call& call : host.Calls())
            for (double a : call.args) EXPECT_TRUE(std::isfinite(a)) << call.method;
        ASSERT_EQ(S_OK, v->SetAccelEnabled(0));
    }
    EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
}

}  // namespace
