// Zoom: moves the eye toward or away from the target (and scales an orthographic
// view), remembering a reference distance B and an accumulated amount z. The
// distance set is f × B with f = 1 / (2z + 1): z = 0 is the reference itself,
// positive z closer, z toward -0.5 farther.
#include "motion/ZoomController.h"

#include <algorithm>
#include <cmath>

namespace {

float ReadDistance(ICameraAccess& camera) {
    float s = 1.0f;
    float f = 0.0f;
    if (SUCCEEDED(camera.GetDistance(&f))) s = f;
    return s;
}

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

HRESULT CZoomController::Zoom(ICameraAccess& camera, const CMotionScales& scales, float fZoom) {
    const bool bOrtho = camera.Orthographic();
    // The scene size; stays unknown (negative) when the host has no bounds.
    const float fSceneSize = camera.SceneSize();

    if (m_zoom.NeedsResync()) {
        // Has something other than Zoom changed the distance (or the view height)?
        const float s = ReadDistance(camera);
        float fHeight = 1.0f;
        if (bOrtho) {
            float f = 0.0f;
            if (SUCCEEDED(camera.GetHeight(&f))) fHeight = f;
        }
        m_zoom.Resync(s, fZoom, fSceneSize, bOrtho ? &fHeight : nullptr);
    }

    if (scales.bAccelEnabled) {
        fZoom = AcceleratedZoom(fZoom, scales.fAccelScale, ReadDistance(camera), fSceneSize);
        // An accelerated amount that overflows is refused before the amount is kept.
        if (!Finite(fZoom)) return E_INVALIDARG;
    }

    const ZoomStepResult step = ZoomStep(fZoom, m_zoom.Amount(), m_zoom.RefDistance());
    float fDistance = step.fDistance;
    // The stored distance includes the scale, so the next re-sync compares like with like.
    if (scales.bTransformationLimit) fDistance *= scales.fTranslationScale;
    // A scaled distance that overflows is refused before the zoom state changes.
    if (!Finite(fDistance)) return E_INVALIDARG;
    m_zoom.Commit(step.fAmount, fDistance);

    // A reference height never taken (the projection became orthographic after the
    // last re-sync) is not a height: the view height waits for the next re-sync.
    if (bOrtho && m_zoom.RefHeight() > 0.0f) camera.SetHeight(std::min(step.fFactor * m_zoom.RefHeight(), kZoomLargestDistance));
    camera.SetDistance(fDistance);
    return S_OK;
}

HRESULT CZoomController::Dolly(ICameraAccess& camera, const CMotionScales& scales, float fFactor) {
    const bool bOrtho = camera.Orthographic();
    const double dExponent = scales.bTransformationLimit ? static_cast<double>(scales.fTranslationScale) : 1.0;
    // The view height of an orthographic camera, else the distance.
    zoomstep::CDollyLength& length = bOrtho ? m_dollyHeight : m_dollyDistance;
    float fNow = 0.0f;
    const HRESULT hrRead = bOrtho ? camera.GetHeight(&fNow) : camera.GetDistance(&fNow);
    if (FAILED(hrRead)) return hrRead;
    const double d = length.Step(fNow, fFactor, dExponent);
    if (!Finite(ToFloat(d))) return E_INVALIDARG;
    const HRESULT hr = bOrtho ? camera.SetHeight(ToFloat(d)) : camera.SetDistance(ToFloat(d));
    if (SUCCEEDED(hr)) length.Commit(d);
    // The next Zoom starts from the distance it finds, not from its old reference.
    m_zoom.MotionStarting();
    return FAILED(hr) ? hr : S_OK;
}
