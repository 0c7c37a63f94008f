// The orbit point on its own, over a camera in memory.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MemoryCamera.h"
#include "MemoryView.h"
#include "motion/OrbitPointController.h"

namespace {

using motiontest::CMemoryCamera;
using Log = CMemoryCamera::Log;

// Each coordinate's drift is its distance from the orbit point divided by the magnitude of the
// orbit point's own coordinate, and the largest of these ratios is the deviation.
TEST(OrbitPointController, TheDeviationIsTheLargestRelativeDriftOfACoordinate) {
    struct Case {
        const char* name;
        Vec3 vOrbit, vTarget;
        float fDeviation;
    };
    // In the second case x drifts by 1/10 and z by 0.25/5 = 0.05, so 0.1 is expected. From -20 to
    // 20 is 40/20 = 2: the sign of the divisor does not count. At the origin no coordinate counts,
    // which leaves 0 however far the target is.
    const Case cases[] = {
        {"on the point", Vec3(10, -20, 5), Vec3(10, -20, 5), 0.0f},
        {"the largest ratio wins", Vec3(10, -20, 5), Vec3(11, -20, 5.25f), 0.1f},
        {"a sign across zero", Vec3(10, -20, 5), Vec3(10, 20, 5), 2.0f},
        // A coordinate of the point near zero would blow the ratio up: it does not count.
        {"a coordinate near zero", Vec3(0.00005f, 4, 0), Vec3(3, 4.2f, -7), 0.05f},
        {"a point at the origin", Vec3(), Vec3(100, 100, 100), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrbitPointController orbit;
        orbit.SetOrbitPoint(c.vOrbit);
        EXPECT_NEAR(c.fDeviation, orbit.Deviation(c.vTarget), 1e-6);
    }
}

TEST(OrbitPointController, OnlyACentringOrbitPointSeesADriftedTarget) {
    struct Case {
        const char* name;
        BOOL bCentre;
        Vec3 vTarget;
        HRESULT hrRead;
        bool bDrifted;
        Log log;
    };
    // Against a point at 10, a target at 10.4 deviates by 0.04 and one at 10.6 by 0.06, so the
    // limit is held between those two. The targets at 50 deviate by 4: only the switch or the
    // failed read can make their answer false.
    const Case cases[] = {
        {"centring off: the target is not read", FALSE, Vec3(50, 50, 50), S_OK, false, {}},
        {"within the largest deviation", TRUE, Vec3(10.4f, 10, 10), S_OK, false, {"GetTarget"}},
        {"beyond it", TRUE, Vec3(10.6f, 10, 10), S_OK, true, {"GetTarget"}},
        {"a target that cannot be read has not drifted", TRUE, Vec3(50, 50, 50), E_FAIL, false, {"GetTarget"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COrbitPointController orbit;
        orbit.SetOrbitPoint(Vec3(10, 10, 10));
        orbit.SetCenterRotatePointEnabled(c.bCentre);
        CMemoryCamera camera;
        camera.vTarget = c.vTarget;
        camera.hrRead = c.hrRead;
        EXPECT_EQ(c.bDrifted, orbit.TargetDrifted(camera));
        EXPECT_EQ(c.log, camera.log);
    }
}

TEST(OrbitPointController, LookAtMovesTheTargetAndTheDistanceFollows) {
    CMemoryCamera camera;
    camera.vEye = Vec3(0, 3, 4);
    COrbitPointController::LookAt(camera, Vec3(0, 0, 0));
    // The distance is measured from the eye to the new target, here sqrt(9 + 16) = 5. The log
    // compares the order as well: the target is written before the eye is read.
    EXPECT_EQ((Log{"SetTarget", "GetEye", "SetDistance 5.000000"}), camera.log);
    EXPECT_EQ(Vec3(0, 3, 4), camera.vEye);
    EXPECT_EQ(Vec3(), camera.vTarget);

    // A distance beyond float range is not sent: the target alone moves.
    camera.log.clear();
    // Both positions are finite, but they lie 2 * FLT_MAX apart, which no float can hold.
    camera.vEye = Vec3(-FLT_MAX, 0, 0);
    COrbitPointController::LookAt(camera, Vec3(FLT_MAX, 0, 0));
    EXPECT_EQ((Log{"SetTarget", "GetEye"}), camera.log);
    EXPECT_EQ(Vec3(FLT_MAX, 0, 0), camera.vTarget);
}

TEST(OrbitPointController, ThePointsComeFromASeekAndFromTheTarget) {
    COrbitPointController orbit;
    // A seek's point is the orbit point while that is on (the default).
    EXPECT_TRUE(orbit.SeekOrbitPointEnabled());
    orbit.NoteSeekPoint(Vec3(1, 2, 3));
    EXPECT_EQ(Vec3(1, 2, 3), orbit.OrbitPoint());
    // Turning the switch off keeps the point already taken; it only makes later seeks leave it
    // alone.
    orbit.SetSeekOrbitPointEnabled(FALSE);
    orbit.NoteSeekPoint(Vec3(4, 5, 6));
    EXPECT_EQ(Vec3(1, 2, 3), orbit.OrbitPoint());

    CMemoryCamera camera;
    camera.vTarget = Vec3(7, 8, 9);
    // The seek switch is still off here, so taking the point from the target does not depend on
    // it.
    EXPECT_EQ(S_OK, orbit.TakeOrbitPointFromTarget(camera));
    EXPECT_EQ(Vec3(7, 8, 9), orbit.OrbitPoint());
    // A failed read keeps the point it had.
    camera.hrRead = E_FAIL;
    // Moving the target away from the stored point lets the last check tell a kept point from one
    // copied again.
    camera.vTarget = Vec3();
    EXPECT_EQ(E_FAIL, orbit.TakeOrbitPointFromTarget(camera));
    EXPECT_EQ(Vec3(7, 8, 9), orbit.OrbitPoint());
}

TEST(OrbitPointController, TheAutomaticPointIsUnderTheViewCentreOrTheViewCamerasTarget) {
    struct Case {
        const char* name;
        bool bViewport;
        bool bHit;
        HRESULT hrViewFrame;
        Vec3 vAuto;  // the automatic point afterwards (it was (9, 9, 9))
        Log log;
    };
    const Case cases[] = {
        // The centre pixel of a 201 x 150 window rounds toward zero.
        {"a hit at the centre", true, true, S_OK, Vec3(100, 75, 0), {"GetWindowSize", "Pick 100 75"}},
        {"no viewport: a window of 200 x 200", false, true, S_OK, Vec3(100, 100, 0), {"GetWindowSize", "Pick 100 100"}},
        {"nothing there: the view camera's target", true, false, S_OK, Vec3(1, 2, 3),
         {"GetWindowSize", "Pick 100 75", "GetViewCameraTarget"}},
        {"and without a view camera the point stays", true, false, E_FAIL, Vec3(9, 9, 9),
         {"GetWindowSize", "Pick 100 75", "GetViewCameraTarget"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        motiontest::CMemoryView view;
        // The size below is set in every case. Without a viewport the expected pick is at y = 100,
        // not 150 / 2 = 75, which shows that this size is not used.
        view.bViewport = c.bViewport;
        view.lWidth = 201;
        view.lHeight = 150;
        view.hrViewFrame = c.hrViewFrame;
        if (c.bHit) {
            // The pick returns its own pixel as the point, so the expected automatic point also
            // proves which pixel was asked for.
            view.pick = [](LONG x, LONG y, Vec3* pv, Vec3*) {
                *pv = Vec3(static_cast<float>(x), static_cast<float>(y), 0.0f);
                return S_OK;
            };
        }
        COrbitPointController orbit;
        orbit.SetAutoOrbitPoint(Vec3(9, 9, 9));
        orbit.UpdateAutoOrbitPoint(view);
        EXPECT_EQ(c.vAuto, orbit.AutoOrbitPoint());
        EXPECT_EQ(c.log, view.log);

        // The point found alone: the pick's result, nothing written on a miss.
        view.log.clear();
        Vec3 v(-1, -1, -1);
        // Unlike the update above, this does not fall back on the view camera: the third case has
        // a readable target there and still expects E_FAIL, with the marker value in v untouched.
        EXPECT_EQ(c.bHit ? S_OK : E_FAIL, COrbitPointController::FindAutoOrbitPoint(view, &v));
        EXPECT_EQ(c.bHit ? c.vAuto : Vec3(-1, -1, -1), v);
    }
}

}  // namespace
