/*
 * Tests how the orbit point is found, stored and applied to the camera, against a fake host that
 * records its calls. A pick at the view centre or at a given pixel supplies a point; selecting it
 * stores it, moves the camera target there and sets the distance again, while
 * SetInitialRotatePoint stores the present target instead. SetRotatePoint(0) goes back to the
 * stored point once the target has drifted far enough, and SetRotatePoint(1) moves to the
 * automatic point. The tests set the host's pose and pick result first, clear the recorded calls
 * where setup made some, then compare call order, arguments and the references still held.
 */
#include <cmath>

#include "SeekTestSupport.h"

namespace {

using seektest::SetVec;
using seektest::V3;

const HRESULT kMiss = static_cast<HRESULT>(0x80040001u);  // a host's "nothing under the pixel"

class OrbitPoint : public seektest::BoundFixture {
protected:
    // Sets result and point together, so a test that made the pick miss earlier can turn it into a
    // hit again.
    void PickHits(float x, float y, float z) {
        host.pickResult = S_OK;
        SetVec(host.pickPoint, x, y, z);
    }
};

// ---- GetAutoOrbitPoint -------------------------------------------------------

TEST_F(OrbitPoint, AutoPointPicksUnderTheViewCentre) {
    struct Case {
        bool bViewport;
        LONG lWidth, lHeight;
        double x, y;
    };
    const Case cases[] = {
        {false, 0, 0, 100, 100},   // no viewport: a 200 x 200 view is assumed
        {true, 641, 480, 320, 240},  // halves truncated toward zero
        {true, 200, 200, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lWidth << " x " << c.lHeight);
        // Each case has its own host and object, because whether a viewport exists is settled at
        // binding.
        fake::FakeHost h;
        {
            auto p = vt::CreateVantor();
            // Must come before the binding, which is when the viewport is asked for.
            if (!c.bViewport) h.SetMissing("IHostViewport");
            (void)p->SetView3DObjectInterface(h.View());
            // Set only after the binding: the size has to be read during the call, not remembered
            // from binding.
            h.windowWidth = c.lWidth;
            h.windowHeight = c.lHeight;
            h.pickResult = S_OK;
            SetVec(h.pickPoint, 1, 2, 3);
            h.ClearCalls();
            float pt[3];
            vt::Fill(pt, 3);
            EXPECT_EQ(S_OK, p->GetAutoOrbitPoint(pt));
            EXPECT_VEC3_NEAR(pt, V3(1, 2, 3), 0.0);
            // Integer halves: 641 / 2 = 320 and 480 / 2 = 240.
            EXPECT_EQ((std::vector<double>{c.x, c.y}), vt::ArgsOf(h, "Pick"));
            EXPECT_EQ(c.bViewport ? 1u : 0u, h.Count("GetWindowSize"));
        }
        // The inner scope has released the object by now, so a reference still counted here was
        // leaked.
        EXPECT_EQ(0, h.LiveReferences());
    }
}

TEST_F(OrbitPoint, AutoPointReturnsThePickResult) {
    Bind();
    float pt[3];
    vt::Fill(pt, 3);
    host.pickResult = kMiss;
    EXPECT_EQ(kMiss, v->GetAutoOrbitPoint(pt));
    EXPECT_EQ(vt::kSentinel, pt[0]);  // nothing written

    PickHits(4, 5, 6);
    EXPECT_EQ(S_OK, v->GetAutoOrbitPoint(nullptr));  // a null point is no error
    // One pick for the miss and one for the null point: a null output does not skip the pick.
    EXPECT_EQ(2u, host.Count("Pick"));

    auto unbound = vt::CreateVantor();
    // Without a binding the call fails and leaves the output untouched.
    EXPECT_EQ(E_FAIL, unbound->GetAutoOrbitPoint(pt));
    EXPECT_EQ(vt::kSentinel, pt[0]);
    ExpectOnlyBindingHeld();
}

// ---- SelectOrbitPoint --------------------------------------------------------

TEST_F(OrbitPoint, SelectRetargetsAtTheEyeDistanceAndRemembersThePoint) {
    Bind();
    struct Case {
        bool bWithOut;
        float point[3];  // 5 units from the eye (0, 0, 10)
    };
    const Case cases[] = {{true, {3, 4, 10}}, {false, {0, -4, 13}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bWithOut ? "with pV" : "pV null");
        // The previous case moved the target and may have changed the eye, so both are put back;
        // the eye starts 10 from the old target.
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 0);
        PickHits(c.point[0], c.point[1], c.point[2]);
        host.ClearCalls();
        float pt[3];
        vt::Fill(pt, 3);
        EXPECT_EQ(S_OK, v->SelectOrbitPoint(7, 9, c.bWithOut ? pt : nullptr));
        if (c.bWithOut) {
            EXPECT_VEC3_NEAR(pt, c.point, 0.0);
        }
        // The pixel is passed through unchanged, unlike the automatic point, which uses the
        // centre.
        EXPECT_EQ((std::vector<double>{7, 9}), vt::ArgsOf(host, "Pick"));
        // The frame is fetched only after a successful pick, and the eye is read after the target
        // is set, just before the distance is.
        EXPECT_EQ((std::vector<std::string>{"Pick", "GetFrame", "SetTarget", "GetEye", "SetDistance"}),
                  host.Sequence({"Pick", "GetFrame", "SetTarget", "GetEye", "SetDistance"}));
        EXPECT_VEC3_NEAR(host.pose.target, c.point, 0.0);
        ASSERT_EQ(1u, host.Count("SetDistance"));
        // Eye to new target: (3, 4, 0) and (0, -4, 3) both have length 5. The old target was 10
        // away, so a distance taken from it would show.
        EXPECT_NEAR(5.0, vt::ArgsOf(host, "SetDistance")[0], vt::FloatTol(5.0));
        EXPECT_EQ(0u, host.Count("Redraw"));  // no animation unless enabled
        ExpectOnlyBindingHeld();

        float stored[3];
        ASSERT_TRUE(StoredOrbitPoint(stored));
        EXPECT_VEC3_NEAR(stored, c.point, 0.0);
    }
}

