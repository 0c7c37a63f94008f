// The timer service on the system's thread timers: ticks reach NavTimer through
// a real message loop, about every 20 ms, with the rate from the host's frames.
#include <atomic>
#include <thread>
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

namespace {

// Records the thread of every tick.
class CThreadSink final : public INavTimerSink {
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
    HRESULT STDMETHODCALLTYPE NavTimer(float) override {
        (GetCurrentThreadId() == m_dwOwner ? m_nOwnThread : m_nOtherThread)++;
        return S_OK;
    }
    std::atomic<DWORD> m_dwOwner{0};
    std::atomic<int> m_nOwnThread{0}, m_nOtherThread{0};
    std::atomic<LONG> m_cRef{1};
};

// Two single-threaded apartments, each with an object that has a timer client
// and a message loop of its own: each thread's ticks reach its own object. Wine
// hands out thread-timer identifiers per thread, so both timers may share one.
TEST_F(Timer, TwoApartmentsEachTickTheirOwnObject) {
    constexpr int kThreads = 2;
    constexpr DWORD kRunMs = 600;
    CThreadSink sinks[kThreads];
    HRESULT hrInit[kThreads] = {E_FAIL, E_FAIL};
    bool bRegistered[kThreads] = {};
    std::atomic<int> nReady{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            hrInit[t] = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            sinks[t].m_dwOwner = GetCurrentThreadId();
            {
                ComPtr<INavUtils> utils;
                CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_INavUtils, reinterpret_cast<void**>(&utils));
                bRegistered[t] = utils && SUCCEEDED(utils->RegisterInterestInTimer(&sinks[t]));
                // Both loops run at the same time.
                ++nReady;
                while (nReady.load() < kThreads) Sleep(1);
                PumpUntil([] { return false; }, kRunMs);
                if (bRegistered[t]) utils->UnregisterInterestInTimer(&sinks[t]);
            }
            if (SUCCEEDED(hrInit[t])) CoUninitialize();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(SUCCEEDED(hrInit[t]));
        EXPECT_TRUE(bRegistered[t]);
        // About 30 in 600 ms; coarse, for a busy machine.
        EXPECT_GE(sinks[t].m_nOwnThread.load(), 8);
        EXPECT_EQ(0, sinks[t].m_nOtherThread.load());
        EXPECT_EQ(1, sinks[t].m_cRef.load());
    }
}

}  // namespace
