// The view history, the home view and the bookmarks on their own, over the fake
// host's camera and a camera-state access the test holds. View k has its eye
// at x = 100 + k, so the camera's eye tells which view it stands at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateAccessFake.h"
#include "animation/AnimationTestUtil.h"
#include "animation/BookmarkController.h"
#include "animation/HomeView.h"
#include "animation/ViewHistory.h"

namespace {

using animtest::CStateAccessFake;
using Sequence = std::vector<std::string>;

struct Views {
    fake::FakeHost host;
    CStateAccessFake access{host};
    CTransitionController transition;
    CViewHistory history;

    void Record(int first, int last) {
        for (int k = first; k <= last; ++k) {
            host.pose.eye[0] = 100.0f + static_cast<float>(k);
            ASSERT_EQ(S_FALSE, history.Record(access));
        }
    }
    float At() const { return host.pose.eye[0] - 100.0f; }
};

TEST(ViewHistory, RecordsStepsAndRepeatsTheViewItStandsInsideOf) {
    const vt::ManualClock clock;
    Views v;
    v.Record(0, 2);
    EXPECT_EQ(3, v.history.Count());
    EXPECT_EQ(2, v.history.Index());
    // Back twice; a third step back stays at the first view and moves nothing.
    struct Step {
        LONG lStep;
        bool bMoves;
        float fAt;
        INT iIndex;
    };
    for (const Step& s : {Step{-1, true, 1.0f, 1}, Step{-1, true, 0.0f, 0}, Step{-1, false, -101.0f, 0}, Step{+1, true, 1.0f, 1}}) {
        v.host.pose.eye[0] = -1.0f;
        v.host.ClearCalls();
        EXPECT_EQ(S_OK, v.history.Step(v.access, v.transition, s.lStep));
        EXPECT_EQ(s.iIndex, v.history.Index());
        EXPECT_EQ(s.fAt, v.At());
        if (!s.bMoves) {
            EXPECT_EQ((Sequence{"GetCamera"}), v.host.Sequence());
            continue;
        }
        EXPECT_EQ((Sequence{"GetCamera", "GetCamera", "GetState", "CopyFrom", "Redraw"}), v.host.Sequence());
        EXPECT_EQ((std::vector<double>{HOST_REDRAW_IMMEDIATE}), vt::RedrawFlags(v.host));
    }
    // Standing inside, a record repeats the view stood at, then appends the new one.
    v.Record(7, 7);
    EXPECT_EQ(5, v.history.Count());
    EXPECT_EQ(4, v.history.Index());
    ASSERT_EQ(S_OK, v.history.Step(v.access, v.transition, -1));
    EXPECT_EQ(1.0f, v.At());
}

TEST(ViewHistory, AnAnimatedStepBlendsFromTheCameraToACopyOfTheView) {
    const vt::ManualClock clock;
    Views v;
    v.transition.SetEnabled(TRUE);
    v.access.dwStepPerRedraw = 30;  // no frame at 500 ms: the closing frame is drawn apart
    v.Record(0, 1);  // snapshots 1 and 2
    v.host.ClearCalls();
    ASSERT_EQ(S_OK, v.history.Step(v.access, v.transition, -1));
    // The start (3) taken of the camera, the saved view copied (4), never blended itself.
    const std::vector<fake::Call> blends = v.host.Calls("Interpolate");
    ASSERT_FALSE(blends.empty());
    for (const fake::Call& c : blends) EXPECT_EQ((std::vector<double>{3, 4}), std::vector<double>(c.args.begin(), c.args.begin() + 2));
    EXPECT_EQ(1.0, blends.back().args[2]);
    EXPECT_EQ(0.0f, v.At());
    EXPECT_EQ(double{HOST_REDRAW_IMMEDIATE}, vt::RedrawFlags(v.host).back());
    EXPECT_EQ(1, v.access.nStops);
    EXPECT_EQ(2, v.host.LiveSnapshots());  // the history's own
}

TEST(ViewHistory, FailuresRecordNothing) {
    const vt::ManualClock clock;
    for (const char* pFailing : {"GetCameraState", "Clone"}) {
        SCOPED_TRACE(pFailing);
        Views v;
        v.Record(0, 0);
        v.host.SetResult(pFailing, E_FAIL);
        EXPECT_EQ(E_FAIL, v.history.Record(v.access));
        EXPECT_EQ(1, v.history.Count());
        EXPECT_EQ(0, v.history.Index());
    }
    Views unbound;
    unbound.access.pView.Reset();
    EXPECT_EQ(E_FAIL, unbound.history.Record(unbound.access));
    EXPECT_EQ(E_FAIL, unbound.history.Step(unbound.access, unbound.transition, -1));
    EXPECT_EQ(0, unbound.history.Count());

    // A gesture's record: both views, or only the end when the start is there already.
    Views g;
    g.Record(0, 0);
    ASSERT_EQ(S_OK, g.history.RecordGesture(g.history.View(0), g.history.View(0)));
    EXPECT_EQ(3, g.history.Count());
    EXPECT_EQ(2, g.history.Index());
    ASSERT_EQ(S_OK, g.history.RecordGesture(nullptr, g.history.View(0)));
    EXPECT_EQ(4, g.history.Count());
    EXPECT_EQ(3, g.history.Index());
}

TEST(HomeView, StoresGoesBackAndKeepsTheOldHomeWhenASnapshotFails) {
    const vt::ManualClock clock;
    Views v;
    CHomeView home;
    EXPECT_FALSE(home.Stored());
    v.host.pose.eye[0] = 105.0f;
    ASSERT_EQ(S_OK, home.Set(v.access));
    EXPECT_TRUE(home.Stored());
    v.host.SetResult("Clone", E_FAIL);
    v.host.pose.eye[0] = 109.0f;
    EXPECT_EQ(E_FAIL, home.Set(v.access));
    v.host.SetResult("Clone", S_OK);
    ASSERT_TRUE(home.Stored());

    v.host.ClearCalls();
    ASSERT_EQ(S_OK, home.Go(v.access, v.transition));
    EXPECT_EQ(5.0f, v.At());
    EXPECT_EQ((Sequence{"GetCamera", "GetState", "CopyFrom", "Redraw"}), v.host.Sequence());

    // Animated: from the camera to a copy of the home view.
    v.transition.SetEnabled(TRUE);
    v.host.pose.eye[0] = 100.0f;
    ASSERT_EQ(S_OK, home.Go(v.access, v.transition));
    EXPECT_EQ(5.0f, v.At());
    EXPECT_LT(2u, v.host.Count("Interpolate"));
    EXPECT_EQ(1, v.host.LiveSnapshots());  // the home view alone
    home.Reset();
    EXPECT_EQ(0, v.host.LiveSnapshots());
}

TEST(BookmarkController, ATextReadBackRestoresThePoseAndARefusedPoseIsUndone) {
    const vt::ManualClock clock;
    Views v;
    v.host.pose.eye[0] = 3.0f;
    v.host.pose.eye[1] = 4.0f;
    LONG cch = 0;
    EXPECT_EQ(E_INVALIDARG, CBookmarkController::Get(v.access, 0, nullptr, &cch));
    ASSERT_GT(cch, 0);
    std::vector<char> text(static_cast<size_t>(cch));
    ASSERT_EQ(S_OK, CBookmarkController::Get(v.access, cch, text.data(), &cch));
    BookmarkView view;
    ASSERT_TRUE(ParseBookmark(text.data(), &view, nullptr));

    struct Case {
        const char* name;
        const char* pFailing;
        LONG bAnimate;
        HRESULT hr;
    };
    const Case cases[] = {{"at once", nullptr, FALSE, S_OK},
                          {"animated", nullptr, TRUE, S_OK},
                          {"refused eye", "SetEye", FALSE, E_FAIL},
                          {"refused eye, animated", "SetEye", TRUE, E_FAIL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Views w;
        w.transition.SetEnabled(TRUE);
        w.host.pose.eye[0] = -8.0f;
        if (c.pFailing) w.host.SetResult(c.pFailing, E_FAIL);
        {
            CBookmarkController::Move move;
            ASSERT_EQ(S_OK, CBookmarkController::Prepare(w.access, view, &move));
            EXPECT_EQ(c.hr, CBookmarkController::Apply(w.access, w.transition, move, c.bAnimate));
        }
        EXPECT_EQ(SUCCEEDED(c.hr) ? 3.0f : -8.0f, w.host.pose.eye[0]);
        EXPECT_EQ(c.bAnimate && SUCCEEDED(c.hr), w.host.Count("Interpolate") > 0);
        EXPECT_EQ(FAILED(c.hr) ? 1u : 0u, w.host.Count("CopyFrom"));
        EXPECT_FALSE(w.transition.HasStart());
        EXPECT_EQ(0, w.host.LiveSnapshots());
        EXPECT_EQ(1, w.host.LiveReferences());  // the access's view
    }

    Views unbound;
    unbound.access.pView.Reset();
    CBookmarkController::Move move;
    EXPECT_EQ(E_FAIL, CBookmarkController::Prepare(unbound.access, view, &move));
    EXPECT_EQ(E_FAIL, CBookmarkController::Get(unbound.access, cch, text.data(), &cch));
}

}  // namespace
