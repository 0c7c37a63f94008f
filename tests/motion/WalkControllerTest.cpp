// The walk controller on its own: a camera and a view in memory stand in for
// the host, so each case shows the walk's steps, the collision limit, the
// orthographic follow-up and the refusals without COM.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "MemoryCamera.h"
#include "MemoryView.h"
#include "motion/OrthoFollow.h"
#include "motion/WalkController.h"

namespace {

using motiontest::CMemoryCamera;
using motiontest::CMemoryView;
using Log = CMemoryCamera::Log;

// The perspective follow-up of a step: the state asked afresh and let go.
const Log kPerspectiveFollowUp = {"ReleaseState", "Orthographic", "ReleaseState"};

std::string Move(float z) { return "Translate 0.000000 0.000000 " + std::to_string(z); }
std::string Turn(float x, float y, float z, float a) {
    return "RotateAboutEye " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(a);
}
Log Concat(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Rig {
    CMemoryCamera camera;
    CMemoryView view;
    CCollisionController collision;
    CMotionScales scales;
    CWalkController walk;
    CWalkHost<ICameraAccess, IViewAccess> Host() { return WalkHost<ICameraAccess, IViewAccess>(camera, view, collision, scales); }
};

TEST(WalkController, NavigateStepsByTheSceneSizeInBothWalkModes) {
    struct {
        const char* name;
        BOOL bEyeOnly;
        float fDistance, fZoom, fYaw;
        Log log;
    } cases[] = {
        // Half the scene size (7) forward; the whole camera turns 200 degrees per unit.
        {"whole camera", FALSE, 30.0f, -0.5f, 0.1f,
         Concat(Concat({"GetDistance", "FetchSceneSize", Move(-3.5f)}, kPerspectiveFollowUp), {Turn(0.0f, -0.1f, 0.0f, 20.0f)})},
        // The eye alone: the distance grows, and a yaw is not applied.
        {"eye only", TRUE, 30.0f, 0.5f, 0.1f, Concat({"GetDistance", "FetchSceneSize", "SetDistance 33.500000"}, kPerspectiveFollowUp)},
        // Past the target: the nearest distance, no follow-up, and the zero yaw's zero turn.
        {"eye only past the target", TRUE, 3.0f, -0.5f, 0.0f,
         {"GetDistance", "FetchSceneSize", "SetDistance 0.000100", Turn(0.0f, -0.0f, 0.0f, 0.0f)}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig r;
        r.walk.SetNavYawEnabled(tc.bEyeOnly);
        r.camera.fDistance = tc.fDistance;
        ASSERT_EQ(S_OK, r.walk.Navigate(r.Host(), tc.fZoom, tc.fYaw));
        EXPECT_EQ(tc.log, r.camera.log);
        // Without collision detection nothing is picked.
        EXPECT_TRUE(r.view.log.empty());
    }
}

TEST(WalkController, CollisionLimitsTheStepAtTheMinimumDistance) {
    struct {
        const char* name;
        float fZoom;        // -0.5: 3.5 forward; +0.5: 3.5 backward
        float fHit;         // the obstacle's distance along the tested ray
        HRESULT hrPick;
        BOOL bCheckBackwards;
        float fPercent;     // transformation limit, 0 for off
        Log moves;          // the camera's Translate calls
        int iDirection;     // the direction tested (-1: none)
    } cases[] = {
        {"forward: stops at the minimum", -0.5f, 3.0f, S_OK, TRUE, 0.0f, {Move(-2.0f)}, 1},
        {"forward, free way enough", -0.5f, 10.0f, S_OK, TRUE, 0.0f, {Move(-3.5f)}, 1},
        {"inside: pushed out, step cancelled", -0.5f, 0.5f, S_OK, TRUE, 0.0f, {Move(0.5f), Move(0.0f)}, 1},
        {"backward: stops at the minimum", 0.5f, 2.0f, S_OK, TRUE, 0.0f, {Move(1.0f)}, 0},
        {"backward, not tested", 0.5f, 2.0f, S_OK, FALSE, 0.0f, {Move(3.5f)}, -1},
        {"a failed pick leaves the step", -0.5f, 3.0f, E_FAIL, TRUE, 0.0f, {Move(-3.5f)}, 1},
        // Above 100 percent the scaled step is limited, so it cannot pass the obstacle.
        {"200 percent: scaled, then limited", -0.5f, 3.0f, S_OK, TRUE, 200.0f, {Move(-2.0f)}, 1},
        {"50 percent: limited, then scaled", -0.5f, 3.0f, S_OK, TRUE, 50.0f, {Move(-1.0f)}, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig r;
        r.walk.SetNavYawEnabled(FALSE);
        r.collision.SetEnabled(TRUE);
        r.collision.SetMinDistance(1.0f);
        r.collision.SetCheckBackwards(tc.bCheckBackwards);
        r.collision.SetDirection(-1);
        r.scales.bTransformationLimit = tc.fPercent > 0.0f;
        if (tc.fPercent > 0.0f) r.scales.fTranslationScale = tc.fPercent / 100.0f;
        r.view.fRayHit = tc.fHit;
        r.view.hrRayPick = tc.hrPick;
        ASSERT_EQ(S_OK, r.walk.Navigate(r.Host(), tc.fZoom, 0.0f));
        Log moves;
        for (const std::string& e : r.camera.log)
            if (e.rfind("Translate", 0) == 0) moves.push_back(e);
        EXPECT_EQ(tc.moves, moves);
        EXPECT_EQ(tc.iDirection, r.collision.Direction());
        if (tc.iDirection < 0) {
            EXPECT_TRUE(r.view.rays.empty());
        } else {
            // The view's centre pixel, along the ray of the direction tested.
            EXPECT_EQ((Log{"GetWindowSize", "RayIntersect 100 50"}), r.view.log);
            ASSERT_EQ(1u, r.view.rays.size());
            EXPECT_EQ(tc.iDirection > 0, r.view.rays[0].z < 0.0f);
        }
    }
}

TEST(WalkController, APushOutInTheEyeOnlyModeSetsTheDistanceFromTheSceneSize) {
    struct {
        const char* name;
        float fZoom, fSceneSize;
        Log distances;
    } cases[] = {
        // The push is measured from the scene size, then the cancelled step keeps the distance.
        {"forward test: backward push", -0.5f, 7.0f, {"SetDistance 7.500000", "SetDistance 30.000000"}},
        {"backward test: forward push", 0.5f, 7.0f, {"SetDistance 6.500000", "SetDistance 30.000000"}},
        {"a push past the target: the nearest distance", 0.5f, 0.2f, {"SetDistance 0.000100", "SetDistance 30.000000"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig r;
        r.collision.SetEnabled(TRUE);
        r.collision.SetMinDistance(1.0f);
        r.camera.fSceneSize = tc.fSceneSize;
        r.view.fRayHit = 0.5f;
        ASSERT_EQ(S_OK, r.walk.Navigate(r.Host(), tc.fZoom, 0.0f));
        Log distances;
        for (const std::string& e : r.camera.log)
            if (e.rfind("SetDistance", 0) == 0) distances.push_back(e);
        EXPECT_EQ(tc.distances, distances);
    }
}

TEST(WalkController, FailuresAndOverflowsMoveNothing) {
    {
        SCOPED_TRACE("the distance cannot be read");
        Rig r;
        r.camera.hrRead = E_ACCESSDENIED;
        EXPECT_EQ(E_ACCESSDENIED, r.walk.Navigate(r.Host(), -0.5f, 0.1f));
        EXPECT_EQ((Log{"GetDistance"}), r.camera.log);
    }
    {
        SCOPED_TRACE("the scene size cannot be had");
        Rig r;
        r.camera.hrSceneSize = E_UNEXPECTED;
        EXPECT_EQ(E_UNEXPECTED, r.walk.Navigate(r.Host(), -0.5f, 0.1f));
        EXPECT_EQ(E_UNEXPECTED, r.walk.Explore(r.Host(), 0.0f, -0.5f, 0.1f));
        EXPECT_EQ((Log{"GetDistance", "FetchSceneSize", "GetDistance", "FetchSceneSize"}), r.camera.log);
    }
    {
        SCOPED_TRACE("a step whose sum with the distance overflows");
        Rig r;
        r.camera.fDistance = FLT_MAX;
        r.camera.fSceneSize = FLT_MAX;
        EXPECT_EQ(E_INVALIDARG, r.walk.Navigate(r.Host(), 0.5f, 0.0f));
        EXPECT_EQ(E_INVALIDARG, r.walk.Explore(r.Host(), 0.0f, 0.5f, 0.0f));
        EXPECT_EQ((Log{"GetDistance", "FetchSceneSize", "GetDistance", "FetchSceneSize"}), r.camera.log);
    }
    {
        SCOPED_TRACE("an accelerated step that overflows");
        Rig r;
        r.scales.bAccelEnabled = TRUE;
        r.scales.fAccelScale = FLT_MAX;
        r.camera.fSceneSize = 1e10f;
        EXPECT_EQ(E_INVALIDARG, r.walk.Navigate(r.Host(), -0.5f, 0.0f));
        EXPECT_EQ((Log{"GetDistance", "FetchSceneSize"}), r.camera.log);
    }
    {
        SCOPED_TRACE("a turn that overflows refuses the whole flight");
        Rig r;
        EXPECT_EQ(E_INVALIDARG, r.walk.Fly(r.Host(), -0.5f, FLT_MAX, FLT_MAX, 0.0f));
        EXPECT_TRUE(r.camera.log.empty());
    }
    {
        SCOPED_TRACE("an eye height without a viewport");
        Rig r;
        r.view.bViewport = false;
        EXPECT_EQ(E_FAIL, r.walk.Explore(r.Host(), 1.5f, -0.5f, 0.1f));
        EXPECT_EQ((Log{"GetDistance", "FetchSceneSize"}), r.camera.log);
        EXPECT_EQ((Log{"HasViewport"}), r.view.log);
    }
}

TEST(WalkController, ExploreAtAnEyeHeightFollowsTheFrameTime) {
    struct {
        const char* name;
        float fEyeHeight, fZoom, fYaw;
        float fStep, fDegrees;
    } cases[] = {
        // 0.5 x 1.5 x 0.5 x 100 eye heights a second x 0.05 s; the turn's
        // 0.025 degrees rise to the smallest turn.
        {"walk and a small turn", 1.5f, 0.5f, 0.02f, 1.875f, 0.1f},
        // A turn ten times stronger than the walk stops it: 0.25 x 0.05 s x 1250.
        {"the turn dominates", 1.5f, 0.01f, 0.5f, 0.0f, 15.625f},
        // Without an eye height: the scene size's fraction and degrees as given.
        {"no eye height", 0.0f, -0.5f, 2.0f, -3.5f, 2.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig r;
        r.walk.SetNavYawEnabled(FALSE);
        ASSERT_EQ(S_OK, r.walk.Explore(r.Host(), tc.fEyeHeight, tc.fZoom, tc.fYaw));
        ASSERT_EQ(7u, r.camera.log.size());
        EXPECT_EQ(Move(tc.fStep), r.camera.log[2]);
        EXPECT_EQ(Turn(0.0f, -tc.fYaw, 0.0f, tc.fDegrees), r.camera.log[6]);
        EXPECT_EQ(tc.fEyeHeight > 0.0f ? (Log{"HasViewport", "GetFrameTime"}) : Log{}, r.view.log);
    }
}

TEST(WalkController, FlyStepsThenTurnsAboutTheLengthOfItsAxis) {
    Rig r;
    // Eye only: the step's zero yaw sends its zero turn, then the flight's turn
    // of |(0.3, 0.4, 0)| x 200 degrees.
    ASSERT_EQ(S_OK, r.walk.Fly(r.Host(), -0.5f, 0.3f, 0.4f, 0.0f));
    EXPECT_EQ(Concat(Concat({"GetDistance", "FetchSceneSize", "SetDistance 26.500000"}, kPerspectiveFollowUp),
                     {Turn(0.0f, -0.0f, 0.0f, 0.0f), Turn(0.4f, -0.3f, -0.0f, 100.0f)}),
              r.camera.log);
    // A step that fails still turns, and the turn's result is returned.
    r.camera.log.clear();
    r.camera.hrRead = E_FAIL;
    r.camera.hrWrite = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, r.walk.Fly(r.Host(), -0.5f, 0.3f, 0.4f, 0.0f));
    EXPECT_EQ((Log{"GetDistance", Turn(0.4f, -0.3f, -0.0f, 100.0f)}), r.camera.log);
}

TEST(WalkController, TheOrthographicFollowUpScalesTheHeightAsAPerspectivePictureWould) {
    struct {
        const char* name;
        float fRefBefore, fHeight;
        bool bUseCameraDistance;
        float fStep;
        bool bSet;
        float fExpected;
    } cases[] = {
        // The camera's height becomes the reference; D / (D - step) on D = 30.
        {"forward on the camera distance", -FLT_MAX, 8.0f, true, -5.0f, true, (1.0f - -5.0f / (-5.0f - 30.0f)) * 8.0f},
        // On the scene size (7) instead.
        {"forward on the scene size", -FLT_MAX, 8.0f, false, -5.0f, true, (1.0f - -5.0f / (-5.0f - 7.0f)) * 8.0f},
        // A height that drifted by rounding keeps the remembered reference.
        {"the reference within its tolerance", 8.00005f, 8.0f, true, 5.0f, true, (1.0f - 5.0f / (5.0f - 30.0f)) * 8.00005f},
        {"capped at a million", -FLT_MAX, 1000.0f, true, 29.99f, true, 1e6f},
        // A step beyond the distance gives no visible height: nothing is set.
        {"beyond the distance", -FLT_MAX, 8.0f, true, 40.0f, false, 0.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CMemoryCamera camera;
        camera.bOrtho = true;
        camera.fHeight = tc.fHeight;
        g_fOrthoRefHeight = tc.fRefBefore;
        FollowOrthoHeight<ICameraAccess>(camera, tc.fStep, tc.bUseCameraDistance, 7.0f);
        Log expected = {"ReleaseState", "Orthographic", "GetHeight"};
        if (tc.bUseCameraDistance) expected.push_back("GetDistance");
        if (tc.bSet) expected.push_back("SetHeight " + std::to_string(tc.fExpected));
        expected.push_back("ReleaseState");
        EXPECT_EQ(expected, camera.log);
        if (tc.bSet) {
            EXPECT_FLOAT_EQ(tc.fExpected, camera.fHeight);
        }
    }
    // A perspective camera is left alone; so is one whose distance cannot be read.
    CMemoryCamera perspective;
    FollowOrthoHeight<ICameraAccess>(perspective, -5.0f, true, 7.0f);
    EXPECT_EQ(kPerspectiveFollowUp, perspective.log);
    CMemoryCamera unreadable;
    unreadable.bOrtho = true;
    unreadable.hrRead = E_FAIL;
    FollowOrthoHeight<ICameraAccess>(unreadable, -5.0f, true, 7.0f);
    EXPECT_EQ((Log{"ReleaseState", "Orthographic", "GetHeight", "GetDistance", "ReleaseState"}), unreadable.log);
}

}  // namespace
