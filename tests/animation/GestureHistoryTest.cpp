// Gestures folded into the view history, on the reference host: each of Seek,
// zoom window, align, level and view all records the view once, the start of a
// run of gestures once, and PreviousView / NextView step whole gestures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/AnimationTestUtil.h"
#include "animation/ReferenceHostAnimationUtil.h"

namespace {

// Plays gestures on a reference host holding one box, then checks how many history entries they
// leave and which pose each entry has. A pose is nine floats, eye, target and up, compared byte
// for byte. The fixture reaches one component through three interfaces: recording and drag
// brackets are on v4, counting and stepping on v3. A recorded gesture appends its end pose, and
// before that its start pose if the newest entry is not already that pose. So the first gesture
// gives two entries and one that follows directly adds one.
struct Pose {
    float af[9];
    bool operator==(const Pose& o) const { return std::memcmp(af, o.af, sizeof af) == 0; }
};
Pose PoseOf(const refhost::CReferenceHost& host) {
    Pose p;
    host.GetEye(p.af);
    host.GetTarget(p.af + 3);
    host.GetUp(p.af + 6);
    return p;
}

class GestureHistory : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives Seek something to hit and ViewAll something to frame.
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
        // An eye off every axis, so that aligning or levelling really changes the pose; a gesture
        // without effect is not recorded.
        const float eye[3] = {3, 2, 9}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
        v = vt::BoundTo<IVantor2>(host);
        v3 = vt::Query<IVantor3>(v);
        v4 = vt::Query<IVantor4>(v);
        ASSERT_TRUE(v4);
    }
    // All three pointers refer to the component, which holds the host, so every one has to go
    // before the counts can reach 0.
    void TearDown() override {
        v4 = nullptr;
        v3 = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.LiveSnapshots());
    }
    // The query answers S_FALSE even though it fills in the number, so a plain S_OK check would
    // fail here. The same holds for the index query below.
    INT Count() {
        INT n = -1;
        EXPECT_EQ(S_FALSE, v3->NumSequenceViews(&n));
        return n;
    }
    INT Index() {
        INT i = -1;
        EXPECT_EQ(S_FALSE, v3->SequenceView(&i));
        return i;
    }
    // Steps back through the history from its end, the pose of each entry, oldest first.
    std::vector<Pose> Walk() {
        std::vector<Pose> poses;
        const INT n = Count();
        // From the newest of n entries it takes n - 1 steps to reach the oldest; with 0 or 1
        // entries no step is made. The walk therefore needs the history to stand at its end when
        // it starts.
        for (INT i = 0; i + 1 < n; ++i) EXPECT_EQ(S_OK, v3->PreviousView());
        for (INT i = 0; i < n; ++i) {
            poses.push_back(PoseOf(host));
            // Also called once at the newest entry, where there is nothing further on, and still
            // expected to give S_OK.
            EXPECT_EQ(S_OK, v3->NextView());
        }
        return poses;
    }
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
};

// With the mode off, gestures move the camera as usual but leave the history empty.
TEST_F(GestureHistory, OffByDefault) {
    LONG b = -1;
    EXPECT_EQ(S_OK, v4->GetGestureHistoryEnabled(&b));
    EXPECT_EQ(0, b);
    EXPECT_EQ(S_OK, v->AlignView(0));
    EXPECT_EQ(S_OK, v->ViewAll());
    EXPECT_EQ(0, Count());
    EXPECT_EQ(E_POINTER, v4->GetGestureHistoryEnabled(nullptr));
}

TEST_F(GestureHistory, EachGestureOnceAndTheStartOnce) {
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    // Entry 0 is the pose before the first gesture. Five gestures then make six entries.
    std::vector<Pose> expected{PoseOf(host)};
    POINT centre = {100, 100};
    const struct {
        const char* pszWhat;
        std::function<HRESULT()> call;
    } gestures[] = {
        {"Seek", [&] { return v->Seek(centre.x, centre.y, 0.5f, 0, nullptr); }},
        {"Level", [&] { return v->Level(2, 1, 1); }},
        {"AlignView", [&] { return v->AlignView(0); }},
        {"ZoomWindow", [&] { return v->ZoomWindow(0.25f, 0.25f, 0.5f, 0.5f); }},
        {"ViewAll", [&] { return v->ViewAll(); }},
    };
    for (const auto& g : gestures) {
        const Pose before = PoseOf(host);
        EXPECT_EQ(S_OK, g.call()) << g.pszWhat;
        // Stops the test at once: a gesture without effect adds no entry, and the counts after it
        // would then mislead.
        ASSERT_FALSE(before == PoseOf(host)) << g.pszWhat << " changed nothing";
        expected.push_back(PoseOf(host));
        EXPECT_EQ(static_cast<INT>(expected.size()), Count()) << g.pszWhat;
        // The history stands on the newest entry after each gesture, so the next PreviousView
        // undoes that gesture.
        EXPECT_EQ(Count() - 1, Index()) << g.pszWhat;
    }
    const std::vector<Pose> poses = Walk();
    ASSERT_EQ(expected.size(), poses.size());
    for (size_t i = 0; i < poses.size(); ++i) EXPECT_TRUE(expected[i] == poses[i]) << "entry " << i;
}

