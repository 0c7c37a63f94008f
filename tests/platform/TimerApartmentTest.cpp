// Two apartments: two threads, each with its own object and message loop. The
// platform hands out timer identifiers per thread (as Wine does), so both
// objects' timers carry the same identifier; each tick must still reach the
// object whose thread made the timer, on that thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/TestUtil.h"
#include "vantor/InterfaceMap.h"
#include "vantor_platform.h"

namespace {

class CThreadSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv).Identity(this).Entry(static_cast<INavTimerSink*>(this)).Answer();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE NavTimer(float) override {
        (std::this_thread::get_id() == m_owner ? m_nOwnThread : m_nOtherThread)++;
        return S_OK;
    }
    std::thread::id m_owner;
    std::atomic<int> m_nOwnThread{0}, m_nOtherThread{0};
    std::atomic<ULONG> m_cRef{1};
};

// Steps both loops through the same manual clock: the test advances it, then
// each thread pumps its messages once.
class CSteps {
public:
    void Release(int nStep) {
        std::lock_guard<std::mutex> lock(m_mx);
        m_nStep = nStep;
        m_cv.notify_all();
    }
    void WaitFor(int nStep) {
        std::unique_lock<std::mutex> lock(m_mx);
        m_cv.wait(lock, [&] { return m_nStep >= nStep; });
    }
    void Done() {
        std::lock_guard<std::mutex> lock(m_mx);
        ++m_nDone;
        m_cv.notify_all();
    }
    void WaitDone(int nCount) {
        std::unique_lock<std::mutex> lock(m_mx);
        m_cv.wait(lock, [&] { return m_nDone >= nCount; });
    }

private:
    std::mutex m_mx;
    std::condition_variable m_cv;
    int m_nStep = 0, m_nDone = 0;
};

TEST(TimerApartments, EachTickReachesTheObjectOfTheThreadThatMadeItsTimer) {
    constexpr int kThreads = 2, kTicks = 30;
    PlatformSetManualClock(TRUE, 1000);
    CThreadSink sinks[kThreads];
    UINT timerCounts[kThreads] = {};
    CSteps steps;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CThreadSink& sink = sinks[t];
            sink.m_owner = std::this_thread::get_id();
            ComPtr<INavUtils> utils = vt::CreateVantor<INavUtils>();
            const bool bRegistered = utils && SUCCEEDED(utils->RegisterInterestInTimer(&sink));
            timerCounts[t] = PlatformGetThreadTimerCount();
            steps.Done();
            for (int step = 1; step <= kTicks; ++step) {
                steps.WaitFor(step);
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
                steps.Done();
            }
            if (bRegistered) utils->UnregisterInterestInTimer(&sink);
        });
    }
    steps.WaitDone(kThreads);
    for (int step = 1; step <= kTicks; ++step) {
        PlatformAdvanceClock(20);
        steps.Release(step);
        steps.WaitDone(kThreads * (step + 1));
    }
    for (std::thread& th : threads) th.join();
    PlatformSetManualClock(FALSE, 0);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(1u, timerCounts[t]);
        EXPECT_EQ(kTicks, sinks[t].m_nOwnThread.load());
        EXPECT_EQ(0, sinks[t].m_nOtherThread.load());
        EXPECT_EQ(1u, sinks[t].m_cRef.load());
    }
}

}  // namespace
