// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::VectorSubtract(float*, float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::VectorDistance(float*, float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::VectorMagnitude(float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::VectorInit(float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::VectorNormalize(float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetCursorDeltaAngle(float, float, float, float, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::RotateVectorAboutViewMatrix(float*, float*) { return E_NOTIMPL; }
