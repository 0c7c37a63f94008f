// The collision step limit and the orthographic height follow-up, seen through
// the walk motions on the fake host, in both walk modes.
#include <gtest/gtest.h>

#include "WalkFixture.h"

namespace {

using walk::PlaceWalls;
using walk::SetSceneDiagonal;

// Parameter: the walk mode (SetNavYawEnabled): 1 moves the eye alone, 0 eye and target.
class StepLimit : public walk::BoundFixture, public ::testing::WithParamInterface<LONG> {
protected:
    void SetUp() override {
        walk::BoundFixture::SetUp();
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(GetParam()));
        ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(1));
        ASSERT_EQ(S_OK, v->SetCollisionMinDistance(1.0f));
    }
    bool EyeOnly() const { return GetParam() != 0; }
    // The move the walk made last: the translation along view z, or the new
    // eye-to-target distance minus fStartDistance.
    float LastStep(float fStartDistance) const {
        if (EyeOnly()) {
            auto calls = host.Calls("SetDistance");
            return calls.empty() ? NAN : static_cast<float>(calls.back().args[0]) - fStartDistance;
        }
        auto calls = host.Calls("Translate");
        if (calls.empty()) return NAN;
        EXPECT_EQ(0.0, calls.back().args[0]);
        EXPECT_EQ(0.0, calls.back().args[1]);
        return static_cast<float>(calls.back().args[2]);
    }
    INT Direction() {
        INT iDir = -99;
        EXPECT_EQ(S_OK, vt::Query<INavCollision>(v)->GetDirection(&iDir));
        return iDir;
    }
    // Takes the process-wide orthographic reference to a height no test uses,
    // so that what an earlier test left there does not matter.
    void ResetOrthoReference() {
        const fake::CameraPose saved = host.pose;
        host.pose.projection = fake::Projection::Orthographic;
        host.pose.height = 12345.0f;
        const LONG bCollision = 0;
        v->SetCollisionDetectionEnabled(bCollision);
        ASSERT_EQ(S_OK, v->Navigate(0.0f, 0.0f));
        v->SetCollisionDetectionEnabled(1);
        host.pose = saved;
        host.ClearCalls();
    }
    // An orthographic view 10 high, the eye 10 from the target and a wall 0.4
    // ahead: a walk step of -0.1 is cancelled and the eye pushed 0.6 back.
    void PushBackInAnOrthographicView() {
        ResetOrthoReference();
        host.pose.projection = fake::Projection::Orthographic;
        host.pose.height = 10.0f;
        SetEyeDistance(10.0f);
        PlaceWalls(host, 0.4f, -1.0f);
        ASSERT_EQ(S_OK, v->Navigate(-0.1f, 0.0f));
    }
};

INSTANTIATE_TEST_SUITE_P(WalkModes, StepLimit, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<LONG>& i) { return i.param ? "EyeOnly" : "EyeAndTarget"; });

struct StepCase {
    const char* name;
    float fDiagonal;
    float fZoom;
    float fAhead, fBehind;  // walls from the eye, -1 for none
    LONG bBackwards;
    float fStep;      // the step taken
    bool bTested;     // a collision test (pick) was made
    INT iDirection;   // GetDirection afterwards (5 before the call)
};

const StepCase kStepCases[] = {
    {"forward step shortened to the minimum distance", 10.0f, -0.5f, 3.0f, -1.0f, 1, -2.0f, true, 1},
    {"forward step inside the free way", 2.0f, -0.5f, 3.0f, -1.0f, 1, -1.0f, true, 1},
    {"backward step shortened to the minimum distance", 10.0f, 0.5f, -1.0f, 4.0f, 1, 3.0f, true, 0},
    {"backward step untested while backward checking is off", 10.0f, 0.5f, -1.0f, 4.0f, 0, 5.0f, false, 5},
    {"nothing hit ahead", 10.0f, -0.5f, -1.0f, 0.5f, 1, -5.0f, true, 1},
    {"zero step", 10.0f, 0.0f, 0.4f, 0.4f, 1, 0.0f, false, 5},
};

