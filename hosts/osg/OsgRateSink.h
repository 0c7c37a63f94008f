// The application's timer client: with one registered the component samples
// frame times (its acceleration) and redraws the rubber band after each frame.
// It lives on the application's stack, so its counts are fixed.
#pragma once

#include "vantor/vantor.h"

namespace osghost {

class CRateSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_INavTimerSink)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE NavTimer(float) override { return S_OK; }
};

}  // namespace osghost