TEST_F(OrbitPoint, SelectWithAFailedPickChangesNothing) {
    Bind();
    SetVec(host.pose.target, 2, 3, 4);
    // Stores (2, 3, 4) as a known point, so that an overwrite by the failed selection would be
    // seen.
    ASSERT_EQ(S_OK, v->SetInitialRotatePoint());
    host.pickResult = kMiss;
    host.ClearCalls();
    float pt[3];
    vt::Fill(pt, 3);
    EXPECT_EQ(kMiss, v->SelectOrbitPoint(1, 1, pt));
    EXPECT_EQ(vt::kSentinel, pt[0]);
    // The unfiltered list: after a miss not even the frame is fetched.
    EXPECT_EQ((std::vector<std::string>{"Pick"}), host.Sequence());
    float stored[3];
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(2, 3, 4), 0.0);

    auto unbound = vt::CreateVantor();
    EXPECT_EQ(E_FAIL, unbound->SelectOrbitPoint(1, 1, pt));
    EXPECT_EQ(vt::kSentinel, pt[0]);
}

TEST_F(OrbitPoint, SelectWithoutAFrameStoresThePointAndLeavesTheCamera) {
    const HRESULT kNoFrame = static_cast<HRESULT>(0x80004004u);
    Bind();
    // With animation on, the failure comes after the start snapshot was taken, which the snapshot
    // count below relies on.
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    PickHits(5, 6, 7);
    host.SetResult("GetFrame", kNoFrame);
    float pt[3];
    vt::Fill(pt, 3);
    EXPECT_EQ(kNoFrame, v->SelectOrbitPoint(1, 1, pt));
    // The point is handed out and stored before the frame is needed, so both survive the error.
    EXPECT_VEC3_NEAR(pt, V3(5, 6, 7), 0.0);
    EXPECT_EQ(0u, host.Count("SetTarget"));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    EXPECT_EQ(0u, host.Count("Redraw"));
    EXPECT_EQ(1, host.LiveSnapshots());  // the start snapshot stays for the next animated change

    host.SetResult("GetFrame", S_OK);
    float stored[3];
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(5, 6, 7), 0.0);
}

TEST_F(OrbitPoint, SelectWithoutABoundCameraFailsAfterStoringThePoint) {
    host.SetResult("GetCamera", E_FAIL);  // the binding gets view and viewport only
    EXPECT_EQ(E_FAIL, v->SetView3DObjectInterface(host.View()));
    PickHits(5, 6, 7);
    host.ClearCalls();
    float pt[3];
    vt::Fill(pt, 3);
    // The pick needs no camera, so the point is written even though the call fails.
    EXPECT_EQ(E_FAIL, v->SelectOrbitPoint(1, 1, pt));
    EXPECT_VEC3_NEAR(pt, V3(5, 6, 7), 0.0);
    EXPECT_EQ(0u, host.Count("SetTarget"));
    // Returning, automatic and initial point all need the bound camera and fail alike without it.
    EXPECT_EQ(E_FAIL, v->SetRotatePoint(0));
    EXPECT_EQ(E_FAIL, v->SetRotatePoint(1));
    EXPECT_EQ(E_FAIL, v->SetInitialRotatePoint());
    EXPECT_EQ(0u, host.Count("SetTarget"));
}

