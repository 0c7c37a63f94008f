// IVantor4's gestures on the fake host: refusals before any host call, settings,
// and the host calls each motion makes, in order, with every reference released.
#include <cmath>
#include <functional>
#include <limits>

#include "MotionFixture.h"

namespace {

using motiontest::V3;

// Adds the IVantor4 side of the object under test to the shared bound fixture. The tests steer a
// fake host through its pose, pick and result settings and then read back its recorded calls; a
// test that needs a view calls Bind() itself, so unbound behaviour can be tested too.
class Gestures : public motiontest::BoundFixture {
protected:
    void SetUp() override {
        // The base goes first because the query below needs the v it sets up.
        BoundFixture::SetUp();
        v4 = vt::Query<IVantor4>(v);
        ASSERT_TRUE(v4);
    }
    void TearDown() override {
        // This interface pointer holds its own reference to the object, so it has to go before the
        // base teardown; otherwise the object would still be alive there.
        v4 = nullptr;
        BoundFixture::TearDown();
    }
    ComPtr<IVantor4> v4;
};

TEST_F(Gestures, NonFiniteAndOutOfRangeNumbersAreRefusedBeforeAnyHostCall) {
    Bind();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // Each entry passes exactly one bad number, or one bad pair, so a wrong result points to a
        // single check.
        std::function<HRESULT(IVantor4*)> call;
    } cases[] = {
        {"ZoomToPixel NaN", [&](IVantor4* p) { return p->ZoomToPixel(10, 10, kNaN); }},
        {"ZoomToPixel inf", [&](IVantor4* p) { return p->ZoomToPixel(10, 10, kInf); }},
        {"ZoomToPixel 0", [&](IVantor4* p) { return p->ZoomToPixel(10, 10, 0.0f); }},
        {"ZoomToPixel negative", [&](IVantor4* p) { return p->ZoomToPixel(10, 10, -2.0f); }},
        {"Dolly -inf", [&](IVantor4* p) { return p->Dolly(-kInf); }},
        {"Dolly 0", [&](IVantor4* p) { return p->Dolly(0.0f); }},
        {"Orbit NaN x", [&](IVantor4* p) { return p->Orbit(kNaN, 0.0f); }},
        {"Orbit inf y", [&](IVantor4* p) { return p->Orbit(0.0f, kInf); }},
        {"Orbit overflowing gain", [&](IVantor4* p) {
             // The value 3e38 is finite and still fits a float. It is refused because the
             // turntable turns 200 degrees per unit (0.45 units make 90 degrees in OrbitStyles),
             // which takes the product past the float range. The style stays 1 for the cases that
             // follow.
             p->SetOrbitStyle(1);
             return p->Orbit(3e38f, 0.0f);
         }},
        {"SetOrbitStyle 2", [&](IVantor4* p) { return p->SetOrbitStyle(2); }},
        {"SetOrbitStyle -1", [&](IVantor4* p) { return p->SetOrbitStyle(-1); }},
        {"SetElevationLimits NaN", [&](IVantor4* p) { return p->SetElevationLimits(kNaN, 10.0f); }},
        {"SetElevationLimits min above max", [&](IVantor4* p) { return p->SetElevationLimits(20.0f, 10.0f); }},
        {"SetElevationLimits at -90", [&](IVantor4* p) { return p->SetElevationLimits(-90.0f, 10.0f); }},
        {"SetElevationLimits at 90", [&](IVantor4* p) { return p->SetElevationLimits(0.0f, 90.0f); }},
        {"SetOrbitUpAxis 6", [&](IVantor4* p) { return p->SetOrbitUpAxis(6); }},
        {"SetOrbitUpAxis -2", [&](IVantor4* p) { return p->SetOrbitUpAxis(-2); }},
        {"SetInertiaHalfLife 0", [&](IVantor4* p) { return p->SetInertiaHalfLife(0.0f); }},
        {"SetInertiaHalfLife NaN", [&](IVantor4* p) { return p->SetInertiaHalfLife(kNaN); }},
        {"SetInertiaHalfLife negative", [&](IVantor4* p) { return p->SetInertiaHalfLife(-1.0f); }},
        {"SetAutoRotateSpeed inf", [&](IVantor4* p) { return p->SetAutoRotateSpeed(kInf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the calls made by Bind() and by earlier cases, so the emptiness check covers this
        // case alone.
        host.ClearCalls();
        EXPECT_EQ(E_INVALIDARG, c.call(v4.Get()));
        // The streamed front() is evaluated only when the check fails, which means the list has an
        // entry; it is never reached on an empty list.
        EXPECT_TRUE(host.Calls().empty()) << host.Calls().front().method;
    }
    // Nothing refused was stored.
    INT i = -9;
    float a = 0, b = 0;
    // The starting value -9 is no valid axis, so a getter that returned S_OK without writing would
    // show up here.
    EXPECT_EQ(S_OK, v4->GetOrbitUpAxis(&i));
    EXPECT_EQ(-1, i);
    EXPECT_EQ(S_OK, v4->GetElevationLimits(&a, &b));
    EXPECT_EQ(-89.0f, a);
    EXPECT_EQ(89.0f, b);
    EXPECT_EQ(S_OK, v4->GetInertiaHalfLife(&a));
    EXPECT_EQ(0.25f, a);
    EXPECT_EQ(S_OK, v4->GetAutoRotateSpeed(&a));
    EXPECT_EQ(0.0f, a);
    ExpectOnlyBindingHeld();
}

// Bind() is never called here: settings belong to the component and work without a view.
TEST_F(Gestures, SettingsDefaultsRoundTripsAndNullPointers) {
    INT i = -9;
    LONG l = -9;
    float a = 0, b = 0;
    EXPECT_EQ(S_OK, v4->GetOrbitStyle(&i));
    EXPECT_EQ(0, i);
    EXPECT_EQ(S_OK, v4->GetInertiaEnabled(&l));
    EXPECT_EQ(0, l);
    EXPECT_EQ(S_OK, v4->SetOrbitStyle(1));
    EXPECT_EQ(S_OK, v4->GetOrbitStyle(&i));
    EXPECT_EQ(1, i);
    EXPECT_EQ(S_OK, v4->SetElevationLimits(-30.0f, 45.5f));
    EXPECT_EQ(S_OK, v4->GetElevationLimits(&a, &b));
    EXPECT_EQ(-30.0f, a);
    EXPECT_EQ(45.5f, b);
    // Equal limits are accepted, while a minimum above the maximum (20, 10) is refused in the test
    // above.
    EXPECT_EQ(S_OK, v4->SetElevationLimits(10.0f, 10.0f));  // a fixed elevation
    EXPECT_EQ(S_OK, v4->SetOrbitUpAxis(4));
    EXPECT_EQ(S_OK, v4->GetOrbitUpAxis(&i));
    EXPECT_EQ(4, i);
    // Any nonzero flag is stored as 1, so 7 does not come back as 7.
    EXPECT_EQ(S_OK, v4->SetInertiaEnabled(7));
    EXPECT_EQ(S_OK, v4->GetInertiaEnabled(&l));
    EXPECT_EQ(1, l);
    EXPECT_EQ(S_OK, v4->SetInertiaHalfLife(0.5f));
    EXPECT_EQ(S_OK, v4->GetInertiaHalfLife(&a));
    EXPECT_EQ(0.5f, a);
    // Unbound, the speed is kept and nothing spins.
    EXPECT_EQ(S_OK, v4->SetAutoRotateSpeed(-20.0f));
    EXPECT_EQ(S_OK, v4->GetAutoRotateSpeed(&a));
    EXPECT_EQ(-20.0f, a);
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());

    EXPECT_EQ(E_POINTER, v4->GetOrbitStyle(nullptr));
    // Each pointer is null in turn with the other one valid, since both outputs are required.
    EXPECT_EQ(E_POINTER, v4->GetElevationLimits(nullptr, &b));
    EXPECT_EQ(E_POINTER, v4->GetElevationLimits(&a, nullptr));
    EXPECT_EQ(E_POINTER, v4->GetOrbitUpAxis(nullptr));
    EXPECT_EQ(E_POINTER, v4->GetInertiaEnabled(nullptr));
    EXPECT_EQ(E_POINTER, v4->GetInertiaHalfLife(nullptr));
    EXPECT_EQ(E_POINTER, v4->GetAutoRotateSpeed(nullptr));
}

// The arguments are all valid, so E_FAIL can only come from the missing view. Calls that merely
// clear or mark state (ResetHomeView, StopMotion, BeginGesture, EndGesture) succeed with nothing
// to act on.
TEST_F(Gestures, MotionsNeedABoundView) {
    EXPECT_EQ(E_FAIL, v4->ZoomToPixel(1, 1, 2.0f));
    EXPECT_EQ(E_FAIL, v4->Dolly(2.0f));
    EXPECT_EQ(E_FAIL, v4->Orbit(0.1f, 0.0f));
    EXPECT_EQ(E_FAIL, v4->SetHomeView());
    EXPECT_EQ(E_FAIL, v4->GoHome());
    EXPECT_EQ(S_OK, v4->ResetHomeView());
    EXPECT_EQ(S_OK, v4->StopMotion());
    EXPECT_EQ(S_OK, v4->BeginGesture());
    EXPECT_EQ(S_OK, v4->EndGesture());
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(Gestures, DollyDividesTheDistanceOrTheOrthographicHeight) {
    host.pose.eye[2] = 12.0f;
    Bind();
    ASSERT_EQ(S_OK, v4->Dolly(1.5f));
    // The whole sequence is compared, so an additional host call in the perspective path fails the
    // test as well.
    EXPECT_EQ((std::vector<std::string>{"GetState", "GetDistance", "SetDistance"}), host.Sequence());
    // A factor above 1 moves closer: 12 / 1.5 = 8.
    EXPECT_FLOAT_EQ(8.0f, static_cast<float>(vt::ArgsOf(host, "SetDistance")[0]));
    ExpectOnlyBindingHeld();

    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 6.0f;
    host.ClearCalls();
    // A factor below 1 moves out: the height becomes 6 / 0.5 = 12, and the distance is left alone.
    ASSERT_EQ(S_OK, v4->Dolly(0.5f));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    EXPECT_FLOAT_EQ(12.0f, static_cast<float>(vt::ArgsOf(host, "SetHeight")[0]));
    // A failing height read moves nothing and is returned.
    host.SetResult("GetHeight", E_UNEXPECTED);
    host.ClearCalls();
    EXPECT_EQ(E_UNEXPECTED, v4->Dolly(2.0f));
    EXPECT_EQ(0u, host.Count("SetHeight"));
    ExpectOnlyBindingHeld();
}

TEST_F(Gestures, ZoomToPixelKeepsTheRayOfThePixel) {
    // Perspective, 45 degrees, distance 10, aspect 2 (400 x 200 window): pixel
    // (300, 50) has its centre at view fractions (0.5025, 0.495).
    host.aspect = 2.0f;
    host.windowWidth = 400;
    // The scene's box centred on the target.
    for (int i = 0; i < 3; ++i) host.bboxMin[i] = -1.0f, host.bboxMax[i] = 1.0f;
    Bind();
    const double h = 2.0 * 10.0 * std::tan(22.5 * 3.14159265358979 / 180.0);
    const double ox = 0.5025 * 0.5 * h * 2.0, oy = 0.495 * 0.5 * h;
    ASSERT_EQ(S_OK, v4->ZoomToPixel(300, 50, 4.0f));
    // Nothing hit: the ray's point at the depth of the box centre (here the
    // target's); the target moves 3/4 toward it.
    auto t = vt::ArgsOf(host, "Translate");
    ASSERT_EQ(3u, t.size());
    EXPECT_NEAR(0.75 * ox, t[0], 1e-5);
    EXPECT_NEAR(0.75 * oy, t[1], 1e-5);
    EXPECT_NEAR(0.0, t[2], 1e-6);
    EXPECT_FLOAT_EQ(2.5f, static_cast<float>(vt::ArgsOf(host, "SetDistance")[0]));
    const auto order = host.Sequence({"Pick", "GetMatrix", "GetWindowSize", "Translate", "SetDistance"});
    EXPECT_EQ((std::vector<std::string>{"Pick", "GetWindowSize", "Translate", "SetDistance"}), order);
    ExpectOnlyBindingHeld();

    // The box centre halfway to the target: the ray's point at half the depth,
    // half as far off the axis and 5 nearer the eye than the target.
    for (int i = 0; i < 3; ++i) host.bboxMin[i] = -1.0f, host.bboxMax[i] = 1.0f;
    host.bboxMin[2] = 4.0f, host.bboxMax[2] = 6.0f;
    host.pose = fake::CameraPose();
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->ZoomToPixel(300, 50, 4.0f));
    t = vt::ArgsOf(host, "Translate");
    ASSERT_EQ(3u, t.size());
    EXPECT_NEAR(0.75 * 0.5 * ox, t[0], 1e-5);
    EXPECT_NEAR(0.75 * 0.5 * oy, t[1], 1e-5);
    EXPECT_NEAR(0.75 * 5.0, t[2], 1e-5);
    EXPECT_FLOAT_EQ(2.5f, static_cast<float>(vt::ArgsOf(host, "SetDistance")[0]));
    ExpectOnlyBindingHeld();

    // A hit: the offset of the picked point from the target in view space (the
    // fake's matrix is the identity), depth included.
    host.pickResult = S_OK;
    host.pickPoint[0] = 1.0f;
    host.pickPoint[1] = -2.0f;
    host.pickPoint[2] = -3.0f;
    host.pose = fake::CameraPose();
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->ZoomToPixel(300, 50, 2.0f));
    t = vt::ArgsOf(host, "Translate");
    ASSERT_EQ(3u, t.size());
    EXPECT_VEC3_NEAR(std::vector<float>({float(t[0]), float(t[1]), float(t[2])}).data(), V3(0.5f, -1.0f, -1.5f), 1e-6);
    EXPECT_FLOAT_EQ(5.0f, static_cast<float>(vt::ArgsOf(host, "SetDistance")[0]));
    EXPECT_EQ(1u, host.Count("GetMatrix"));

    // Orthographic: the height is divided, the move stays in the view plane.
    host.pose = fake::CameraPose();
    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 8.0f;
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->ZoomToPixel(300, 50, 2.0f));
    t = vt::ArgsOf(host, "Translate");
    ASSERT_EQ(3u, t.size());
    EXPECT_VEC3_NEAR(std::vector<float>({float(t[0]), float(t[1]), float(t[2])}).data(), V3(0.5f, -1.0f, 0.0f), 1e-6);
    EXPECT_FLOAT_EQ(4.0f, static_cast<float>(vt::ArgsOf(host, "SetHeight")[0]));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    ExpectOnlyBindingHeld();

