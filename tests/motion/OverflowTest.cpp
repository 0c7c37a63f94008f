// Finite amounts whose products overflow a float: refused with E_INVALIDARG
// before any host call that would move the camera, so no infinity reaches the host.
#include <cfloat>
#include <functional>

#include "MotionFixture.h"

namespace {

class Overflow : public motiontest::BoundFixture {
protected:
    void SetUp() override {
        BoundFixture::SetUp();
        Bind();
    }
    // No call that changes the camera was made, and no call carried a NaN or an infinity.
    void ExpectCameraUntouched(const char* name) {
        static const char* kMoves[] = {"RotateAboutTarget", "RotateAboutEye", "Translate", "SetDistance", "SetTargetDistance",
                                       "Roll", "FitSphere", "SetTarget", "SetEye", "SetUp", "SetHeight", "Interpolate"};
        for (const char* m : kMoves) EXPECT_EQ(0u, host.Count(m)) << name << ": " << m;
        for (const fake::Call& c : host.Calls())
            for (double a : c.args) EXPECT_TRUE(std::isfinite(a)) << name << ": " << c.method;
    }
};

TEST_F(Overflow, MotionsRefuseAmountsTheyCannotScale) {
    struct Case {
        const char* name;
        std::function<void(IVantor2*, INavTerrain*, fake::FakeHost&)> setup;
        std::function<HRESULT(IVantor2*, IVantor3*)> motion;
    } cases[] = {
        {"Examine", nullptr, [](IVantor2* p, IVantor3*) { return p->Examine(FLT_MAX, FLT_MAX, 0); }},
        {"Pitch", nullptr, [](IVantor2* p, IVantor3*) { return p->Pitch(FLT_MAX); }},
        {"Twist at 200 percent", [](IVantor2* p, INavTerrain*, fake::FakeHost&) { p->SetEnableTransformationLimit(1), p->SetRotationPercentage(200); },
         [](IVantor2* p, IVantor3*) { return p->Twist(FLT_MAX); }},
        {"Pan", nullptr, [](IVantor2* p, IVantor3*) { return p->Pan(FLT_MAX, 0); }},
        {"Slide", [](IVantor2*, INavTerrain* t, fake::FakeHost&) { t->SetAboveHeight(1e18f); },
         [](IVantor2*, IVantor3* p) { return p->Slide(1e10f, 0); }},
        {"Navigate turn", nullptr, [](IVantor2* p, IVantor3*) { return p->Navigate(0, FLT_MAX); }},
        {"Navigate step in a huge scene", [](IVantor2* p, INavTerrain*, fake::FakeHost& h) {
             h.bboxMax[0] = h.bboxMax[1] = h.bboxMax[2] = 1e30f;
             p->SetEnableTransformationLimit(1), p->SetTranslationPercentage(FLT_MAX);
         },
         [](IVantor2* p, IVantor3*) { return p->Navigate(1, 0); }},
        {"Explore turn", [](IVantor2*, INavTerrain* t, fake::FakeHost&) { t->SetAboveHeight(1); },
         [](IVantor2*, IVantor3* p) { return p->Explore(0, 1e19f); }},
        {"Explore step", [](IVantor2*, INavTerrain* t, fake::FakeHost&) { t->SetAboveHeight(1e30f); },
         [](IVantor2*, IVantor3* p) { return p->Explore(1e5f, 0); }},
        {"Fly", nullptr, [](IVantor2* p, IVantor3*) { return p->Fly(0.1f, FLT_MAX, FLT_MAX, 0); }},
        {"ZoomWindow", nullptr, [](IVantor2* p, IVantor3*) { return p->ZoomWindowExt(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, 0); }},
    };
    for (const Case& c : cases) {
        auto v2 = vt::CreateVantor();
        ASSERT_EQ(S_OK, v2->SetView3DObjectInterface(host.View()));
        ComPtr<IVantor3> p3 = vt::Query<IVantor3>(v2);
        ComPtr<INavTerrain> terrain = vt::Query<INavTerrain>(v2);
        ASSERT_EQ(S_OK, v2->SetNavYawEnabled(0));
        host.bboxMax[0] = host.bboxMax[1] = host.bboxMax[2] = 1.0f;
        if (c.setup) c.setup(v2.Get(), terrain.Get(), host);
        host.ClearCalls();
        EXPECT_EQ(E_INVALIDARG, c.motion(v2.Get(), p3.Get())) << c.name;
        ExpectCameraUntouched(c.name);
    }
}

// A camera or scene so far out that a standard pose or a seek would overflow:
// refused (or, for the orbit point, the overflowing distance is not sent).
TEST_F(Overflow, FarCamerasAndScenesSendNoInfinity) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeHost&)> setup;
        std::function<HRESULT(IVantor2*)> call;
        HRESULT expected;
    } cases[] = {
        {"AlignView", [](fake::FakeHost& h) { h.pose.target[0] = FLT_MAX; h.pose.eye[0] = -FLT_MAX; },
         [](IVantor2* p) { return p->AlignView(0); }, E_INVALIDARG},
        {"Level", [](fake::FakeHost& h) { h.pose.target[1] = FLT_MAX; h.pose.eye[1] = -FLT_MAX; },
         [](IVantor2* p) { return p->Level(2, 1, 0); }, E_INVALIDARG},
        {"ViewAll", [](fake::FakeHost& h) { h.bboxMin[0] = -FLT_MAX; h.bboxMax[0] = FLT_MAX; },
         [](IVantor2* p) { return p->ViewAll(); }, E_INVALIDARG},
        {"Seek", [](fake::FakeHost& h) { h.pose.eye[0] = -FLT_MAX; h.pickResult = S_OK; h.pickPoint[0] = FLT_MAX; },
         [](IVantor2* p) { float w[3]; return p->Seek(100, 100, 0.5f, 0, w); }, E_INVALIDARG},
        {"SelectOrbitPoint", [](fake::FakeHost& h) { h.pose.eye[0] = -FLT_MAX; h.pickResult = S_OK; h.pickPoint[0] = FLT_MAX; },
         [](IVantor2* p) { float w[3]; return p->SelectOrbitPoint(100, 100, w); }, S_OK},
    };
    for (const Case& c : cases) {
        fake::FakeHost h;
        c.setup(h);
        auto w = vt::CreateVantor();
        ASSERT_EQ(S_OK, w->SetView3DObjectInterface(h.View()));
        h.ClearCalls();
        EXPECT_EQ(c.expected, c.call(w.Get())) << c.name;
        for (const fake::Call& call : h.Calls())
            for (double a : call.args) EXPECT_TRUE(std::isfinite(a)) << c.name << ": " << call.method;
        EXPECT_EQ(0u, h.Count("SetEye") + h.Count("SetDistance") + h.Count("FitSphere") + h.Count("SetTargetDistance"))
            << c.name;
    }
}

