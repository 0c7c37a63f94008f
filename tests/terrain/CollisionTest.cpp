// INavCollision::Update on the fake host: walls at chosen distances along the
// view axis, forward and backward tests, the minimum distance.
#include <gtest/gtest.h>

#include <cmath>

#include "support/BoundTest.h"
#include "support/TestUtil.h"

namespace {

using vt::kNothingHit;

// Hits at fAhead from the eye when the aimed ray points away from the eye's +z
// side (forward with the identity view matrix) and at fBehind when it points +z;
// a negative distance means nothing there. The hit lies on the view axis, not on
// the slightly slanted ray, so that its distance from the eye is exact in float:
// a hit at exactly the minimum distance then tells "<" from "<=".
void PlaceHits(fake::FakeHost& host, float fAhead, float fBehind) {
    fake::FakeHost* pHost = &host;
    host.pick = [=](const POINT&, float* pPoint, float* pNormal) -> HRESULT {
        const float* e = pHost->pose.eye;
        const float* t = pHost->pose.target;
        const bool bAhead = t[2] < e[2];
        const float dist = bAhead ? fAhead : fBehind;
        if (dist < 0.0f) return kNothingHit;
        for (int i = 0; i < 3; ++i) {
            pPoint[i] = e[i];
            pNormal[i] = 0.0f;
        }
        pPoint[2] = bAhead ? e[2] - dist : e[2] + dist;
        return S_OK;
    };
}

class CollisionUpdate : public vt::BoundTest {
protected:
    void SetUp() override {
        // A fatal failure inside a called function only leaves that function, so the wrapper is
        // what stops SetUp here.
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(Bind());
        c = vt::Query<INavCollision>(v);
        ASSERT_TRUE(c);
    }
    void TearDown() override {
        // The collision interface is released first, so the fixture no longer holds it while the
        // base class tears down.
        c = nullptr;
        vt::BoundTest::TearDown();
    }
    ComPtr<INavCollision> c;
};

struct UpdateCase {
    const char* name;
    float fMinDistance;
    INT iDirection;
    float fAhead, fBehind;  // distances to the hits, -1 for none
    HRESULT hr;
    LONG bCollision;
    float fDistance;
};

// The expected distance is the minimum less the hit's distance: 1.0 - 0.4 = 0.6 collides, 1.0 -
// 3.0 = -2.0 does not, and exactly 0 does not either. Directions above 0 use fAhead; 0 and below
// use fBehind, so -5 gives 1.0 - 4.0 = -3.0. A failed pick passes its code on and both outputs
// become 0.
const UpdateCase kUpdateCases[] = {
    {"clear way ahead", 1.0f, 1, 3.0f, -1.0f, S_OK, 0, -2.0f},
    {"inside the minimum ahead", 1.0f, 1, 0.4f, -1.0f, S_OK, 1, 0.6f},
    {"exactly at the minimum", 1.0f, 1, 1.0f, -1.0f, S_OK, 0, 0.0f},
    {"minimum 0 never collides", 0.0f, 1, 0.4f, -1.0f, S_OK, 0, -0.4f},
    {"direction -5 tests backward", 1.0f, -5, 0.4f, 4.0f, S_OK, 0, -3.0f},
    {"direction 0 tests backward", 1.0f, 0, 3.0f, 0.5f, S_OK, 1, 0.5f},
    {"direction 7 tests forward", 1.0f, 7, 3.0f, 0.5f, S_OK, 0, -2.0f},
    {"nothing hit", 1.0f, 1, -1.0f, 0.5f, kNothingHit, 0, 0.0f},
};

TEST_F(CollisionUpdate, ComparesTheHitWithTheMinimumDistance) {
    for (const UpdateCase& tc : kUpdateCases) {
        SCOPED_TRACE(tc.name);
        PlaceHits(host, tc.fAhead, tc.fBehind);
        ASSERT_EQ(S_OK, c->SetMinimumDistance(tc.fMinDistance));
        ASSERT_EQ(S_OK, c->SetDirection(tc.iDirection));
        // Leaves this row's pick as the first one logged, which is the one ArgsOf returns.
        host.ClearCalls();
        // Neither start value is an expected result, so a row that expects 0 proves that Update
        // wrote it.
        LONG bCollision = 77;
        float fDistance = vt::kSentinel;
        EXPECT_EQ(tc.hr, c->Update(31, 47, &bCollision, &fDistance));
        EXPECT_EQ(tc.bCollision, bCollision);
        EXPECT_NEAR(tc.fDistance, fDistance, vt::FloatTol(tc.fDistance));
        // The pick gets the client's pixel unchanged.
        auto pick = vt::ArgsOf(host, "Pick");
        ASSERT_EQ(2u, pick.size());
        EXPECT_EQ(31, pick[0]);
        EXPECT_EQ(47, pick[1]);
        // The direction is only read.
        INT iDir = 0;
        EXPECT_EQ(S_OK, c->GetDirection(&iDir));
        EXPECT_EQ(tc.iDirection, iDir);
        // The same count after every row, the failed pick included, shows that Update keeps no
        // extra host reference.
        EXPECT_EQ(3, host.LiveReferences());
    }
}

TEST_F(CollisionUpdate, CastsTheFixedRayForwardOrBackward) {
    // Identity view matrix and eye at (0, 0, 10): the view-space ray is the
    // world one, and the camera is aimed at the eye plus the ray.
    PlaceHits(host, 3.0f, 3.0f);
    // The eye's z is 10, so the forward aim has z = 9.02 and the backward one 10.98; x and y stay
    // the same in both.
    struct {
        INT iDirection;
        float aim[3];
    } cases[] = {{1, {0.02f, -0.02f, 10.0f - 0.98f}}, {0, {0.02f, -0.02f, 10.0f + 0.98f}}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.iDirection);
        ASSERT_EQ(S_OK, c->SetDirection(tc.iDirection));
        host.ClearCalls();
        LONG bCollision = 0;
        float fDistance = 0.0f;
        ASSERT_EQ(S_OK, c->Update(100, 100, &bCollision, &fDistance));
        auto aim = vt::ArgsOf(host, "SetTarget", 0);
        ASSERT_EQ(3u, aim.size());
        const float a[3] = {static_cast<float>(aim[0]), static_cast<float>(aim[1]), static_cast<float>(aim[2])};
        EXPECT_VEC3_NEAR(a, tc.aim, 1e-6);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // Zero tolerance: the second SetTarget must put back the pose's initial target exactly.
        EXPECT_VEC3_NEAR(host.pose.target, origin, 0.0);
        // SetEye, Translate and SetDistance are in the filter so that an unexpected call to one of
        // them would break the match.
        EXPECT_EQ((std::vector<std::string>{"SetTarget", "Pick", "SetTarget"}),
                  host.Sequence({"SetTarget", "Pick", "SetEye", "Translate", "SetDistance"}));
    }
}

