// Timer clients for tests.
#pragma once

#include "vantor/InterfaceMap.h"
#include "vantor/vantor.h"

namespace vt {

// The smallest timer client: counts its ticks.
class CountingSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv).Identity(this).Entry(static_cast<INavTimerSink*>(this)).Answer();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE NavTimer(float) override {
        ++ticks;
        return S_OK;
    }
    int ticks = 0;
    ULONG m_cRef = 1;
};

}  // namespace vt
