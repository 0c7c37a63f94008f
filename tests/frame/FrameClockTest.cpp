// The frame clock of IVantor5 on the fake host: the modes, Advance's arguments,
// what IsAnimating reports, and the rule for input while a transition runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/vantor_platform.h"
#include "support/BoundTest.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"

namespace {

// Steps the object's time by hand and watches the fake host's camera pose and recorded calls. In
// clock mode 1 motion moves on only when a test calls Advance, so the eye's x shows exactly how
// far a transition has come. The fixture adds two further interfaces on the bound object, a helper
// that starts a known transition and one that reads the animating state. Tests that need the
// camera call Bind first; the others work on the object unbound.
class FrameClock : public vt::BoundTest {
protected:
    void SetUp() override {
        vt::BoundTest::SetUp();
        v4 = vt::Query<IVantor4>(v);
        v5 = vt::Query<IVantor5>(v);
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null v5.
        ASSERT_TRUE(v5);
    }
    void TearDown() override {
        // Both pointers are references on the same object as v, so they are let go before the base
        // class tears down; otherwise the object would outlive it.
        v5 = nullptr;
        v4 = nullptr;
        vt::BoundTest::TearDown();
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    }
    // A 0.5 s transition of the eye from x = 1 to x = 2 started in the frame clock.
    void StartTransition() {
        ASSERT_EQ(S_OK, v5->SetClockMode(1));
        ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
        host.pose.eye[0] = 1.0f;
        // The pose at this call becomes the start and the pose at InterpolateCamera the end, so
        // the host's change to x = 2 has to fall between the two.
        ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
        host.pose.eye[0] = 2.0f;
        ASSERT_EQ(S_OK, v->InterpolateCamera());
    }
    LONG Animating() {
        // Starting at -1 keeps a call that writes nothing from passing for either 0 or 1.
        LONG b = -1;
        EXPECT_EQ(S_OK, v5->IsAnimating(&b));
        return b;
    }

    vt::ManualClock clock;
    ComPtr<IVantor4> v4;
    ComPtr<IVantor5> v5;
};

TEST_F(FrameClock, ModesAreTheTwoClocksAndThePumpIsTheDefault) {
    INT iMode = -1;
    ASSERT_EQ(S_OK, v5->GetClockMode(&iMode));
    EXPECT_EQ(0, iMode);
    EXPECT_EQ(E_POINTER, v5->GetClockMode(nullptr));
    EXPECT_EQ(E_POINTER, v5->IsAnimating(nullptr));
    const struct {
        INT iSet;
        HRESULT hr;
        INT iAfter;
    } cases[] = {{1, S_OK, 1}, {2, E_INVALIDARG, 1}, {-1, E_INVALIDARG, 1}, {0, S_OK, 0}, {1, S_OK, 1}, {0x7FFFFFFF, E_INVALIDARG, 1}};
    // The rows share one object, so a refused value must leave the mode set by an earlier row: 2
    // and -1 both expect the 1 of the first row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iSet);
        EXPECT_EQ(c.hr, v5->SetClockMode(c.iSet));
        ASSERT_EQ(S_OK, v5->GetClockMode(&iMode));
        EXPECT_EQ(c.iAfter, iMode);
    }
    // The object answers IVantor5 from every interface, with one identity.
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(S_OK, v5.As(a));
    ASSERT_EQ(S_OK, v4.As(b));
    EXPECT_EQ(a.Get(), b.Get());
}

TEST_F(FrameClock, BadTimesAreRefusedBeforeAnyHostCallAndChangeNothing) {
    Bind();
    StartTransition();
    ASSERT_EQ(S_OK, v5->Advance(0.1));
    const float fEye = host.pose.eye[0];
    ASSERT_GT(fEye, 1.0f);
    ASSERT_LT(fEye, 2.0f);
    // NaN compares false with everything, so a plain test for a negative time would let it
    // through. The last entry is the negative number closest to zero, which a check with a
    // tolerance would miss.
    const double kBad[] = {-1e-9, -1.0, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min() * -1.0};
    for (double d : kBad) {
        SCOPED_TRACE(d);
        host.ClearCalls();
        EXPECT_EQ(E_INVALIDARG, v5->Advance(d));
        EXPECT_TRUE(host.Calls().empty());
        EXPECT_EQ(fEye, host.pose.eye[0]);
        EXPECT_EQ(1, Animating());
    }
    // The transition goes on from where it stood: 0.4 s more ends it.
    ASSERT_EQ(S_OK, v5->Advance(0.4));
    // 0.1 s and 0.4 s make up the whole 0.5 s, and the eye must then equal the end exactly, not
    // just come near it.
    EXPECT_EQ(2.0f, host.pose.eye[0]);
    EXPECT_EQ(0, Animating());
}