TEST_F(OrbitPoint, SelectIsAnimatedWhenEnabled) {
    Bind();
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0));  // a single closing frame
    PickHits(3, 4, 10);
    EXPECT_EQ(S_OK, v->SelectOrbitPoint(1, 1, nullptr));
    // One snapshot before the change and one after it; the host interpolates between the two and
    // redraws.
    EXPECT_EQ((std::vector<std::string>{"Clone", "SetTarget", "SetDistance", "Clone", "Interpolate", "Redraw"}),
              host.Sequence({"Clone", "SetTarget", "SetDistance", "Interpolate", "Redraw"}));
    // A time of 0 puts the only frame at fraction 1.0, the end pose.
    EXPECT_EQ(1.0, vt::ArgsOf(host, "Interpolate")[2]);
    // Both snapshots are released once the animation has finished.
    EXPECT_EQ(0, host.LiveSnapshots());
    ExpectOnlyBindingHeld();
}

// ---- SetRotatePoint ----------------------------------------------------------

TEST_F(OrbitPoint, ReturnToTheOrbitPointFollowsTheDeviation) {
    // The drift is relative, per axis: |target - orbit| / |orbit|, and the camera returns when x
    // or z exceeds 0.05. For orbit x = 10, target 10.4 gives 0.04 and stays, 10.6 gives 0.06 and
    // returns. An axis whose orbit value is 0 has no ratio and is left out.
    struct Case {
        float target[3];
        bool bReturns;
    };
    const Case cases[] = {
        {{10.4f, 3, 5}, false},     // x: 0.04; y does not count (orbit y is 0); z: 0
        {{10.6f, 3, 5}, true},      // x: 0.06
        {{10.5f, 0, 5}, false},     // exactly 0.05
        {{9.4f, 0, 5}, true},       // below the point: |-0.06|
        {{10, 1000, 5.3f}, true},   // z: 0.06
        {{10, -1000, 5}, false},    // only the uncounted axis drifted
    };
    Bind();
    SetVec(host.pose.target, 10, 0, 5);
    ASSERT_EQ(S_OK, v->SetInitialRotatePoint());
    ASSERT_EQ(S_OK, v->SetCenterRotatePointEnabled(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target[0] << ", " << c.target[1] << ", " << c.target[2]);
        // Set anew for each case, since a return moves the target back to the orbit point.
        SetVec(host.pose.target, c.target[0], c.target[1], c.target[2]);
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->SetRotatePoint(0));
        if (c.bReturns) {
            // The whole point is restored, including y, which did not count towards the decision.
            EXPECT_EQ((std::vector<double>{10, 0, 5}), vt::ArgsOf(host, "SetTarget"));
        } else {
            EXPECT_EQ(0u, host.Count("SetTarget"));
        }
        EXPECT_EQ(0u, host.Count("SetDistance"));
        ExpectOnlyBindingHeld();
    }
}

TEST_F(OrbitPoint, ReturnIsAnimatedWhenEnabled) {
    Bind();
    SetVec(host.pose.target, 10, 0, 5);
    ASSERT_EQ(S_OK, v->SetInitialRotatePoint());
    ASSERT_EQ(S_OK, v->SetCenterRotatePointEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0));
    // x is off by 0.6 / 10 = 0.06, enough to trigger the return.
    SetVec(host.pose.target, 10.6f, 3, 5);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->SetRotatePoint(0));
    EXPECT_EQ((std::vector<std::string>{"Clone", "SetTarget", "Clone", "Interpolate", "Redraw"}),
              host.Sequence({"Clone", "SetTarget", "Interpolate", "Redraw"}));
    EXPECT_VEC3_NEAR(host.pose.target, V3(10, 0, 5), 0.0);
    ExpectOnlyBindingHeld();
}

