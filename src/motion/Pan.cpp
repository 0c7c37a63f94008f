// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Pan(float, float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Slide(float, float) { return E_NOTIMPL; }
