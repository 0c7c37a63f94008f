// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::ZoomArea(HWND, LONG, LONG, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::ZoomAreaErase(HWND, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
void CVantor::DrawZoomAreaRect(HWND, LONG, LONG, LONG, LONG) {}
