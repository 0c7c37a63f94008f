// The timer client of the tests.
#pragma once

#include <functional>
#include <vector>

#include "vantor/InterfaceMap.h"
#include "vantor/vantor.h"

namespace vt {

// Asks a TimerSink to keep every rate. Off by default: the vector grows as it
// records, and the allocation tests count the allocations of a tick.
constexpr bool kRecordRates = true;

// A timer client that counts its ticks and, when asked, records the rates it
// receives. It lives on the test's stack; its reference count only proves that
// nobody keeps a reference.
class TimerSink final : public INavTimerSink {
public:
    explicit TimerSink(bool bRecordRates = false) : m_bRecordRates(bRecordRates) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv).Identity(this).Entry(static_cast<INavTimerSink*>(this)).Answer();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override {
        ++ticks;
        if (m_bRecordRates) rates.push_back(fFramerate);
        if (onTick) onTick();
        return result;
    }

    int ticks = 0;
    std::vector<float> rates;
    std::function<void()> onTick;  // runs inside NavTimer
    HRESULT result = S_OK;         // what NavTimer returns
    ULONG m_cRef = 1;

private:
    bool m_bRecordRates;
};

}  // namespace vt
