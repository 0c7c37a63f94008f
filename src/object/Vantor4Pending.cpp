// IVantor4 methods not built yet: they answer E_NOTIMPL, and QueryInterface does not
// hand out IVantor4 until every method is built. Each moves to its subsystem's file.
#include "object/Vantor.h"

HRESULT CVantor::ZoomToPixel(LONG /*x*/, LONG /*y*/, float /*fFactor*/) { return E_NOTIMPL; }
HRESULT CVantor::Dolly(float /*fFactor*/) { return E_NOTIMPL; }
HRESULT CVantor::SetOrbitStyle(INT /*iStyle*/) { return E_NOTIMPL; }
HRESULT CVantor::GetOrbitStyle(INT* /*pStyle*/) { return E_NOTIMPL; }
HRESULT CVantor::Orbit(float /*fX*/, float /*fY*/) { return E_NOTIMPL; }
HRESULT CVantor::SetElevationLimits(float /*fMinDegrees*/, float /*fMaxDegrees*/) { return E_NOTIMPL; }
HRESULT CVantor::GetElevationLimits(float* /*pMinDegrees*/, float* /*pMaxDegrees*/) { return E_NOTIMPL; }
HRESULT CVantor::SetOrbitUpAxis(INT /*iUpAxis*/) { return E_NOTIMPL; }
HRESULT CVantor::GetOrbitUpAxis(INT* /*pUpAxis*/) { return E_NOTIMPL; }
HRESULT CVantor::BeginGesture() { return E_NOTIMPL; }
HRESULT CVantor::EndGesture() { return E_NOTIMPL; }
HRESULT CVantor::SetInertiaEnabled(LONG /*bEnabled*/) { return E_NOTIMPL; }
HRESULT CVantor::GetInertiaEnabled(LONG* /*pEnabled*/) { return E_NOTIMPL; }
HRESULT CVantor::SetInertiaHalfLife(float /*fSeconds*/) { return E_NOTIMPL; }
HRESULT CVantor::GetInertiaHalfLife(float* /*pSeconds*/) { return E_NOTIMPL; }
HRESULT CVantor::SetAutoRotateSpeed(float /*fDegreesPerSecond*/) { return E_NOTIMPL; }
HRESULT CVantor::GetAutoRotateSpeed(float* /*pDegreesPerSecond*/) { return E_NOTIMPL; }
HRESULT CVantor::StopMotion() { return E_NOTIMPL; }
HRESULT CVantor::SetHomeView() { return E_NOTIMPL; }
HRESULT CVantor::ResetHomeView() { return E_NOTIMPL; }
HRESULT CVantor::GoHome() { return E_NOTIMPL; }