TEST_P(StepLimit, ShortensTheStepToTheMinimumDistance) {
    for (const StepCase& tc : kStepCases) {
        SCOPED_TRACE(tc.name);
        SetEyeDistance(10.0f);
        SetSceneDiagonal(host, tc.fDiagonal);
        ASSERT_EQ(S_OK, v->ViewAll());  // refreshes the scene size
        PlaceWalls(host, tc.fAhead, tc.fBehind);
        ASSERT_EQ(S_OK, v->SetCollisionCheckBackwardsEnabled(tc.bBackwards));
        ASSERT_EQ(S_OK, vt::Query<INavCollision>(v)->SetDirection(5));
        SetEyeDistance(10.0f);
        host.ClearCalls();

        EXPECT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        EXPECT_NEAR(tc.fStep, LastStep(10.0f), vt::FloatTol(tc.fStep));
        EXPECT_EQ(tc.bTested ? 1u : 0u, host.Count("Pick"));
        EXPECT_EQ(tc.iDirection, Direction());
        EXPECT_EQ(m_lBoundRefs, host.LiveReferences());
    }
}

TEST_P(StepLimit, PushesTheEyeOutOfTheMinimumDistanceAndCancelsTheStep) {
    struct {
        const char* name;
        float fDiagonal, fZoom, fAhead, fBehind;
        float fPush;  // the push: Translate z, or the distance sent
    } cases[] = {
        // Forward: backward by 0.6, or the reference distance 50 plus 0.6.
        {"obstacle 0.4 ahead", 50.0f, -0.1f, 0.4f, -1.0f, 0.0f},
        // Backward: forward by 0.6, away from the obstacle behind.
        {"obstacle 0.4 behind", 50.0f, 0.1f, -1.0f, 0.4f, 0.0f},
        // Backward with a reference distance below the push: the distance floor.
        {"obstacle 0.4 behind, small scene", 0.3f, 0.1f, -1.0f, 0.4f, 0.0f},
    };
    const float kExpectedPush[2][3] = {
        {0.6f, -0.6f, -0.6f},        // eye and target: Translate(0, 0, z)
        {50.6f, 49.4f, 0.0001f},     // eye only: SetDistance
    };
    int i = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SetEyeDistance(10.0f);
        SetSceneDiagonal(host, tc.fDiagonal);
        ASSERT_EQ(S_OK, v->ViewAll());
        SetEyeDistance(10.0f);
        PlaceWalls(host, tc.fAhead, tc.fBehind);
        host.ClearCalls();

        EXPECT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        const char* move = EyeOnly() ? "SetDistance" : "Translate";
        auto moves = host.Calls(move);
        ASSERT_EQ(2u, moves.size());
        const float fPush = static_cast<float>(moves[0].args.back());
        const float fExpected = kExpectedPush[EyeOnly() ? 1 : 0][i];
        EXPECT_NEAR(fExpected, fPush, vt::FloatTol(fExpected));
        // The step itself is cancelled: no move, or the distance read at the start.
        EXPECT_FLOAT_EQ(EyeOnly() ? 10.0f : 0.0f, static_cast<float>(moves[1].args.back()));
        EXPECT_EQ(tc.fAhead >= 0.0f ? 1 : 0, Direction());
        ++i;
    }
}

TEST_P(StepLimit, TestsAtTheViewCentre) {
    PlaceWalls(host, 3.0f, -1.0f);
    host.windowWidth = 301;
    host.windowHeight = 151;
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    auto pick = vt::ArgsOf(host, "Pick");
    ASSERT_EQ(2u, pick.size());
    EXPECT_EQ(150, pick[0]);
    EXPECT_EQ(75, pick[1]);
}

TEST_P(StepLimit, TestsAtPixel100WithoutAViewport) {
    // A second binding to a view without a viewport clears the viewport and
    // keeps the camera.
    host.SetMissing("IHostViewport");
    EXPECT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
    m_lBoundRefs = host.LiveReferences();
    PlaceWalls(host, 3.0f, -1.0f);
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
    auto pick = vt::ArgsOf(host, "Pick");
    ASSERT_EQ(2u, pick.size());
    EXPECT_EQ(100, pick[0]);
    EXPECT_EQ(100, pick[1]);
    EXPECT_EQ(0u, host.Count("GetWindowSize"));
    EXPECT_NEAR(-2.0f, LastStep(10.0f), 1e-5);
}

