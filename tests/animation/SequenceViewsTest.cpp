// The view history (IVantor3) on the fake host. Each recorded view Vk has its eye
// at x = 100 + k, so the camera's eye tells which view it stands at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/AnimationTestUtil.h"

namespace {

// Drives the view history on a fake host that logs its calls and counts live snapshots and
// references. Tests place the camera by writing host.pose, record it with SetSequenceView, then
// step with PreviousView and NextView and check index, eye position and host calls. Snapshots are
// numbered from 1 in order of creation, so the logged ids tell which saved view was used. SetUp
// binds the component before anything is recorded, and TearDown releases it and expects no
// reference to the host to remain.
class SequenceViews : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor<IVantor3>();
        ASSERT_TRUE(v);
        v2 = vt::Query<IVantor2>(v);
        ASSERT_EQ(S_OK, v2->SetView3DObjectInterface(host.View()));
        vt::PaceFrames(host, {100});
        // Drops the calls made while binding, so that tests can compare complete call sequences.
        host.ClearCalls();
    }
    void TearDown() override {
        // Both pointers refer to the same component, so both must be cleared before the host's
        // reference count can reach zero.
        v = nullptr;
        v2 = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }

    // Records views V(first) ... V(last) with the camera standing at each.
    void Record(int first, int last) {
        // k sets only the eye position; the index in the history depends on what was recorded
        // before. SetSequenceView reports success as S_FALSE.
        for (int k = first; k <= last; ++k) {
            host.pose.eye[0] = 100.0f + k;
            ASSERT_EQ(S_FALSE, v->SetSequenceView());
        }
    }
    int Count() {
        // Starting from -1 makes an out parameter that was left unwritten show up as a wrong
        // count.
        INT n = -1;
        EXPECT_EQ(S_FALSE, v->NumSequenceViews(&n));
        return n;
    }
    int Index() {
        INT i = -1;
        EXPECT_EQ(S_FALSE, v->SequenceView(&i));
        return i;
    }
    // Which view the camera shows.
    float At() const { return host.pose.eye[0] - 100.0f; }

    // Members are destroyed in reverse order, so the component pointers go before the host and
    // clock they depend on.
    vt::ManualClock clock;
    fake::FakeHost host;
    ComPtr<IVantor3> v;
    ComPtr<IVantor2> v2;
};

TEST_F(SequenceViews, RecordingAppendsAndReportsWithSFalse) {
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, Index());
    Record(0, 0);
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, Index());
    EXPECT_EQ((std::vector<std::string>{"GetCameraState", "Clone"}), host.Sequence());
    EXPECT_EQ(fake::FakeHost::kLiveStateId, vt::ArgsOf(host, "Clone").at(0));
    Record(1, 2);  // on the last view: only the new one is appended
    EXPECT_EQ(3, Count());
    EXPECT_EQ(2, Index());
    EXPECT_EQ(3, host.LiveSnapshots());
    // One reference for each of the three snapshots, plus three that the bound component holds in
    // any case. Later tests use the same base of 3.
    EXPECT_EQ(3 + 3, host.LiveReferences());
}

TEST_F(SequenceViews, NullPointersGiveEPointer) {
    EXPECT_EQ(E_POINTER, v->NumSequenceViews(nullptr));
    EXPECT_EQ(E_POINTER, v->SequenceView(nullptr));
}

TEST_F(SequenceViews, StepsNeverWrapAround) {
    Record(0, 2);
    host.ClearCalls();
    const struct {
        bool bPrevious;
        int index;  // afterwards
        bool bMoves;
    } steps[] = {{true, 1, true}, {true, 0, true}, {true, 0, false}, {false, 1, true}, {false, 2, true}, {false, 2, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.bPrevious ? "PreviousView to " : "NextView to ") << s.index);
        host.ClearCalls();
        EXPECT_EQ(S_OK, s.bPrevious ? v->PreviousView() : v->NextView());
        EXPECT_EQ(s.index, Index());
        EXPECT_EQ(s.index, At());
        EXPECT_EQ(s.bMoves ? 1u : 0u, host.Count("Redraw"));
        EXPECT_EQ(3, host.LiveReferences() - host.LiveSnapshots());
    }
}