TEST_F(OrbitPoint, ReturnNeedsTheOptionAndAPointOffTheOrigin) {
    Bind();
    // The initial orbit point (0, 0, 0): no axis counts, whatever the target.
    ASSERT_EQ(S_OK, v->SetCenterRotatePointEnabled(1));
    SetVec(host.pose.target, 50, -50, 50);
    EXPECT_EQ(S_OK, v->SetRotatePoint(0));
    EXPECT_EQ(0u, host.Count("SetTarget"));

    SetVec(host.pose.target, 10, 0, 5);
    ASSERT_EQ(S_OK, v->SetInitialRotatePoint());
    // A drift of 10 / 10 = 1.0, far over the limit, so only the disabled option can prevent the
    // return.
    SetVec(host.pose.target, 20, 0, 5);
    ASSERT_EQ(S_OK, v->SetCenterRotatePointEnabled(0));
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->SetRotatePoint(0));
    // The frame is fetched even when the option is off.
    EXPECT_EQ((std::vector<std::string>{"GetFrame"}), host.Sequence());

    const HRESULT kNoFrame = static_cast<HRESULT>(0x80004004u);
    host.SetResult("GetFrame", kNoFrame);
    ASSERT_EQ(S_OK, v->SetCenterRotatePointEnabled(1));
    EXPECT_EQ(kNoFrame, v->SetRotatePoint(0));
    // The frame comes before the pick, so its error ends the automatic mode with no Pick call, as
    // counted below.
    EXPECT_EQ(kNoFrame, v->SetRotatePoint(1));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    EXPECT_EQ(0u, host.Count("Pick"));
    ExpectOnlyBindingHeld();
}

TEST_F(OrbitPoint, AutoRotatePointMovesTheTargetWithoutAnimation) {
    Bind();
    // Animation is switched on to show that this path ignores it: no snapshot and no redraw
    // follow.
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    host.windowWidth = 640;
    host.windowHeight = 480;
    PickHits(1, 2, 3);
    EXPECT_EQ(S_OK, v->SetRotatePoint(1));
    EXPECT_EQ((std::vector<double>{320, 240}), vt::ArgsOf(host, "Pick"));
    EXPECT_EQ((std::vector<double>{1, 2, 3}), vt::ArgsOf(host, "SetTarget"));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    EXPECT_EQ(0u, host.Count("Clone"));
    EXPECT_EQ(0u, host.Count("Redraw"));
    ExpectOnlyBindingHeld();
}

TEST_F(OrbitPoint, AutoRotatePointWithNothingUnderTheCentreKeepsTheTarget) {
    Bind();
    SetVec(host.pose.target, 7, 8, 9);
    host.pickResult = kMiss;
    // The miss is not passed on, whereas GetAutoOrbitPoint returns it.
    EXPECT_EQ(S_OK, v->SetRotatePoint(1));
    // The automatic point became the present target, fetched through a fresh camera.
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "Pick", "GetCamera", "GetFrame", "GetTarget", "SetTarget"}),
              host.Sequence({"GetFrame", "Pick", "GetCamera", "GetTarget", "SetTarget"}));
    // SetTarget is still called, with the value the target already has, so the view does not move.
    EXPECT_EQ((std::vector<double>{7, 8, 9}), vt::ArgsOf(host, "SetTarget"));
    EXPECT_VEC3_NEAR(host.pose.target, V3(7, 8, 9), 0.0);

    // Without a camera from the view the automatic point keeps its last value.
    SetVec(host.pose.target, 1, 1, 1);
    // Only the fresh camera is denied; the one bound earlier still takes SetTarget, which moves
    // the target from (1, 1, 1) back to (7, 8, 9).
    host.SetResult("GetCamera", E_FAIL);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->SetRotatePoint(1));
    EXPECT_EQ((std::vector<double>{7, 8, 9}), vt::ArgsOf(host, "SetTarget"));
    ExpectOnlyBindingHeld();
}

// ---- SetInitialRotatePoint ---------------------------------------------------

TEST_F(OrbitPoint, InitialRotatePointTakesThePresentTarget) {
    Bind();
    SetVec(host.pose.target, -3, 4, 12);
    EXPECT_EQ(S_OK, v->SetInitialRotatePoint());
    // Only reads from the camera; storing the point moves nothing.
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetTarget"}), host.Sequence());
    float stored[3];
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(-3, 4, 12), 0.0);

    const HRESULT kNoFrame = static_cast<HRESULT>(0x80004004u);
    host.SetResult("GetFrame", kNoFrame);
    SetVec(host.pose.target, 30, 30, 30);
    // The target is now (30, 30, 30), but without a frame the earlier point must stay stored.
    EXPECT_EQ(kNoFrame, v->SetInitialRotatePoint());
    host.SetResult("GetFrame", S_OK);
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(-3, 4, 12), 0.0);
    ExpectOnlyBindingHeld();
}

}  // namespace
