// The component's clock on its own: the modes, and the frame clock's
// milliseconds, the sum of the frames' times rounded.
#include <gtest/gtest.h>

#include "frame/Clock.h"

namespace {

TEST(ComponentClock, OnlyTheTwoModesAreModes) {
    for (INT i : {-1, 2, 100}) EXPECT_FALSE(CComponentClock::IsMode(i)) << i;
    EXPECT_TRUE(CComponentClock::IsMode(CComponentClock::kPump));
    EXPECT_TRUE(CComponentClock::IsMode(CComponentClock::kFrames));
    CComponentClock clock;
    EXPECT_EQ(CComponentClock::kPump, clock.Mode()) << "the pump by default";
    EXPECT_FALSE(clock.FrameDriven());
    clock.SetMode(CComponentClock::kFrames);
    EXPECT_TRUE(clock.FrameDriven());
}

TEST(ComponentClock, ASecondOfFramesIsAThousandMillisecondsAtAnyRate) {
    for (int iRate : {10, 30, 60, 144, 1000}) {
        CComponentClock clock;
        clock.SetMode(CComponentClock::kFrames);
        EXPECT_EQ(0u, clock.NowMs());
        for (int i = 0; i < iRate; ++i) clock.Advance(1.0 / iRate);
        EXPECT_EQ(1000u, clock.NowMs()) << iRate << " Hz";
    }
    CComponentClock clock;
    clock.SetMode(CComponentClock::kFrames);
    clock.Advance(0.0004);
    EXPECT_EQ(0u, clock.NowMs()) << "rounded down below half a millisecond";
    clock.Advance(0.0002);
    EXPECT_EQ(1u, clock.NowMs()) << "and up from it";
    // The milliseconds wrap at 2^32 as the tick count does.
    clock.Advance(4294967.296);
    EXPECT_EQ(1u, clock.NowMs());
}

}  // namespace
