// Navigate and Fly with acceleration: the factors come from the timer service,
// driven here by the manual clock and the fake host's frame times.
#include <gtest/gtest.h>

#include "WalkFixture.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"

namespace {

// Parameter: the walk mode (SetNavYawEnabled).
class WalkAccel : public walk::BoundFixture, public ::testing::WithParamInterface<LONG> {
protected:
    void SetUp() override {
        walk::BoundFixture::SetUp();
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(GetParam()));
        ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
        ASSERT_EQ(S_OK, v->SetAccelMultiplier(2.0f));
        SetEyeDistance(10.0f);
    }
    bool EyeOnly() const { return GetParam() != 0; }
    // One timer tick with a registered client, so that the motion factors are
    // refreshed; when dFrameTime is positive, one frame of that length is
    // sampled first (a window of one sample).
    void TickTimer(double dFrameTime) {
        ComPtr<INavUtils> utils = vt::Query<INavUtils>(v);
        vt::TimerSink sink;
        PlatformSetManualClock(TRUE, 1000);
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        if (dFrameTime > 0.0) {
            EXPECT_EQ(S_OK, v->SetFramerateSampleSize(1));
            host.frameTime1 = 0.0;
            host.frameTime2 = dFrameTime;
            EXPECT_EQ(1, host.FireFrameEnd());
        }
        vt::Tick();
        EXPECT_EQ(1, sink.ticks) << "the timer did not tick";
        EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
        PlatformSetManualClock(FALSE, 0);
        SetEyeDistance(10.0f);
        host.ClearCalls();
    }
    // The step the walk took: Translate z, or the distance sent minus 10.
    float Step() const {
        if (EyeOnly()) return static_cast<float>(vt::ArgsOf(host, "SetDistance").at(0)) - 10.0f;
        return static_cast<float>(vt::ArgsOf(host, "Translate").at(2));
    }
    // The angle of the n-th RotateAboutEye.
    float Angle(size_t n = 0) const { return static_cast<float>(vt::ArgsOf(host, "RotateAboutEye", n).at(3)); }
};

INSTANTIATE_TEST_SUITE_P(WalkModes, WalkAccel, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<LONG>& i) { return i.param ? "EyeOnly" : "EyeAndTarget"; });

TEST_P(WalkAccel, StandsStillBeforeTheFirstTick) {
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    EXPECT_EQ(0.0f, Step());
    EXPECT_EQ(0.0f, Angle());
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Fly(0.0f, 0.1f, 0.0f, 0.0f));
    EXPECT_EQ(0.0f, Angle(1));
}

TEST_P(WalkAccel, ScalesByTheMultiplierBeforeAnyFrameSample) {
    TickTimer(0.0);  // mean 0.1 s: accel scale = multiplier, frame-time scale 1
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    EXPECT_NEAR(-0.5f, Step(), 1e-6);  // (2 x 0.05) x -5
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Fly(0.0f, 0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(0.6f, Angle(1), 1e-5);  // 0.1 x (1 x 0.03) x 200
    if (!EyeOnly()) {
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Navigate(0.0f, 0.1f));
        EXPECT_NEAR(20.0f, Angle(), 1e-4);  // the multiplier does not enter the turn
    }
}

TEST_P(WalkAccel, FollowsTheMeanFrameTime) {
    TickTimer(0.05);  // accel scale 2 x 0.5, frame-time scale 0.5
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    EXPECT_NEAR(-0.25f, Step(), 1e-6);  // (1 x 0.05) x -5
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Fly(0.0f, 0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(0.3f, Angle(1), 1e-5);  // 0.1 x 0.5 x 0.03 x 200
    if (!EyeOnly()) {
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Navigate(0.0f, 0.1f));
        EXPECT_NEAR(10.0f, Angle(), 1e-4);  // 0.1 x 0.5 x 200
        // With the rotation limit as well: 50 percent of that.
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
        ASSERT_EQ(S_OK, v->SetRotationPercentage(50.0f));
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Navigate(0.0f, 0.1f));
        EXPECT_NEAR(5.0f, Angle(), 1e-4);
    }
}

}  // namespace