    // A camera whose eye cannot be read is not moved.
    host.SetResult("GetEye", E_FAIL);
    host.ClearCalls();
    EXPECT_EQ(E_FAIL, v4->ZoomToPixel(300, 50, 2.0f));
    EXPECT_EQ(0u, host.Count("Translate"));
    ExpectOnlyBindingHeld();
}

TEST_F(Gestures, OrbitStyles) {
    Bind();
    // Trackball: exactly Examine.
    ASSERT_EQ(S_OK, v4->Orbit(0.1f, -0.05f));
    ASSERT_EQ(S_OK, v->Examine(0.1f, -0.05f, 0.0f));
    ASSERT_EQ(2u, host.Count("RotateAboutTarget"));
    // Compared without a tolerance: both calls must hand the host identical numbers. The turntable
    // figures below start from an eye on +Z, so they rely on the fake recording these rotations
    // without turning its pose.
    EXPECT_EQ(vt::ArgsOf(host, "RotateAboutTarget", 0), vt::ArgsOf(host, "RotateAboutTarget", 1));

    // Turntable: a quarter turn to the left about +Y: the eye goes from +Z to -X,
    // the up vector is set level.
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->Orbit(0.45f, 0.0f));
    // All reads come before the writes, and the target is never written: a turntable step changes
    // only the eye and the up vector.
    EXPECT_EQ((std::vector<std::string>{"GetFrame", "GetEye", "GetTarget", "GetUp", "SetEye", "SetUp"}), host.Sequence());
    EXPECT_VEC3_NEAR(host.pose.eye, V3(-10, 0, 0), 1e-5);
    EXPECT_VEC3_NEAR(host.pose.up, V3(0, 1, 0), 1e-6);
    // Raising by 30 degrees (0.15 units): the up vector leans back, still level.
    ASSERT_EQ(S_OK, v4->Orbit(0.0f, 0.15f));
    // This starts from the pose the quarter turn left, (-10, 0, 0): 10 * cos 30 = 8.660 remains
    // horizontal and 10 * sin 30 = 5 is height. The up vector turns by the same angle, to (sin 30,
    // cos 30, 0).
    EXPECT_VEC3_NEAR(host.pose.eye, V3(-8.660254f, 5.0f, 0), 1e-5);
    EXPECT_VEC3_NEAR(host.pose.up, V3(0.5f, 0.8660254f, 0), 1e-6);
    ExpectOnlyBindingHeld();

    // A host failure is returned; nothing after it is called.
    host.SetResult("SetEye", E_UNEXPECTED);
    host.ClearCalls();
    EXPECT_EQ(E_UNEXPECTED, v4->Orbit(0.1f, 0.0f));
    EXPECT_EQ(0u, host.Count("SetUp"));
    ExpectOnlyBindingHeld();
}

