// InterpolateCameraSetup / InterpolateCamera on the fake host, with frames paced
// by the manual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/AnimationTestUtil.h"

namespace {

// Captures a start view, changes the fake host's pose, plays the transition and checks the frames
// drawn. The clock moves only inside the host's Redraw callback, so frame times and counts are
// exact, and a callback that did not advance it would leave the loop running for ever. Setup takes
// one snapshot and play takes a second. The host numbers them in order, so the tests tell start
// from end by number. A finished transition must leave no snapshot behind and only the binding's
// three references.
bool SameEye(const fake::CameraPose& a, const fake::CameraPose& b) { return std::memcmp(a.eye, b.eye, sizeof a.eye) == 0; }

// Poses differ in eye x alone, which is enough to tell which state is on screen.
fake::CameraPose PoseAt(float x) {
    fake::CameraPose p;
    p.eye[0] = x;
    return p;
}

class Interpolation : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        // With transitions off, setup and play succeed without touching the host, so the tests
        // would see no frames.
        ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
        host.pose = PoseAt(1.0f);
        vt::PaceFrames(host, {100});
        host.ClearCalls();
    }
    void TearDown() override {
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }

    // Declared first and so destroyed last: the manual clock outlives the host and the component.
    vt::ManualClock clock;
    fake::FakeHost host;
    ComPtr<IVantor2> v;
};

struct FrameCase {
    const char* name;
    float fTime;                  // seconds
    std::vector<DWORD> steps;     // clock advance at each Redraw, ms
    std::vector<double> elapsed;  // e of each loop frame, ms
    bool bClosing;                // a closing frame at t = 1 follows
};

// A loop frame is drawn as long as the elapsed time is not past the duration. With steps 250, 249
// and 2 the frames fall at 0, 250 and 499 ms; the next reading, 501, is past 500, so a closing
// frame at t = 1 is added. With 250, 250 and 1 the third frame falls exactly on 500 and already
// has t = 1, so none follows.
TEST_F(Interpolation, FramesFollowTheEasedClockAndEndAtTheChangedState) {
    const FrameCase cases[] = {
        {"duration 0: one jump", 0.0f, {100}, {}, true},
        {"0.5 s, half time and 499 ms", 0.5f, {250, 249, 2}, {0, 250, 499}, true},
        {"0.5 s, 120 ms frames", 0.5f, {120}, {0, 120, 240, 360, 480}, true},
        {"0.5 s, a frame exactly at the end", 0.5f, {250, 250, 1}, {0, 250, 500}, false},
        {"0.3 s, 100 ms frames", 0.3f, {100}, {0, 100, 200, 300}, false},
    };
    int from = 1;  // snapshot id of each case's start; its end is the next id
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(c.fTime));
        host.pose = PoseAt(1.0f);
        // Installs a fresh callback, so the step list begins again for each case.
        vt::PaceFrames(host, c.steps);
        ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
        // Must come after the setup, which has just taken the start snapshot; play reads the
        // current pose as the end.
        host.pose = PoseAt(2.0f);  // the change being animated
        host.ClearCalls();

        std::vector<fake::CameraPose> shown;
        std::vector<LONG> held;
        // The pacing callback is kept and called from the new one, since replacing it alone would
        // stop the clock. Pose and references are noted first, as they are at the moment of
        // drawing.
        auto pace = host.onRedraw;
        host.onRedraw = [&](LONG l) {
            shown.push_back(host.pose);
            held.push_back(host.LiveReferences());
            pace(l);
        };
        ASSERT_EQ(S_OK, v->InterpolateCamera());

        const double d = c.fTime * 1000.0;
        std::vector<double> expected;
        // For a duration of 0 the elapsed list is empty, so the ease never divides by zero.
        for (double e : c.elapsed) expected.push_back(vt::Ease(e, d));
        if (c.bClosing) expected.push_back(1.0);
        std::vector<double> ts = vt::InterpolateTs(host);
        ASSERT_EQ(expected.size(), ts.size());
        for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(expected[i], ts[i], 1e-6) << "frame " << i;
        if (!c.elapsed.empty()) {
            EXPECT_EQ(0.0, ts.front());  // the start state again
        }
        // Compared exactly, not within a tolerance: the last frame has to be the end state itself,
        // whether it came from the loop or was the closing one.
        EXPECT_EQ(1.0, ts.back());
        EXPECT_EQ(std::vector<double>(ts.size(), 3.0), vt::RedrawFlags(host));

        // One Redraw after each Interpolate, between the two snapshots.
        std::vector<std::string> seq = host.Sequence({"Interpolate", "Redraw"});
        for (size_t i = 0; i < seq.size(); ++i) EXPECT_EQ(i % 2 ? "Redraw" : "Interpolate", seq[i]);
        for (const fake::Call& call : host.Calls("Interpolate")) {
            EXPECT_EQ(from, call.args[0]);
            EXPECT_EQ(from + 1, call.args[1]);
        }
        ASSERT_FALSE(shown.empty());
        if (!c.elapsed.empty()) {
            EXPECT_TRUE(SameEye(PoseAt(1.0f), shown.front()));
        }
        EXPECT_TRUE(SameEye(PoseAt(2.0f), host.pose));
        // Every frame is drawn while the camera, its state object and both snapshots are
        // held, beside the binding's three references and the view held for the loop.
        EXPECT_EQ(std::vector<LONG>(held.size(), 8), held);
        EXPECT_EQ(0, host.LiveSnapshots());
        EXPECT_EQ(3, host.LiveReferences());
        // Each case uses two snapshots, one from setup and one from play.
        from += 2;
    }
}

