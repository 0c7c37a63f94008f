// The transition controller on its own, over the fake host's camera and a
// camera-state access whose clock the test moves: the blocking loop and the
// frame-clock transition from the same start and end, the refusals, a second
// transition over a running one, and avoidance cutting a blocked path.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "StateAccessFake.h"
#include "animation/AnimationTestUtil.h"
#include "animation/TransitionController.h"

namespace {

using animtest::CStateAccessFake;

constexpr double kInterimImmediate = HOST_REDRAW_INTERIM | HOST_REDRAW_IMMEDIATE;

// A change from eye (0, 0, 10) to (6, -2, 10) with its transition (500 ms) run.
struct Change {
    fake::FakeHost host;
    CStateAccessFake access{host};
    CTransitionController transition;

    Change() { transition.SetEnabled(TRUE); }
    HRESULT Run() {
        const HRESULT hr = transition.Setup(access);
        if (FAILED(hr)) return hr;
        host.pose.eye[0] = 6.0f;
        host.pose.eye[1] = -2.0f;
        return transition.Finish(access);
    }
};

bool SamePose(const fake::CameraPose& a, const fake::CameraPose& b) {
    for (int k = 0; k < 3; ++k)
        if (a.eye[k] != b.eye[k] || a.target[k] != b.target[k] || a.up[k] != b.up[k]) return false;
    return true;
}

TEST(TransitionController, TheFrameClockShowsTheBlockingLoopsEaseAndEndsOnItsEndPose) {
    const vt::ManualClock clock;
    // The blocking loop: a frame every 20 ms of the tick counter, all drawn at once.
    Change pump;
    ASSERT_EQ(S_OK, pump.Run());
    const std::vector<double> ts = vt::InterpolateTs(pump.host);
    ASSERT_EQ(26u, ts.size());  // e = 0, 20, ..., 500 on the ease, which ends at t = 1 itself
    EXPECT_EQ(1.0, ts.back());
    for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(vt::Ease(20.0 * static_cast<double>(i), 500.0), ts[i], 1e-6) << i;
    for (double f : vt::RedrawFlags(pump.host)) EXPECT_EQ(kInterimImmediate, f);
    EXPECT_EQ(1, pump.access.nStops);
    EXPECT_FALSE(pump.transition.HasStart());
    EXPECT_EQ(0, pump.host.LiveSnapshots());

    for (int iHz : {30, 60, 144}) {
        SCOPED_TRACE(iHz);
        Change frames;
        frames.access.bFrameDriven = true;
        ASSERT_EQ(S_OK, frames.Run());
        // Started, not shown: the start pose waits for the starting call to return.
        EXPECT_TRUE(frames.transition.Running());
        EXPECT_TRUE(frames.transition.StartPending());
        EXPECT_EQ(0u, frames.host.Count("Interpolate"));
        frames.transition.ShowStart(frames.access);
        int nSteps = 0;
        while (frames.transition.Running() && nSteps < 1000) {
            frames.transition.Step(frames.access, 1000.0 / iHz);
            ++nSteps;
        }
        // About 500 ms of frames, the last one the end pose; no redraw asked at once.
        const int nExpected = static_cast<int>(std::floor(500.0 * iHz / 1000.0));
        EXPECT_GE(nSteps, nExpected);
        EXPECT_LE(nSteps, nExpected + 1);
        EXPECT_EQ(static_cast<size_t>(nSteps + 1), frames.host.Count("Interpolate"));
        for (double f : vt::RedrawFlags(frames.host)) EXPECT_EQ(double{HOST_REDRAW_INTERIM}, f);
        EXPECT_EQ(1.0, vt::InterpolateTs(frames.host).back());
        EXPECT_TRUE(SamePose(pump.host.pose, frames.host.pose));
        EXPECT_EQ(0, frames.host.LiveSnapshots());
    }
}

TEST(TransitionController, RefusalsChangeNothing) {
    const vt::ManualClock clock;
    struct Case {
        const char* name;
        bool bBound;
        bool bSetup;          // the start snapshot taken first
        const char* pFailing;  // a host method made to fail
        HRESULT hrSetup;
        HRESULT hrFinish;
    };
    const Case cases[] = {
        {"no start snapshot", true, false, nullptr, S_OK, E_FAIL},
        {"no view", false, true, nullptr, E_FAIL, E_FAIL},
        {"no snapshot from the host", true, true, "Clone", E_FAIL, E_FAIL},
        {"no camera", true, true, "GetCamera", E_FAIL, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Change change;
        if (!c.bBound) change.access.pView.Reset();
        if (c.pFailing) change.host.SetResult(c.pFailing, E_FAIL);
        if (c.bSetup) {
            EXPECT_EQ(c.hrSetup, change.transition.Setup(change.access));
        }
        EXPECT_EQ(c.hrFinish, change.transition.Finish(change.access));
        EXPECT_EQ(0u, change.host.Count("Interpolate"));
        EXPECT_EQ(0u, change.host.Count("Redraw"));
        EXPECT_FALSE(change.transition.Running());
        EXPECT_EQ(0, change.access.nStops);
        EXPECT_EQ(0, change.host.LiveSnapshots());
    }

    // Animation off: the bracket touches nothing.
    Change off;
    off.transition.SetEnabled(FALSE);
    EXPECT_EQ(S_OK, off.Run());
    EXPECT_TRUE(off.host.Calls().empty());

    Change views;
    EXPECT_EQ(E_POINTER, views.transition.AnimateToView(views.access, nullptr));
    EXPECT_EQ(E_POINTER, CTransitionController::ApplyView(views.access, nullptr));
    EXPECT_TRUE(views.host.Calls().empty());

    // The time: finite, 0 up to half the tick counter's range in seconds.
    CTransitionController t;
    for (float f : {-0.001f, NAN, INFINITY, -INFINITY, 2147484.0f, FLT_MAX}) {
        EXPECT_EQ(E_INVALIDARG, t.SetTime(f)) << f;
        EXPECT_EQ(kDefaultInterpolateCameraTime, t.Time());
    }
    for (float f : {0.0f, 1e-30f, 2.5f, kMaxInterpolateCameraTime}) {
        EXPECT_EQ(S_OK, t.SetTime(f)) << f;
        EXPECT_EQ(f, t.Time());
    }
}

TEST(TransitionController, ASecondTransitionEndsTheRunningOneAtItsEndPoseFirst) {
    const vt::ManualClock clock;
    Change change;
    change.access.bFrameDriven = true;
    ASSERT_EQ(S_OK, change.Run());  // snapshots 1 (start) and 2 (end)
    change.transition.Step(change.access, 100.0);  // the start pose, then a frame
    const fake::CameraPose firstEnd = *change.host.SnapshotPose(2);
    change.host.ClearCalls();

    ASSERT_EQ(S_OK, change.transition.Setup(change.access));  // snapshot 3
    change.host.pose.eye[2] = 20.0f;
    ASSERT_EQ(S_OK, change.transition.Finish(change.access));  // snapshot 4
    const std::vector<fake::Call> blends = change.host.Calls("Interpolate");
    ASSERT_EQ(1u, blends.size());
    EXPECT_EQ((std::vector<double>{1, 2, 1.0}), blends[0].args);
    EXPECT_TRUE(SamePose(firstEnd, change.host.pose));
    EXPECT_EQ((std::vector<double>{HOST_REDRAW_INTERIM}), vt::RedrawFlags(change.host));
    EXPECT_TRUE(change.transition.StartPending());

    // The second one runs from its own start: the end jump leaves it intact.
    change.transition.ShowStart(change.access);
    EXPECT_EQ(3.0, change.host.Calls("Interpolate").back().args[0]);
    change.transition.End(change.access);
    EXPECT_EQ((std::vector<double>{3, 4, 1.0}), change.host.Calls("Interpolate").back().args);
    EXPECT_EQ(20.0f, change.host.pose.eye[2]);
    EXPECT_FALSE(change.transition.Running());
    EXPECT_EQ(0, change.host.LiveSnapshots());
    // Nothing running: nothing more to end.
    const size_t nCalls = change.host.Calls().size();
    change.transition.End(change.access);
    EXPECT_EQ(nCalls, change.host.Calls().size());
}

TEST(TransitionController, AvoidanceCutsAPathBlockedEverywhereOnlyWithCollisionDetectionOn) {
    const vt::ManualClock clock;
    struct Case {
        BOOL bAvoidance;
        bool bCollision;
        bool bPlanned;
    };
    for (const Case& c : {Case{TRUE, true, true}, Case{TRUE, false, false}, Case{FALSE, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.bAvoidance << c.bCollision);
        Change change;
        change.transition.SetAvoidanceEnabled(c.bAvoidance);
        change.access.bCollision = c.bCollision;
        // A surface right at the eye, wherever it looks.
        fake::FakeHost& host = change.host;
        host.pick = [&host](const POINT&, float* pPoint, float*) {
            for (int k = 0; k < 3; ++k) pPoint[k] = host.pose.eye[k];
            return S_OK;
        };
        ASSERT_EQ(S_OK, change.Run());
        const std::vector<fake::Call> picks = host.Calls("Pick");
        if (!c.bPlanned) {
            EXPECT_TRUE(picks.empty());
            EXPECT_EQ(26u, host.Count("Interpolate"));
            continue;
        }
        // Picks at the centre of the view's last known size; the 9 samples, the
        // start pose again, then the cut: the end pose in one frame.
        ASSERT_FALSE(picks.empty());
        EXPECT_EQ((std::vector<double>{32, 24}), picks[0].args);
        const std::vector<double> ts = vt::InterpolateTs(host);
        ASSERT_EQ(11u, ts.size());
        EXPECT_EQ(0.0, ts[9]);
        EXPECT_EQ(1.0, ts[10]);
        EXPECT_EQ((std::vector<double>{kInterimImmediate}), vt::RedrawFlags(host));
        EXPECT_EQ(6.0f, host.pose.eye[0]);
    }
}

TEST(TransitionController, AnArcShowsTheSamePosesInBothClocks) {
    const vt::ManualClock clock;
    std::vector<fake::CameraPose> aDrawn[2];
    for (int iClock = 0; iClock < 2; ++iClock) {
        Change change;
        change.transition.SetAvoidanceEnabled(TRUE);
        change.access.bCollision = true;
        change.access.bFrameDriven = iClock == 1;
        fake::FakeHost& host = change.host;
        // A wall across the straight path at the start's height: only a segment
        // that stays there (both ends at y = 0) meets it, so the path rises over it.
        host.pick = [&host](const POINT&, float* pPoint, float*) -> HRESULT {
            if (host.pose.eye[1] != 0.0f || host.pose.target[1] != 0.0f) return E_FAIL;
            for (int k = 0; k < 3; ++k) pPoint[k] = 0.5f * (host.pose.eye[k] + host.pose.target[k]);
            return S_OK;
        };
        std::vector<fake::CameraPose>& drawn = aDrawn[iClock];
        host.onRedraw = [&host, &drawn](LONG) {
            drawn.push_back(host.pose);
            PlatformAdvanceClock(20);
        };
        ASSERT_EQ(S_OK, change.transition.Setup(change.access));
        host.pose.eye[0] = 6.0f;
        ASSERT_EQ(S_OK, change.transition.Finish(change.access));
        if (iClock == 1) {
            change.transition.ShowStart(change.access);
            while (change.transition.Running()) change.transition.Step(change.access, 20.0);
        }
        EXPECT_LT(0u, host.Count("Translate"));
    }
    // e = 0, 20, ..., 500 ms in both, the middle ones lifted over the wall.
    ASSERT_EQ(26u, aDrawn[0].size());
    ASSERT_EQ(aDrawn[0].size(), aDrawn[1].size());
    EXPECT_GT(aDrawn[0][13].eye[1], 0.0f);
    EXPECT_EQ(0.0f, aDrawn[0].back().eye[1]);
    for (size_t i = 0; i < aDrawn[0].size(); ++i) EXPECT_TRUE(SamePose(aDrawn[0][i], aDrawn[1][i])) << i;
}

}  // namespace
