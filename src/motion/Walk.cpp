// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Navigate(float, float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Explore(float, float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Fly(float, float, float, float) { return E_NOTIMPL; }