TEST_P(StepLimit, LimitsAScaledStepAboveOneHundredPercent) {
    // Wall 3 ahead, minimum 1: 2 units of free way.
    struct {
        float fPercent, fZoom, fStep;
    } cases[] = {
        {300.0f, -0.1f, -2.0f},  // (-5/3) x 3, then limited: the wall is not passed
        {100.0f, -0.5f, -2.0f},
        {50.0f, -0.5f, -1.0f},   // limited to -2, then halved
    };
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.fPercent);
        SetEyeDistance(10.0f);
        PlaceWalls(host, 3.0f, -1.0f);
        ASSERT_EQ(S_OK, v->SetTranslationPercentage(tc.fPercent));
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        EXPECT_NEAR(tc.fStep, LastStep(10.0f), vt::FloatTol(tc.fStep));
    }
}

TEST_P(StepLimit, RepeatedFastStepsNeverPassTheWall) {
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(300.0f));
    SetEyeDistance(10.0f);
    PlaceWalls(host, 6.0f, -1.0f);  // the wall at z = 4
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(S_OK, v->Navigate(-0.2f, 0.0f));
        EXPECT_GE(host.pose.eye[2], 5.0f - 1e-5f) << "step " << i;
    }
    EXPECT_NEAR(5.0f, host.pose.eye[2], 1e-5);
}

TEST_P(StepLimit, LeavesAPerspectiveHeightAlone) {
    ASSERT_EQ(S_OK, v->Navigate(-0.25f, 0.0f));
    EXPECT_EQ(0u, host.Count("GetHeight"));
    EXPECT_EQ(0u, host.Count("SetHeight"));
}

TEST_P(StepLimit, ScalesTheOrthographicHeightByTheDistanceRatio) {
    ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(0));
    // The scene size is fetched by the first walk, here the reset's.
    SetSceneDiagonal(host, EyeOnly() ? 2.0f : 9.0f);
    ResetOrthoReference();
    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 10.0f;
    if (EyeOnly()) {
        // The eye moves from distance 5 to 4: height x 4 / 5.
        SetEyeDistance(5.0f);
        ASSERT_EQ(S_OK, v->Navigate(-0.5f, 0.0f));
        EXPECT_EQ(std::vector<double>{4.0}, vt::ArgsOf(host, "SetDistance"));
        ASSERT_EQ(1u, host.Count("SetHeight"));
        EXPECT_NEAR(8.0f, host.pose.height, vt::FloatTol(8.0));
    } else {
        // Step 3 back with a scene diagonal of 9: height x 9 / 6.
        ASSERT_EQ(S_OK, v->Navigate(0.25f, 0.0f));
        EXPECT_NEAR(3.0, vt::ArgsOf(host, "Translate")[2], 1e-5);
        ASSERT_EQ(1u, host.Count("SetHeight"));
        EXPECT_NEAR(15.0f, host.pose.height, vt::FloatTol(15.0));
    }
}

TEST_P(StepLimit, CapsAndSkipsOrthographicHeights) {
    ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(0));
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));  // the scene diagonal is the reference
    host.pose.projection = fake::Projection::Orthographic;
    struct {
        const char* name;
        float fZoom, fPercent;
        bool bSent;
        float fHeight;
    } cases[] = {
        {"a step just short of the diagonal: capped", 1e6f, 100.0f, true, 1e6f},
        {"a step equal to the diagonal: the reference height", 0.5f, 200.0f, true, 10.0f},
        {"a step beyond the diagonal: not sent", 0.5f, 300.0f, false, 10.0f},
    };
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ResetOrthoReference();
        host.pose.projection = fake::Projection::Orthographic;
        host.pose.height = 10.0f;
        ASSERT_EQ(S_OK, v->SetTranslationPercentage(tc.fPercent));
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        EXPECT_EQ(1u, host.Count("GetHeight"));
        EXPECT_EQ(tc.bSent ? 1u : 0u, host.Count("SetHeight"));
        EXPECT_FLOAT_EQ(tc.fHeight, host.pose.height);
    }
}

