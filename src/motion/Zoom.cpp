// Zoom: moves the eye toward or away from the target (and scales an orthographic
// view), remembering a reference distance B and an accumulated amount z. The
// distance set is f × B with f = 1 / (2z + 1): z = 0 is the reference itself,
// positive z closer, z toward -0.5 farther.
#include <algorithm>

#include "object/Vantor.h"

namespace {

float ReadDistance(IHostCamera* pCamera) {
    float s = 1.0f;
    float f = 0.0f;
    if (SUCCEEDED(pCamera->GetDistance(&f))) s = f;
    return s;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Zoom(float fZoom) {
    VANTOR_RECORD(kRec_IVantor_Zoom, fZoom);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fZoom);

    ComPtr<IHostCameraState> pState;
    m_pHostCamera->GetState(&pState);
    ComPtr<IHostOrthoCamera> pOrtho;
    if (pState) pState.As(pOrtho);

    // The scene size; stays unknown (negative) when the host has no bounds.
    if (m_fBBoxRadius < 0.0f) GetBBoxData(nullptr, &m_fBBoxRadius);

    if (m_zoom.NeedsResync()) {
        // Has something other than Zoom changed the distance (or the view height)?
        const float s = ReadDistance(m_pHostCamera.Get());
        float fHeight = 1.0f;
        if (pOrtho) {
            float f = 0.0f;
            if (SUCCEEDED(pOrtho->GetHeight(&f))) fHeight = f;
        }
        m_zoom.Resync(s, fZoom, m_fBBoxRadius, pOrtho ? &fHeight : nullptr);
    }

    if (m_scales.bAccelEnabled) {
        fZoom = AcceleratedZoom(fZoom, m_scales.fAccelScale, ReadDistance(m_pHostCamera.Get()), m_fBBoxRadius);
        // An accelerated amount that overflows is refused before the amount is kept.
        VANTOR_REQUIRE_FINITE(fZoom);
    }

    const ZoomStepResult step = ZoomStep(fZoom, m_zoom.Amount(), m_zoom.RefDistance());
    float fDistance = step.fDistance;
    // The stored distance includes the scale, so the next re-sync compares like with like.
    if (m_scales.bTransformationLimit) fDistance *= m_scales.fTranslationScale;
    // A scaled distance that overflows is refused before the zoom state changes.
    VANTOR_REQUIRE_FINITE(fDistance);
    m_zoom.Commit(step.fAmount, fDistance);

    // A reference height never taken (the projection became orthographic after the
    // last re-sync) is not a height: the view height waits for the next re-sync.
    if (pOrtho && m_zoom.RefHeight() > 0.0f)
        pOrtho->SetHeight(std::min(step.fFactor * m_zoom.RefHeight(), kZoomLargestDistance));
    m_pHostCamera->SetDistance(fDistance);
    return S_OK;
}
