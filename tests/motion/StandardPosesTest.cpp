// Level, UndoRoll, AlignView and ViewAll on the fake host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation/AnimationTestUtil.h"
#include "support/BoundTest.h"

namespace {

using Args = std::vector<double>;

// Writes straight into the fake host's pose instead of going through its camera methods, and
// leaves the up vector and the projection as they were. Each list should hold three values, since
// the copy takes its length from the list.
void SetPose(fake::FakeHost& host, std::initializer_list<float> eye, std::initializer_list<float> target) {
    std::copy(eye.begin(), eye.end(), host.pose.eye);
    std::copy(target.begin(), target.end(), host.pose.target);
}

// The size check comes first because the loop indexes both lists. A mismatch ends only this
// helper, not the calling test, though the test is still marked as failed.
void ExpectArgsNear(const Args& expected, const Args& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(expected[i], actual[i], vt::FloatTol(expected[i])) << "argument " << i;
}

// Every test starts with an object bound to the fake host. The binding itself accounts for 3 live
// references, so a count of 3 after a call means that the call released whatever it fetched.
class StandardPoses : public vt::BoundTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(Bind());
    }
};

// ---- Level --------------------------------------------------------------------

TEST_F(StandardPoses, LevelPitchBringsTheTargetToTheEyeHeightAtTheOldDistance) {
    // The eye is sqrt(25 + 100) = sqrt(125) from the target. Raising the target to (0, 5, 0)
    // leaves only 10 between them, which is why the distance has to be sent after the target.
    SetPose(host, {0, 5, 10}, {0, 0, 0});
    ASSERT_EQ(S_OK, v->Level(2, 1, 0));
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetTarget", "GetEye", "SetTarget", "SetTargetDistance"}), host.Sequence());
    ExpectArgsNear({0, 5, 0}, vt::ArgsOf(host, "SetTarget"));
    ExpectArgsNear({std::sqrt(125.0)}, vt::ArgsOf(host, "SetTargetDistance"));
    EXPECT_EQ(3, host.LiveReferences());
}

