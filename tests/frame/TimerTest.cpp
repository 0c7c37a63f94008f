// Timer service: the per-object timer, its clients, the rate and the motion
// factors each tick sets, and clients changing the list during a tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameFixture.h"

using frame_test::BoundFrameTest;
using frame_test::RateFor;
using frame_test::Tick;

namespace {

class TimerService : public BoundFrameTest {
protected:
    // Samples one frame of dTime seconds.
    void Render(double dTime) {
        host.frameTime2 = dTime;
        ASSERT_EQ(1, host.FireFrameEnd());
    }
    // Degrees of the last call of a camera method.
    float LastAngle(const char* method) {
        auto calls = host.Calls(method);
        EXPECT_FALSE(calls.empty()) << method;
        return calls.empty() ? -1.0f : static_cast<float>(calls.back().args[3]);
    }
};

TEST_F(TimerService, NullClientIsRefused) {
    EXPECT_EQ(E_INVALIDARG, utils->RegisterInterestInTimer(nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->UnregisterInterestInTimer(nullptr));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
}

// Accelerated orbits scale by the acceleration factor, accelerated flights by
// the frame-time factor: Examine(0.1, 0, 0) turns 0.1 x accel x 0.04 x 200
// degrees, Fly(0, 0.1, 0, 0) 0.1 x frame x 0.03 x 200.
TEST_F(TimerService, RateAndMotionFactors) {
    struct Case {
        const char* what;
        double dFrame;  // sampled frame time, or 0 for none
        float fMultiplier;
        float fRate, fAccelScale, fFrameTimeScale;
    };
    const Case cases[] = {
        {"before any sample", 0.0, 1.0f, 10.0f, 1.0f, 1.0f},
        {"before any sample, multiplier 2", 0.0, 2.0f, 10.0f, 2.0f, 1.0f},
        {"mean of 0.1 s", 0.1, 1.0f, 10.0f, 1.0f, 1.0f},
        {"mean of 0.02 s", 0.02, 1.0f, 50.0f, 0.2f, 0.2f},
        {"mean of 0.02 s, multiplier 3", 0.02, 3.0f, 50.0f, 0.6f, 0.2f},
        {"mean below 0.0001 s counts as 0.1 s", 0.00005, 1.0f, 10.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeHost h;
        {
            auto o = vt::CreateVantor();
            ASSERT_EQ(S_OK, o->SetView3DObjectInterface(h.View()));
            ASSERT_EQ(S_OK, o->SetAccelEnabled(1));
            ASSERT_EQ(S_OK, o->SetAccelMultiplier(c.fMultiplier));
            auto u = vt::Query<INavUtils>(o);
            vt::TimerSink s{vt::kRecordRates};
            ASSERT_EQ(S_OK, u->RegisterInterestInTimer(&s));
            // No tick yet: accelerated motions do not turn.
            ASSERT_EQ(S_OK, o->Examine(0.1f, 0.0f, 0.0f));
            EXPECT_FLOAT_EQ(0.0f, static_cast<float>(h.Calls("RotateAboutTarget").back().args[3]));
            if (c.dFrame > 0.0) {
                h.frameTime2 = c.dFrame;
                ASSERT_EQ(1, h.FireFrameEnd());
            }
            Tick();
            ASSERT_EQ(1u, s.rates.size());
            EXPECT_NEAR(c.fRate, s.rates[0], vt::FloatTol(c.fRate));
            h.ClearCalls();
            ASSERT_EQ(S_OK, o->Examine(0.1f, 0.0f, 0.0f));
            ASSERT_EQ(S_OK, o->Fly(0.0f, 0.1f, 0.0f, 0.0f));
            const float fExamine = 0.1f * c.fAccelScale * 0.04f * 200.0f;
            const float fFly = 0.1f * c.fFrameTimeScale * 0.03f * 200.0f;
            EXPECT_NEAR(fExamine, h.Calls("RotateAboutTarget").back().args[3], vt::FloatTol(fExamine));
            EXPECT_NEAR(fFly, h.Calls("RotateAboutEye").back().args[3], vt::FloatTol(fFly));
            EXPECT_EQ(S_OK, u->UnregisterInterestInTimer(&s));
            EXPECT_EQ(1u, s.m_cRef);  // the object took no reference to its client
        }
        EXPECT_EQ(0, h.LiveReferences());
    }
}

TEST_F(TimerService, MeanOfATenthTurnsAnAcceleratedOrbitByPointEightDegrees) {
    Bind();
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    Render(0.1);
    Tick();
    Tick();
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Examine(0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(0.8f, LastAngle("RotateAboutTarget"), vt::FloatTol(0.8));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    ExpectOnlyBindingHeld();
}

TEST_F(TimerService, TimerRunsWhileClientsAreRegistered) {
    Bind();
    vt::TimerSink other{vt::kRecordRates};
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    // Not yet a period: nothing fires.
    PlatformAdvanceClock(frame_test::kTimerPeriodMs - 1);
    frame_test::PumpMessages();
    EXPECT_TRUE(sink.rates.empty());
    PlatformAdvanceClock(1);
    frame_test::PumpMessages();
    EXPECT_EQ(1u, sink.rates.size());

    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&other));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());  // one timer per object
    // A pointer never registered: S_OK, the timer keeps running.
    vt::TimerSink stranger{vt::kRecordRates};
    EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&stranger));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(2u, sink.rates.size());
    EXPECT_EQ(1u, other.rates.size());
    EXPECT_TRUE(stranger.rates.empty());

    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&other));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(2u, sink.rates.size());
    EXPECT_EQ(1u, other.rates.size());
    ExpectOnlyBindingHeld();
}

