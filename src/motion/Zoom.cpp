// Zoom: moves the eye toward or away from the target (and scales an orthographic
// view), remembering a reference distance B and an accumulated amount z. The
// distance set is f × B with f = 1 / (2z + 1): z = 0 is the reference itself,
// positive z closer, z toward -0.5 farther.
#include <algorithm>

#include "object/Vantor.h"

namespace {

// Two distances closer than this are the same (world units).
constexpr float kSameDistance = 0.0001f;
// Closest distance a zoom sets (world units).
constexpr float kNearestDistance = 0.0001f;
// Farthest factor; past it the amount is held just inside z = -0.5.
constexpr float kFarthestFactor = 500.0f;
constexpr float kFarthestAmount = -0.499f;
// Upper bound of the distance on a zoom out past the far limit, and of the orthographic height.
constexpr float kLargestDistance = 1e6f;
// Accelerated step: scene sizes per current distance and tick factor.
constexpr float kZoomAccel = 0.05f;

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

    if (m_bZoomResync) {
        m_bZoomResync = 0;
        float s = ReadDistance(m_pHostCamera.Get());
        // Has something other than Zoom changed the distance?
        if (std::fabs(s - m_fZoomDistance) > kSameDistance) {
            if (m_bZoomRebase) {
                m_fZoomRefDistance = s;
                m_fZoomAmount = 0.0f;
            } else {
                // Keep the reference (the scene size if there never was one) and choose
                // the amount whose step below lands exactly on the current distance.
                // An unknown or empty scene size would give a distance of 0 or below,
                // so the current distance stands in for it.
                if (m_bZoomRefUnset) m_fZoomRefDistance = m_fBBoxRadius > 0.0f ? m_fBBoxRadius : s;
                if (s < kNearestDistance) s = kNearestDistance;
                m_fZoomAmount = m_fZoomRefDistance / (2.0f * s) - 0.5f - fZoom;
            }
            m_bZoomRefUnset = 0;
        }
        m_bZoomRebase = 1;
        if (pOrtho) {
            float fHeight = 1.0f;
            float f = 0.0f;
            if (SUCCEEDED(pOrtho->GetHeight(&f))) fHeight = f;
            m_fZoomRefDistance = s;
            // A changed view height restarts the amount.
            if (std::fabs(m_fZoomRefHeight - fHeight) > kSameDistance) {
                m_fZoomAmount = 0.0f;
                m_fZoomRefHeight = fHeight;
            }
        }
    }

    if (m_bAccelEnabled) {
        // The step grows with the scene size over the current distance.
        float s2 = ReadDistance(m_pHostCamera.Get());
        if (s2 < kNearestDistance) s2 = kNearestDistance;
        fZoom = m_fAccelScale / s2 * m_fBBoxRadius * kZoomAccel * fZoom;
        // An accelerated amount that overflows is refused before the amount is kept.
        VANTOR_REQUIRE_FINITE(fZoom);
    }

    float z = fZoom + m_fZoomAmount;
    // Rounded to float before it is compared and reused.
    float f = static_cast<float>(1.0 / (2.0 * z + 1.0));
    float fDistance;
    if (f >= 0.0f && f <= kFarthestFactor) {
        fDistance = f * m_fZoomRefDistance;
    } else {
        // Past the far limit, or z below -0.5.
        f = kFarthestFactor;
        z = kFarthestAmount;
        fDistance = kFarthestFactor * m_fZoomRefDistance;
        if (fDistance > kLargestDistance && fZoom < 0.0f) fDistance = kLargestDistance;
    }
    if (fDistance < kNearestDistance && fZoom > 0.0f) {
        // The amount that gives the nearest distance; f stays as computed.
        fDistance = kNearestDistance;
        z = (m_fZoomRefDistance / kNearestDistance - 1.0f) * 0.5f;
    }
    // The stored distance includes the scale, so the next re-sync compares like with like.
    if (m_bTransformationLimit) fDistance *= m_fTranslationScale;
    // A scaled distance that overflows is refused before the zoom state changes.
    VANTOR_REQUIRE_FINITE(fDistance);
    m_fZoomAmount = z;
    m_fZoomDistance = fDistance;

    // A reference height never taken (the projection became orthographic after the
    // last re-sync) is not a height: the view height waits for the next re-sync.
    if (pOrtho && m_fZoomRefHeight > 0.0f) pOrtho->SetHeight(std::min(f * m_fZoomRefHeight, kLargestDistance));
    m_pHostCamera->SetDistance(m_fZoomDistance);
    return S_OK;
}