// An accelerated zoom whose factor overflows keeps its amount.
TEST_F(Overflow, AcceleratedZoomRefusesAnOverflowingAmount) {
    ASSERT_EQ(S_OK, v->SetAccelMultiplier(FLT_MAX));
    TickTimer();
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v->MotionStarting());
    host.ClearCalls();
    EXPECT_EQ(E_INVALIDARG, v->Zoom(FLT_MAX));
    ExpectCameraUntouched("Zoom");
}

// A zoom whose scaled distance overflows keeps its state: the next zoom at a
// sane percentage moves exactly as on a fresh object.
TEST_F(Overflow, ZoomRefusesAnOverflowingScaledDistance) {
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(FLT_MAX));
    ASSERT_EQ(S_OK, v->MotionStarting());
    host.ClearCalls();
    EXPECT_EQ(E_INVALIDARG, v->Zoom(-1e6f));
    ExpectCameraUntouched("Zoom");
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(100));
    ASSERT_EQ(S_OK, v->Zoom(0.2f));
    const double dDistance = vt::ArgsOf(host, "SetDistance").at(0);

    fake::FakeHost fresh;
    auto w = vt::CreateVantor();
    ASSERT_EQ(S_OK, w->SetView3DObjectInterface(fresh.View()));
    ASSERT_EQ(S_OK, w->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, w->MotionStarting());
    ASSERT_EQ(S_OK, w->Zoom(0.2f));
    EXPECT_EQ(vt::ArgsOf(fresh, "SetDistance").at(0), dDistance);
}

// A projection that turns orthographic between two zooms without a re-sync has
// no reference height yet: none is sent.
TEST_F(Overflow, ZoomSendsNoHeightBeforeAReferenceHeightIsTaken) {
    ASSERT_EQ(S_OK, v->MotionStarting());
    ASSERT_EQ(S_OK, v->Zoom(0.1f));
    host.pose.projection = fake::Projection::Orthographic;
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Zoom(-0.3f));
    EXPECT_EQ(0u, host.Count("SetHeight"));
    EXPECT_EQ(1u, host.Count("SetDistance"));
    // The next drag takes the reference and the height follows again.
    ASSERT_EQ(S_OK, v->MotionStarting());
    host.ClearCalls();
    ASSERT_EQ(S_OK, v->Zoom(0.1f));
    ASSERT_EQ(1u, host.Count("SetHeight"));
    EXPECT_GT(vt::ArgsOf(host, "SetHeight")[0], 0.0);
}

}  // namespace
