// Navigate, Explore and Fly on the fake host, without acceleration factors:
// step sizes, the walk modes, turns, the scene size, failures and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "WalkFixture.h"

namespace {

using walk::SetSceneDiagonal;

// Differs from E_FAIL and E_INVALIDARG, which the walk returns on its own account, so a test that
// gets this value back knows the host's result was passed through unchanged.
constexpr HRESULT kHostFailure = static_cast<HRESULT>(0x8004D002u);

// The expected steps below rest on the scene diagonal of 10 set by the base fixture: an amount of
// 0.5 gives a step of 5. Acceleration stays off except where a test turns it on.
class Walk : public walk::BoundFixture {
protected:
    // The one RotateAboutEye call's arguments, or an empty list.
    std::vector<double> Turn(size_t n = 0) const { return vt::ArgsOf(host, "RotateAboutEye", n); }
    // The arguments are the axis x, y, z followed by the angle in degrees. An empty list, meaning
    // no such call, ends the helper at the size check before anything is indexed; the calling test
    // itself carries on.
    void ExpectTurn(const std::vector<double>& turn, float x, float y, float z, float fDegrees) const {
        ASSERT_EQ(4u, turn.size());
        EXPECT_NEAR(x, turn[0], 1e-6);
        EXPECT_NEAR(y, turn[1], 1e-6);
        EXPECT_NEAR(z, turn[2], 1e-6);
        EXPECT_NEAR(fDegrees, turn[3], vt::FloatTol(fDegrees));
    }
    // Nothing that moves or turns the camera was sent.
    void ExpectNoCameraChange() const {
        // Reads such as GetDistance or GetBBox are left out on purpose, since a refused walk may
        // already have made them.
        for (const char* m : {"Translate", "SetDistance", "RotateAboutEye", "SetHeight", "SetTarget", "SetEye", "SetUp"})
            EXPECT_EQ(0u, host.Count(m)) << m;
    }
    // Rebinds to the same view without its viewport: the camera stays bound.
    void DropViewport() {
        // The rebind reports the missing interface but keeps the camera. The reference count is
        // sampled again because TearDown compares against it, and this binding need not hold as
        // many references as the full one.
        host.SetMissing("IHostViewport");
        EXPECT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
        m_lBoundRefs = host.LiveReferences();
        host.ClearCalls();
    }
};

TEST_F(Walk, NavigateStepsByTheSceneSizeInBothWalkModes) {
    // A negative zoom walks forward. With the diagonal of 10, zoom 0.05 gives 0.1 / 1.1 x 10 =
    // 10/11. In the eye-only mode the step is added to the current distance: 20 + 5 = 25, while 3
    // - 5 = -2 is replaced by 0.0001 and 5 - 5 = 0 goes out as it is.
    struct {
        const char* name;
        LONG bEyeOnly;
        float fDistance, fZoom, fTranslationPercent;
        float fMove;   // Translate z, or the distance sent
        bool bOrtho;   // the orthographic follow-up runs (GetState)
    } cases[] = {
        {"forward half the diagonal", 0, 10.0f, -0.5f, 0.0f, -5.0f, true},
        {"backward, eye only", 1, 20.0f, 0.5f, 0.0f, 25.0f, true},
        {"small amount", 0, 10.0f, 0.05f, 0.0f, 10.0f / 11.0f, true},
        {"past the target: the distance floor", 1, 3.0f, -0.5f, 0.0f, 0.0001f, false},
        {"onto the target: a sum of 0 is sent as 0", 1, 5.0f, -0.5f, 0.0f, 0.0f, false},
        {"half the step at 50 percent", 0, 10.0f, -0.5f, 50.0f, -2.5f, true},
        {"half the step at 50 percent, eye only", 1, 10.0f, -0.5f, 50.0f, 7.5f, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(tc.bEyeOnly));
        // One object serves the whole table, so the limit is switched on or off for each case;
        // otherwise a percentage from an earlier case would still scale the step.
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(tc.fTranslationPercent > 0.0f));
        if (tc.fTranslationPercent > 0.0f) {
            ASSERT_EQ(S_OK, v->SetTranslationPercentage(tc.fTranslationPercent));
        }
        // The previous case moved the camera, and the distance sent depends on where the eye
        // starts.
        SetEyeDistance(tc.fDistance);
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        if (tc.bEyeOnly) {
            ASSERT_EQ(1u, host.Count("SetDistance"));
            EXPECT_EQ(0u, host.Count("Translate"));
            EXPECT_NEAR(tc.fMove, vt::ArgsOf(host, "SetDistance")[0], vt::FloatTol(tc.fMove));
        } else {
            ASSERT_EQ(1u, host.Count("Translate"));
            EXPECT_EQ(0u, host.Count("SetDistance"));
            auto t = vt::ArgsOf(host, "Translate");
            EXPECT_EQ(0.0, t[0]);
            EXPECT_EQ(0.0, t[1]);
            EXPECT_NEAR(tc.fMove, t[2], vt::FloatTol(tc.fMove));
        }
        EXPECT_EQ(tc.bOrtho ? 1u : 0u, host.Count("GetState"));
        // A zero yaw still sends its zero-angle turn, in both modes.
        auto turn = Turn();
        ASSERT_EQ(4u, turn.size());
        // Negating a yaw of +0 gives -0, which compares equal to 0; the sign bit is what tells the
        // two apart.
        EXPECT_TRUE(std::signbit(turn[1])) << "the axis is (0, -fYaw, 0)";
        EXPECT_EQ(0.0, turn[3]);
    }
}

