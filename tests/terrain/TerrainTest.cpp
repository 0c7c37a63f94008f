// INavTerrain::Update on the fake host: the ground at a chosen distance along
// the downward ray, the height adjustment and the follow-normal sign rule.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Vec3.h"
#include "support/BoundTest.h"
#include "support/TestUtil.h"

namespace {

using vt::kNothingHit;

// Holds the interface under test beside the bound object v of the base class. A test places the
// ground, calls Update, then reads the result, the host's pose and the calls the fake host
// recorded.
class TerrainUpdate : public vt::BoundTest {
protected:
    void SetUp() override {
        // A fatal assertion inside a called function leaves only that function, so the wrapper is
        // what stops this SetUp when the base or the binding fails.
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(Bind());
        t = vt::Query<INavTerrain>(v);
        ASSERT_TRUE(t);
    }
    void TearDown() override {
        // t holds a reference of its own to the object, so it goes before the base class tears the
        // rest down.
        t = nullptr;
        vt::BoundTest::TearDown();
    }
    // Ground fGround along the aimed ray (none when negative), with a normal.
    void PlaceGround(float fGround, Vec3 vNormal = Vec3(0.0f, 1.0f, 0.0f)) {
        // The pose is read through this pointer when the pick runs, not when the ground is placed,
        // so the ray follows the camera as Update has aimed it by then.
        fake::FakeHost* pHost = &host;
        host.pick = [=](const POINT&, float* pPoint, float* pNormal) -> HRESULT {
            if (fGround < 0.0f) return kNothingHit;
            const float* e = pHost->pose.eye;
            const float* a = pHost->pose.target;
            double d[3];
            double len = 0.0;
            for (int i = 0; i < 3; ++i) {
                // The ray is normalised, so fGround is a true distance however far the target lies
                // from the eye. With the target 0.9804 from the eye, an undivided 1.5 would put
                // the ground at only 1.4706.
                d[i] = static_cast<double>(a[i]) - e[i];
                len += d[i] * d[i];
            }
            len = std::sqrt(len);
            for (int i = 0; i < 3; ++i) pPoint[i] = static_cast<float>(e[i] + d[i] / len * fGround);
            vNormal.To(pNormal);
            return S_OK;
        };
    }
    ComPtr<INavTerrain> t;
};

// The adjustment is positive when the eye is too low (2.0 - 1.5 = 0.5) and negative when it is too
// high (2.0 - 3.0 = -1.0). A miss still writes the output, as 0, beside its own result code.
TEST_F(TerrainUpdate, ReportsTheWantedHeightMinusTheGroundDistance) {
    struct {
        float fAbove, fGround, fAdjust;
        HRESULT hr;
    } cases[] = {
        {2.0f, 1.5f, 0.5f, S_OK},
        {2.0f, 3.0f, -1.0f, S_OK},
        {0.0f, 4.0f, -4.0f, S_OK},
        {2.0f, -1.0f, 0.0f, kNothingHit},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.fGround);
        ASSERT_EQ(S_OK, t->SetAboveHeight(tc.fAbove));
        PlaceGround(tc.fGround);
        // Clearing after the setter leaves only the calls of this one Update to be counted below.
        host.ClearCalls();
        float fAdjust = vt::kSentinel;
        EXPECT_EQ(tc.hr, t->Update(12, 34, &fAdjust));
        EXPECT_NEAR(tc.fAdjust, fAdjust, vt::FloatTol(tc.fAdjust));
        // The pick runs at the client's pixel with the camera aimed at the eye
        // plus the fixed downward ray (identity view matrix, eye at (0, 0, 10)).
        auto pick = vt::ArgsOf(host, "Pick");
        ASSERT_EQ(2u, pick.size());
        EXPECT_EQ(12, pick[0]);
        EXPECT_EQ(34, pick[1]);
        auto aim = vt::ArgsOf(host, "SetTarget", 0);
        ASSERT_EQ(3u, aim.size());
        const float a[3] = {static_cast<float>(aim[0]), static_cast<float>(aim[1]), static_cast<float>(aim[2])};
        const float expected[3] = {0.02f, -0.98f, 10.02f};
        EXPECT_VEC3_NEAR(a, expected, 1e-6);
        // Following the normal is not enabled here, so neither the ray cast nor Update may touch
        // the up vector.
        EXPECT_EQ(0u, host.Count("SetUp"));
        EXPECT_EQ(3, host.LiveReferences());
    }
}

