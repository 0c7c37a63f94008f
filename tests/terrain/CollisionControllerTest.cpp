// The collision test and terrain following on their own, over a view in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/MemoryView.h"
#include "terrain/CollisionController.h"
#include "terrain/TerrainController.h"

namespace {

using motiontest::CMemoryView;
using Log = CMemoryView::Log;

// Each row runs one Update and expects the minimum distance minus the hit distance: with the
// minimum at 2, a hit at 5 gives -3 and no collision, and a hit at 0.5 gives 1.5 and a collision.
TEST(CollisionController, ComparesThePickWithTheMinimumDistanceInTheSetDirection) {
    struct {
        const char* name;
        // Only the sign matters: above 0 the ray points forward, while 0 and negative values both
        // point it backward.
        INT iDirection;
        float fHit;
        HRESULT hrPick;
        HRESULT hr;
        LONG bCollision;
        float fDistance;
    } cases[] = {
        {"forward, free way left", 1, 5.0f, S_OK, S_OK, 0, -3.0f},
        {"backward, inside", 0, 0.5f, S_OK, S_OK, 1, 1.5f},
        {"at the minimum is no collision", 7, 2.0f, S_OK, S_OK, 0, 0.0f},
        {"nothing hit", -1, 0.5f, E_FAIL, E_FAIL, 0, 0.0f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CCollisionController collision;
        collision.SetMinDistance(2.0f);
        collision.SetDirection(tc.iDirection);
        CMemoryView view;
        view.fRayHit = tc.fHit;
        view.hrRayPick = tc.hrPick;
        // No row expects 7, so the failed pick's row shows that Update writes 0 to both outputs
        // even then.
        LONG bCollision = 7;
        float fDistance = 7.0f;
        EXPECT_EQ(tc.hr, collision.Update<IViewAccess>(view, 11, 12, &bCollision, &fDistance));
        EXPECT_EQ(tc.bCollision, bCollision);
        // Exact equality holds because 2, 5, 0.5 and their differences are exact in float.
        EXPECT_EQ(tc.fDistance, fDistance);
        EXPECT_EQ((Log{"RayIntersect 11 12"}), view.log);
        // Along the view axis, a little right of and below its centre.
        ASSERT_EQ(1u, view.rays.size());
        EXPECT_EQ(tc.iDirection > 0 ? -0.98f : 0.98f, view.rays[0].z);
        EXPECT_EQ(0.02f, view.rays[0].x);
        EXPECT_EQ(-0.02f, view.rays[0].y);
    }
}

TEST(TerrainController, GivesTheHeightAdjustAndTurnsTheUpVectorToTheGround) {
    struct {
        const char* name;
        BOOL bFollow;
        HRESULT hrPick, hrFrame;
        float fUpY, fNormalY;
        // A failed view frame comes back as E_FAIL, not as its own E_NOINTERFACE, and the
        // adjustment is still reported.
        HRESULT hr;
        float fAdjust;
        bool bUpSet;
    } cases[] = {
        {"too low: rise", FALSE, S_OK, S_OK, 1.0f, -1.0f, S_OK, 0.5f, false},
        {"nothing below: no move", TRUE, E_FAIL, S_OK, 1.0f, -1.0f, E_FAIL, 0.0f, false},
        {"the normal's y opposes the up's: turned", TRUE, S_OK, S_OK, 1.0f, -0.8f, S_OK, 0.5f, true},
        {"the same sign: kept", TRUE, S_OK, S_OK, 1.0f, 0.8f, S_OK, 0.5f, false},
        {"an up of y 0: kept", TRUE, S_OK, S_OK, 0.0f, -0.8f, S_OK, 0.5f, false},
        {"upside down, turned", TRUE, S_OK, S_OK, -1.0f, 0.8f, S_OK, 0.5f, true},
        {"no view camera frame", TRUE, S_OK, E_NOINTERFACE, 1.0f, -0.8f, E_FAIL, 0.5f, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CTerrainController terrain;
        terrain.SetAboveHeight(2.0f);
        terrain.SetFollowNormal(tc.bFollow);
        CMemoryView view;
        view.fRayHit = 1.5f;
        view.hrRayPick = tc.hrPick;
        view.hrViewFrame = tc.hrFrame;
        view.vViewUp = Vec3(0.0f, tc.fUpY, 0.0f);
        // The sideways 0.6 tells a negated normal from a mere flip of the up vector: a normal of
        // (0.6, -0.8, 0) must give (-0.6, 0.8, 0).
        view.vRayNormal = Vec3(0.6f, tc.fNormalY, 0.0f);
        float fAdjust = 7.0f;
        EXPECT_EQ(tc.hr, terrain.Update<IViewAccess>(view, 3, 4, &fAdjust));
        EXPECT_EQ(tc.fAdjust, fAdjust);
        // Down the screen, slightly right and back toward the viewer.
        ASSERT_EQ(1u, view.rays.size());
        EXPECT_EQ(-0.98f, view.rays[0].y);
        if (tc.bUpSet) {
            EXPECT_EQ(-view.vRayNormal, view.vViewUp);
        } else {
            EXPECT_EQ(Vec3(0.0f, tc.fUpY, 0.0f), view.vViewUp);
        }
        // The frame is requested once, and only when following is on and the pick succeeded. Rows
        // that keep the up vector count one request too, as does the row where opening fails.
        const bool bFrame = tc.bFollow && SUCCEEDED(tc.hrPick);
        EXPECT_EQ(bFrame ? 1 : 0, std::count(view.log.begin(), view.log.end(), "OpenViewCameraFrame"));
    }
}

}  // namespace