TEST_F(TimerService, SameClientTwiceIsCalledTwice) {
    Bind();
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    Tick();
    EXPECT_EQ(2u, sink.rates.size());
    // One unregistration removes one copy; the timer keeps running.
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(3u, sink.rates.size());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
}

TEST_F(TimerService, FailingClientDoesNotStopTheOthers) {
    Bind();
    vt::TimerSink second{vt::kRecordRates};
    sink.result = E_FAIL;
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&second));
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(1u, second.rates.size());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&second));
}

// A removes itself inside its own NavTimer: B moves into A's slot and misses
// that tick only; C behind it is still called.
TEST_F(TimerService, ClientLeavingDuringATickSkipsTheNextOneOnce) {
    Bind();
    vt::TimerSink& a = sink;
    vt::TimerSink b{vt::kRecordRates}, c{vt::kRecordRates};
    a.onTick = [&] { EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&a)); };
    for (vt::TimerSink* p : {&a, &b, &c}) ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(p));
    Tick();
    EXPECT_EQ(1u, a.rates.size());
    EXPECT_EQ(0u, b.rates.size());
    EXPECT_EQ(1u, c.rates.size());
    Tick();
    EXPECT_EQ(1u, a.rates.size());
    EXPECT_EQ(1u, b.rates.size());
    EXPECT_EQ(2u, c.rates.size());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&b));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&c));
}

TEST_F(TimerService, ClientAppendedDuringATickIsCalledInIt) {
    Bind();
    vt::TimerSink late{vt::kRecordRates};
    bool bAdded = false;
    sink.onTick = [&] {
        if (bAdded) return;
        bAdded = true;
        EXPECT_EQ(S_OK, utils->RegisterInterestInTimer(&late));
    };
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(1u, late.rates.size());
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&late));
}

TEST_F(TimerService, LastClientLeavingInsideItsTickKillsTheTimer) {
    Bind();
    sink.onTick = [&] { EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink)); };
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(0u, host.ListenerCount());
}

// Each tick reaches only the object that owns the timer, with its own mean.
TEST_F(TimerService, TwoObjectsReachOnlyTheirOwnClients) {
    fake::FakeHost hostB;
    auto vB = vt::CreateVantor();
    ASSERT_EQ(S_OK, vB->SetView3DObjectInterface(hostB.View()));
    auto utilsB = vt::Query<INavUtils>(vB);
    Bind();
    vt::TimerSink sinkB{vt::kRecordRates};
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, utilsB->RegisterInterestInTimer(&sinkB));
    EXPECT_EQ(2u, PlatformGetThreadTimerCount());
    host.frameTime2 = 0.05;
    hostB.frameTime2 = 0.025;
    ASSERT_EQ(1, host.FireFrameEnd());
    ASSERT_EQ(1, hostB.FireFrameEnd());
    Tick();
    EXPECT_EQ(std::vector<float>{RateFor(0.05)}, sink.rates);
    EXPECT_EQ(std::vector<float>{RateFor(0.025)}, sinkB.rates);

    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(2u, sinkB.rates.size());
    ASSERT_EQ(S_OK, utilsB->UnregisterInterestInTimer(&sinkB));
    utilsB = nullptr;
    vB = nullptr;
    EXPECT_EQ(0, hostB.LiveReferences());
}

// The client holds the last reference and gives it up inside NavTimer: the
// object outlives the tick and goes away right after it.
TEST_F(TimerService, ClientReleasingTheObjectInsideItsTick) {
    Bind();
    vt::TimerSink second{vt::kRecordRates};
    ComPtr<INavUtils> held = utils;
    listener = nullptr;
    utils = nullptr;
    v = nullptr;
    sink.onTick = [&] {
        EXPECT_EQ(S_OK, held->UnregisterInterestInTimer(&sink));
        EXPECT_EQ(S_OK, held->UnregisterInterestInTimer(&second));
        held = nullptr;  // the last reference outside the tick
        EXPECT_EQ(3, host.LiveReferences());
    };
    ASSERT_EQ(S_OK, held->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, held->RegisterInterestInTimer(&second));
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_TRUE(second.rates.empty());
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
}

// Final release kills a running timer; clients are not called afterwards.
TEST_F(TimerService, FinalReleaseKillsTheTimer) {
    // Unbound: no listener list holds the object.
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    Tick();
    EXPECT_EQ(std::vector<float>{10.0f}, sink.rates);
    listener = nullptr;
    utils = nullptr;
    v = nullptr;
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    Tick();
    EXPECT_EQ(1u, sink.rates.size());
    EXPECT_EQ(1u, sink.m_cRef);
}

}  // namespace
