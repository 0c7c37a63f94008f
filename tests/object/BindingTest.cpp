// Host binding: the three steps, their failures, rebinding and release.
#include <gtest/gtest.h>

#include "support/TestUtil.h"

// The pointer starts as a non-null dummy, so the last check proves that the getter writes null to
// it. Having no view bound is not an error for the getter: it still returns S_OK.
TEST(Binding, NullArgumentAndUnboundGetter) {
    auto v = vt::CreateVantor();
    EXPECT_EQ(E_INVALIDARG, v->SetView3DObjectInterface(nullptr));
    EXPECT_EQ(E_INVALIDARG, v->GetView3DObjectInterface(nullptr));
    IUnknown* p = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(S_OK, v->GetView3DObjectInterface(&p));
    EXPECT_EQ(nullptr, p);
}

// The three references are the view, the viewport and the camera. Of the three steps only
// GetCamera appears in the call record, since the other two are interface queries.
TEST(Binding, StepsInOrderAndGetterGivesTheHostView) {
    fake::FakeHost host;
    {
        auto v = vt::CreateVantor();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        EXPECT_EQ(std::vector<std::string>{"GetCamera"}, host.Sequence());
        EXPECT_EQ(3, host.LiveReferences());
        ComPtr<IUnknown> got;
        ASSERT_EQ(S_OK, v->GetView3DObjectInterface(&got));
        ComPtr<IHostView> view;
        ASSERT_EQ(S_OK, QueryTo(host.View(), view));
        // The getter returns the IHostView obtained during binding, seen as IUnknown, so the
        // pointer is compared with a fresh query for that interface and not with the argument that
        // was passed in.
        EXPECT_EQ(static_cast<IUnknown*>(view.Get()), got.Get());
    }
    EXPECT_EQ(0, host.LiveReferences());
}

// Each step keeps what it obtained even when a later one fails, so the references left are 0, 1
// and 2 as the failure moves from the view to the viewport to the camera.
TEST(Binding, StopsAtTheFirstFailure) {
    struct Case {
        const char* what;
        std::function<void(fake::FakeHost&)> setup;
        HRESULT expected;
        bool viewBound;
        LONG liveAfter;  // host references the object holds after the failure
    };
    // Distinct from E_NOINTERFACE, to show that a GetCamera failure reaches the caller with its
    // own code.
    const HRESULT kCameraFailure = static_cast<HRESULT>(0x80041234u);
    const Case cases[] = {
        {"no IHostView", [](fake::FakeHost& h) { h.SetMissing("IHostView"); }, E_NOINTERFACE, false, 0},
        {"no viewport", [](fake::FakeHost& h) { h.SetMissing("IHostViewport"); }, E_NOINTERFACE, true, 1},
        {"no camera", [&](fake::FakeHost& h) { h.SetResult("GetCamera", kCameraFailure); }, kCameraFailure, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeHost host;
        c.setup(host);
        {
            auto v = vt::CreateVantor();
            EXPECT_EQ(c.expected, v->SetView3DObjectInterface(host.View()));
            // Counted before the getter is called, because the pointer it hands out holds a
            // reference of its own.
            EXPECT_EQ(c.liveAfter, host.LiveReferences());
            ComPtr<IUnknown> got;
            // The getter succeeds in every case. Its result is non-null as soon as the view step
            // has passed, so a non-null view does not mean that the binding as a whole succeeded.
            EXPECT_EQ(S_OK, v->GetView3DObjectInterface(&got));
            EXPECT_EQ(c.viewBound, static_cast<bool>(got));
        }
        EXPECT_EQ(0, host.LiveReferences());
    }
}

// All three interfaces of the first host must be let go while the object is still alive, not just
// when it is destroyed.
TEST(Binding, SecondBindingReleasesTheFirst) {
    fake::FakeHost first, second;
    {
        auto v = vt::CreateVantor();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(first.View()));
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(second.View()));
        EXPECT_EQ(0, first.LiveReferences());
        EXPECT_EQ(3, second.LiveReferences());
        ComPtr<IUnknown> got;
        ASSERT_EQ(S_OK, v->GetView3DObjectInterface(&got));
        ComPtr<IHostView> view;
        ASSERT_EQ(S_OK, QueryTo(second.View(), view));
        EXPECT_EQ(static_cast<IUnknown*>(view.Get()), got.Get());
    }
    EXPECT_EQ(0, second.LiveReferences());
}

TEST(Binding, RebindingAfterAFailedStepKeepsLaterFields) {
    // A failing viewport query leaves the camera of an earlier binding in place
    // until the object goes; nothing leaks either way.
    fake::FakeHost good, noViewport;
    noViewport.SetMissing("IHostViewport");
    {
        auto v = vt::CreateVantor();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(good.View()));
        // The new view replaces the old one and the old viewport is released, but the sequence
        // stops before the camera step. The object then holds a view from one host and a camera
        // from the other.
        EXPECT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(noViewport.View()));
        EXPECT_EQ(1, good.LiveReferences());        // the camera of the first binding
        EXPECT_EQ(1, noViewport.LiveReferences());  // the new view
    }
    EXPECT_EQ(0, good.LiveReferences());
    EXPECT_EQ(0, noViewport.LiveReferences());
}