TEST_F(SequenceViews, RecordingInsideTheHistoryRecordsTheCurrentViewAgain) {
    Record(0, 3);  // snapshots 1 ... 4
    ASSERT_EQ(S_OK, v->PreviousView());
    ASSERT_EQ(S_OK, v->PreviousView());
    ASSERT_EQ(1, Index());
    host.pose.eye[0] = 109.0f;  // Vn = V9, snapshot 5
    ASSERT_EQ(S_FALSE, v->SetSequenceView());
    // Recording at index 1 of four views appends the current view V1 and then the new V9, 4 + 2 =
    // 6, so that stepping back from V9 leads to the view it was recorded from. The later views V2
    // and V3 are kept.
    EXPECT_EQ(6, Count());  // V0, V1, V2, V3, V1, V9
    EXPECT_EQ(5, Index());
    EXPECT_EQ(5, host.LiveSnapshots());  // the repeat shares V1's snapshot
    ASSERT_EQ(S_OK, v->PreviousView());
    EXPECT_EQ(1, At());
    ASSERT_EQ(S_OK, v->PreviousView());
    EXPECT_EQ(3, At());
    EXPECT_EQ(3, Index());
    std::vector<double> ids;
    for (const fake::Call& c : host.Calls("CopyFrom")) ids.push_back(c.args.at(0));
    // Snapshot ids restored by the four steps back: V2 (3) and V1 (2) before the recording, then
    // the repeated V1 (2 again) and V3 (4) after it.
    EXPECT_EQ((std::vector<double>{3, 2, 2, 4}), ids);
}

// Index 0 is the exception to the repeat rule: three views become 4, not 5, and stepping back from
// V9 goes straight to V2.
TEST_F(SequenceViews, RecordingOnTheFirstViewRecordsNoRepeat) {
    Record(0, 2);
    ASSERT_EQ(S_OK, v->PreviousView());
    ASSERT_EQ(S_OK, v->PreviousView());
    ASSERT_EQ(0, Index());
    host.pose.eye[0] = 109.0f;
    ASSERT_EQ(S_FALSE, v->SetSequenceView());
    EXPECT_EQ(4, Count());  // V0, V1, V2, V9
    EXPECT_EQ(3, Index());
    for (float view : {2.0f, 1.0f, 0.0f}) {
        ASSERT_EQ(S_OK, v->PreviousView());
        EXPECT_EQ(view, At());
    }
}

TEST_F(SequenceViews, FewerThanTwoViewsChangeNothingAndTakeNoStart) {
    ASSERT_EQ(S_OK, v2->SetInterpolateCameraEnabled(1));
    // The first pass runs with an empty history and the second with one view, since each pass ends
    // by recording one.
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->PreviousView());
        EXPECT_EQ(S_OK, v->NextView());
        // Each step reads the camera and stops there. No Clone appears although animation is on,
        // which shows that no start state was taken.
        EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetCamera"}), host.Sequence());
        EXPECT_EQ(n, host.LiveSnapshots());
        EXPECT_EQ(0, Index());
        Record(0, 0);
    }
}

TEST_F(SequenceViews, DisabledAnimationJumpsWithOneFinalRedraw) {
    Record(0, 1);
    // Moves the camera off its saved view, so the step must really restore V0 rather than find it
    // in place.
    host.pose.eye[0] = 50.0f;
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->PreviousView());
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetCamera", "GetState", "CopyFrom", "Redraw"}), host.Sequence());
    EXPECT_EQ((std::vector<double>{2}), vt::RedrawFlags(host));
    // Id 1 is the snapshot of V0, copied straight into the camera's state; a jump creates no
    // further snapshot.
    EXPECT_EQ(1.0, vt::ArgsOf(host, "CopyFrom").at(0));
    EXPECT_EQ(0, At());
    EXPECT_EQ(2, host.LiveSnapshots());
}

TEST_F(SequenceViews, AnimatedStepBlendsFromTheCameraToACopyOfTheView) {
    ASSERT_EQ(S_OK, v2->SetInterpolateCameraEnabled(1));
    const struct {
        const char* name;
        std::vector<DWORD> steps;
        std::vector<double> elapsed;
        bool bClosing;
    } cases[] = {
        {"ending between frames", {120}, {0, 120, 240, 360, 480}, true},
        {"a frame exactly at the end", {100}, {0, 100, 200, 300, 400, 500}, false},
    };
    Record(0, 1);  // snapshots 1, 2
    int nextId = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::PaceFrames(host, c.steps);
        host.pose.eye[0] = 50.0f;  // the camera left the view it stood at
        host.ClearCalls();
        // The cases alternate in direction: the first goes from V1 back to V0, the second from V0
        // forward to V1.
        const bool bBack = Index() == 1;
        ASSERT_EQ(S_OK, bBack ? v->PreviousView() : v->NextView());
        const double target = bBack ? 0 : 1;
        const int startId = nextId, endId = nextId + 1;
        // Each animated step makes two clones, start then end, so the first case uses ids 3 and 4
        // and the second 5 and 6.
        nextId += 2;

        // The start is the camera's state, the end a clone of the saved view.
        std::vector<fake::Call> clones = host.Calls("Clone");
        ASSERT_EQ(2u, clones.size());
        EXPECT_EQ(fake::FakeHost::kLiveStateId, clones[0].args.at(0));
        // View k was saved as snapshot k + 1. Blending towards a clone of it leaves the history's
        // own snapshot out of the transition.
        EXPECT_EQ(target + 1, clones[1].args.at(0));
        EXPECT_EQ(0u, host.Count("CopyFrom"));

        std::vector<double> ts = vt::InterpolateTs(host);
        std::vector<double> expected;
        for (double e : c.elapsed) expected.push_back(vt::Ease(e, 500.0));
        if (c.bClosing) expected.push_back(1.0);
        ASSERT_EQ(expected.size(), ts.size());
        for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(expected[i], ts[i], 1e-6) << "frame " << i;
        for (const fake::Call& call : host.Calls("Interpolate")) {
            EXPECT_EQ(startId, call.args.at(0));
            EXPECT_EQ(endId, call.args.at(1));
        }
        // Frames within the duration are drawn with flags 3, including one exactly at its end; the
        // closing frame has flags 2.
        std::vector<double> flags(c.elapsed.size(), 3.0);
        if (c.bClosing) flags.push_back(2.0);
        EXPECT_EQ(flags, vt::RedrawFlags(host));

        EXPECT_EQ(target, At());
        EXPECT_EQ(target, Index());
        EXPECT_EQ(2, host.LiveSnapshots());  // start and end given back
        EXPECT_EQ(3 + 2, host.LiveReferences());
    }
}