TEST_P(StepLimit, FollowsTheSharedReferenceHeightOnlyBeyondItsTolerance) {
    ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(0));
    ASSERT_EQ(S_OK, v->SetNavYawEnabled(0));
    ResetOrthoReference();
    // Half the diagonal back: exactly twice the reference height.
    struct {
        float fCamera, fSent;
    } steps[] = {
        {10.0f, 20.0f},
        {10.00005f, 20.0f},           // within 0.0001: the remembered 10 stays
        {10.0002f, 2.0f * 10.0002f},  // beyond: followed
    };
    for (const auto& tc : steps) {
        SCOPED_TRACE(tc.fCamera);
        host.pose.projection = fake::Projection::Orthographic;
        host.pose.height = tc.fCamera;
        host.ClearCalls();
        ASSERT_EQ(S_OK, v->Navigate(0.5f, 0.0f));
        EXPECT_FLOAT_EQ(tc.fSent, static_cast<float>(vt::ArgsOf(host, "SetHeight")[0]));
    }
    // Another object shares the reference.
    auto w = vt::CreateVantor<IVantor2>();
    ASSERT_TRUE(w);
    w->SetView3DObjectInterface(host.View());
    w->SetNavYawEnabled(0);
    host.pose.height = 10.00025f;
    host.ClearCalls();
    ASSERT_EQ(S_OK, w->Navigate(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(2.0f * 10.0002f, static_cast<float>(vt::ArgsOf(host, "SetHeight")[0]));
}

TEST_P(StepLimit, ScalesTheOrthographicHeightAfterAPushBack) {
    ASSERT_NO_FATAL_FAILURE(PushBackInAnOrthographicView());
    // Pushed 0.6 back: the eye-only push sets the distance to 10.6 (the scene
    // diagonal 10 plus 0.6) and scales by 10.6 / 10; eye and target scale by
    // diagonal over diagonal minus push, 10 / 9.4.
    auto heights = host.Calls("SetHeight");
    ASSERT_FALSE(heights.empty());
    EXPECT_NEAR(EyeOnly() ? 10.6 : 100.0 / 9.4, heights[0].args[0], 1e-4);
}

// The cancelled step after a push has its own follow-up: the camera's state is
// asked again, and the height the push set becomes the reference it keeps.
TEST_P(StepLimit, TheStepAfterAPushAsksTheStateAgain) {
    ASSERT_NO_FATAL_FAILURE(PushBackInAnOrthographicView());
    EXPECT_EQ(2u, host.Count("GetState"));
    auto heights = host.Calls("SetHeight");
    ASSERT_EQ(2u, heights.size());
    EXPECT_EQ(heights[0].args[0], heights[1].args[0]);
}

}  // namespace

namespace {

// The eye-only push sets the distance to the reference distance plus the push,
// with a floor that differs by direction: after a forward test only a negative
// distance becomes 0.0001, after a backward test anything below 0.0001 does.
// Distances between 0 and 0.0001 tell the two floors apart.
TEST_P(StepLimit, ThePushBackFloorDependsOnTheTestedDirection) {
    struct {
        const char* pszName;
        float fDiagonal, fZoom, fAhead, fBehind;
        float fEyeOnlyDistance;  // SetDistance of the push
        float fTranslate;        // Translate z of the push, eye and target
    } cases[] = {
        // 0.00002 + (1 - 0.99997): 0.00005, kept after a forward test.
        {"forward, pushed to 0.00005", 0.00002f, -0.1f, 0.99997f, -1.0f, 0.00005f, 0.00003f},
        // 0.60005 - 0.6: 0.00005, raised to 0.0001 after a backward test.
        {"backward, pushed to 0.00005", 0.60005f, 0.1f, -1.0f, 0.4f, 0.0001f, -0.6f},
    };
    ASSERT_EQ(S_OK, v->SetCollisionCheckBackwardsEnabled(1));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.pszName);
        SetEyeDistance(10.0f);
        SetSceneDiagonal(host, tc.fDiagonal);
        ASSERT_EQ(S_OK, v->ViewAll());
        SetEyeDistance(10.0f);
        PlaceWalls(host, tc.fAhead, tc.fBehind);
        host.ClearCalls();

        EXPECT_EQ(S_OK, v->Navigate(tc.fZoom, 0.0f));
        auto moves = host.Calls(EyeOnly() ? "SetDistance" : "Translate");
        ASSERT_FALSE(moves.empty());
        const float fExpected = EyeOnly() ? tc.fEyeOnlyDistance : tc.fTranslate;
        EXPECT_NEAR(fExpected, static_cast<float>(moves[0].args.back()), 2e-6f);
    }
}

}  // namespace
