// The trackball orbit and the turns about the eye on their own, over a camera in memory.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "motion/OrbitController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

CMotionScales Scales(bool bAccel, float fAccelScale, bool bLimit, float fRotationScale) {
    CMotionScales s;
    s.bAccelEnabled = bAccel;
    s.fAccelScale = fAccelScale;
    s.bTransformationLimit = bLimit;
    s.fRotationScale = fRotationScale;
    return s;
}

TEST(OrbitController, ExamineTurnsAboutTheTargetByTheScaledLength) {
    struct Case {
        const char* name;
        CMotionScales scales;
        float fX, fY, fZ;
        float fDegrees;  // the angle asked of the host, float arithmetic
    };
    const Case cases[] = {
        {"the fixed gain alone", Scales(false, 0, false, 1), 0.3f, 0.4f, 0.0f, 0.5f * 200.0f},
        {"acceleration", Scales(true, 2.5f, false, 1), 0.3f, 0.4f, 0.0f, 0.5f * (2.5f * 0.04f) * 200.0f},
        {"the transformation limit", Scales(false, 0, true, 0.25f), 0.0f, 0.0f, -2.0f, 2.0f * 0.25f * 200.0f},
        {"both, in that order", Scales(true, 3.0f, true, 0.5f), 0.6f, 0.0f, 0.8f, 1.0f * (3.0f * 0.04f) * 0.5f * 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COrbitController orbit;
        CMemoryCamera camera;
        COrbitController::Turn turn;
        ASSERT_EQ(S_OK, orbit.Examine(camera, c.scales, c.fX, c.fY, c.fZ, &turn));
        ASSERT_EQ(1u, camera.log.size());
        EXPECT_EQ(0u, camera.log[0].rfind("RotateAboutTarget ", 0));
        // A horizontal amount turns about the view's y axis, a vertical one about its x axis.
        EXPECT_EQ(Vec3(-c.fY, -c.fX, -c.fZ), camera.vTurnAxis);
        EXPECT_FLOAT_EQ(c.fDegrees, camera.fTurnDegrees);
        // The rotation vector inertia replays: that axis scaled to the angle.
        ASSERT_TRUE(turn.bTurned);
        const double dLength = std::sqrt(Vec3(c.fX, c.fY, c.fZ).SquaredLength());
        EXPECT_NEAR(-c.fY / dLength * c.fDegrees, turn.adRotation[0], 1e-4);
        EXPECT_NEAR(-c.fX / dLength * c.fDegrees, turn.adRotation[1], 1e-4);
        EXPECT_NEAR(-c.fZ / dLength * c.fDegrees, turn.adRotation[2], 1e-4);
    }
}

TEST(OrbitController, ExamineRefusesAnOverflowBeforeTheHostAndReportsAFailedTurn) {
    const COrbitController orbit;
    const CMotionScales none;
    {
        SCOPED_TRACE("a length that overflows with the gain");
        CMemoryCamera camera;
        COrbitController::Turn turn;
        EXPECT_EQ(E_INVALIDARG, orbit.Examine(camera, none, FLT_MAX, FLT_MAX, 0.0f, &turn));
        EXPECT_TRUE(camera.log.empty());
        EXPECT_FALSE(turn.bTurned);
    }
    {
        SCOPED_TRACE("the host refuses: still a turn for inertia");
        CMemoryCamera camera;
        camera.hrWrite = E_ACCESSDENIED;
        COrbitController::Turn turn;
        EXPECT_EQ(E_ACCESSDENIED, orbit.Examine(camera, none, 0.1f, 0.0f, 0.0f, &turn));
        EXPECT_EQ(1u, camera.log.size());
        EXPECT_TRUE(turn.bTurned);
    }
    {
        SCOPED_TRACE("no amount: a turn of 0 degrees, nothing for inertia");
        CMemoryCamera camera;
        COrbitController::Turn turn;
        EXPECT_EQ(S_OK, orbit.Examine(camera, none, 0.0f, 0.0f, 0.0f, &turn));
        EXPECT_EQ(0.0f, camera.fTurnDegrees);
        EXPECT_FALSE(turn.bTurned);
    }
}

TEST(OrbitController, PitchAndTwistScaleTheirAngles) {
    struct Case {
        const char* name;
        bool bTwist;
        CMotionScales scales;
        float fAmount;
        const char* entry;  // the host call
        Vec3 vAxis;
        float fDegrees;
    };
    const Case cases[] = {
        // The pitch's sign travels in the axis; its angle is never negative.
        {"a pitch down", false, Scales(false, 0, false, 1), -0.1f, "RotateAboutEye", Vec3(-0.1f, 0, 0), 0.1f * 200.0f},
        {"a pitch, accelerated and limited", false, Scales(true, 4.0f, true, 0.5f), 0.2f, "RotateAboutEye", Vec3(0.2f, 0, 0),
         0.2f * (4.0f * 0.01f) * 0.5f * 200.0f},
        // A twist is already in degrees: no gain, and acceleration replaces the angle's scale.
        {"a twist", true, Scales(false, 0, false, 1), -15.0f, "Roll", Vec3(), -15.0f},
        {"a twist, accelerated and limited", true, Scales(true, 4.0f, true, 0.5f), 30.0f, "Roll", Vec3(),
         4.0f * 0.01f * 30.0f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COrbitController orbit;
        CMemoryCamera camera;
        ASSERT_EQ(S_OK, c.bTwist ? orbit.Twist(camera, c.scales, c.fAmount) : orbit.Pitch(camera, c.scales, c.fAmount));
        ASSERT_EQ(1u, camera.log.size());
        EXPECT_EQ(0u, camera.log[0].rfind(c.entry, 0));
        EXPECT_EQ(c.vAxis, camera.vTurnAxis);
        EXPECT_FLOAT_EQ(c.fDegrees, camera.fTurnDegrees);
    }
    // Angles that overflow are refused before the host; a host failure is returned.
    const COrbitController orbit;
    CMemoryCamera camera;
    EXPECT_EQ(E_INVALIDARG, orbit.Pitch(camera, CMotionScales(), FLT_MAX));
    EXPECT_EQ(E_INVALIDARG, orbit.Twist(camera, Scales(false, 0, true, 4.0f), FLT_MAX));
    EXPECT_TRUE(camera.log.empty());
    camera.hrWrite = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, orbit.Twist(camera, CMotionScales(), 1.0f));
}

TEST(OrbitController, RotateViewpointSwingsTheTargetWithTheEyeInPlace) {
    struct Case {
        const char* name;
        float afViewToWorld[9];
        float fX, fY, fZ;
        Vec3 vShift;  // the world offset of the displaced target
    };
    // Extents (-8, 6, 30): a fraction of the width moves the target the other way.
    const Case cases[] = {
        {"across the view", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.5f, 0.0f, 0.0f, Vec3(-4, 0, 0)},
        {"up the view", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0f, -0.5f, 0.0f, Vec3(0, -3, 0)},
        // View x is world z here: the shift is turned into world space first.
        {"a turned view", {0, 0, 1, 0, 1, 0, 1, 0, 0}, 0.25f, 0.0f, 0.0f, Vec3(0, 0, -2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COrbitController orbit;
        CMemoryCamera camera;
        std::copy(std::begin(c.afViewToWorld), std::end(c.afViewToWorld), camera.afViewToWorld);
        camera.fDistance = 20.0f;  // the distance the new target keeps, as the host reports it
        ASSERT_EQ(S_OK, orbit.RotateViewpoint(camera, c.fX, c.fY, c.fZ));
        EXPECT_EQ((Log{"GetScreenExtents", "GetDistance", "ViewToWorld", "ReadFrame", "GetTarget", "GetEye", "SetTarget"}),
                  camera.log);
        EXPECT_EQ(Vec3(0, 0, 30), camera.vEye);
        const Vec3 vDir = (Vec3() + c.vShift) - Vec3(0, 0, 30);
        const double dLength = std::sqrt(vDir.SquaredLength());
        EXPECT_NEAR(30.0 + vDir.z / dLength * 20.0, camera.vTarget.z, 1e-5);
        EXPECT_NEAR(vDir.x / dLength * 20.0, camera.vTarget.x, 1e-5);
        EXPECT_NEAR(vDir.y / dLength * 20.0, camera.vTarget.y, 1e-5);
    }
}

TEST(OrbitController, RotateViewpointLeavesTheViewOnAFailureOrAnEmptyDirection) {
    struct Case {
        const char* name;
        HRESULT hrFrame, hrRead;
        Vec3 vEye, vTarget;
        float fDistance, fZ;
        HRESULT hrResult;
    };
    const Case cases[] = {
        {"no frame", E_NOINTERFACE, S_OK, Vec3(0, 0, 30), Vec3(), 30.0f, 0.0f, E_NOINTERFACE},
        {"the target cannot be read: the frame's result", S_FALSE, E_FAIL, Vec3(0, 0, 30), Vec3(), 30.0f, 0.0f, S_FALSE},
        // The displaced target lies on the eye: no direction to look along.
        {"an empty direction", S_OK, S_OK, Vec3(0, 0, 30), Vec3(), 30.0f, 1.0f, S_OK},
        {"a target that overflows", S_OK, S_OK, Vec3(2e38f, 0, 0), Vec3(3e38f, 0, 0), FLT_MAX, 0.0f, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COrbitController orbit;
        CMemoryCamera camera;
        camera.hrFrame = c.hrFrame;
        camera.hrRead = c.hrRead;
        camera.vEye = c.vEye;
        camera.vTarget = c.vTarget;
        camera.fDistance = c.fDistance;
        EXPECT_EQ(c.hrResult, orbit.RotateViewpoint(camera, 0.0f, 0.0f, c.fZ));
        EXPECT_EQ(c.vTarget, camera.vTarget);
        for (const std::string& entry : camera.log) EXPECT_NE("SetTarget", entry);
    }
}

}  // namespace
