// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::ZoomWindow(float, float, float, float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::ZoomWindowExt(float, float, float, float, INT) { return E_NOTIMPL; }
