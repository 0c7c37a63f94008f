// Shared pieces of the frame tests: a recording timer client, the manual clock
// with a message pump, and a Vantor object bound to a fake host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/TestUtil.h"
#include "vantor_platform.h"

namespace frame_test {

constexpr DWORD kTimerPeriodMs = 20;

// A timer client that records the rates it receives. It lives on the test's
// stack; its reference count only proves that nobody keeps a reference.
class RecordingSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_INavTimerSink) return E_NOINTERFACE;
        *ppv = static_cast<INavTimerSink*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override {
        rates.push_back(fFramerate);
        if (onTick) onTick();
        return result;
    }

    std::vector<float> rates;
    std::function<void()> onTick;  // runs inside NavTimer
    HRESULT result = S_OK;
    ULONG m_cRef = 1;
};

// Runs the thread's message loop until no timer is due; the number of messages dispatched.
inline int PumpMessages() {
    MSG msg;
    int n = 0;
    while (n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

// One timer period passes on the manual clock and the due timers fire.
inline void Tick() {
    PlatformAdvanceClock(kTimerPeriodMs);
    PumpMessages();
}

// The rate a tick reports for a mean frame time (seconds), as the timer works it out.
inline float RateFor(double dMean) { return static_cast<float>(dMean < 0.0001 ? 10.0 : 1.0 / dMean); }

// A bound object on a fake host with the manual clock running. Every test ends
// with no host reference live and no timer left on the thread.
class BoundFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformSetManualClock(TRUE, 1000);
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        utils = vt::Query<INavUtils>(v);
        listener = vt::Query<IHostFrameListener>(v);
    }
    void Bind() {
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        host.ClearCalls();
    }
    // Between calls only the binding's view, viewport and camera are held.
    void ExpectOnlyBindingHeld() const { EXPECT_EQ(3, host.LiveReferences()); }
    // The rate that the next tick gives the registered client `sink`.
    float NextRate() {
        sink.rates.clear();
        Tick();
        EXPECT_EQ(1u, sink.rates.size());
        return sink.rates.empty() ? -1.0f : sink.rates.back();
    }
    void TearDown() override {
        listener = nullptr;
        utils = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }

    fake::FakeHost host;
    ComPtr<IVantor2> v;
    ComPtr<INavUtils> utils;
    ComPtr<IHostFrameListener> listener;
    RecordingSink sink;
};

}  // namespace frame_test
