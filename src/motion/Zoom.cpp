// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Zoom(float) { return E_NOTIMPL; }