TEST_F(Walk, NavigateCallsTheHostInOrder) {
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    // SetDistance is in the filter although it is not expected, so a walk that used both ways of
    // moving would break the comparison.
    EXPECT_EQ((std::vector<std::string>{"GetDistance", "UpdateBBox", "GetBBox", "Translate", "GetState", "RotateAboutEye"}),
              host.Sequence({"GetDistance", "UpdateBBox", "GetBBox", "Translate", "SetDistance", "GetState", "RotateAboutEye"}));
}

TEST_F(Walk, NavigateTurnsOnlyWhenTheWholeCameraWalks) {
    // The angle is the size of the yaw x 200, and its direction is carried by the sign of the
    // axis: -0.2 at 50 percent gives 0.2 x 200 x 0.5 = 20 degrees about +0.2. In the eye-only mode
    // a non-zero yaw sends no turn at all, unlike a zero yaw.
    struct {
        LONG bEyeOnly;
        float fYaw, fRotationPercent;
        bool bTurn;
        float fAxisY, fDegrees;
    } cases[] = {
        {0, 0.1f, 0.0f, true, -0.1f, 20.0f},
        {1, 0.1f, 0.0f, false, 0.0f, 0.0f},
        {0, -0.2f, 50.0f, true, 0.2f, 20.0f},
        {1, -0.2f, 50.0f, false, 0.0f, 0.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.bEyeOnly << " " << tc.fYaw);
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(tc.bEyeOnly));
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(tc.fRotationPercent > 0.0f));
        if (tc.fRotationPercent > 0.0f) {
            ASSERT_EQ(S_OK, v->SetRotationPercentage(tc.fRotationPercent));
        }
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Navigate(0.0f, tc.fYaw));
        if (tc.bTurn) {
            ExpectTurn(Turn(), 0.0f, tc.fAxisY, 0.0f, tc.fDegrees);
        } else {
            EXPECT_EQ(0u, host.Count("RotateAboutEye"));
        }
    }
}