// With two views the start is taken before the step finds that it is already at the end, so one
// extra snapshot stays alive. The following PreviousView brings the count from 3 back to 2, so
// nothing piles up.
TEST_F(SequenceViews, AnimatedStepAtTheEndKeepsItsStartHeld) {
    ASSERT_EQ(S_OK, v2->SetInterpolateCameraEnabled(1));
    Record(0, 1);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->NextView());
    EXPECT_EQ(1, Index());
    EXPECT_EQ(0u, host.Count("Interpolate"));
    EXPECT_EQ(0u, host.Count("Redraw"));
    EXPECT_EQ(3, host.LiveSnapshots());  // two views and the unused start
    // The next transition consumes it.
    ASSERT_EQ(S_OK, v->PreviousView());
    EXPECT_EQ(2, host.LiveSnapshots());
}

TEST_F(SequenceViews, FailedStepStillMovesTheIndex) {
    for (bool bAnimated : {false, true}) {
        SCOPED_TRACE(bAnimated ? "animated" : "jump");
        ASSERT_EQ(S_OK, v2->SetInterpolateCameraEnabled(bAnimated));
        Record(0, 1);
        // The history carries over between passes: the first leaves index 0 of two views, so the
        // second records up to index 3. Hence the check is relative to last.
        const int last = Index();
        // Animated: neither the start nor the end can be cloned. Jump: no camera state.
        const char* failing = bAnimated ? "Clone" : "GetState";
        host.SetResult(failing, E_FAIL);
        host.pose.eye[0] = 50.0f;
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->PreviousView());
        // The index moves although the camera stays at 50 and nothing is drawn; the step still
        // returns S_OK.
        EXPECT_EQ(last - 1, Index());
        EXPECT_EQ(0u, host.Count("Redraw"));
        EXPECT_EQ(50.0f, host.pose.eye[0]);
        host.SetResult(failing, S_OK);
        EXPECT_EQ(3, host.LiveReferences() - host.LiveSnapshots());
    }
}

TEST_F(SequenceViews, HostFailuresGiveEFailAndChangeNothing) {
    Record(0, 2);
    // Index 1 is inside the history, where a successful recording would append two entries; a
    // failure must leave out the repeat as well as the new view.
    ASSERT_EQ(S_OK, v->PreviousView());
    for (const char* method : {"GetCameraState", "Clone"}) {
        SCOPED_TRACE(method);
        host.SetResult(method, E_FAIL);
        EXPECT_EQ(E_FAIL, v->SetSequenceView());
        EXPECT_EQ(3, Count());
        EXPECT_EQ(1, Index());
        host.SetResult(method, S_OK);
    }
    host.SetResult("GetCamera", E_FAIL);
    host.ClearCalls();
    // GetCamera fails before the step begins, so unlike a failure during the transition this one
    // returns E_FAIL and leaves the index at 1.
    EXPECT_EQ(E_FAIL, v->PreviousView());
    EXPECT_EQ(E_FAIL, v->NextView());
    EXPECT_EQ(1, Index());
    EXPECT_EQ(0u, host.Count("CopyFrom"));
    EXPECT_EQ(3, host.LiveSnapshots());
    EXPECT_EQ(3 + 3, host.LiveReferences());
}

// Recording and stepping need a bound view, but the count can be read without one and is 0.
TEST(SequenceViewsUnbound, GiveEFail) {
    auto v = vt::CreateVantor<IVantor3>();
    ASSERT_TRUE(v);
    EXPECT_EQ(E_FAIL, v->SetSequenceView());
    EXPECT_EQ(E_FAIL, v->PreviousView());
    EXPECT_EQ(E_FAIL, v->NextView());
    INT n = -1;
    EXPECT_EQ(S_FALSE, v->NumSequenceViews(&n));
    EXPECT_EQ(0, n);
}

}  // namespace
