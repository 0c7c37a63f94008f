// Every method that takes a float, given a NaN or an infinity in any of its float
// parameters: E_INVALIDARG, and nothing a host or a client can see changes; the
// same call with good numbers afterwards does exactly what it does on an object
// that never saw the bad one.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "World.h"

namespace {

struct FloatMethod {
    const char* name;
    int nFloats;
    float good[4];
    std::function<HRESULT(it::World&, const float* a)> call;
};

const FloatMethod kMethods[] = {
    {"SetInterpolateCameraTime", 1, {0.25f}, [](it::World& w, const float* a) { return w.v->SetInterpolateCameraTime(a[0]); }},
    {"ZoomWindow", 4, {0.25f, 0.2f, 0.75f, 0.7f}, [](it::World& w, const float* a) { return w.v->ZoomWindow(a[0], a[1], a[2], a[3]); }},
    {"ZoomWindowExt", 4, {0.25f, 0.2f, 0.75f, 0.7f},
     [](it::World& w, const float* a) { return w.v->ZoomWindowExt(a[0], a[1], a[2], a[3], 0); }},
    {"Seek", 1, {0.5f},
     [](it::World& w, const float* a) {
         float p[3];
         return w.v->Seek(100, 100, a[0], 0, p);
     }},
    {"Examine", 3, {0.1f, 0.05f, 0.02f}, [](it::World& w, const float* a) { return w.v->Examine(a[0], a[1], a[2]); }},
    {"Navigate", 2, {0.1f, 0.05f}, [](it::World& w, const float* a) { return w.v->Navigate(a[0], a[1]); }},
    {"Zoom", 1, {0.1f}, [](it::World& w, const float* a) { return w.v->Zoom(a[0]); }},
    {"Pan", 2, {0.1f, 0.05f}, [](it::World& w, const float* a) { return w.v->Pan(a[0], a[1]); }},
    {"Pitch", 1, {0.05f}, [](it::World& w, const float* a) { return w.v->Pitch(a[0]); }},
    {"RotateViewpoint", 3, {0.1f, 0.05f, 0.0f}, [](it::World& w, const float* a) { return w.v->RotateViewpoint(a[0], a[1], a[2]); }},
    {"SetAccelMultiplier", 1, {2.0f}, [](it::World& w, const float* a) { return w.v->SetAccelMultiplier(a[0]); }},
    {"SetCollisionMinDistance", 1, {0.5f}, [](it::World& w, const float* a) { return w.v->SetCollisionMinDistance(a[0]); }},
    {"Fly", 4, {0.1f, 0.05f, 0.02f, 0.01f}, [](it::World& w, const float* a) { return w.v->Fly(a[0], a[1], a[2], a[3]); }},
    {"Twist", 1, {5.0f}, [](it::World& w, const float* a) { return w.v->Twist(a[0]); }},
    {"SetTranslationPercentage", 1, {150.0f}, [](it::World& w, const float* a) { return w.v->SetTranslationPercentage(a[0]); }},
    {"SetRotationPercentage", 1, {150.0f}, [](it::World& w, const float* a) { return w.v->SetRotationPercentage(a[0]); }},
    {"Explore", 2, {0.1f, 0.05f}, [](it::World& w, const float* a) { return w.v3->Explore(a[0], a[1]); }},
    {"Slide", 2, {0.1f, 0.05f}, [](it::World& w, const float* a) { return w.v3->Slide(a[0], a[1]); }},
    {"GetCursorDeltaAngle", 4, {0.6f, 0.4f, 0.4f, 0.6f},
     [](it::World& w, const float* a) {
         float f = 0;
         return w.u->GetCursorDeltaAngle(a[0], a[1], a[2], a[3], &f);
     }},
    {"SetAboveHeight", 1, {2.0f}, [](it::World& w, const float* a) { return w.terrain->SetAboveHeight(a[0]); }},
    {"SetMinimumDistance", 1, {0.5f}, [](it::World& w, const float* a) { return w.collision->SetMinimumDistance(a[0]); }},
};

// Both worlds start alike: an eye height (walks and slides use it) and a drag begun.
void Prepare(it::World& w) {
    ASSERT_TRUE(w.Create());
    ASSERT_EQ(S_OK, w.terrain->SetAboveHeight(1.5f));
    ASSERT_EQ(S_OK, w.v->MotionStarting());
}

TEST(BadNumbers, RefusedWithInvalidArgAndNothingChanges) {
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (const FloatMethod& m : kMethods) {
        for (int i = 0; i < m.nFloats; ++i) {
            for (float bad : kBad) {
                SCOPED_TRACE(testing::Message() << m.name << " parameter " << i << " = " << bad);
                it::World refused, fresh;
                Prepare(refused);
                Prepare(fresh);
                const std::vector<double> before = refused.State();
                float a[4] = {m.good[0], m.good[1], m.good[2], m.good[3]};
                a[i] = bad;
                EXPECT_EQ(E_INVALIDARG, m.call(refused, a));
                EXPECT_EQ(before, refused.State());
                // Nothing hidden changed either: the good call acts as on a fresh object.
                const HRESULT hr = m.call(refused, m.good);
                EXPECT_EQ(m.call(fresh, m.good), hr);
                EXPECT_EQ(fresh.State(), refused.State());
            }
        }
    }
}

}  // namespace