// When the view runs along the up axis, levelling puts the target exactly on the eye and leaves no
// view direction. The two other coordinates are then scaled by 1.001: eye (3, 5, 4) with Y up
// gives target (3.003, 5, 4.004).
TEST_F(StandardPoses, LevelPitchNudgesATargetLeftOnTheEye) {
    const struct {
        const char* name;
        int iUpAxis;
        std::initializer_list<float> eye, target;
    } cases[] = {
        {"Y up, looking down", 2, {3, 5, 4}, {3, 0, 4}},
        {"Z up, looking down", 4, {3, 4, 5}, {3, 4, 0}},
        {"X up, looking along -X", 1, {5, 3, 4}, {-2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPose(host, c.eye, c.target);
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Level(c.iUpAxis, 1, 0));
        Args expected;
        // Codes come in pairs per axis, 0 and 1 for X, 2 and 3 for Y, 4 and 5 for Z, so half the
        // code is the index of the up coordinate.
        const int u = c.iUpAxis / 2;
        for (int i = 0; i < 3; ++i) expected.push_back(i == u ? c.eye.begin()[i] : c.eye.begin()[i] * 1.001);
        ExpectArgsNear(expected, vt::ArgsOf(host, "SetTarget"));
    }
}

TEST_F(StandardPoses, LevelPitchMovesATargetThatTheNudgeCannotMoveOffTheEye) {
    // On the up axis through the origin the nudge scales zeros.
    SetPose(host, {0, 5, 0}, {0, 0, 0});
    ASSERT_EQ(S_OK, v->Level(2, 1, 0));
    Args t = vt::ArgsOf(host, "SetTarget");
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(5.0, t[1]);
    // Either horizontal direction is accepted; what matters is that the target leaves the eye, so
    // that the distance of 5 has a direction to act along.
    EXPECT_TRUE(t[0] != 0.0 || t[2] != 0.0) << "the target stayed on the eye";
    ExpectArgsNear({5}, vt::ArgsOf(host, "SetTargetDistance"));
    // The camera now looks horizontally, 5 units away.
    EXPECT_EQ(5.0f, host.pose.target[1]);
    EXPECT_NEAR(5.0, std::hypot(host.pose.target[0], host.pose.target[2]), 1e-5);
}

// The up vector is the signed unit axis of the code. Only when the view direction lies along that
// axis do the other two components become 0.0001, which keeps the up vector from being parallel to
// the view. One zero component, as in (0.6, 0, -0.8) with Z up, does not trigger this.
TEST_F(StandardPoses, LevelRollSetsTheWorldUpAxis) {
    const struct {
        int iUpAxis;
        std::initializer_list<float> dir;
        Args up;
    } cases[] = {
        {4, {0.6f, 0, -0.8f}, {0, 0, 1}},
        {4, {0, 0.6f, -0.8f}, {0, 0, 1}},
        {4, {0, 0, -1}, {0.0001, 0.0001, 1}},  // looking straight along the up axis
        {5, {0, 0, 1}, {0.0001, 0.0001, -1}},
        {3, {0, 0, -1}, {0, -1, 0}},
        {2, {0, -1, 0}, {0.0001, 1, 0.0001}},
        {0, {0, 0, -1}, {1, 0, 0}},
        {1, {1, 0, 0}, {-1, 0.0001, 0.0001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.iUpAxis << ", direction " << c.dir.begin()[0] << " " << c.dir.begin()[1]
                                        << " " << c.dir.begin()[2]);
        std::copy(c.dir.begin(), c.dir.end(), host.viewDirection);
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Level(c.iUpAxis, 0, 1));
        EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetViewDirection", "SetUp"}), host.Sequence());
        ExpectArgsNear(c.up, vt::ArgsOf(host, "SetUp"));
    }
}

// The view direction is read after the target has moved, so the roll step judges the levelled
// view. In the reverse order, a camera looking straight down would get the 0.0001 adjustment for a
// direction it no longer has.
TEST_F(StandardPoses, LevelPitchRunsBeforeRoll) {
    SetPose(host, {0, 5, 10}, {0, 0, 0});
    ASSERT_EQ(S_OK, v->Level(2, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetTarget", "GetEye", "SetTarget", "SetTargetDistance", "GetViewDirection", "SetUp"}),
              host.Sequence());
}

// The test for no flags comes before both the axis check and the host check: codes 9 and -1
// succeed here, and so does an object without a host.
TEST_F(StandardPoses, LevelWithoutFlagsDoesNothingWhateverTheCode) {
    for (int iCode : {2, 9, -1}) {
        EXPECT_EQ(S_OK, v->Level(iCode, 0, 0));
        auto unbound = vt::CreateVantor();
        EXPECT_EQ(S_OK, unbound->Level(iCode, 0, 0));
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(StandardPoses, LevelAndUndoRollReturnTheResultOfGetFrame) {
    // Later host failures do not count.
    host.SetResult("SetTarget", E_FAIL);
    host.SetResult("SetUp", E_FAIL);
    host.SetResult("GetViewDirection", E_FAIL);
    EXPECT_EQ(S_OK, v->Level(2, 1, 1));
    EXPECT_EQ(S_OK, v->UndoRoll(2));
    // Without a frame neither method goes any further, so the log below holds one GetFrame from
    // each call.
    host.SetResult("GetFrame", E_NOINTERFACE);
    host.ClearCalls();
    EXPECT_EQ(E_NOINTERFACE, v->Level(2, 1, 1));
    EXPECT_EQ(E_NOINTERFACE, v->UndoRoll(2));
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetFrame"}), host.Sequence());
    EXPECT_EQ(3, host.LiveReferences());
}

// ---- UndoRoll -----------------------------------------------------------------

TEST_F(StandardPoses, UndoRollSetsTheAxisWithoutAdjustment) {
    // With codes 4 and 5 the up vector is parallel to this direction. UndoRoll still sends the
    // exact axis, and unlike Level it does not read the view direction.
    host.viewDirection[2] = -1;  // straight down the Z axis
    for (INT iUpAxis = 0; iUpAxis < 6; ++iUpAxis) {
        SCOPED_TRACE(iUpAxis);
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->UndoRoll(iUpAxis));
        Args up(3, 0.0);
        // Odd codes are the negative axes: code 3 gives (0, -1, 0).
        up[iUpAxis / 2] = iUpAxis % 2 ? -1 : 1;
        EXPECT_EQ((std::vector<std::string>{"GetFrame", "SetUp"}), host.Sequence());
        EXPECT_EQ(up, vt::ArgsOf(host, "SetUp"));
    }
}

// ---- AlignView ----------------------------------------------------------------

TEST_F(StandardPoses, AlignViewPutsTheEyeOnEachSideAtTheSameDistance) {
    // These codes are ordered differently from those of Level and UndoRoll: 0 to 2 are the
    // positive sides of X, Y and Z, 3 to 5 the negative ones. Views along Y take (0, 0, -1) as up,
    // because a Y up vector would be parallel to the view.
    const struct {
        INT iAxis;
        Args eye, up;
    } cases[] = {
        {0, {11, 2, 3}, {0, 1, 0}}, {1, {1, 12, 3}, {0, 0, -1}}, {2, {1, 2, 13}, {0, 1, 0}},
        {3, {-9, 2, 3}, {0, 1, 0}}, {4, {1, -8, 3}, {0, 0, -1}}, {5, {1, 2, -7}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iAxis);
        // The offset (6, 8, 0) has length 10, so code 4 puts the eye at (1, 2 - 10, 3) = (1, -8,
        // 3).
        SetPose(host, {7, 10, 3}, {1, 2, 3});  // 10 units from the target
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->AlignView(c.iAxis));
        EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetFrame", "GetTarget", "GetEye", "SetEye", "SetUp"}), host.Sequence());
        ExpectArgsNear(c.eye, vt::ArgsOf(host, "SetEye"));
        EXPECT_EQ(c.up, vt::ArgsOf(host, "SetUp"));
        EXPECT_EQ(3, host.LiveReferences());
    }
}

TEST_F(StandardPoses, AlignViewWithoutAFrameFailsAfterPreparingTheAnimation) {
    vt::ManualClock clock;
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    host.SetResult("GetFrame", E_FAIL);
    EXPECT_EQ(E_FAIL, v->AlignView(0));
    // Without interpolation a single GetCamera precedes GetFrame. The second GetCamera, GetState
    // and Clone belong to the animation setup, which has already run when the frame turns out to
    // be missing.
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetCamera", "GetState", "Clone", "GetFrame"}), host.Sequence());
    EXPECT_EQ(1, host.LiveSnapshots());  // the start stays for the next setup to replace
    EXPECT_EQ(3 + 1, host.LiveReferences());
}

// ---- ViewAll ------------------------------------------------------------------

TEST_F(StandardPoses, ViewAllFitsTheSphereAroundTheBox) {
    std::copy_n(std::initializer_list<float>{0, 0, 0}.begin(), 3, host.bboxMin);
    std::copy_n(std::initializer_list<float>{2, 3, 6}.begin(), 3, host.bboxMax);
    // A success code other than S_OK shows that the result of the fit is returned unchanged.
    host.SetResult("FitSphere", S_FALSE);
    EXPECT_EQ(S_FALSE, v->ViewAll());
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "UpdateBBox", "GetBBox", "FitSphere"}), host.Sequence());
    // The centre is the middle of the box, and the radius is half its diagonal: sqrt(4 + 9 + 36) /
    // 2 = 3.5.
    ExpectArgsNear({1, 1.5, 3, 3.5}, vt::ArgsOf(host, "FitSphere"));
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(StandardPoses, ViewAllPassesOnFailures) {
    const struct {
        const char* name;
        const char* method;
        HRESULT hr;
        HRESULT expected;
    } cases[] = {
        {"empty scene", nullptr, S_OK, E_FAIL},
        {"failed bounds update", "UpdateBBox", E_NOINTERFACE, E_NOINTERFACE},
        {"failed fit", "FitSphere", E_INVALIDARG, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own host, because a set result or an inverted box would carry over
        // into the next one.
        fake::FakeHost h;
        auto p = vt::CreateVantor();
        ASSERT_EQ(S_OK, p->SetView3DObjectInterface(h.View()));
        if (c.method) h.SetResult(c.method, c.hr);
        else h.bboxMin[0] = 2.0f;  // min x above max x
        const fake::CameraPose before = h.pose;
        EXPECT_EQ(c.expected, p->ViewAll());
        // The fit is reached only in the case where the fit itself fails; an empty box or a failed
        // update stops before it.
        EXPECT_EQ(c.method && std::string(c.method) == "FitSphere" ? 1u : 0u, h.Count("FitSphere"));
        EXPECT_TRUE(std::equal(before.eye, before.eye + 3, h.pose.eye));
        p = nullptr;
        EXPECT_EQ(0, h.LiveReferences());
    }
}

// ---- shared -------------------------------------------------------------------

TEST_F(StandardPoses, AxisCodesOutsideZeroToFiveAreRefused) {
    for (INT iCode : {-1, 6, 100}) {
        SCOPED_TRACE(iCode);
        // Level is called with one flag at a time, since either flag alone must bring in the axis
        // check.
        EXPECT_EQ(E_INVALIDARG, v->Level(iCode, 1, 0));
        EXPECT_EQ(E_INVALIDARG, v->Level(iCode, 0, 1));
        EXPECT_EQ(E_INVALIDARG, v->UndoRoll(iCode));
        EXPECT_EQ(E_INVALIDARG, v->AlignView(iCode));
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(StandardPoses, WithoutAHostTheyFail) {
    auto p = vt::CreateVantor();
    ASSERT_TRUE(p);
    // The axis codes are valid and a flag is set, so the failure can come only from the absent
    // host.
    EXPECT_EQ(E_FAIL, p->Level(2, 1, 1));
    EXPECT_EQ(E_FAIL, p->UndoRoll(2));
    EXPECT_EQ(E_FAIL, p->AlignView(0));
    EXPECT_EQ(E_FAIL, p->ViewAll());
    // A view that yields no camera.
    host.SetResult("GetCamera", E_FAIL);
    EXPECT_EQ(E_FAIL, v->AlignView(0));
    EXPECT_EQ(E_FAIL, v->ViewAll());
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetCamera"}), host.Sequence());
}

TEST_F(StandardPoses, AnimatedPosesAreBracketedByOneTransition) {
    vt::ManualClock clock;
    // At 100 ms a frame the 500 ms transition draws at 0, 100, ..., 500 ms, which gives the 6
    // redraws expected below. A second transition would add to that count.
    vt::PaceFrames(host, {100});
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    const struct {
        const char* name;
        HRESULT (*call)(IVantor2*);
        const char* change;  // the host call that makes the change
    } cases[] = {
        {"Level", [](IVantor2* p) { return p->Level(2, 1, 1); }, "SetTarget"},
        {"UndoRoll", [](IVantor2* p) { return p->UndoRoll(2); }, "SetUp"},
        {"AlignView", [](IVantor2* p) { return p->AlignView(0); }, "SetEye"},
        {"ViewAll", [](IVantor2* p) { return p->ViewAll(); }, "FitSphere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPose(host, {0, 5, 10}, {0, 0, 0});
        host.ClearCalls();
        EXPECT_EQ(S_OK, c.call(v.Get()));
        // The sequence is filtered to these three names, so the other calls of a pose, such as
        // SetUp in Level, do not shift the positions checked below.
        std::vector<std::string> seq = host.Sequence({"Clone", c.change, "Interpolate"});
        ASSERT_GE(seq.size(), 4u);
        // Start snapshot, the change, end snapshot, then the frames.
        EXPECT_EQ("Clone", seq[0]);
        EXPECT_EQ(c.change, seq[1]);
        EXPECT_EQ("Clone", seq[2]);
        EXPECT_EQ("Interpolate", seq[3]);
        EXPECT_EQ(6u, host.Count("Redraw"));
        // A completed transition releases both its start and end snapshots, unlike the failed
        // AlignView above, which keeps its start.
        EXPECT_EQ(0, host.LiveSnapshots());
        EXPECT_EQ(3, host.LiveReferences());
    }
}

}  // namespace
