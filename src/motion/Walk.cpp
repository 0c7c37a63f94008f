// Walk motions: one step along the view axis and a yaw about the eye per call.
#include "object/Vantor.h"

namespace {

// The float nearest to d; beyond float range an infinity of d's sign (which the
// caller refuses) instead of the undefined narrowing.
float Narrow(double d) {
    if (std::isnan(d) || std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    return d > 0.0 ? INFINITY : -INFINITY;
}

// (1 - 1 / (2|a| + 1)) x R: what a zoom of amount |a| takes off a distance R;
// about 2|a|R for small amounts and always below R.
float SceneStep(float fAmount, float fRadius) {
    const float f = 1.0f / (2.0f * std::fabs(fAmount) + 1.0f);
    return (1.0f - f) * fRadius;
}

// The scene diagonal, fetched on first need and then kept; a failure leaves it
// unknown so the next walk tries again.
HRESULT FetchSceneSize(CVantor& v) {
    if (v.m_fBBoxRadius >= 0.0f) return S_OK;
    float fRadius = 0.0f;
    VANTOR_RETURN_IF_FAILED(v.GetBBoxData(nullptr, &fRadius));
    v.m_fBBoxRadius = fRadius;
    return S_OK;
}

// The collision limit and the transformation limit, in that order. Above 100
// percent, scaling after the limit would carry the eye past the minimum
// distance, so there the scaled step is the one limited.
float LimitAndScaleStep(CVantor& v, float fStep) {
    if (v.m_bCollisionDetectionEnabled && v.m_bTransformationLimit && v.m_fTranslationScale > 1.0f) {
        return v.LimitStepByCollision(fStep * v.m_fTranslationScale, v.m_fBBoxRadius);
    }
    if (v.m_bCollisionDetectionEnabled) fStep = v.LimitStepByCollision(fStep, v.m_fBBoxRadius);
    if (v.m_bTransformationLimit) fStep = fStep * v.m_fTranslationScale;
    return fStep;
}

// Moves by the step in the current walk mode: the eye alone along the view line
// (fDistance is the eye-to-target distance read at the start of the walk), or
// eye and target together.
void ApplyWalkStep(CVantor& v, float fDistance, float fStep) {
    const float fSum = fDistance + fStep;
    if (v.m_bNavYawEnabled) {
        v.m_pHostCamera->SetDistance(fSum < 0.0f ? 0.0001f : fSum);
    } else {
        v.m_pHostCamera->Translate(0.0f, 0.0f, fStep);
    }
    if (fSum > 0.0f) v.AdjustOrthoHeight(fStep, v.m_bNavYawEnabled);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Navigate(float fZoom, float fYaw) {
    VANTOR_RECORD(kRec_IVantor_Navigate, fZoom, fYaw);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZoom, fYaw);
    if (!m_pHostCamera) return E_FAIL;
    float fDistance = 0.0f;
    VANTOR_RETURN_IF_FAILED(m_pHostCamera->GetDistance(&fDistance));
    VANTOR_RETURN_IF_FAILED(FetchSceneSize(*this));

    float s = SceneStep(fZoom, m_fBBoxRadius);
    if (fZoom < 0.0f) s = -s;
    if (m_bAccelEnabled) s = (m_fAccelScale * 0.05f) * s;
    s = LimitAndScaleStep(*this, s);

    // In the eye-only walk mode a yaw is not applied; a zero yaw still sends
    // its zero-angle turn.
    const bool bTurn = !(m_bNavYawEnabled && fYaw != 0.0f);
    float a = std::fabs(fYaw);
    if (m_bAccelEnabled) a = a * m_fFrameTimeScale;
    if (m_bTransformationLimit) a = a * m_fRotationScale;
    a = a * 200.0f;
    // Finite amounts whose products overflow are refused before anything moves.
    VANTOR_REQUIRE_FINITE(s, fDistance + s, bTurn ? a : 0.0f);
    ApplyWalkStep(*this, fDistance, s);
    if (!bTurn) return S_OK;
    m_pHostCamera->RotateAboutEye(0.0f, -fYaw, 0.0f, a);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Explore(float fZoom, float fYaw) {
    VANTOR_RECORD(kRec_IVantor3_Explore, fZoom, fYaw);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZoom, fYaw);
    if (!m_pHostCamera) return E_FAIL;
    float fDistance = 0.0f;
    VANTOR_RETURN_IF_FAILED(m_pHostCamera->GetDistance(&fDistance));
    VANTOR_RETURN_IF_FAILED(FetchSceneSize(*this));

    const float fEyeHeight = m_fAboveHeight;
    double dFrame = 0.0;
    float s = 0.0f;
    if (fEyeHeight == 0.0f) {
        s = SceneStep(fZoom, m_fBBoxRadius);
    } else {
        if (!m_pHostViewport) return E_FAIL;
        // A turn more than ten times stronger than the walk suppresses the walk.
        if (std::fabs(fZoom) * 10.0f < std::fabs(fYaw)) fZoom = 0.0f;
        double dTime1 = 0.0;
        double dTime2 = 0.0;
        BOOL bNoSample = FALSE;
        m_pHostViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample);
        dFrame = dTime1 + dTime2;
        // Quadratic in the deflection: 100 eye heights per second at full speed.
        s = Narrow(static_cast<double>(fZoom) * fEyeHeight * fZoom * 100.0 * dFrame);
    }
    if (fZoom < 0.0f) s = -s;
    s = LimitAndScaleStep(*this, s);

    const bool bTurn = !(m_bNavYawEnabled && fYaw != 0.0f);
    // Degrees as given without an eye height; else 1250 degrees per second at
    // full deflection, quadratic.
    float a = fEyeHeight == 0.0f ? std::fabs(fYaw) : Narrow(static_cast<double>(fYaw) * fYaw * dFrame * 1250.0);
    if (m_bTransformationLimit) a = a * m_fRotationScale;
    if (a > 0.0f && a < 0.1f) a = 0.1f;
    // Finite amounts whose products overflow are refused before anything moves.
    VANTOR_REQUIRE_FINITE(s, fDistance + s, bTurn ? a : 0.0f);
    ApplyWalkStep(*this, fDistance, s);
    if (!bTurn) return S_OK;
    m_pHostCamera->RotateAboutEye(0.0f, -fYaw, 0.0f, a);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Fly(float fZTrans, float fYaw, float fPitch, float fRoll) {
    VANTOR_RECORD(kRec_IVantor_Fly, fZTrans, fYaw, fPitch, fRoll);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZTrans, fYaw, fPitch, fRoll);
    if (!m_pHostCamera) return E_FAIL;
    // The turn is worked out first, so that an overflowing one refuses the whole flight.
    float L = static_cast<float>(std::sqrt(static_cast<double>(fYaw) * fYaw + static_cast<double>(fPitch) * fPitch +
                                           static_cast<double>(fRoll) * fRoll));
    if (m_bAccelEnabled) L = L * (m_fFrameTimeScale * 0.03f);
    if (m_bTransformationLimit) L = L * m_fRotationScale;
    L = L * 200.0f;
    VANTOR_REQUIRE_FINITE(L);
    Navigate(fZTrans, 0.0f);
    return m_pHostCamera->RotateAboutEye(fPitch, -fYaw, -fRoll, L);
}