TEST_F(Walk, FetchesTheSceneSizeOnFirstNeedAndRetriesAfterAFailure) {
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));
    // An empty box: the failure is returned and nothing moves.
    host.bboxMin[0] = 2.0f;
    // The minimum x of 2 now lies beyond the maximum of 1, which makes the box empty.
    host.bboxMax[0] = 1.0f;
    EXPECT_EQ(E_FAIL, v->Navigate(-0.5f, 0.1f));
    // No eye height is set here, so Explore needs the scene size just as Navigate does.
    EXPECT_EQ(E_FAIL, V3()->Explore(-0.5f, 0.1f));
    ExpectNoCameraChange();
    // The host's own failure to update its bounds is returned unchanged.
    host.SetResult("UpdateBBox", kHostFailure);
    EXPECT_EQ(kHostFailure, v->Navigate(-0.5f, 0.1f));
    ExpectNoCameraChange();
    // Fetched by the next walk, then kept although the scene changes.
    host.SetResult("UpdateBBox", S_OK);
    // Restores a valid box. That this walk succeeds shows that the two kinds of failure before it
    // were not remembered.
    SetSceneDiagonal(host, 10.0f);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    EXPECT_EQ(1u, host.Count("UpdateBBox"));
    SetSceneDiagonal(host, 100.0f);
    host.ClearCalls();
    EXPECT_EQ(S_OK, V3()->Explore(-0.5f, 0.0f));
    EXPECT_EQ(0u, host.Count("UpdateBBox"));
    // The kept diagonal of 10 gives 5; had the new one of 100 been read, the step would be 50.
    EXPECT_NEAR(-5.0, vt::ArgsOf(host, "Translate")[2], 1e-5);
}

// The distance is read before the scene size, so a failure there must also leave the bounds
// untouched.
TEST_F(Walk, AFailingDistanceStopsTheWalkAndIsReturned) {
    host.SetResult("GetDistance", kHostFailure);
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(1));
    EXPECT_EQ(kHostFailure, v->Navigate(-0.5f, 0.0f));
    EXPECT_EQ(kHostFailure, V3()->Explore(-0.5f, 0.0f));
    ExpectNoCameraChange();
    EXPECT_EQ(0u, host.Count("UpdateBBox"));
}

// Each argument is tried in turn with the others at zero, so a check missing for one of them
// cannot hide behind another. The final count covers reads as well as camera changes.
TEST_F(Walk, RefusesNonFiniteAmountsBeforeCallingTheHost) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(E_INVALIDARG, v->Navigate(nan, 0.0f));
    EXPECT_EQ(E_INVALIDARG, v->Navigate(0.0f, -inf));
    EXPECT_EQ(E_INVALIDARG, V3()->Explore(inf, 0.0f));
    EXPECT_EQ(E_INVALIDARG, V3()->Explore(0.0f, nan));
    EXPECT_EQ(E_INVALIDARG, v->Fly(nan, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(E_INVALIDARG, v->Fly(0.0f, inf, 0.0f, 0.0f));
    EXPECT_EQ(E_INVALIDARG, v->Fly(0.0f, 0.0f, nan, 0.0f));
    EXPECT_EQ(E_INVALIDARG, v->Fly(0.0f, 0.0f, 0.0f, -inf));
    EXPECT_EQ(0u, host.Calls().size());
}

// A newly created object that was never given a view stands for the missing camera.
TEST_F(Walk, FailsWithoutACamera) {
    auto unbound = vt::CreateVantor<IVantor2>();
    ASSERT_TRUE(unbound);
    EXPECT_EQ(E_FAIL, unbound->Navigate(-0.5f, 0.1f));
    EXPECT_EQ(E_FAIL, unbound->Fly(-0.5f, 0.1f, 0.0f, 0.0f));
    EXPECT_EQ(E_FAIL, vt::Query<IVantor3>(unbound)->Explore(-0.5f, 0.1f));
}

// With an eye height h, the step is 100 x h x zoom squared x duration and the turn 1250 x yaw
// squared x duration. Without one, the walk takes the scene step and the yaw is already in
// degrees.
TEST_F(Walk, ExploreFollowsTheEyeHeightAndTheFrameTime) {
    struct {
        const char* name;
        float fAbove;
        double t1, t2;  // the two frame times; their sum is the frame's duration
        float fZoom, fYaw, fRotationPercent;
        float fStep;
        float fAxisY, fDegrees;
    } cases[] = {
        {"full speed backward", 2.0f, 0.0, 0.05, 1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f},
        {"half speed forward, quadratic", 2.0f, 0.01, 0.03, -0.5f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f},
        {"a strong turn suppresses the walk", 2.0f, 0.0, 0.05, 0.05f, 0.6f, 0.0f, 0.0f, -0.6f, 22.5f},
        {"a walk a tenth of the turn is kept", 2.0f, 0.0, 0.05, 0.0625f, 0.625f, 0.0f, 0.0390625f, -0.625f, 24.4140625f},
        {"a tiny turn is raised to 0.1 degree", 2.0f, 0.0, 0.05, 0.0f, 0.01f, 0.0f, 0.0f, -0.01f, 0.1f},
        {"no eye height: the scene step", 0.0f, 0.0, 0.05, -0.5f, 0.0f, 0.0f, -5.0f, 0.0f, 0.0f},
        {"no eye height: degrees, raised to 0.1", 0.0f, 0.0, 0.05, 0.0f, 0.05f, 0.0f, 0.0f, -0.05f, 0.1f},
        {"no eye height: degrees as given", 0.0f, 0.0, 0.05, 0.0f, -30.0f, 0.0f, 0.0f, 30.0f, 30.0f},
        {"the minimum applies after the rotation limit", 0.0f, 0.0, 0.05, 0.0f, 0.15f, 50.0f, 0.0f, -0.15f, 0.1f},
        {"rotation limit above the minimum", 0.0f, 0.0, 0.05, 0.0f, 10.0f, 50.0f, 0.0f, -10.0f, 5.0f},
    };
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_EQ(S_OK, vt::Query<INavTerrain>(v)->SetAboveHeight(tc.fAbove));
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(tc.fRotationPercent > 0.0f));
        if (tc.fRotationPercent > 0.0f) {
            ASSERT_EQ(S_OK, v->SetRotationPercentage(tc.fRotationPercent));
        }
        host.frameTime1 = tc.t1;
        host.frameTime2 = tc.t2;
        host.ClearCalls();
        EXPECT_EQ(S_OK, V3()->Explore(tc.fZoom, tc.fYaw));
        // The frame times are read just when an eye height makes the speed depend on them.
        EXPECT_EQ(tc.fAbove != 0.0f ? 1u : 0u, host.Count("GetFrameTimes"));
        auto t = vt::ArgsOf(host, "Translate");
        ASSERT_EQ(3u, t.size());
        EXPECT_NEAR(tc.fStep, t[2], vt::FloatTol(tc.fStep));
        ExpectTurn(Turn(), 0.0f, tc.fAxisY, 0.0f, tc.fDegrees);
    }
}

