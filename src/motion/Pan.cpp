// Sideways and up-down translations of the host camera in the view plane.
#include "object/Vantor.h"

namespace {

// Per-tick acceleration factor of the pan.
constexpr float kPanAccel = 0.04f;
// Slide speed at full deflection: eye heights per second of frame time.
constexpr double kSlideEyeHeightsPerSecond = 100.0;

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Pan(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor_Pan, fX, fY);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY);
    // The width comes negated, so the scene follows the pointer.
    float ext[3] = {0.0f, 0.0f, 0.0f};
    GetScreenExtents(ext);
    if (m_scales.bAccelEnabled) {
        const float k = m_scales.fAccelScale * kPanAccel;
        ext[0] *= k;
        ext[1] *= k;
    }
    float dx = ext[0] * fX;
    float dy = ext[1] * fY;
    if (m_scales.bTransformationLimit) {
        dx *= m_scales.fTranslationScale;
        dy *= m_scales.fTranslationScale;
    }
    // Finite amounts whose product overflows are refused like non-finite ones.
    VANTOR_REQUIRE_FINITE(dx, dy);
    RecordGestureMotion(inertia::Kind::Pan, dx, dy, 0.0);
    return m_pHostCamera->Translate(dx, dy, 0.0f);
}

HRESULT STDMETHODCALLTYPE CVantor::Slide(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor3_Slide, fX, fY);
    StopGestureMotion();
    if (!m_pHostCamera || !m_pHostViewport) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY);
    // The last frame's duration, seconds; no motion when the host cannot tell it.
    double dTime = 0.0;
    double dTime1 = 0.0, dTime2 = 0.0;
    BOOL bNoSample = FALSE;
    if (SUCCEEDED(m_pHostViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample))) dTime = dTime1 + dTime2;
    // Quadratic in the deflection, sign kept.
    float x = ToFloat(fX * std::fabs(fX) * m_walk.fAboveHeight * kSlideEyeHeightsPerSecond * dTime);
    float y = ToFloat(fY * std::fabs(fY) * m_walk.fAboveHeight * kSlideEyeHeightsPerSecond * dTime);
    if (m_scales.bTransformationLimit) {
        x *= m_scales.fTranslationScale;
        y *= m_scales.fTranslationScale;
    }
    VANTOR_REQUIRE_FINITE(x, y);
    return m_pHostCamera->Translate(x, y, 0.0f);
}