// The elapsed time has to come from unsigned subtraction. The fourth frame reads 300 - 256 = 44 on
// the counter, and 44 - 0xFFFFFF00 still gives 300. A plain comparison of tick values would end
// the transition too early or too late.
TEST_F(Interpolation, ATickCounterThatWrapsKeepsTheElapsedTime) {
    PlatformSetManualClock(TRUE, 0xFFFFFF00u);  // wraps 256 ms into the transition
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->InterpolateCamera());
    std::vector<double> ts = vt::InterpolateTs(host);
    ASSERT_EQ(6u, ts.size());
    for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(vt::Ease(100.0 * i, 500.0), ts[i], 1e-6) << "frame " << i;
    EXPECT_EQ(1.0, ts.back());
    // Six frames of 100 ms each. The counter then stands at 344, below its start, which proves
    // that it did wrap.
    EXPECT_EQ(600u, GetTickCount() - 0xFFFFFF00u);
    EXPECT_LT(GetTickCount(), 0xFFFFFF00u);
}

// Play needs a captured start; without one it fails before taking a snapshot, and the pose stays
// as it was.
TEST_F(Interpolation, WithoutASetupNothingIsDrawn) {
    const fake::CameraPose before = host.pose;
    EXPECT_EQ(E_FAIL, v->InterpolateCamera());
    EXPECT_EQ(0u, host.Count("Interpolate"));
    EXPECT_EQ(0u, host.Count("Redraw"));
    EXPECT_TRUE(SameEye(before, host.pose));
    EXPECT_EQ(0, host.LiveSnapshots());
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(Interpolation, ASecondSetupReplacesTheFirst) {
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());  // snapshot 1
    host.pose = PoseAt(5.0f);
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());  // snapshot 2
    EXPECT_EQ(1, host.LiveSnapshots());
    // The first snapshot is released when the second is taken, so at most one start is pending.
    EXPECT_EQ(nullptr, host.SnapshotPose(1));
    host.pose = PoseAt(9.0f);

    std::vector<fake::CameraPose> shown;
    // This callback replaces the one from SetUp and so has to advance the clock itself.
    host.onRedraw = [&](LONG) {
        shown.push_back(host.pose);
        PlatformAdvanceClock(100);
    };
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->InterpolateCamera());
    ASSERT_FALSE(host.Calls("Interpolate").empty());
    for (const fake::Call& c : host.Calls("Interpolate")) EXPECT_EQ((std::vector<double>{2, 3}), (std::vector<double>{c.args[0], c.args[1]}));
    EXPECT_TRUE(SameEye(PoseAt(5.0f), shown.front()));
    EXPECT_TRUE(SameEye(PoseAt(9.0f), host.pose));
    EXPECT_EQ(0, host.LiveSnapshots());
}

