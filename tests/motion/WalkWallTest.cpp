// Walking into a wall on the reference host with collision detection on: the
// eye stops at the minimum distance and never passes the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"

namespace {

// Parameter: the walk mode (SetNavYawEnabled).
class WalkWall : public ::testing::TestWithParam<LONG> {};

INSTANTIATE_TEST_SUITE_P(WalkModes, WalkWall, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<LONG>& i) { return i.param ? "EyeOnly" : "EyeAndTarget"; });

TEST_P(WalkWall, RepeatedForwardStepsStopAtTheMinimumDistance) {
    refhost::CReferenceHost host;
    // An odd window: the centre of pixel (100, 100) is the view centre, so the
    // collision pick follows the collision ray itself.
    ASSERT_EQ(S_OK, host.SetWindowSize(201, 201));
    // A wall whose front face is the plane z = 0, the eye 10 in front of it and
    // the target behind it.
    const float wallMin[3] = {-20.0f, -20.0f, -1.0f};
    const float wallMax[3] = {20.0f, 20.0f, 0.0f};
    ASSERT_EQ(S_OK, host.Scene().AddBox(wallMin, wallMax));
    const float eye[3] = {0.0f, 0.0f, 10.0f};
    const float target[3] = {0.0f, 0.0f, -5.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));

    // The collision ray (0.02, -0.02, -0.98) leans 1.2 degrees off the view
    // axis: its hit distance is the perpendicular distance times |ray| / 0.98.
    const double kRayStretch = std::sqrt(0.02 * 0.02 * 2 + 0.98 * 0.98) / 0.98;
    {
        auto v = vt::CreateVantor<IVantor2>();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        ASSERT_EQ(S_OK, v->SetNavYawEnabled(GetParam()));
        ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(1));
        ASSERT_EQ(S_OK, v->SetCollisionMinDistance(1.0f));
        const LONG lBound = host.LiveReferences();
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(S_OK, v->Navigate(-0.1f, 0.0f));  // about 9.4 units a step
            float e[3];
            host.GetEye(e);
            // The eye stays in front of the wall, within 1 % of the minimum
            // distance (the one-step overshoot of the leaning ray).
            ASSERT_GT(e[2], 0.99f) << "step " << i;
            EXPECT_NEAR(0.0f, e[0], 1e-5) << "step " << i;
            EXPECT_NEAR(0.0f, e[1], 1e-5) << "step " << i;
            EXPECT_EQ(lBound, host.LiveReferences());
        }
        float e[3];
        host.GetEye(e);
        // Measured along the collision ray, the eye is at the minimum distance.
        EXPECT_NEAR(1.0, e[2] * kRayStretch, 0.01);
        EXPECT_LT(e[2], 1.0f);
        if (GetParam()) {
            float t[3];
            host.GetTarget(t);
            EXPECT_VEC3_NEAR(t, target, 1e-5);
        }
    }
    EXPECT_EQ(0, host.LiveReferences());
}

}  // namespace
