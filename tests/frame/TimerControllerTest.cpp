// The timer service and the pivot indicator's timer on their own, on the
// manual clock: which thread timers they set and stop, and what a tick finds.
#include <gtest/gtest.h>

#include <vector>

#include "MemoryOverlay.h"
#include "frame/PivotIndicator.h"
#include "frame/TimerController.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"

namespace {

using vt::TimerSink;

// The ticks the thread timers delivered, by identifier.
std::vector<UINT_PTR> g_ticks;
void CALLBACK CountTick(HWND, UINT, UINT_PTR idEvent, DWORD) { g_ticks.push_back(idEvent); }

class TimerController : public ::testing::Test {
protected:
    void SetUp() override {
        g_ticks.clear();
        nTimers = PlatformGetThreadTimerCount();
    }
    void TearDown() override { EXPECT_EQ(nTimers, PlatformGetThreadTimerCount()) << "no timer left"; }
    UINT Timers() const { return PlatformGetThreadTimerCount() - nTimers; }
    vt::ManualClock clock;
    UINT nTimers = 0;
};

TEST_F(TimerController, TheFirstClientStartsTheTimerOnThePumpClockOnly) {
    CTimerController timers(&CountTick);
    TimerSink a, b;
    EXPECT_EQ(E_INVALIDARG, timers.Register(nullptr, false));
    EXPECT_EQ(E_INVALIDARG, timers.Unregister(nullptr));
    EXPECT_EQ(0u, Timers());
    ASSERT_EQ(S_OK, timers.Register(&a, false));
    ASSERT_EQ(S_OK, timers.Register(&b, false));
    EXPECT_EQ(2, timers.ClientCount());
    EXPECT_EQ(1u, Timers()) << "one timer for all clients";
    vt::Tick();
    ASSERT_EQ(1u, g_ticks.size());
    EXPECT_TRUE(timers.Timer().Is(g_ticks[0], std::this_thread::get_id()));
    EXPECT_EQ(0, a.ticks) << "the tick goes to the owner, which calls the clients";
    // Unregistering leaves the timer to StopTimerIfIdle.
    ASSERT_EQ(S_OK, timers.Unregister(&a));
    ASSERT_EQ(S_OK, timers.Unregister(&b));
    EXPECT_EQ(1u, Timers());
    timers.StopTimerIfIdle(false);
    EXPECT_EQ(0u, Timers());
    EXPECT_FALSE(timers.Timer().Running());

    CTimerController frames(&CountTick);
    ASSERT_EQ(S_OK, frames.Register(&a, true));
    frames.StartTimer(true);
    EXPECT_EQ(0u, Timers()) << "the frame clock's Advance is the tick";
    frames.StartTimer(false);
    frames.StartTimer(false);
    EXPECT_EQ(1u, Timers()) << "a motion's timer once";
    frames.StopTimer();
    EXPECT_EQ(0u, Timers());
}

TEST_F(TimerController, TheTimerStopsOnceNeitherAClientNorAMotionNeedsIt) {
    struct Case {
        const char* name;
        bool bClient, bMoving, bStops;
    };
    const Case cases[] = {
        {"a client keeps it", true, false, false},
        {"a motion keeps it", false, true, false},
        {"both keep it", true, true, false},
        {"neither", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CTimerController timers(&CountTick);
        TimerSink a;
        timers.StartTimer(false);
        if (k.bClient) {
            ASSERT_EQ(S_OK, timers.Register(&a, false));
        }
        timers.StopTimerIfIdle(k.bMoving);
        EXPECT_EQ(k.bStops ? 0u : 1u, Timers());
        timers.StopTimer();
    }
}

TEST_F(TimerController, ClientsCalledInOrderWithTheRateEvenAsTheListChanges) {
    CTimerController timers(&CountTick);
    TimerSink a(vt::kRecordRates), b(vt::kRecordRates), c(vt::kRecordRates);
    ASSERT_EQ(S_OK, timers.Register(&a, true));
    ASSERT_EQ(S_OK, timers.Register(&b, true));
    // a appends c: called in the same tick.
    a.onTick = [&] {
        if (c.ticks == 0) (void)timers.Register(&c, true);
    };
    timers.CallClients(25.0f);
    EXPECT_EQ((std::vector<float>{25.0f}), a.rates);
    EXPECT_EQ((std::vector<float>{25.0f}), b.rates);
    EXPECT_EQ((std::vector<float>{25.0f}), c.rates);
    // a removes itself: b moves into its slot and waits for the next tick.
    a.onTick = [&] { (void)timers.Unregister(&a); };
    timers.CallClients(30.0f);
    EXPECT_EQ(1, b.ticks);
    EXPECT_EQ(2, c.ticks);
    timers.CallClients(40.0f);
    EXPECT_EQ(2, a.ticks);
    EXPECT_EQ((std::vector<float>{25.0f, 30.0f, 40.0f}), c.rates);
    EXPECT_EQ((std::vector<float>{25.0f, 40.0f}), b.rates);
}

TEST_F(TimerController, ThePivotIndicatorsTimerRunsWhileItIsShownOnThePumpClock) {
    CPivotIndicator pivot(&CountTick);
    frametest::CMemoryOverlay overlay;
    frametest::CMemoryProjection camera;
    frametest::CMemoryWindow window;
    CComponentClock pump;
    pivot.Show(overlay, window.view, camera, pump, Vec3(0, 0, 0), 200, 200);
    EXPECT_EQ(1u, Timers());
    EXPECT_TRUE(pivot.Fading(pump));
    // The tick looks every 50 ms; the host's tick count gives the delay.
    PlatformAdvanceClock(50);
    vt::PumpMessages();
    ASSERT_EQ(1u, g_ticks.size());
    EXPECT_TRUE(pivot.Timer().Is(g_ticks[0], std::this_thread::get_id()));
    EXPECT_FALSE(pivot.FadeIfIdle(overlay, pump));
    PlatformAdvanceClock(350);
    EXPECT_TRUE(pivot.FadeIfIdle(overlay, pump));
    EXPECT_EQ(0u, Timers()) << "hidden, the timer goes";
    EXPECT_FALSE(pivot.Fading(pump));
    // Shown again, then the clock changes to frames: the timer stops and is not set again.
    pivot.Show(overlay, window.view, camera, pump, Vec3(0, 0, 0), 200, 200);
    pivot.StopTimer();
    CComponentClock frames;
    frames.SetMode(CComponentClock::kFrames);
    pivot.StartTimer(frames);
    EXPECT_EQ(0u, Timers());
    EXPECT_TRUE(pivot.Fading(frames));
    EXPECT_FALSE(pivot.Fading(pump)) << "a pump-clock marker without its timer stays";
    pivot.StartTimer(pump);
    EXPECT_EQ(1u, Timers());
    pivot.Hide(overlay);
    EXPECT_EQ(0u, Timers());
}

}  // namespace
