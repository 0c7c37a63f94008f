// The standard poses on their own, over a camera in memory.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "motion/StandardPoseController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

double Length(const Vec3& v) { return std::sqrt(v.SquaredLength()); }

void ExpectNear(const Vec3& a, const Vec3& b, double dTolerance) {
    EXPECT_NEAR(a.x, b.x, dTolerance);
    EXPECT_NEAR(a.y, b.y, dTolerance);
    EXPECT_NEAR(a.z, b.z, dTolerance);
}

TEST(StandardPoseController, LevelMakesTheViewHorizontalAndTheUpVectorTheAxis) {
    struct Case {
        const char* name;
        INT iUpAxis;
        bool bPitch, bRoll;
        Vec3 vEye, vTarget, vUp;
        Vec3 vNewTarget, vNewUp;
    };
    const Case cases[] = {
        {"a pitched, rolled view", 2, true, true, Vec3(0, 10, 30), Vec3(), Vec3(0.3f, 0.9f, 0.1f),
         Vec3(0, 10, 30 - std::sqrt(1000.0f)), Vec3(0, 1, 0)},
        {"the pitch alone keeps the roll", 2, true, false, Vec3(0, 10, 30), Vec3(), Vec3(0.3f, 0.9f, 0.1f),
         Vec3(0, 10, 30 - std::sqrt(1000.0f)), Vec3(0.3f, 0.9f, 0.1f)},
        {"a -Z up axis", 5, true, true, Vec3(30, 0, 10), Vec3(), Vec3(0, 0, 1), Vec3(30 - std::sqrt(1000.0f), 0, 10),
         Vec3(0, 0, -1)},
        // Straight down the axis: the target's horizontal coordinates are nudged off the eye.
        {"straight down, off the origin", 2, true, true, Vec3(5, 30, 0), Vec3(5, 0, 0), Vec3(0, 0, -1), Vec3(35, 30, 0),
         Vec3(0, 1, 0)},
        // Both are 0, which a nudge cannot move: a step of the distance in one of them.
        {"straight down at the origin", 2, true, true, Vec3(0, 30, 0), Vec3(), Vec3(0, 0, -1), Vec3(0, 30, 30),
         Vec3(0, 1, 0)},
        // The roll alone, looking along the axis: the up vector is kept off the view direction.
        {"the roll alone along the axis", 2, false, true, Vec3(0, 30, 0), Vec3(), Vec3(0, 0, -1), Vec3(),
         Vec3(0.0001f, 1, 0.0001f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CStandardPoseController poses;
        CMemoryCamera camera;
        camera.vEye = c.vEye;
        camera.vTarget = c.vTarget;
        camera.vUp = c.vUp;
        ASSERT_EQ(S_OK, poses.Level(camera, c.iUpAxis, c.bPitch, c.bRoll));
        EXPECT_EQ(c.vEye, camera.vEye);
        ExpectNear(c.vNewTarget, camera.vTarget, 1e-4);
        ExpectNear(c.vNewUp, camera.vUp, 1e-7);
        if (c.bPitch) {
            EXPECT_NEAR(Length(c.vEye - c.vTarget), Length(camera.vEye - camera.vTarget), 1e-4);
        }
    }
}

TEST(StandardPoseController, LevelReadsAndWritesInOrderAndRefusesAnOverflow) {
    const CStandardPoseController poses;
    CMemoryCamera camera;
    camera.vEye = Vec3(0, 10, 30);
    ASSERT_EQ(S_OK, poses.Level(camera, 2, true, true));
    // The roll reads the view direction after the pitch changed it.
    EXPECT_EQ((Log{"GetTarget", "GetEye", "SetTarget", "SetTargetDistance 31.622776", "GetViewDirection", "SetUp"}), camera.log);

    // A distance beyond float range: nothing is set, the roll is not done either.
    CMemoryCamera distant;
    distant.vEye = Vec3(0, 0, -FLT_MAX);
    distant.vTarget = Vec3(0, 0, FLT_MAX);
    EXPECT_EQ(E_INVALIDARG, poses.Level(distant, 2, true, true));
    EXPECT_EQ((Log{"GetTarget", "GetEye"}), distant.log);
}

TEST(StandardPoseController, AlignViewPutsTheEyeOnAWorldAxisThroughTheTarget) {
    struct Case {
        INT iAxis;
        Vec3 vEye, vUp;
    };
    // Target (1, 2, 3), distance 5 (eye at (1, 5, 7)).
    const Case cases[] = {
        {0, Vec3(6, 2, 3), Vec3(0, 1, 0)},  {1, Vec3(1, 7, 3), Vec3(0, 0, -1)}, {2, Vec3(1, 2, 8), Vec3(0, 1, 0)},
        {3, Vec3(-4, 2, 3), Vec3(0, 1, 0)}, {4, Vec3(1, -3, 3), Vec3(0, 0, -1)}, {5, Vec3(1, 2, -2), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iAxis);
        const CStandardPoseController poses;
        CMemoryCamera camera;
        camera.vTarget = Vec3(1, 2, 3);
        camera.vEye = Vec3(1, 5, 7);
        ASSERT_EQ(S_OK, poses.AlignView(camera, c.iAxis));
        EXPECT_EQ((Log{"GetTarget", "GetEye", "SetEye", "SetUp"}), camera.log);
        EXPECT_EQ(c.vEye, camera.vEye);
        EXPECT_EQ(c.vUp, camera.vUp);
        EXPECT_EQ(Vec3(1, 2, 3), camera.vTarget);
    }
    // An eye that overflows is refused with the camera left alone.
    const CStandardPoseController poses;
    CMemoryCamera camera;
    camera.vTarget = Vec3(FLT_MAX, 0, 0);
    camera.vEye = Vec3(0, 0, 0);
    EXPECT_EQ(E_INVALIDARG, poses.AlignView(camera, 0));
    EXPECT_EQ((Log{"GetTarget", "GetEye"}), camera.log);
}

TEST(StandardPoseController, UndoRollAndViewAll) {
    const CStandardPoseController poses;
    for (INT i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        CMemoryCamera camera;
        ASSERT_EQ(S_OK, poses.UndoRoll(camera, i));
        Vec3 vAxis;
        vAxis.Data()[i / 2] = (i % 2 == 0) ? 1.0f : -1.0f;
        EXPECT_EQ(vAxis, camera.vUp);
    }
    CMemoryCamera camera;
    camera.hrWrite = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, poses.UndoRoll(camera, 2));

    // The sphere that encloses the box: half its diagonal about its centre.
    CMemoryCamera fit;
    ASSERT_EQ(S_OK, poses.ViewAll(fit, Vec3(1, 2, 3), 10.0f));
    EXPECT_EQ((Log{"FitSphere 5.000000"}), fit.log);
    EXPECT_EQ(Vec3(1, 2, 3), fit.vFitCentre);
    fit.hrWrite = E_FAIL;
    EXPECT_EQ(E_FAIL, poses.ViewAll(fit, Vec3(), 1.0f));
}

}  // namespace
