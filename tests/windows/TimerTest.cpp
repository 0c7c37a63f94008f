// The timer service on the system's thread timers: ticks reach NavTimer through
// a real message loop, about every 20 ms, with the rate from the host's frames.
#include <vector>

#include "WinTestSupport.h"
#include "support/FakeHost.h"

using namespace wintest;

namespace {

class CSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INavTimerSink)) {
            *ppv = static_cast<INavTimerSink*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_cRef); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_cRef); }
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override {
        m_aTicks.push_back(GetTickCount());
        m_aRates.push_back(fFramerate);
        return S_OK;
    }

    LONG m_cRef = 1;
    std::vector<DWORD> m_aTicks;
    std::vector<float> m_aRates;
};

class Timer : public RegisteredSuite {};

TEST_F(Timer, TicksReachNavTimerThroughTheMessageLoop) {
    fake::FakeHost host;
    host.frameTime2 = 0.04;  // seconds per frame: 25 frames per second
    CSink sink;
    {
        ComPtr<IVantor2> v = CreateByClsid<IVantor2>();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        ComPtr<INavUtils> utils;
        ASSERT_EQ(S_OK, v.As(utils));
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        EXPECT_EQ(1u, host.ListenerCount());

        // Before any frame the rate is 10 per second.
        constexpr size_t kTicks = 10;
        ASSERT_TRUE(PumpUntil([&] { return sink.m_aTicks.size() >= kTicks; }, 5000)) << sink.m_aTicks.size() << " ticks";
        for (float f : sink.m_aRates) EXPECT_FLOAT_EQ(10.0f, f);
        // Ticks are about 20 ms apart (coarse bounds: the machine may be busy).
        const double dMeanMs = static_cast<double>(sink.m_aTicks.back() - sink.m_aTicks.front()) / (sink.m_aTicks.size() - 1);
        EXPECT_GE(dMeanMs, 15.0);
        EXPECT_LE(dMeanMs, 150.0);

        // A frame of the host: the next ticks carry its rate.
        EXPECT_EQ(1, host.FireFrameEnd());
        const size_t nBefore = sink.m_aRates.size();
        ASSERT_TRUE(PumpUntil([&] { return sink.m_aRates.size() >= nBefore + 2; }, 5000));
        EXPECT_FLOAT_EQ(25.0f, sink.m_aRates.back());

        // No tick after the last client unregistered.
        ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
        const size_t nAtStop = sink.m_aTicks.size();
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(nAtStop, sink.m_aTicks.size());
    }
    EXPECT_EQ(1, sink.m_cRef);  // held without references
    EXPECT_EQ(0, host.LiveReferences());
}

}  // namespace
