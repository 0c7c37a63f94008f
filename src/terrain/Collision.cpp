// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Update(LONG, LONG, LONG*, float*) { return E_NOTIMPL; }
