/*
 * Checks that a motion that cannot be carried out is refused before any host call: E_FAIL with no
 * camera bound, E_INVALIDARG for a NaN or infinite amount. Both tests walk one table whose rows
 * put a single value into one argument and leave the others 0, so an argument that slips through
 * is reported under its own name.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "MotionFixture.h"

namespace {

struct Motion {
    const char* name;
    // Both interfaces are passed because Slide is called through IVantor3 and the other motions
    // through IVantor2.
    std::function<HRESULT(IVantor2*, IVantor3*, float)> call;  // the value goes into each argument in turn
    int nArgs;
};

std::vector<Motion> Motions() {
    return {
        {"Examine", [](IVantor2* p, IVantor3*, float f) { return p->Examine(f, 0, 0); }, 1},
        {"Examine y", [](IVantor2* p, IVantor3*, float f) { return p->Examine(0, f, 0); }, 1},
        {"Examine z", [](IVantor2* p, IVantor3*, float f) { return p->Examine(0, 0, f); }, 1},
        {"Pitch", [](IVantor2* p, IVantor3*, float f) { return p->Pitch(f); }, 1},
        {"Twist", [](IVantor2* p, IVantor3*, float f) { return p->Twist(f); }, 1},
        {"RotateViewpoint x", [](IVantor2* p, IVantor3*, float f) { return p->RotateViewpoint(f, 0, 0); }, 1},
        {"RotateViewpoint y", [](IVantor2* p, IVantor3*, float f) { return p->RotateViewpoint(0, f, 0); }, 1},
        {"RotateViewpoint z", [](IVantor2* p, IVantor3*, float f) { return p->RotateViewpoint(0, 0, f); }, 1},
        {"Pan x", [](IVantor2* p, IVantor3*, float f) { return p->Pan(f, 0); }, 1},
        {"Pan y", [](IVantor2* p, IVantor3*, float f) { return p->Pan(0, f); }, 1},
        {"Slide x", [](IVantor2*, IVantor3* p, float f) { return p->Slide(f, 0); }, 1},
        {"Slide y", [](IVantor2*, IVantor3* p, float f) { return p->Slide(0, f); }, 1},
        {"Zoom", [](IVantor2* p, IVantor3*, float f) { return p->Zoom(f); }, 1},
    };
}

using MotionRefusal = motiontest::BoundFixture;

TEST_F(MotionRefusal, WithoutCameraEveryMotionFailsAndCallsNothing) {
    // The view and viewport bind, the camera does not.
    host.SetResult("GetCamera", E_NOINTERFACE);
    // Binding reports the camera's error but keeps the view and viewport it already got.
    ASSERT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
    host.ClearCalls();
    for (const Motion& m : Motions()) {
        EXPECT_EQ(E_FAIL, m.call(v.Get(), v3.Get(), 0.1f)) << m.name;
        // The calls are not cleared inside the loop, so one stray host call also fails every later
        // row.
        EXPECT_EQ(0u, host.Calls().size()) << m.name;
    }
    // The view and the viewport; a refused motion must not add a reference.
    EXPECT_EQ(2, host.LiveReferences());
}

TEST_F(MotionRefusal, NonFiniteAmountsNeverReachTheHost) {
    Bind();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Motion& m : Motions()) {
        for (float f : bad) {
            EXPECT_EQ(E_INVALIDARG, m.call(v.Get(), v3.Get(), f)) << m.name << " " << f;
            EXPECT_EQ(0u, host.Calls().size()) << m.name << " " << f;
        }
    }
    // The refused zooms left the zoom state as created: this is the first zoom.
    host.pose.eye[2] = 30;
    EXPECT_EQ(S_OK, v->Zoom(0.5f));
    // Eye distance 30 times 0.5 gives 15.
    EXPECT_TRUE(motiontest::ArgsNear(vt::ArgsOf(host, "SetDistance"), {15}));
    // View, viewport and camera.
    EXPECT_EQ(3, host.LiveReferences());
}

}  // namespace
