// Walk motions: one step along the view axis and a yaw about the eye per call.
#include "motion/WalkMath.h"
#include "object/Vantor.h"

HRESULT CVantor::FetchSceneSize() {
    if (m_fBBoxRadius >= 0.0f) return S_OK;
    float fRadius = 0.0f;
    VANTOR_RETURN_IF_FAILED(GetBBoxData(nullptr, &fRadius));
    m_fBBoxRadius = fRadius;
    return S_OK;
}

// The collision limit and the transformation limit, in that order. Above 100
// percent, scaling after the limit would carry the eye past the minimum
// distance, so there the scaled step is the one limited.
float CVantor::LimitAndScaleStep(float fStep) {
    if (m_collision.bEnabled && m_scales.bTransformationLimit && m_scales.fTranslationScale > 1.0f) {
        return LimitStepByCollision(fStep * m_scales.fTranslationScale, m_fBBoxRadius);
    }
    if (m_collision.bEnabled) fStep = LimitStepByCollision(fStep, m_fBBoxRadius);
    if (m_scales.bTransformationLimit) fStep = fStep * m_scales.fTranslationScale;
    return fStep;
}

// The eye alone along the view line (fDistance is the eye-to-target distance
// read at the start of the walk), or eye and target together.
void CVantor::ApplyWalkStep(float fDistance, float fStep) {
    const float fSum = fDistance + fStep;
    if (m_walk.bNavYawEnabled) {
        m_pHostCamera->SetDistance(fSum < 0.0f ? kWalkNearestDistance : fSum);
    } else {
        m_pHostCamera->Translate(0.0f, 0.0f, fStep);
    }
    if (fSum > 0.0f) AdjustOrthoHeight(fStep, m_walk.bNavYawEnabled);
}

HRESULT STDMETHODCALLTYPE CVantor::Navigate(float fZoom, float fYaw) {
    VANTOR_RECORD(kRec_IVantor_Navigate, fZoom, fYaw);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZoom, fYaw);
    if (!m_pHostCamera) return E_FAIL;
    float fDistance = 0.0f;
    VANTOR_RETURN_IF_FAILED(m_pHostCamera->GetDistance(&fDistance));
    VANTOR_RETURN_IF_FAILED(FetchSceneSize());

    float s = SceneStep(fZoom, m_fBBoxRadius);
    if (fZoom < 0.0f) s = -s;
    if (m_scales.bAccelEnabled) s = (m_scales.fAccelScale * kWalkAccel) * s;
    s = LimitAndScaleStep(s);

    // In the eye-only walk mode a yaw is not applied; a zero yaw still sends
    // its zero-angle turn.
    const bool bTurn = !(m_walk.bNavYawEnabled && fYaw != 0.0f);
    const float a = WalkTurnDegrees(fYaw, m_scales);
    // Finite amounts whose products overflow are refused before anything moves.
    VANTOR_REQUIRE_FINITE(s, fDistance + s, bTurn ? a : 0.0f);
    ApplyWalkStep(fDistance, s);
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
    VANTOR_RETURN_IF_FAILED(FetchSceneSize());

    const float fEyeHeight = m_walk.fAboveHeight;
    double dFrame = 0.0;
    float s = 0.0f;
    if (fEyeHeight == 0.0f) {
        s = SceneStep(fZoom, m_fBBoxRadius);
    } else {
        if (!m_pHostViewport) return E_FAIL;
        // A turn more than ten times stronger than the walk suppresses the walk.
        if (std::fabs(fZoom) * kExploreTurnDominance < std::fabs(fYaw)) fZoom = 0.0f;
        double dTime1 = 0.0;
        double dTime2 = 0.0;
        BOOL bNoSample = FALSE;
        m_pHostViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample);
        dFrame = dTime1 + dTime2;
        // Quadratic in the deflection: 100 eye heights per second at full speed.
        s = ExploreStep(fZoom, fEyeHeight, dFrame);
    }
    if (fZoom < 0.0f) s = -s;
    s = LimitAndScaleStep(s);

    const bool bTurn = !(m_walk.bNavYawEnabled && fYaw != 0.0f);
    // Degrees as given without an eye height; else 1250 degrees per second at
    // full deflection, quadratic.
    float a = fEyeHeight == 0.0f ? std::fabs(fYaw) : ExploreTurnDegrees(fYaw, dFrame);
    if (m_scales.bTransformationLimit) a = a * m_scales.fRotationScale;
    if (a > 0.0f && a < kExploreMinTurn) a = kExploreMinTurn;
    // Finite amounts whose products overflow are refused before anything moves.
    VANTOR_REQUIRE_FINITE(s, fDistance + s, bTurn ? a : 0.0f);
    ApplyWalkStep(fDistance, s);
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
    float L = ToFloat(std::sqrt(static_cast<double>(fYaw) * fYaw + static_cast<double>(fPitch) * fPitch +
                                static_cast<double>(fRoll) * fRoll));
    L = FlyTurnDegrees(L, m_scales);
    VANTOR_REQUIRE_FINITE(L);
    Navigate(fZTrans, 0.0f);
    return m_pHostCamera->RotateAboutEye(fPitch, -fYaw, -fRoll, L);
}
