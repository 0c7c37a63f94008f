// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairsEnabled(LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairColor(DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairLineWidth(INT) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairPos(LONG, LONG) { return E_NOTIMPL; }
HRESULT CVantor::CreateCrosshair() { return E_NOTIMPL; }
HRESULT CVantor::UpdateCrosshair() { return E_NOTIMPL; }
void CVantor::DeleteCrosshair() {}
