// Transition durations at the edge of the float range.
#include <gtest/gtest.h>

#include <cmath>

#include "AnimationTestUtil.h"
#include "support/TestUtil.h"

namespace {

// A duration so short that its ease rate overflows a float plays as a duration
// of 0: one frame at the end state, never a NaN blend.
TEST(InterpolationRange, ADenormalDurationIsOneClosingFrame) {
    vt::ManualClock clock;
    fake::FakeHost host;
    {
        auto v = vt::CreateVantor();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
        ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(1e-45f));
        vt::PaceFrames(host, {100});
        ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->InterpolateCamera());
        auto calls = host.Calls("Interpolate");
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(1.0, calls[0].args.back());
        EXPECT_EQ(1u, host.Count("Redraw"));
    }
    EXPECT_EQ(0, host.LiveReferences());
}

}  // namespace
