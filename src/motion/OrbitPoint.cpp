// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SelectOrbitPoint(LONG, LONG, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SetRotatePoint(LONG) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::SetInitialRotatePoint() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetAutoOrbitPoint(float*) { return E_NOTIMPL; }
void CVantor::UpdateAutoOrbitPoint() {}
float CVantor::GetOrbitPointDeviation(IHostCameraFrame*) { return 0.0f; }
