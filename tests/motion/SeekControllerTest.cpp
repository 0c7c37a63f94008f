// The seek controller on its own: a camera in memory stands in for the host,
// so each case shows where the eye ends and what the camera was asked.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "motion/SeekController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

const Vec3 kPoint{3.0f, 4.0f, 0.0f};

// |eye - point| from the memory camera's start eye (0, 0, 30), in float as the seek has it.
float StartDistance() { return static_cast<float>(std::sqrt(9.0 + 16.0 + 900.0)); }

void ExpectVec(const Vec3& expected, const Vec3& actual, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, 1e-4) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4) << what;
}

TEST(SeekController, TheEyeEndsTheClampedFractionOfTheWayAlongTheLineOfSightOrTheNormal) {
    const float d = StartDistance();
    struct Case {
        const char* name;
        float fPercent;
        bool bAlign;
        Vec3 vNormal;
        bool bTargetOnEye;
        float fTaken;     // the fraction of the way the eye moves
        Vec3 vApproach;   // the direction the eye comes from, scaled by the distance
        bool bTurnsEye;   // the eye is first put on the normal
    };
    const Vec3 vSight = Vec3(-3.0f, -4.0f, 30.0f);  // eye - point at the start
    const Case cases[] = {
        {"half the way", 0.5f, false, Vec3(), false, 0.5f, vSight, false},
        {"all the way stops short", 2.0f, false, Vec3(), false, 0.99f, vSight, false},
        {"a negative fraction only turns", -1.0f, false, Vec3(), false, 0.0f, vSight, false},
        {"align: a normal toward the eye", 0.25f, true, Vec3(0, 0, 1), false, 0.25f, Vec3(0, 0, d), true},
        {"align: a normal away is turned", 0.25f, true, Vec3(0, 0, -1), false, 0.25f, Vec3(0, 0, d), true},
        {"align: a long normal keeps its length", 0.0f, true, Vec3(0, 0, 2), false, 0.0f, Vec3(0, 0, 2 * d), true},
        {"align: no normal, no turn", 0.5f, true, Vec3(), false, 0.5f, vSight, false},
        {"align: no view direction keeps the normal", 0.0f, true, Vec3(0, 0, -1), true, 0.0f, Vec3(0, 0, -d), true},
    };
    for (const Case& c : cases) {
        CMemoryCamera camera;
        if (c.bTargetOnEye) camera.vTarget = camera.vEye;
        SeekMove move;
        ASSERT_EQ(S_OK, CSeekController().Seek(camera, kPoint, c.vNormal, c.fPercent, c.bAlign, &move)) << c.name;
        // The eye ends on its line toward the point, the fraction of the way in.
        ExpectVec(kPoint + c.vApproach * (1.0f - c.fTaken), camera.vEye, c.name);
        ExpectVec(kPoint, camera.vTarget, c.name);
        EXPECT_EQ(-(d * c.fTaken), move.fStep) << c.name;
        EXPECT_EQ(c.fTaken > 0.0f, move.bApproached) << c.name;

        Log log{"ReadFrame", "GetEye"};
        if (c.bTurnsEye) log.insert(log.end(), {"GetTarget", "SetEye"});
        if (!c.bTurnsEye && c.bAlign && c.vNormal.SquaredLength() > 0.0) log.push_back("GetTarget");
        log.insert(log.end(), {"SetTarget", "Translate 0.000000 0.000000 " + std::to_string(move.fStep)});
        if (move.bApproached) log.push_back("SetTarget");
        EXPECT_EQ(log, camera.log) << c.name;
    }
}

TEST(SeekController, TheFramesResultIsReturnedAndAFailureOrAnOverflowMovesNothing) {
    {
        CMemoryCamera camera;
        camera.hrFrame = E_ACCESSDENIED;
        SeekMove move;
        EXPECT_EQ(E_ACCESSDENIED, CSeekController().Seek(camera, kPoint, Vec3(0, 0, 1), 0.5f, true, &move));
        EXPECT_EQ((Log{"ReadFrame"}), camera.log);
        EXPECT_FALSE(move.bApproached);
    }
    {
        // The host's own success code comes back with the move.
        CMemoryCamera camera;
        camera.hrFrame = S_FALSE;
        SeekMove move;
        EXPECT_EQ(S_FALSE, CSeekController().Seek(camera, kPoint, Vec3(), 0.5f, false, &move));
        EXPECT_TRUE(move.bApproached);
    }
    struct Case {
        const char* name;
        Vec3 vEye;
        Vec3 vNormal;
    };
    const Case overflows[] = {
        {"the distance", Vec3(3e38f, 0, 0), Vec3()},
        {"the eye on the normal", Vec3(0, 0, 30), Vec3(0, 0, 1e38f)},
    };
    for (const Case& c : overflows) {
        CMemoryCamera camera;
        camera.vEye = c.vEye;
        const Vec3 vPoint = c.vNormal.SquaredLength() > 0.0 ? kPoint : Vec3(-3e38f, 0, 0);
        SeekMove move;
        EXPECT_EQ(E_INVALIDARG, CSeekController().Seek(camera, vPoint, c.vNormal, 0.5f, true, &move)) << c.name;
        for (const std::string& entry : camera.log)
            EXPECT_TRUE(entry == "ReadFrame" || entry.compare(0, 3, "Get") == 0) << c.name << ": " << entry;
        EXPECT_EQ(c.vEye, camera.vEye) << c.name;
        EXPECT_FALSE(move.bApproached) << c.name;
    }
}

}  // namespace
