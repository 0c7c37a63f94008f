// The turntable controller on its own, over a camera in memory.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "motion/TurntableController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

constexpr double kRad = 3.14159265358979323846 / 180.0;

double Length(const Vec3& v) { return std::sqrt(v.SquaredLength()); }
// Degrees of the eye above the plane through the target normal to the unit axis.
double ElevationOver(const CMemoryCamera& c, const Vec3& axis) {
    const Vec3 d = c.vEye - c.vTarget;
    return std::asin(d.Dot(axis) / Length(d)) / kRad;
}

TEST(TurntableController, TurnsAboutTheUpAxisWithinTheElevationLimits) {
    struct Case {
        const char* name;
        INT iUpAxis;  // -1: the camera's
        Vec3 vEye, vUp;
        double dYaw, dPitch;
        Vec3 vAxis;          // the axis the turn is about
        double dElevation;   // degrees over it afterwards
    };
    const Case cases[] = {
        {"a yaw keeps the elevation", -1, Vec3(0, 0, 30), Vec3(0, 1, 0), 90.0, 0.0, Vec3(0, 1, 0), 0.0},
        {"a pitch stops at the upper limit", -1, Vec3(0, 0, 30), Vec3(0, 1, 0), 0.0, 80.0, Vec3(0, 1, 0), 20.0},
        {"and at the lower one", -1, Vec3(0, 0, 30), Vec3(0, 1, 0), 0.0, -80.0, Vec3(0, 1, 0), -10.0},
        {"the camera's up picks the axis", -1, Vec3(30, 0, 0), Vec3(0, 0, 1), 45.0, 5.0, Vec3(0, 0, 1), 5.0},
        {"a set axis overrides the camera's up", 4, Vec3(30, 0, 0), Vec3(0, 1, 0), 45.0, 5.0, Vec3(0, 0, 1), 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTurntableController turntable;
        turntable.SetElevationLimits(-10.0f, 20.0f);
        turntable.SetUpAxis(c.iUpAxis);
        CMemoryCamera camera;
        camera.vEye = c.vEye;
        camera.vUp = c.vUp;
        ASSERT_EQ(S_OK, turntable.Step(camera, c.dYaw, c.dPitch));
        EXPECT_EQ((Log{"GetEye", "GetTarget", "GetUp", "SetEye", "SetUp"}), camera.log);
        EXPECT_NEAR(30.0, Length(camera.vEye - camera.vTarget), 1e-4);
        EXPECT_NEAR(c.dElevation, ElevationOver(camera, c.vAxis), 1e-4);
        // The up vector stays unit and normal to the view direction.
        EXPECT_NEAR(1.0, Length(camera.vUp), 1e-6);
        EXPECT_NEAR(0.0, camera.vUp.Dot(camera.vEye - camera.vTarget) / 30.0, 1e-6);
        // A yaw on the horizon turns the eye along the circle by the angle asked for.
        if (c.dPitch == 0.0) {
            EXPECT_NEAR(std::sqrt(2.0 - 2.0 * std::cos(c.dYaw * kRad)) * 30.0, Length(camera.vEye - c.vEye), 1e-3);
        }
    }
}

TEST(TurntableController, FarAboveTheHorizonTheLatchedAxisStays) {
    // At 80 degrees of elevation the camera's up leans toward the horizontal:
    // taken afresh it would make a horizontal axis the next turn's axis.
    CTurntableController turntable;
    turntable.SetElevationLimits(-85.0f, 85.0f);
    CMemoryCamera camera;
    ASSERT_EQ(S_OK, turntable.Step(camera, 0.0, 80.0));
    ASSERT_LT(std::fabs(camera.vUp.y), std::fabs(camera.vUp.z));
    ASSERT_EQ(S_OK, turntable.Step(camera, 30.0, 0.0));
    EXPECT_NEAR(80.0, ElevationOver(camera, Vec3(0, 1, 0)), 1e-4);

    // A camera the turntable did not set is read afresh: its own up is the axis.
    turntable.ForgetLatchedAxis();
    ASSERT_EQ(S_OK, turntable.Step(camera, 30.0, 0.0));
    EXPECT_GT(std::fabs(80.0 - ElevationOver(camera, Vec3(0, 1, 0))), 1.0);
}

TEST(TurntableController, AFailureOrAnOverflowLeavesTheCameraAndTheLatchAlone) {
    struct Case {
        const char* name;
        HRESULT hrRead, hrWrite;
        float fEyeX;
        HRESULT hrResult;
        Log log;
    };
    const Case cases[] = {
        {"a failed read", E_FAIL, S_OK, 30.0f, E_FAIL, {"GetEye"}},
        {"a failed write", S_OK, E_ACCESSDENIED, 30.0f, E_ACCESSDENIED, {"GetEye", "GetTarget", "GetUp", "SetEye"}},
        {"an eye that overflows", S_OK, S_OK, FLT_MAX, E_INVALIDARG, {"GetEye", "GetTarget", "GetUp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTurntableController turntable;
        CMemoryCamera camera;
        camera.vEye = Vec3(c.fEyeX, 0, c.fEyeX);
        camera.hrRead = c.hrRead;
        camera.hrWrite = c.hrWrite;
        EXPECT_EQ(c.hrResult, turntable.Step(camera, 0.0, 80.0));
        EXPECT_EQ(c.log, camera.log);
        EXPECT_EQ(c.fEyeX, camera.vEye.x);
        // Nothing latched: a camera brought far above the horizon by other means
        // has its own (horizontal) up taken as the axis.
        camera.hrRead = camera.hrWrite = S_OK;
        camera.vEye = Vec3(0, 29.5442f, 5.2094f);  // 80 degrees up
        camera.vUp = Vec3(0, 0.173648f, -0.984808f);
        ASSERT_EQ(S_OK, turntable.Step(camera, 30.0, 0.0));
        EXPECT_GT(std::fabs(80.0 - ElevationOver(camera, Vec3(0, 1, 0))), 1.0);
    }
}

}  // namespace
