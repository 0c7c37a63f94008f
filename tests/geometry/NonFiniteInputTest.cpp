// Vector utilities and queries given a NaN or an infinity: E_INVALIDARG, nothing
// written and nothing sent to the host; far-apart finite points still give a result.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "support/TestUtil.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row puts the bad value into one argument of one utility and runs with NaN, +infinity and
// -infinity in turn, on a bound object, so that a refusal cannot be put down to a missing view.
TEST(NonFiniteInput, UtilitiesRefuseAndWriteNothing) {
    fake::FakeHost host;
    auto v = vt::CreateVantor();
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    auto u = vt::Query<INavUtils>(v);
    struct Case {
        const char* name;
        // The out pointer leads to nine floats because RayIntersect needs them all: point at 0,
        // normal at 3, distance at 6. GetCursorDeltaAngle takes only bad[0], as its x.
        std::function<HRESULT(INavUtils*, float* bad, float* out)> call;
    } cases[] = {
        {"VectorSubtract first", [](INavUtils* p, float* b, float* o) { float g[3] = {1, 2, 3}; return p->VectorSubtract(b, g, o); }},
        {"VectorSubtract second", [](INavUtils* p, float* b, float* o) { float g[3] = {1, 2, 3}; return p->VectorSubtract(g, b, o); }},
        {"VectorDistance", [](INavUtils* p, float* b, float* o) { float g[3] = {1, 2, 3}; return p->VectorDistance(g, b, o); }},
        {"VectorMagnitude", [](INavUtils* p, float* b, float* o) { return p->VectorMagnitude(b, o); }},
        {"VectorNormalize", [](INavUtils* p, float* b, float* o) { return p->VectorNormalize(b, o); }},
        {"RotateVectorAboutViewMatrix", [](INavUtils* p, float* b, float* o) { return p->RotateVectorAboutViewMatrix(b, o); }},
        {"RayIntersect", [](INavUtils* p, float* b, float* o) { return p->RayIntersect(100, 100, b, o, o + 3, o + 6); }},
        {"GetCursorDeltaAngle", [](INavUtils* p, float* b, float* o) { return p->GetCursorDeltaAngle(b[0], 0.5f, 0.25f, 0.25f, o); }},
    };
    for (const Case& c : cases) {
        for (float bad : {kNaN, kInf, -kInf}) {
            // One bad component among finite ones must be enough for the refusal.
            float in[3] = {bad, 0.5f, 0.5f};
            float out[9];
            vt::Fill(out, 9);
            host.ClearCalls();
            EXPECT_EQ(E_INVALIDARG, c.call(u.Get(), in, out)) << c.name << " " << bad;
            // The whole buffer is compared, even for calls with a single output. A NaN written by
            // mistake fails too, since NaN equals nothing.
            for (float f : out) EXPECT_EQ(vt::kSentinel, f) << c.name;
            EXPECT_EQ(0u, host.Count("SetTarget")) << c.name;
            EXPECT_EQ(0u, host.Count("Pick")) << c.name;
        }
    }
    u = nullptr;
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
}

TEST(NonFiniteInput, FarApartFinitePointsGiveAnInfiniteDistanceNotUndefined) {
    auto u = vt::CreateVantor<INavUtils>();
    // The distance is 2 * sqrt(2) * FLT_MAX, which no float can hold, so success comes with
    // +infinity.
    float a[3] = {FLT_MAX, FLT_MAX, 0}, b[3] = {-FLT_MAX, -FLT_MAX, 0};
    float d = 0;
    ASSERT_EQ(S_OK, u->VectorDistance(a, b, &d));
    EXPECT_EQ(kInf, d);
    // Either value fits a float, but the gap of 4e38 is above FLT_MAX (about 3.4e38).
    float small[3] = {3e38f, 0, 0}, tiny[3] = {-1e38f, 0, 0};
    ASSERT_EQ(S_OK, u->VectorDistance(small, tiny, &d));
    EXPECT_EQ(kInf, d);
    ASSERT_EQ(S_OK, u->VectorMagnitude(a, &d));
    EXPECT_EQ(kInf, d);
}

// Results that fit a float come out right even where the arithmetic in float
// would overflow: the mid-point of a far box, a tiny vector's direction.
TEST(NonFiniteInput, FarBoxesAndTinyVectors) {
    fake::FakeHost host;
    // Adding min and max as floats would give infinity before the halving; the centre has to come
    // out as FLT_MAX itself. The box is flat in x, so the diagonal comes from y and z alone.
    host.bboxMin[0] = FLT_MAX;
    host.bboxMax[0] = FLT_MAX;
    auto v = vt::CreateVantor();
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    auto u = vt::Query<INavUtils>(v);
    float c[3], r = 0;
    ASSERT_EQ(S_OK, u->GetBBoxData(c, &r));
    EXPECT_EQ(FLT_MAX, c[0]);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), r);
    // The smallest positive float: its square is zero in float arithmetic, which would make it
    // look like the zero vector, whose normalised form is zero.
    float tiny[3] = {1e-45f, 0, 0}, n[3];
    ASSERT_EQ(S_OK, u->VectorNormalize(tiny, n));
    EXPECT_EQ(1.0f, n[0]);
    u = nullptr;
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
}

// A ray long enough to overflow the aim point never reaches the host.
TEST(NonFiniteInput, RayIntersectRefusesAnOverflowingAim) {
    fake::FakeHost host;
    host.pose.eye[0] = FLT_MAX;
    auto v = vt::CreateVantor();
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    auto u = vt::Query<INavUtils>(v);
    // Eye and ray are both finite, but eye x + ray x is 2 * FLT_MAX. Checking the arguments alone
    // would let this through; the computed aim has to be checked as well.
    float ray[3] = {FLT_MAX, 0, 0};
    float out[9];
    vt::Fill(out, 9);
    host.ClearCalls();
    EXPECT_EQ(E_INVALIDARG, u->RayIntersect(100, 100, ray, out, out + 3, out + 6));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    // The distance keeps its sentinel here, unlike after a missed pick, which sets it to zero.
    EXPECT_EQ(vt::kSentinel, out[6]);
    u = nullptr;
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
}

}  // namespace
