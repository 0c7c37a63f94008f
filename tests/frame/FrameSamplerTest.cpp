// The frame-time ring, its mean and the motion factors of a tick, on their own.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "frame/FrameSampler.h"
#include "frame/TimerService.h"

// Drives CFrameSampler and MotionFactorsFor directly, without a host, timer or bound object.
// AddSample writes straight into the ring, while OnFrame first checks the time, the render setting
// and the no-sample mark. Mean gives the average of the window, or the last frame time while no
// sample has been taken since a restart. MotionFactorsFor turns such a mean into a rate and two
// scales.
TEST(FrameSampler, TheFirstSampleFillsTheWindowThenTheRingWraps) {
    CFrameSampler s;
    EXPECT_DOUBLE_EQ(0.1, s.Mean());  // before any frame: the initial frame time
    s.SetWindowSize(4);
    const struct {
        // The first four slots all hold 1, so adding 2 gives (2 + 1 + 1 + 1) / 4 = 1.25. At 5 the
        // ring wraps and drops the 1 in slot 0: (5 + 2 + 3 + 4) / 4 = 3.5.
        double t, dMean;
    } steps[] = {{1.0, 1.0}, {2.0, 1.25}, {3.0, 1.75}, {4.0, 2.5}, {5.0, 3.5}, {6.0, 4.5}};
    for (const auto& step : steps) {
        s.AddSample(step.t);
        EXPECT_DOUBLE_EQ(step.dMean, s.Mean()) << "after " << step.t;
    }
}

TEST(FrameSampler, AWindowOfOneIsTheLastSample) {
    CFrameSampler s;
    s.SetWindowSize(1);
    for (double t : {0.5, 0.25, 0.125}) {
        s.AddSample(t);
        EXPECT_DOUBLE_EQ(t, s.Mean());
    }
}

TEST(FrameSampler, UntrustedFrameTimesAreReplacedByTheLastGoodOne) {
    CFrameSampler s;
    s.SetWindowSize(2);
    s.OnFrame(0.04, 0.0f, FALSE);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0, 1e-7, -0.02};
    for (double t : bad) {
        s.OnFrame(t, 0.0f, FALSE);
        EXPECT_DOUBLE_EQ(0.04, s.FrameTime()) << t;
        EXPECT_DOUBLE_EQ(0.04, s.Mean()) << t;
    }
    // The limit itself is accepted; only times below it are replaced.
    s.OnFrame(kMinValidFrameTime, 0.0f, FALSE);  // the smallest trusted time
    EXPECT_DOUBLE_EQ(kMinValidFrameTime, s.FrameTime());
}

TEST(FrameSampler, ANewRenderSettingRestartsTheWindow) {
    CFrameSampler s;
    s.SetWindowSize(3);
    s.OnFrame(0.01, 1.0f, FALSE);
    s.OnFrame(0.02, 1.0f, FALSE);
    EXPECT_NEAR(0.04 / 3.0, s.Mean(), 1e-15);
    // Without the restart the mean would be (0.01 + 0.02 + 0.05) / 3, about 0.027.
    s.OnFrame(0.05, 2.0f, FALSE);
    EXPECT_DOUBLE_EQ(0.05, s.Mean());
    EXPECT_FLOAT_EQ(2.0f, s.RenderSetting());
}

TEST(FrameSampler, FramesTheHostMarksAreSampledOnlyWhenForced) {
    CFrameSampler s;
    s.SetWindowSize(2);
    s.OnFrame(0.01, 0.0f, FALSE);
    s.OnFrame(0.03, 0.0f, TRUE);
    EXPECT_DOUBLE_EQ(0.03, s.FrameTime());  // the time is still the last frame's
    EXPECT_DOUBLE_EQ(0.01, s.Mean());
    // Forcing keeps the samples already held: (0.01 + 0.03) / 2 = 0.02, where a restart would give
    // 0.03.
    s.SetForceSampling(TRUE);
    s.OnFrame(0.03, 0.0f, TRUE);
    EXPECT_DOUBLE_EQ(0.02, s.Mean());
}

TEST(FrameSampler, ANewWindowSizeRestartsAndFreeingKeepsTheLastTime) {
    CFrameSampler s;
    s.SetWindowSize(2);
    s.AddSample(1.0);
    s.AddSample(3.0);
    s.SetWindowSize(5);
    // AddSample does not update the last frame time, only OnFrame does, so the fallback is still
    // the initial 0.1 and not 3.0.
    EXPECT_DOUBLE_EQ(0.1, s.Mean());  // restarting: the last frame time (none reported yet)
    s.AddSample(7.0);
    EXPECT_DOUBLE_EQ(7.0, s.Mean());
    s.Free();
    EXPECT_DOUBLE_EQ(0.1, s.Mean());
    s.AddSample(2.0);
    EXPECT_DOUBLE_EQ(2.0, s.Mean());
}

TEST(MotionFactors, TenFramesPerSecondGiveFactorsOfOne) {
    const MotionFactors f = MotionFactorsFor(0.1, 3.0f);
    EXPECT_DOUBLE_EQ(10.0, f.dRate);
    EXPECT_FLOAT_EQ(1.0f, f.fFrameTimeScale);
    EXPECT_FLOAT_EQ(3.0f, f.fAccelScale);
    // The frame-time scale is the mean relative to 0.1 s: 0.02 / 0.1 = 0.2.
    const MotionFactors g = MotionFactorsFor(0.02, 1.0f);
    EXPECT_DOUBLE_EQ(50.0, g.dRate);
    EXPECT_FLOAT_EQ(0.2f, g.fFrameTimeScale);
}

TEST(MotionFactors, UnknownOrAbsurdMeansStayFinite) {
    const struct {
        const char* name;
        double dMean, dRate;
    } cases[] = {
        {"shorter than 0.1 ms: unknown", 0.00005, 10.0},
        {"zero", 0.0, 10.0},
        {"absurdly long", 1e300, FLT_MIN},
        {"infinite", std::numeric_limits<double>::infinity(), FLT_MIN},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), FLT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MotionFactors f = MotionFactorsFor(c.dMean, 2.0f);
        EXPECT_DOUBLE_EQ(c.dRate, f.dRate);
        // Clients receive the rate as a float. 1 / 1e300 would become 0 there, so the rate is held
        // at FLT_MIN or above.
        EXPECT_GT(static_cast<float>(f.dRate), 0.0f);
        EXPECT_TRUE(std::isfinite(f.fAccelScale));
        EXPECT_TRUE(std::isfinite(f.fFrameTimeScale));
    }
    // Ten divided by FLT_MIN is about 8.5e38, beyond the float range, so the scale stops at
    // FLT_MAX.
    EXPECT_FLOAT_EQ(FLT_MAX, MotionFactorsFor(1e300, 2.0f).fFrameTimeScale);  // saturated
}