TEST_F(FrameClock, AdvanceInThePumpClockChangesNothingAndUnboundOnlyCallsTheTimerClients) {
    vt::TimerSink sink(vt::kRecordRates);
    auto utils = vt::Query<INavUtils>(v);
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    // The pump clock: the thread timer serves the client, Advance does nothing.
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    EXPECT_EQ(S_FALSE, v5->Advance(0.02));
    EXPECT_EQ(0, sink.ticks);
    // The frame clock, unbound: the timer goes, every Advance with time is one tick.
    ASSERT_EQ(S_OK, v5->SetClockMode(1));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    // Zero is a valid time, unlike the negative ones, but no time has passed and so the client
    // gets no tick.
    EXPECT_EQ(S_OK, v5->Advance(0.0));
    EXPECT_EQ(0, sink.ticks);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(S_OK, v5->Advance(0.025));
    EXPECT_EQ(5, sink.ticks);
    ASSERT_EQ(5u, sink.rates.size());
    // The rate is the inverse of the frame time: 1 / 0.025 = 40.
    EXPECT_FLOAT_EQ(40.0f, sink.rates.back());  // the frames' own rate
    EXPECT_EQ(0, vt::PumpMessages());
    EXPECT_EQ(5, sink.ticks);
    // Back to the pump: the timer is set again for the client.
    ASSERT_EQ(S_OK, v5->SetClockMode(0));
    // The client stayed registered through both switches, so going back to mode 0 must set its
    // timer again without a new registration.
    EXPECT_EQ(1u, PlatformGetThreadTimerCount());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
}

TEST_F(FrameClock, IsAnimatingIsTrueExactlyWhileSomethingMovesByItself) {
    Bind();
    vt::TimerSink sink;
    auto utils = vt::Query<INavUtils>(v);
    ASSERT_EQ(S_OK, v5->SetClockMode(1));
    struct Case {
        const char* what;
        std::function<void()> start;  // sets it moving (or not)
        bool bMoves;
        std::function<void()> stop;   // ends it by input, or null: it ends by itself
    } cases[] = {
        {"nothing", [] {}, false, nullptr},
        {"a timer client", [&] { ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink)); }, false,
         [&] { ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink)); }},
        {"acceleration", [&] { ASSERT_EQ(S_OK, v->SetAccelEnabled(1)); }, false, [&] { ASSERT_EQ(S_OK, v->SetAccelEnabled(0)); }},
        {"a transition", [&] { StartTransition(); }, true, nullptr},
        {"a transition, ended by input", [&] { StartTransition(); }, true, [&] { ASSERT_EQ(S_OK, v->Zoom(0.01f)); }},
        {"auto-rotate", [&] { ASSERT_EQ(S_OK, v4->SetAutoRotateSpeed(30.0f)); }, true,
         [&] { ASSERT_EQ(S_OK, v4->SetAutoRotateSpeed(0.0f)); }},
        {"inertia", [&] {
             ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
             ASSERT_EQ(S_OK, v4->BeginGesture());
             // Panning with time passing between the steps gives the gesture a speed, 0.01 for
             // each sixtieth of a second, which goes on after EndGesture.
             for (int i = 0; i < 3; ++i) {
                 ASSERT_EQ(S_OK, v->Pan(0.01f, 0.0f));
                 ASSERT_EQ(S_OK, v5->Advance(1.0 / 60));
             }
             ASSERT_EQ(S_OK, v4->EndGesture());
         },
         true, nullptr},
        {"the pivot indicator's fade", [&] {
             ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
             ASSERT_EQ(S_OK, v4->Orbit(0.01f, 0.0f));
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rows have moved the camera, so each one begins again from the default pose.
        host.pose = fake::CameraPose();
        c.start();
        EXPECT_EQ(c.bMoves ? 1 : 0, Animating());
        if (c.stop) {
            c.stop();
            EXPECT_EQ(0, Animating());
            // Input has already ended this motion, so there is no run-down left to watch.
            continue;
        }
        // Ends by itself within 5 s of 60 Hz frames, and is false after the last one that moved.
        int n = 0;
        // The bound of 300 frames, 5 s at 60 Hz, stops a motion that never ends from hanging the
        // test.
        for (; n < 300 && Animating(); ++n) ASSERT_EQ(S_OK, v5->Advance(1.0 / 60));
        EXPECT_LT(n, 300);
        // One more frame is run after the motion has reported its end, and the poses are compared
        // byte by byte, so even a drift in the last bit counts.
        const fake::CameraPose after = host.pose;
        host.ClearCalls();
        ASSERT_EQ(S_OK, v5->Advance(1.0 / 60));
        EXPECT_EQ(0u, host.Count("Redraw")) << "nothing asks for frames once nothing moves";
        EXPECT_EQ(0, std::memcmp(&after, &host.pose, sizeof after));
    }
    // The inertia and pivot indicator rows leave their settings on, having no stop step to turn
    // them off.
    ASSERT_EQ(S_OK, v4->SetInertiaEnabled(0));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(0));
}

