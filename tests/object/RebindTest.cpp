// Rebinding while timer clients are registered: the frame listener moves to the
// new view, so the old view's list does not keep the object alive.
#include <gtest/gtest.h>

#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace {

TEST(Rebinding, MovesTheFrameListenerToTheNewView) {
    fake::FakeHost first, second;
    vt::TimerSink sink;
    {
        auto v = vt::CreateVantor();
        auto utils = vt::Query<INavUtils>(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(first.View()));
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        ASSERT_EQ(1u, first.ListenerCount());

        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(second.View()));
        EXPECT_EQ(0u, first.ListenerCount());
        EXPECT_EQ(0, first.LiveReferences());
        EXPECT_EQ(1u, second.ListenerCount());
        EXPECT_EQ(1, second.FireFrameEnd());

        ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
        EXPECT_EQ(0u, second.ListenerCount());
    }
    EXPECT_EQ(0, first.LiveReferences());
    EXPECT_EQ(0, second.LiveReferences());
}

// A failed rebinding still takes the listener out of the old view's list.
TEST(Rebinding, FailedBindingLeavesNoListenerBehind) {
    fake::FakeHost first;
    vt::TimerSink sink;
    struct NotAView final : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } notAView;
    {
        auto v = vt::CreateVantor();
        auto utils = vt::Query<INavUtils>(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(first.View()));
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        EXPECT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(&notAView));
        EXPECT_EQ(0u, first.ListenerCount());
        EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    }
    EXPECT_EQ(0, first.LiveReferences());
}

}  // namespace