TEST_F(TerrainUpdate, FollowsTheNormalOnlyWhenTheNegatedNormalKeepsTheUpSide) {
    struct {
        const char* name;
        Vec3 up, normal;
        bool bSetUp;
    } cases[] = {
        {"up +y, normal -y", Vec3(0, 1, 0), Vec3(0.6f, -0.8f, 0), true},
        {"up +y, normal +y", Vec3(0, 1, 0), Vec3(0, 1, 0), false},
        {"up -y, normal +y", Vec3(0, -1, 0), Vec3(0.0f, 0.8f, -0.6f), true},
        {"up with y 0", Vec3(0, 0, 1), Vec3(0.6f, -0.8f, 0), false},
        {"normal with y 0", Vec3(0, 1, 0), Vec3(1, 0, 0), false},
    };
    ASSERT_EQ(S_OK, t->SetFollowNormalEnabled(1));
    ASSERT_EQ(S_OK, t->SetAboveHeight(2.0f));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Written straight into the pose, because an earlier row may have left its own negated
        // normal there.
        tc.up.To(host.pose.up);
        PlaceGround(1.5f, tc.normal);
        host.ClearCalls();
        float fAdjust = 0.0f;
        EXPECT_EQ(S_OK, t->Update(0, 0, &fAdjust));
        EXPECT_NEAR(0.5f, fAdjust, 1e-6);
        if (tc.bSetUp) {
            ASSERT_EQ(1u, host.Count("SetUp"));
            const Vec3 expected = -tc.normal;
            // The tolerance is zero: the components must arrive only negated, as (0.6, -0.8, 0)
            // becomes (-0.6, 0.8, 0).
            EXPECT_VEC3_NEAR(host.pose.up, expected.Data(), 0.0);
        } else {
            EXPECT_EQ(0u, host.Count("SetUp"));
            EXPECT_VEC3_NEAR(host.pose.up, tc.up.Data(), 0.0);
        }
        EXPECT_EQ(3, host.LiveReferences());
    }
}

// Update writes the adjustment (2.0 - 3.0 = -1.0) before it asks for the camera to turn, so the
// caller gets a valid height even though the call returns E_FAIL.
TEST_F(TerrainUpdate, AMissingCameraWhileFollowingTheNormalFailsAfterTheAdjustment) {
    ASSERT_EQ(S_OK, t->SetFollowNormalEnabled(1));
    ASSERT_EQ(S_OK, t->SetAboveHeight(2.0f));
    PlaceGround(3.0f, Vec3(0, -1, 0));
    // The ray cast gets its camera; the view yields none afterwards.
    auto ground = host.pick;
    // The failure is armed inside the pick because arming it earlier would fail the ray cast
    // itself. The old function is captured by copy: host.pick now holds this wrapper, and calling
    // it from here would recurse.
    host.pick = [&, ground](const POINT& px, float* pPoint, float* pNormal) {
        host.SetResult("GetCamera", E_FAIL);
        return ground(px, pPoint, pNormal);
    };
    float fAdjust = vt::kSentinel;
    EXPECT_EQ(E_FAIL, t->Update(0, 0, &fAdjust));
    EXPECT_NEAR(-1.0f, fAdjust, 1e-6);
    EXPECT_EQ(0u, host.Count("SetUp"));
    EXPECT_EQ(3, host.LiveReferences());
}

// A null output is refused before the host is called at all. Without a view the output keeps its
// old value, unlike a miss, which writes 0.
TEST_F(TerrainUpdate, RefusesANullOutputAndAMissingView) {
    PlaceGround(1.0f);
    EXPECT_EQ(E_FAIL, t->Update(0, 0, nullptr));
    EXPECT_EQ(0u, host.Calls().size());
    auto unbound = vt::CreateVantor<INavTerrain>();
    ASSERT_TRUE(unbound);
    float fAdjust = vt::kSentinel;
    EXPECT_EQ(E_FAIL, unbound->Update(0, 0, &fAdjust));
    EXPECT_EQ(vt::kSentinel, fAdjust);
}

}  // namespace
