// Orbit and view swing on the reference host's real look-at camera.
#include <cmath>

#include "MotionFixture.h"
#include "reference/ReferenceHost.h"

namespace {

using motiontest::V3;

double Distance(const float* a, const float* b) {
    double s = 0;
    for (int i = 0; i < 3; ++i) s += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return std::sqrt(s);
}

class MotionOnReferenceHost : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, host.SetCamera(V3(3, 4, 12), V3(1, 0.5f, -2), V3(0, 1, 0)));
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        host.GetEye(eye0);
        host.GetTarget(target0);
    }
    void TearDown() override {
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
    }
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    float eye0[3], target0[3];
};

TEST_F(MotionOnReferenceHost, FullOrbitInSmallStepsReturnsTheEye) {
    const double dist0 = Distance(eye0, target0);
    struct Case {
        float fX, fY;
        int nSteps;
    } cases[] = {
        {0.005f, 0, 360},        // 1 degree per step about the view's y axis
        {0, -0.0025f, 720},      // half a degree per step about its x axis
        {0.003f, 0.004f, 360},   // 1 degree per step about a slanted axis
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.nSteps; ++i) {
            ASSERT_EQ(S_OK, v->Examine(c.fX, c.fY, 0));
            if (i == c.nSteps / 2) {
                // Half way round the eye is on the other side of the target.
                float e[3];
                host.GetEye(e);
                EXPECT_GT(Distance(e, eye0), 1.9 * dist0);
            }
            float e[3];
            host.GetEye(e);
            ASSERT_NEAR(dist0, Distance(e, target0), 1e-4 * dist0);
        }
        float e[3], t[3];
        host.GetEye(e);
        host.GetTarget(t);
        EXPECT_VEC3_NEAR(e, eye0, 1e-4);
        EXPECT_VEC3_NEAR(t, target0, 0.0);
        // Continue from the pose reached, so the cases do not share one start.
        host.GetEye(eye0);
    }
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(MotionOnReferenceHost, RotateViewpointKeepsEyeAndDistance) {
    const double dist0 = Distance(eye0, target0);
    const float steps[][3] = {{0.1f, 0, 0}, {0, -0.2f, 0}, {0.3f, 0.25f, 0}, {0, 0, 0.5f}, {0, 0, 2}, {-0.05f, 0.05f, 0.1f}};
    for (const auto& s : steps) {
        float before[3];
        host.GetTarget(before);
        ASSERT_EQ(S_OK, v->RotateViewpoint(s[0], s[1], s[2]));
        float e[3], t[3];
        host.GetEye(e);
        host.GetTarget(t);
        EXPECT_VEC3_NEAR(e, eye0, 0.0);
        EXPECT_NEAR(dist0, Distance(e, t), 1e-5 * dist0);
        if (s[0] != 0 || s[1] != 0) {
            EXPECT_GT(Distance(t, before), 1e-3);  // the view did turn
        }
    }
    // Turning around puts the target on the other side of the eye.
    float t0[3], t1[3];
    host.GetTarget(t0);
    ASSERT_EQ(S_OK, v->RotateViewpoint(0, 0, 2));
    host.GetTarget(t1);
    float e[3];
    host.GetEye(e);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(2.0 * e[i] - t0[i], t1[i], 1e-4 * dist0);
    EXPECT_EQ(3, host.LiveReferences());
}

}  // namespace