TEST_F(Gestures, HomeViewIsAStoredSnapshotOrViewAll) {
    Bind();
    // No home stored: GoHome is ViewAll.
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_EQ(1u, host.Count("FitSphere"));
    ASSERT_EQ(S_OK, v4->SetHomeView());
    EXPECT_EQ(1, host.LiveSnapshots());
    // Moves the camera off the stored view, so the zero expected after GoHome shows a real
    // restore.
    host.pose.eye[0] = 5.0f;
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_EQ(0u, host.Count("FitSphere"));
    EXPECT_EQ(0.0f, host.pose.eye[0]);
    // A second SetHomeView replaces the first snapshot; ResetHomeView releases it.
    ASSERT_EQ(S_OK, v4->SetHomeView());
    // Still one and not two: the old snapshot must be released when the new one is stored.
    EXPECT_EQ(1, host.LiveSnapshots());
    ASSERT_EQ(S_OK, v4->ResetHomeView());
    EXPECT_EQ(0, host.LiveSnapshots());
    ExpectOnlyBindingHeld();
    // A clone that fails keeps the home as it was (none).
    host.SetResult("Clone", E_OUTOFMEMORY);
    // The host's E_OUTOFMEMORY is not passed on here; a failed clone is reported as E_FAIL.
    EXPECT_EQ(E_FAIL, v4->SetHomeView());
    host.ClearCalls();
    ASSERT_EQ(S_OK, v4->GoHome());
    EXPECT_EQ(1u, host.Count("FitSphere"));
    ExpectOnlyBindingHeld();
}

}  // namespace