TEST_F(Walk, ExploreIgnoresTheAccelerationSetting) {
    // The factors are 0 until the timer ticks, which would stop Navigate.
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));
    ASSERT_EQ(S_OK, V3()->Explore(-0.5f, 0.2f));
    EXPECT_NEAR(-5.0, vt::ArgsOf(host, "Translate")[2], 1e-5);
    // Without an eye height the yaw of 0.2 is the angle itself; the gain of 200 that Navigate
    // applies has no part here.
    ExpectTurn(Turn(), 0.0f, -0.2f, 0.0f, 0.2f);
}

TEST_F(Walk, ExploreMovesTheEyeAloneAndSkipsTheTurnInTheEyeOnlyMode) {
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(1));
    ASSERT_EQ(S_OK, vt::Query<INavTerrain>(v)->SetAboveHeight(2.0f));
    host.frameTime1 = 0.0;
    host.frameTime2 = 0.05;
    SetEyeDistance(10.0f);
    ASSERT_EQ(S_OK, V3()->Explore(1.0f, 0.0f));
    // The step is 100 x 2 x 1 x 0.05 = 10, added to the distance of 10. The eye is not put back
    // afterwards, because the next walk is meant to start from 20.
    EXPECT_EQ(std::vector<double>{20.0}, vt::ArgsOf(host, "SetDistance"));
    ExpectTurn(Turn(), 0.0f, 0.0f, 0.0f, 0.0f);
    host.ClearCalls();
    ASSERT_EQ(S_OK, V3()->Explore(-0.5f, 0.01f));
    EXPECT_NEAR(17.5, vt::ArgsOf(host, "SetDistance")[0], 1e-5);  // from 20, 2.5 forward
    EXPECT_EQ(0u, host.Count("RotateAboutEye"));
    EXPECT_EQ(0u, host.Count("Translate"));
}

