// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::RegisterInterestInTimer(INavTimerSink*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::UnregisterInterestInTimer(INavTimerSink*) { return E_NOTIMPL; }
void CVantor::OnNavTimer() {}
void CALLBACK CVantor::NavTimerProc(HWND, UINT, UINT_PTR, DWORD) {}
