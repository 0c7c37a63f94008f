// Terrain following on the reference host over a sloped ground: the client
// applies the reported adjustment and the eye stays at the wanted height; the
// up vector follows the ground normal by the sign rule.
#include <gtest/gtest.h>

#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"

namespace {

// The ground y = 0.5 x - 2 over x, z in [-50, 50]; n . p = c with n = (-0.5, 1, 0).
const double kNormal[3] = {-0.5, 1.0, 0.0};
const double kPlaneC = -2.0;

// The terrain ray in view space and its length.
const double kRay[3] = {0.02, -0.98, 0.02};
const double kRayLength = std::sqrt(0.02 * 0.02 * 2 + 0.98 * 0.98);

class TerrainSlope : public ::testing::Test {
protected:
    void SetUp() override {
        // An odd window: the centre of pixel (100, 100) is the view centre, so
        // the pick follows the terrain ray itself.
        ASSERT_EQ(S_OK, host.SetWindowSize(201, 201));
        const float p0[3] = {-50.0f, -27.0f, -50.0f};
        const float p1[3] = {50.0f, 23.0f, -50.0f};
        const float p2[3] = {50.0f, 23.0f, 50.0f};
        const float p3[3] = {-50.0f, -27.0f, 50.0f};
        ASSERT_EQ(S_OK, host.Scene().AddQuad(p0, p1, p2, p3));
        v = vt::CreateVantor<IVantor2>();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        t = vt::Query<INavTerrain>(v);
        ASSERT_TRUE(t);
        m_lBound = host.LiveReferences();
    }
    void TearDown() override {
        EXPECT_EQ(m_lBound, host.LiveReferences());
        t = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
    }
    void SetCamera(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz) {
        const float e[3] = {ex, ey, ez}, a[3] = {tx, ty, tz}, u[3] = {ux, uy, uz};
        ASSERT_EQ(S_OK, host.SetCamera(e, a, u));
    }
    // Distance from the eye to the ground along the terrain ray, from the plane's equation.
    double GroundAlongRay() const {
        float m[16];
        host.GetMatrix(m);
        float e[3];
        host.GetEye(e);
        double dir[3];
        for (int i = 0; i < 3; ++i) dir[i] = (m[4 * i] * kRay[0] + m[4 * i + 1] * kRay[1] + m[4 * i + 2] * kRay[2]) / kRayLength;
        double nE = 0.0, nD = 0.0;
        for (int i = 0; i < 3; ++i) {
            nE += kNormal[i] * e[i];
            nD += kNormal[i] * dir[i];
        }
        return (kPlaneC - nE) / nD;
    }

    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<INavTerrain> t;
    LONG m_lBound = 0;
};

TEST_F(TerrainSlope, TheAppliedAdjustmentKeepsTheEyeAtTheWantedHeight) {
    SetCamera(0, 3, 10, 0, 3, 0, 0, 1, 0);
    const float kAbove = 2.0f;
    ASSERT_EQ(S_OK, t->SetAboveHeight(kAbove));
    // Walk across the slope; at each place the client applies the adjustment
    // by moving the eye back along the terrain ray by that much.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        float fAdjust = 0.0f;
        ASSERT_EQ(S_OK, t->Update(100, 100, &fAdjust));
        EXPECT_NEAR(kAbove - GroundAlongRay(), fAdjust, 1e-4);
        const double s = fAdjust / kRayLength;
        ASSERT_EQ(S_OK, host.Camera().Translate(static_cast<float>(-s * kRay[0]), static_cast<float>(-s * kRay[1]),
                                                static_cast<float>(-s * kRay[2])));
        EXPECT_NEAR(kAbove, GroundAlongRay(), 1e-4);
        float fAgain = 1.0f;
        ASSERT_EQ(S_OK, t->Update(100, 100, &fAgain));
        EXPECT_NEAR(0.0f, fAgain, 1e-4);
        // The next place: 1.5 units along the slope.
        ASSERT_EQ(S_OK, host.Camera().Translate(1.5f, 0.0f, 0.0f));
    }
}

TEST_F(TerrainSlope, FollowingTheNormalTurnsTheUpVectorBySign) {
    ASSERT_EQ(S_OK, t->SetFollowNormalEnabled(1));
    // The slope's upward unit normal.
    const double len = std::sqrt(0.5 * 0.5 + 1.0);
    const float up[3] = {static_cast<float>(-0.5 / len), static_cast<float>(1.0 / len), 0.0f};
    const float down[3] = {-up[0], -up[1], -up[2]};
    struct {
        const char* name;
        float eye[3], target[3], up[3];
        const float* expected;
    } cases[] = {
        // Upright above the ground: the pick normal points down (away from the
        // viewer), so its negation, the upward normal, becomes the up vector.
        {"upright above the ground", {0, 3, 10}, {0, 3, 0}, {0, 1, 0}, up},
        // Upside down below it: the ray goes up and meets the ground from
        // below; the negated normal points down, as the up vector does.
        {"upside down below the ground", {0, -10, 10}, {0, -10, 0}, {0, -1, 0}, down},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SetCamera(tc.eye[0], tc.eye[1], tc.eye[2], tc.target[0], tc.target[1], tc.target[2], tc.up[0], tc.up[1], tc.up[2]);
        float fAdjust = 0.0f;
        ASSERT_EQ(S_OK, t->Update(100, 100, &fAdjust));
        float u[3];
        host.GetUp(u);
        EXPECT_VEC3_NEAR(u, tc.expected, 1e-5);
    }
}

}  // namespace
