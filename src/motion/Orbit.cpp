// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Examine(float, float, float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Pitch(float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::Twist(float) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::RotateViewpoint(float, float, float) { return E_NOTIMPL; }