// While disabled, setup and play succeed without a host call, and the start captured earlier is
// neither replaced nor dropped.
TEST_F(Interpolation, DisabledCapturesAndDrawsNothingAndKeepsAPendingStart) {
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());  // snapshot 1, pending
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(0));
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->InterpolateCameraSetup());
    host.pose = PoseAt(4.0f);
    EXPECT_EQ(S_OK, v->InterpolateCamera());
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(1, host.LiveSnapshots());
    EXPECT_TRUE(SameEye(PoseAt(4.0f), host.pose));

    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->InterpolateCamera());
    EXPECT_EQ(1.0, host.Calls("Interpolate").at(0).args[0]);  // still the first start
    EXPECT_EQ(0, host.LiveSnapshots());
}

TEST_F(Interpolation, HostFailuresGiveEFailAndDrawNothing) {
    // The three host calls needed to take a snapshot. Whichever fails, and with whatever code, the
    // caller gets E_FAIL.
    for (const char* method : {"GetCamera", "GetState", "Clone"}) {
        SCOPED_TRACE(method);
        // Setup: nothing is captured.
        host.SetResult(method, E_NOINTERFACE);
        EXPECT_EQ(E_FAIL, v->InterpolateCameraSetup());
        EXPECT_EQ(0, host.LiveSnapshots());
        host.SetResult(method, S_OK);

        // Play: the pending start stays for a later play.
        ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
        host.SetResult(method, E_NOINTERFACE);
        host.ClearCalls();
        EXPECT_EQ(E_FAIL, v->InterpolateCamera());
        EXPECT_EQ(0u, host.Count("Interpolate"));
        EXPECT_EQ(0u, host.Count("Redraw"));
        EXPECT_EQ(1, host.LiveSnapshots());
        // The pending snapshot is itself one of the live references; without it the binding's
        // three remain, so the failed play has released all it took.
        EXPECT_EQ(3, host.LiveReferences() - host.LiveSnapshots());
        host.SetResult(method, S_OK);
        // The same start is played once the host recovers, and playing uses it up.
        EXPECT_EQ(S_OK, v->InterpolateCamera());
        EXPECT_EQ(0, host.LiveSnapshots());
    }
}

// Unlike a failed play, a failed setup leaves nothing pending: the old start is given up although
// no new one replaces it.
TEST_F(Interpolation, AFailedSetupGivesUpThePreviousStart) {
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
    host.SetResult("Clone", E_FAIL);
    EXPECT_EQ(E_FAIL, v->InterpolateCameraSetup());
    EXPECT_EQ(0, host.LiveSnapshots());
    // With the host working again, the play below can fail only for want of a start.
    host.SetResult("Clone", S_OK);
    host.ClearCalls();
    EXPECT_EQ(E_FAIL, v->InterpolateCamera());
    EXPECT_EQ(0u, host.Count("Redraw"));
}

// The loop follows the clock and not the results of the calls. The fake's callback still runs on a
// failing Redraw, so time goes on and the frame count is that of a normal run.
TEST_F(Interpolation, FailingFramesDoNotShortenTheTransition) {
    host.SetResult("Interpolate", E_FAIL);
    host.SetResult("Redraw", E_FAIL);
    ASSERT_EQ(S_OK, v->InterpolateCameraSetup());
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->InterpolateCamera());
    EXPECT_EQ(6u, host.Count("Redraw"));  // 0 ... 500 ms in 100 ms frames
}

TEST(InterpolationUnbound, GivesEFailOnlyWhenEnabled) {
    auto v = vt::CreateVantor();
    ASSERT_TRUE(v);
    // Transitions are off in a new component, so both calls succeed with no host at all; the
    // missing binding matters only once they are switched on.
    EXPECT_EQ(S_OK, v->InterpolateCameraSetup());
    EXPECT_EQ(S_OK, v->InterpolateCamera());
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    EXPECT_EQ(E_FAIL, v->InterpolateCameraSetup());
    EXPECT_EQ(E_FAIL, v->InterpolateCamera());
}

}  // namespace