TEST_F(CollisionUpdate, SharesTheMinimumDistanceWithTheNavigationSetting) {
    // Set through one interface and read through the other, which shows that both use one stored
    // value.
    ASSERT_EQ(S_OK, v->SetCollisionMinDistance(2.0f));
    float f = 0.0f;
    EXPECT_EQ(S_OK, c->GetMinimumDistance(&f));
    EXPECT_EQ(2.0f, f);
}

TEST_F(CollisionUpdate, RefusesNullOutputsAndAMissingView) {
    // With this hit and a minimum of 1.0 a completed Update would report 1 and 0.6, so untouched
    // outputs prove the refusal.
    PlaceHits(host, 0.4f, -1.0f);
    c->SetMinimumDistance(1.0f);
    c->SetDirection(1);
    LONG bCollision = 77;
    float fDistance = vt::kSentinel;
    EXPECT_EQ(E_FAIL, c->Update(0, 0, nullptr, &fDistance));
    EXPECT_EQ(E_FAIL, c->Update(0, 0, &bCollision, nullptr));
    EXPECT_EQ(77, bCollision);
    EXPECT_EQ(vt::kSentinel, fDistance);
    // The log is not cleared in this test, so it must also be empty when SetUp ends.
    EXPECT_EQ(0u, host.Calls().size());

    auto unbound = vt::CreateVantor<INavCollision>();
    ASSERT_TRUE(unbound);
    EXPECT_EQ(E_FAIL, unbound->Update(0, 0, &bCollision, &fDistance));
    EXPECT_EQ(77, bCollision);
    EXPECT_EQ(vt::kSentinel, fDistance);
}

}  // namespace
