// The COM side of the zoom along the view axis: each method checks its
// arguments and the binding, then lends the zoom controller the bound camera.
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Zoom(float fZoom) {
    VANTOR_RECORD(kRec_IVantor_Zoom, fZoom);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fZoom);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_zoom.Zoom(camera, m_scales, fZoom);
}

HRESULT STDMETHODCALLTYPE CVantor::Dolly(float fFactor) {
    VANTOR_RECORD(kRec_IVantor4_Dolly, fFactor);
    VANTOR_REQUIRE_FINITE(fFactor);
    if (!(fFactor > 0.0f)) return E_INVALIDARG;
    if (!m_pHostCamera) return E_FAIL;
    StopGestureMotion();
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_zoom.Dolly(camera, m_scales, fFactor);
}