TEST_F(FrameClock, InputDuringATransitionEndsItAtItsEndPoseAndSettingsDoNot) {
    Bind();
    struct Case {
        const char* what;
        std::function<void()> input;
        bool bEnds;
    } cases[] = {
        {"a zoom step", [&] { ASSERT_EQ(S_OK, v->Zoom(0.0f)); }, true},
        {"a drag's start", [&] { ASSERT_EQ(S_OK, v4->BeginGesture()); ASSERT_EQ(S_OK, v4->EndGesture()); }, true},
        {"StopMotion", [&] { ASSERT_EQ(S_OK, v4->StopMotion()); }, true},
        {"storing home", [&] { ASSERT_EQ(S_OK, v4->SetHomeView()); ASSERT_EQ(S_OK, v4->ResetHomeView()); }, true},
        {"a new binding", [&] { ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View())); }, true},
        {"back to the pump clock", [&] { ASSERT_EQ(S_OK, v5->SetClockMode(0)); }, true},
        {"a setting", [&] { ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(2.0f)); }, false},
        {"Draw", [&] { ASSERT_EQ(S_OK, v->Draw(0, 0, 0)); }, false},
        {"the crosshair's place", [&] { ASSERT_EQ(S_OK, v->SetCrosshairPos(5, 5)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row that changes the setting leaves 2 s behind, so the time is put back for each
        // row. StartTransition likewise returns to mode 1 after the row that left it.
        ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0.5f));
        StartTransition();
        ASSERT_EQ(S_OK, v5->Advance(0.1));
        const float fMid = host.pose.eye[0];
        ASSERT_LT(fMid, 2.0f);
        // Drops the calls made by starting and advancing, so the redraws looked at below come from
        // the input alone.
        host.ClearCalls();
        c.input();
        if (c.bEnds) {
            // The zoom row passes 0, which adds no movement of its own, so the eye can be expected
            // exactly at the end pose.
            EXPECT_EQ(2.0f, host.pose.eye[0]);
            EXPECT_EQ(0, Animating());
            // No frame of it is drawn at once.
            for (const fake::Call& call : host.Calls("Redraw")) EXPECT_EQ(0, static_cast<LONG>(call.args[0]) & HOST_REDRAW_IMMEDIATE);
        } else {
            EXPECT_EQ(fMid, host.pose.eye[0]);
            EXPECT_EQ(1, Animating());
            // In all 1.1 s have now passed, beyond the 0.5 s the transition began with but short
            // of 2 s, so the setting row also shows that a new time leaves a running transition
            // alone.
            ASSERT_EQ(S_OK, v5->Advance(1.0));
            EXPECT_EQ(2.0f, host.pose.eye[0]);
        }
        ExpectOnlyBindingHeld();
    }
}

TEST_F(FrameClock, ASecondTransitionStartsFromTheFirstOnesEndPose) {
    Bind();
    StartTransition();
    ASSERT_EQ(S_OK, v5->Advance(0.1));
    ASSERT_LT(host.pose.eye[0], 2.0f);
    // The second change, made by the host between setup and interpolation.
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
    EXPECT_EQ(2.0f, host.pose.eye[0]) << "the setup is input: the first ends at its end";
    host.pose.eye[0] = 3.0f;
    // The host already stands at x = 3, which is taken as the end, and the call then puts the eye
    // back at the start pose.
    ASSERT_EQ(S_OK, v->InterpolateCamera());
    // Its start pose is the first one's end.
    EXPECT_EQ(2.0f, host.pose.eye[0]);
    // Half of the 0.5 s brings the eye halfway from 2 to 3, which is 2.5. Had the start been the
    // interrupted pose, the value would be lower.
    ASSERT_EQ(S_OK, v5->Advance(0.25));
    EXPECT_NEAR(2.5f, host.pose.eye[0], 1e-5);
    ASSERT_EQ(S_OK, v5->Advance(0.25));
    ASSERT_EQ(S_OK, v5->Advance(0.01));
    EXPECT_EQ(3.0f, host.pose.eye[0]);
    EXPECT_EQ(0, Animating());
}

TEST_F(FrameClock, ReleasedDuringATransitionTheCameraIsLeftAtItsEndPose) {
    Bind();
    StartTransition();
    ASSERT_EQ(S_OK, v5->Advance(0.1));
    // All three pointers hold the one object, so it goes only with the last of them, and the
    // running transition has to be finished before the host is let go.
    v5 = nullptr;
    v4 = nullptr;
    v = nullptr;
    EXPECT_EQ(2.0f, host.pose.eye[0]);
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0, host.LiveSnapshots());
}

}  // namespace
