// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Seek(LONG, LONG, float, LONG, float*) { return E_NOTIMPL; }
