// Every settings accessor: initial value, round trip, refusals, null-pointer code.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/TestUtil.h"

namespace {

// Three interfaces of one freshly created Vantor object. The initialisers run in declaration order
// and the last two query v, so v must stay first.
struct Objects {
    ComPtr<IVantor2> v = vt::CreateVantor<IVantor2>();
    ComPtr<INavTerrain> terrain = vt::Query<INavTerrain>(v);
    ComPtr<INavCollision> collision = vt::Query<INavCollision>(v);
};

// One table row per setting. Values travel as double so that integer, colour and float settings
// fit the same table; a double holds any 32-bit integer exactly.
struct Setting {
    const char* name;
    std::function<HRESULT(Objects&, double)> set;
    std::function<HRESULT(Objects&, double*)> get;  // a null out double means "pass null"
    double initial;
    double roundTrip;                 // stored and returned unchanged
    std::vector<double> refused;      // values the setter refuses
    // Read only while going through refused, so rows with an empty list carry an S_OK that is not
    // compared with anything.
    HRESULT refusedCode;
    HRESULT nullCode;
};

template <class T, class I, class B>
std::function<HRESULT(Objects&, double*)> Getter(ComPtr<I> Objects::*which, HRESULT (STDMETHODCALLTYPE B::*fn)(T*)) {
    return [which, fn](Objects& o, double* out) -> HRESULT {
        I* p = (o.*which).Get();
        // Hands the null on to the real getter, so that its own error code is what the test sees.
        if (!out) return (p->*fn)(nullptr);
        T value{};
        HRESULT hr = (p->*fn)(&value);
        *out = static_cast<double>(value);
        return hr;
    };
}
// The counterpart for setters. The cast narrows the double to the setting's type, so a row may
// list NaN or infinity only for a floating-point setting; converting them to an integer is
// undefined.
template <class T, class I, class B>
std::function<HRESULT(Objects&, double)> Setter(ComPtr<I> Objects::*which, HRESULT (STDMETHODCALLTYPE B::*fn)(T)) {
    return [which, fn](Objects& o, double value) -> HRESULT { return ((o.*which).Get()->*fn)(static_cast<T>(value)); };
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<Setting> AllSettings() {
    auto V = &Objects::v;
    auto T = &Objects::terrain;
    auto C = &Objects::collision;
    typedef IVantor2 I2;
    // The columns follow the fields of Setting. Round-trip values such as 5, 7 or -1 for the
    // settings named as switches check that the number is kept as given and not reduced to 0 or 1.
    // The null codes differ from row to row, so a new row needs the code of its own getter.
    return {
        {"AccelEnabled", Setter(V, &I2::SetAccelEnabled), Getter(V, &I2::GetAccelEnabled), 0, 5, {}, S_OK, E_INVALIDARG},
        {"AccelMultiplier", Setter(V, &I2::SetAccelMultiplier), Getter(V, &I2::GetAccelMultiplier), 1, -2.5, {kNaN, kInf}, E_INVALIDARG, E_INVALIDARG},
        {"NavYawEnabled", Setter(V, &I2::SetNavYawEnabled), Getter(V, &I2::GetNavYawEnabled), 1, 0, {}, S_OK, E_INVALIDARG},
        {"CollisionMinDistance", Setter(V, &I2::SetCollisionMinDistance), Getter(V, &I2::GetCollisionMinDistance), 0, 1.5, {kNaN, -kInf}, E_INVALIDARG, E_INVALIDARG},
        {"CollisionCheckBackwards", Setter(V, &I2::SetCollisionCheckBackwardsEnabled), Getter(V, &I2::GetCollisionCheckBackwardsEnabled), 1, 0, {}, S_OK, E_INVALIDARG},
        {"CollisionDetection", Setter(V, &I2::SetCollisionDetectionEnabled), Getter(V, &I2::GetCollisionDetectionEnabled), 0, -1, {}, S_OK, E_INVALIDARG},
        {"InterpolateCameraTime", Setter(V, &I2::SetInterpolateCameraTime), Getter(V, &I2::GetInterpolateCameraTime), 0.5, 0, {-0.1, kNaN, kInf, 3e6, 5e9}, E_INVALIDARG, E_INVALIDARG},
        {"InterpolateCameraEnabled", Setter(V, &I2::SetInterpolateCameraEnabled), Getter(V, &I2::GetInterpolateCameraEnabled), 0, 7, {}, S_OK, E_INVALIDARG},
        {"SeekOrbitPointEnabled", Setter(V, &I2::SetSeekOrbitPointEnabled), Getter(V, &I2::GetSeekOrbitPointEnabled), 1, 0, {}, S_OK, E_INVALIDARG},
        {"CenterRotatePointEnabled", Setter(V, &I2::SetCenterRotatePointEnabled), Getter(V, &I2::GetCenterRotatePointEnabled), 0, 3, {}, S_OK, E_INVALIDARG},
        {"CrosshairColor", Setter(V, &I2::SetCrosshairColor), Getter(V, &I2::GetCrosshairColor), 0x00FFFFFF, 0x000000FF, {}, S_OK, E_INVALIDARG},
        {"CrosshairLineWidth", Setter(V, &I2::SetCrosshairLineWidth), Getter(V, &I2::GetCrosshairLineWidth), 2, 5, {}, S_OK, E_INVALIDARG},
        {"FramerateSampleSize", Setter(V, &I2::SetFramerateSampleSize), Getter(V, &I2::GetFramerateSampleSize), 50, 10, {0, -3, 32768}, E_FAIL, E_INVALIDARG},
        {"TranslationPercentage", Setter(V, &I2::SetTranslationPercentage), Getter(V, &I2::GetTranslationPercentage), 100, 50, {0, -5, kNaN, kInf}, E_INVALIDARG, E_POINTER},
        {"RotationPercentage", Setter(V, &I2::SetRotationPercentage), Getter(V, &I2::GetRotationPercentage), 100, 25, {0, -1, kNaN}, E_INVALIDARG, E_POINTER},
        {"EnableTransformationLimit", Setter(V, &I2::SetEnableTransformationLimit), Getter(V, &I2::GetEnableTransformationLimit), 0, 5, {}, S_OK, E_POINTER},
        {"AboveHeight", Setter(T, &INavTerrain::SetAboveHeight), Getter(T, &INavTerrain::GetAboveHeight), 0, 2.5, {kNaN}, E_INVALIDARG, E_FAIL},
        {"FollowNormalEnabled", Setter(T, &INavTerrain::SetFollowNormalEnabled), Getter(T, &INavTerrain::GetFollowNormalEnabled), 0, 9, {}, S_OK, E_FAIL},
        {"MinimumDistance", Setter(C, &INavCollision::SetMinimumDistance), Getter(C, &INavCollision::GetMinimumDistance), 0, 2, {kInf}, E_INVALIDARG, E_FAIL},
        {"Direction", Setter(C, &INavCollision::SetDirection), Getter(C, &INavCollision::GetDirection), 0, -5, {}, S_OK, E_FAIL},
    };
}

}  // namespace

TEST(Settings, InitialValueRoundTripRefusalsAndNullPointer) {
    for (const Setting& s : AllSettings()) {
        SCOPED_TRACE(s.name);
        // A new object for each row, so an initial value cannot have been changed by a setting
        // tested earlier.
        Objects o;
        double value = -1e30;
        ASSERT_EQ(S_OK, s.get(o, &value));
        EXPECT_FLOAT_EQ(static_cast<float>(s.initial), static_cast<float>(value));

        EXPECT_EQ(S_OK, s.set(o, s.roundTrip));
        ASSERT_EQ(S_OK, s.get(o, &value));
        EXPECT_FLOAT_EQ(static_cast<float>(s.roundTrip), static_cast<float>(value));

        // Runs after the round trip so that the field holds a known value different from the
        // initial one. For FramerateSampleSize the field is 10, and after each of 0, -3 and 32768
        // is refused with E_FAIL it must still read 10; a setter that stored the value or fell
        // back to 50 would be caught.
        for (double bad : s.refused) {
            EXPECT_EQ(s.refusedCode, s.set(o, bad)) << "value " << bad;
            ASSERT_EQ(S_OK, s.get(o, &value));
            EXPECT_FLOAT_EQ(static_cast<float>(s.roundTrip), static_cast<float>(value)) << "field changed by " << bad;
        }
        EXPECT_EQ(s.nullCode, s.get(o, nullptr));
    }
}

TEST(Settings, PercentagesAreStoredAsScale) {
    auto v = vt::CreateVantor();
    EXPECT_EQ(S_OK, v->SetTranslationPercentage(50));
    float f = 0;
    EXPECT_EQ(S_OK, v->GetTranslationPercentage(&f));
    EXPECT_FLOAT_EQ(50.0f, f);
    EXPECT_EQ(S_OK, v->SetRotationPercentage(12.5f));
    EXPECT_EQ(S_OK, v->GetRotationPercentage(&f));
    EXPECT_FLOAT_EQ(12.5f, f);
}

TEST(Settings, CollisionMinDistanceIsOneFieldBehindTwoInterfaces) {
    auto v = vt::CreateVantor();
    auto c = vt::Query<INavCollision>(v);
    auto t = vt::Query<INavTerrain>(v);
    // Written through one interface and read through the other, then the other way round, so a
    // copy kept in step in just one direction would fail.
    EXPECT_EQ(S_OK, v->SetCollisionMinDistance(2));
    float f = 0;
    EXPECT_EQ(S_OK, c->GetMinimumDistance(&f));
    EXPECT_EQ(2.0f, f);
    EXPECT_EQ(S_OK, c->SetMinimumDistance(3));
    EXPECT_EQ(S_OK, v->GetCollisionMinDistance(&f));
    EXPECT_EQ(3.0f, f);
    // SetNavYawEnabled and SetFollowNormalEnabled are different fields.
    EXPECT_EQ(S_OK, v->SetNavYawEnabled(0));
    LONG b = -1;
    EXPECT_EQ(S_OK, t->GetFollowNormalEnabled(&b));
    EXPECT_EQ(0, b);
    EXPECT_EQ(S_OK, t->SetFollowNormalEnabled(1));
    // This read decides the matter: NavYawEnabled was set to 0 and FollowNormalEnabled to 1 after
    // it, so a shared field would give 1 here.
    EXPECT_EQ(S_OK, v->GetNavYawEnabled(&b));
    EXPECT_EQ(0, b);
}

TEST(Settings, AccessorsCallNoHost) {
    fake::FakeHost host;
    {
        auto v = vt::CreateVantor();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        // Binding itself calls the host, so the log is emptied before the accessors run.
        host.ClearCalls();
        for (const Setting& s : AllSettings()) {
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test.
            if (std::string(s.name).rfind("Crosshair", 0) == 0) continue;  // the crosshair setters talk to the overlay
            Objects o;
            // The Objects constructor made an unbound object of its own; all three members are
            // replaced so that each call goes to the one bound to the host.
            o.v = v;
            o.terrain = vt::Query<INavTerrain>(v);
            o.collision = vt::Query<INavCollision>(v);
            double value;
            s.set(o, s.roundTrip);
            s.get(o, &value);
        }
        // The message after << is evaluated only when the assertion fails, that is when there is a
        // first call to name.
        EXPECT_TRUE(host.Calls().empty()) << host.Calls().front().method;
    }
    EXPECT_EQ(0, host.LiveReferences());
}