TEST_F(GestureHistory, AGestureThatChangesNothingIsNotRecorded) {
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    ASSERT_EQ(S_OK, v->AlignView(2));
    // The start and the aligned pose. Repeating the same alignment ends where it began and adds
    // neither.
    EXPECT_EQ(2, Count());
    ASSERT_EQ(S_OK, v->AlignView(2));
    EXPECT_EQ(2, Count());
    // Level with nothing to undo returns at once.
    ASSERT_EQ(S_OK, v->Level(2, 0, 0));
    EXPECT_EQ(2, Count());
}

TEST_F(GestureHistory, UndoAndRedoOfWholeGesturesAroundOtherMotions) {
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    const Pose p0 = PoseOf(host);
    ASSERT_EQ(S_OK, v->AlignView(0));
    const Pose p1 = PoseOf(host);
    // A plain motion (not a gesture of this mode) between two gestures: the next
    // gesture records where it started, so undo comes back to it.
    ASSERT_EQ(S_OK, v->Zoom(0.3f));
    const Pose p1z = PoseOf(host);
    ASSERT_EQ(S_OK, v->AlignView(2));
    const Pose p2 = PoseOf(host);
    // The entries are p0, p1, p1z and p2. The zoom adds nothing by itself; its result comes in as
    // the start of the second alignment.
    EXPECT_EQ(4, Count());
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p1z == PoseOf(host));
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p1 == PoseOf(host));
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p0 == PoseOf(host));
    // A gesture made from inside the history keeps it all and appends its start.
    ASSERT_EQ(S_OK, v->AlignView(1));
    // The history stood at entry 0, so the start p0 is appended again after p2, followed by the
    // new pose: p0, p1, p1z, p2, p0, new. Nothing after entry 0 is cut off, and two steps back
    // therefore reach p0 and then p2.
    EXPECT_EQ(6, Count());
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p0 == PoseOf(host));
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p2 == PoseOf(host));
}

// Between BeginGesture and EndGesture every motion counts as one gesture, recorded when the drag
// ends.
TEST_F(GestureHistory, ABracketedDragIsOneStepOfUndo) {
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    const Pose p0 = PoseOf(host);
    ASSERT_EQ(S_OK, v4->BeginGesture());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, v4->Orbit(0.01f, 0.005f));
    // A Seek inside the drag is part of it.
    ASSERT_EQ(S_OK, v->Seek(100, 100, 0.2f, 0, nullptr));
    ASSERT_EQ(S_OK, v4->BeginGesture()) << "a second begin does not start another record";
    for (int i = 0; i < 5; ++i) ASSERT_EQ(S_OK, v->Pan(0.01f, 0.0f));
    EXPECT_EQ(0, Count()) << "nothing until the drag ends";
    // One end closes the drag although begin was called twice: the calls do not nest. The 20
    // orbits, the Seek and the 5 pans leave just p0 and p1.
    ASSERT_EQ(S_OK, v4->EndGesture());
    const Pose p1 = PoseOf(host);
    EXPECT_EQ(2, Count());
    ASSERT_EQ(S_OK, v4->EndGesture()) << "an end without a drag";
    EXPECT_EQ(2, Count());
    // A drag that changes nothing records nothing.
    ASSERT_EQ(S_OK, v4->BeginGesture());
    ASSERT_EQ(S_OK, v4->EndGesture());
    EXPECT_EQ(2, Count());
    ASSERT_EQ(S_OK, v4->BeginGesture());
    ASSERT_EQ(S_OK, v->Zoom(0.2f));
    ASSERT_EQ(S_OK, v4->EndGesture());
    const Pose p2 = PoseOf(host);
    // The zoom started at p1, already the newest entry, so only its end is added.
    EXPECT_EQ(3, Count());
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p1 == PoseOf(host));
    ASSERT_EQ(S_OK, v3->PreviousView());
    EXPECT_TRUE(p0 == PoseOf(host));
    ASSERT_EQ(S_OK, v3->NextView());
    ASSERT_EQ(S_OK, v3->NextView());
    EXPECT_TRUE(p2 == PoseOf(host));
}

TEST_F(GestureHistory, GoHomeIsOneGesture) {
    ASSERT_EQ(S_OK, v4->SetHomeView());
    // Done before recording is switched on, so it moves the view away from home without leaving an
    // entry. The two entries counted below both come from GoHome.
    ASSERT_EQ(S_OK, v->AlignView(0));
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_EQ(2, Count());
}

TEST_F(GestureHistory, SwitchedOffMidwayRecordsNothingMore) {
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    ASSERT_EQ(S_OK, v->AlignView(0));
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(0));
    ASSERT_EQ(S_OK, v->AlignView(2));
    // Switching off keeps the two entries already made; the second alignment adds none.
    EXPECT_EQ(2, Count());
}

}  // namespace
