// Not built yet.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Pick3DPoint(LONG, LONG, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::RayIntersect(LONG, LONG, float*, float*, float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetBBoxData(float*, float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetScreenExtents(float*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetCurrentUpAxis(INT*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CVantor::GetMeasurementUnits(INT*) { return E_NOTIMPL; }