// The frame times come from the viewport, so the walk fails before it moves or turns anything,
// even though the camera is still bound.
TEST_F(Walk, ExploreWithAnEyeHeightNeedsTheViewport) {
    DropViewport();
    ASSERT_EQ(S_OK, vt::Query<INavTerrain>(v)->SetAboveHeight(2.0f));
    EXPECT_EQ(E_FAIL, V3()->Explore(1.0f, 0.1f));
    ExpectNoCameraChange();
    // Without an eye height the frame times are not needed.
    ASSERT_EQ(S_OK, vt::Query<INavTerrain>(v)->SetAboveHeight(0.0f));
    EXPECT_EQ(S_OK, V3()->Explore(0.0f, 0.0f));
}

TEST_F(Walk, FlyWalksFirstThenTurnsAboutPitchYawAndRoll) {
    // The free rotation is about (pitch, -yaw, -roll), by the length of that vector x 200: yaw 0.3
    // and pitch 0.4 give 0.5 x 200 = 100 degrees. The 50 percent limit halves the roll's 100
    // degrees but not the step, so the eye goes from 10 to 15.
    struct {
        const char* name;
        LONG bEyeOnly;
        float fZ, fYaw, fPitch, fRoll, fRotationPercent;
        float fMove;  // Translate z, or the distance sent (eye at 10)
        float ax, ay, az, fDegrees;
    } cases[] = {
        {"yaw", 0, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f, 0.0f, 20.0f},
        {"yaw, eye only", 1, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, -0.1f, 0.0f, 20.0f},
        {"walk, yaw and pitch", 0, -0.5f, 0.3f, 0.4f, 0.0f, 0.0f, -5.0f, 0.4f, -0.3f, 0.0f, 100.0f},
        {"walk and roll, eye only, 50 percent", 1, 0.5f, 0.0f, 0.0f, 0.5f, 50.0f, 15.0f, 0.0f, 0.0f, -0.5f, 50.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(tc.bEyeOnly));
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(tc.fRotationPercent > 0.0f));
        if (tc.fRotationPercent > 0.0f) {
            ASSERT_EQ(S_OK, v->SetRotationPercentage(tc.fRotationPercent));
        }
        SetEyeDistance(10.0f);
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Fly(tc.fZ, tc.fYaw, tc.fPitch, tc.fRoll));
        // The walk, with its zero-angle turn, then the free rotation.
        const char* move = tc.bEyeOnly ? "SetDistance" : "Translate";
        // The walk inside Fly gets a yaw of zero, hence its own zero-angle turn in both modes. The
        // second turn is sent in the eye-only mode too, where Navigate would skip a non-zero yaw.
        EXPECT_EQ((std::vector<std::string>{"GetDistance", move, "RotateAboutEye", "RotateAboutEye"}),
                  host.Sequence({"GetDistance", "Translate", "SetDistance", "RotateAboutEye"}));
        EXPECT_NEAR(tc.fMove, vt::ArgsOf(host, move).back(), vt::FloatTol(tc.fMove));
        ExpectTurn(Turn(0), 0.0f, 0.0f, 0.0f, 0.0f);
        ExpectTurn(Turn(1), tc.ax, tc.ay, tc.az, tc.fDegrees);
    }
}

TEST_F(Walk, FlyReturnsItsTurnsResultAndIgnoresTheWalks) {
    host.SetResult("RotateAboutEye", kHostFailure);
    EXPECT_EQ(kHostFailure, v->Fly(-0.5f, 0.1f, 0.0f, 0.0f));
    host.SetResult("RotateAboutEye", S_OK);
    // The walk now stops at the distance, before its zero-angle turn, so the single remaining
    // RotateAboutEye is the free rotation: 0.1 x 200 = 20 degrees.
    host.SetResult("GetDistance", E_FAIL);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Fly(-0.5f, 0.1f, 0.0f, 0.0f));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    ASSERT_EQ(1u, host.Count("RotateAboutEye"));
    ExpectTurn(Turn(), 0.0f, -0.1f, 0.0f, 20.0f);
}

}  // namespace
