// Plain settings accessors. Setters store their argument unchanged unless noted.
#include "object/Vantor.h"

namespace {
// The scales are set and read as percentages and kept as fractions.
constexpr float kFractionPerPercent = 0.01f;
// GetTranslationPercentage and GetRotationPercentage undo the setters with this factor: 50 is kept
// as 0.5 and read back as 50. Both steps round in float, so the number read can differ from the
// one set in its last digits.
constexpr float kPercentPerFraction = 100.0f;
// BOOL fields are returned through LONG out-parameters (int and long on Windows).
template <class F, class T>
HRESULT GetField(const F& field, T* p, HRESULT hrNull) {
    // The code for a null pointer is the caller's choice, because the interfaces differ: the
    // IVantor getters below pass E_INVALIDARG, GetEnableTransformationLimit E_POINTER, the
    // INavTerrain and INavCollision ones E_FAIL. Keep each one's code when adding or moving a
    // getter, as clients may test for it.
    if (!p) return hrNull;
    *p = static_cast<T>(field);
    return S_OK;
}
}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::SetAccelEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetAccelEnabled, bEnabled);
    // The number is not reduced to 0 or 1. GetCursorDeltaAngle compares the flag with zero, so 2
    // counts as on just as 1 does.
    m_scales.bAccelEnabled = bEnabled;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetAccelEnabled(LONG* pEnabled) { return GetField(m_scales.bAccelEnabled, pEnabled, E_INVALIDARG); }

HRESULT STDMETHODCALLTYPE CVantor::SetAccelMultiplier(float fMult) {
    // Recording comes before the finite check, so a call that is then rejected has passed through
    // the recorder too.
    VANTOR_RECORD(kRec_IVantor_SetAccelMultiplier, fMult);
    VANTOR_REQUIRE_FINITE(fMult);
    // Timer clients see the new multiplier from the next tick, when RunTimerService derives
    // fAccelScale from it.
    m_scales.fAccelMultiplier = fMult;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetAccelMultiplier(float* pMult) { return GetField(m_scales.fAccelMultiplier, pMult, E_INVALIDARG); }

HRESULT STDMETHODCALLTYPE CVantor::SetNavYawEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetNavYawEnabled, bEnabled);
    m_walk.SetNavYawEnabled(bEnabled);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetNavYawEnabled(LONG* pEnabled) { return GetField(m_walk.NavYawEnabled(), pEnabled, E_INVALIDARG); }

HRESULT STDMETHODCALLTYPE CVantor::SetCollisionMinDistance(float fMinDist) {
    VANTOR_RECORD(kRec_IVantor_SetCollisionMinDistance, fMinDist);
    VANTOR_REQUIRE_FINITE(fMinDist);
    // One distance serves several users: ZoomWindowExt copies it into its context, and
    // GetMinimumDistance of INavCollision reads it as well.
    m_collision.SetMinDistance(fMinDist);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetCollisionMinDistance(float* pMinDist) {
    return GetField(m_collision.MinDistance(), pMinDist, E_INVALIDARG);
}

HRESULT STDMETHODCALLTYPE CVantor::SetCollisionCheckBackwardsEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetCollisionCheckBackwardsEnabled, bEnabled);
    m_collision.SetCheckBackwards(bEnabled);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetCollisionCheckBackwardsEnabled(LONG* pEnabled) {
    return GetField(m_collision.CheckBackwards(), pEnabled, E_INVALIDARG);
}

HRESULT STDMETHODCALLTYPE CVantor::SetCollisionDetectionEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetCollisionDetectionEnabled, bEnabled);
    // ZoomWindowExt reads this flag too and hands it to its controller as a bool, so the switch
    // reaches beyond INavCollision::Update.
    m_collision.SetEnabled(bEnabled);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetCollisionDetectionEnabled(LONG* pEnabled) {
    return GetField(m_collision.Enabled(), pEnabled, E_INVALIDARG);
}

HRESULT STDMETHODCALLTYPE CVantor::SetInterpolateCameraTime(float fTime) {
    VANTOR_RECORD(kRec_IVantor_SetInterpolateCameraTime, fTime);
    // No check is made here, unlike in the other float setters: the transition controller judges
    // the time, and its HRESULT is the caller's answer.
    return m_transition.SetTime(fTime);
}
HRESULT STDMETHODCALLTYPE CVantor::GetInterpolateCameraTime(float* pTime) {
    return GetField(m_transition.Time(), pTime, E_INVALIDARG);
}

HRESULT STDMETHODCALLTYPE CVantor::SetInterpolateCameraEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetInterpolateCameraEnabled, bEnabled);
    // ZoomWindowExt reads this flag twice, before the move to set the animation up and after it to
    // start it, so the value has to stay the same in between.
    m_transition.SetEnabled(bEnabled);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetInterpolateCameraEnabled(LONG* pEnabled) {
    return GetField(m_transition.Enabled(), pEnabled, E_INVALIDARG);
}

HRESULT STDMETHODCALLTYPE CVantor::SetTranslationPercentage(float percent) {
    VANTOR_RECORD(kRec_IVantor2_SetTranslationPercentage, percent);
    VANTOR_REQUIRE_FINITE(percent);
    // Zero and negative percentages are refused and the old scale stays. The negated comparison
    // would also catch a NaN, for which a plain percent <= 0 is false.
    if (!(percent > 0.0f)) return E_INVALIDARG;
    // The motions get the fraction, not the percentage: 150 is stored as 1.5, and 100 leaves a
    // scale of about 1.
    m_scales.fTranslationScale = percent * kFractionPerPercent;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetTranslationPercentage(float* pPercent) {
    // Null answers E_POINTER here, where the IVantor getters above answer E_INVALIDARG.
    if (!pPercent) return E_POINTER;
    *pPercent = m_scales.fTranslationScale * kPercentPerFraction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetRotationPercentage(float percent) {
    VANTOR_RECORD(kRec_IVantor2_SetRotationPercentage, percent);
    VANTOR_REQUIRE_FINITE(percent);
    if (!(percent > 0.0f)) return E_INVALIDARG;
    // Kept apart from the translation scale, so setting one never changes the other: 25 gives a
    // rotation scale of 0.25.
    m_scales.fRotationScale = percent * kFractionPerPercent;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetRotationPercentage(float* pPercent) {
    if (!pPercent) return E_POINTER;
    *pPercent = m_scales.fRotationScale * kPercentPerFraction;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetEnableTransformationLimit(LONG bEnable) {
    VANTOR_RECORD(kRec_IVantor2_SetEnableTransformationLimit, bEnable);
    m_scales.bTransformationLimit = bEnable;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetEnableTransformationLimit(LONG* pEnabled) {
    return GetField(m_scales.bTransformationLimit, pEnabled, E_POINTER);
}

// ---- INavTerrain ----------------------------------------------------------------
HRESULT STDMETHODCALLTYPE CVantor::SetAboveHeight(float fHeight) {
    VANTOR_RECORD(kRec_INavTerrain_SetAboveHeight, fHeight);
    VANTOR_REQUIRE_FINITE(fHeight);
    // Slide reads this height as well and passes it to the pan controller, so a change affects
    // that motion and not just INavTerrain::Update.
    m_terrain.SetAboveHeight(fHeight);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetAboveHeight(float* pHeight) { return GetField(m_terrain.AboveHeight(), pHeight, E_FAIL); }
HRESULT STDMETHODCALLTYPE CVantor::SetFollowNormalEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_INavTerrain_SetFollowNormalEnabled, bEnabled);
    m_terrain.SetFollowNormal(bEnabled);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CVantor::GetFollowNormalEnabled(LONG* pEnabled) { return GetField(m_terrain.FollowNormal(), pEnabled, E_FAIL); }

// ---- INavCollision --------------------------------------------------------------
HRESULT STDMETHODCALLTYPE CVantor::SetMinimumDistance(float fMinDist) {
    VANTOR_RECORD(kRec_INavCollision_SetMinimumDistance, fMinDist);
    // Forwarding keeps a single stored distance and a single finite check for both interfaces: 2.5
    // set here is what GetCollisionMinDistance returns, and the reverse.
    return SetCollisionMinDistance(fMinDist);
}
HRESULT STDMETHODCALLTYPE CVantor::GetMinimumDistance(float* pMinDistance) { return GetField(m_collision.MinDistance(), pMinDistance, E_FAIL); }
HRESULT STDMETHODCALLTYPE CVantor::SetDirection(INT iDir) {
    VANTOR_RECORD(kRec_INavCollision_SetDirection, iDir);
    // The INT goes to the collision controller without a range check here, and the method answers
    // S_OK whatever the number.
    m_collision.SetDirection(iDir);
    return S_OK;
}
// The direction, like the other INavCollision settings, lives in the controller that Update runs
// on.
HRESULT STDMETHODCALLTYPE CVantor::GetDirection(INT* pDir) { return GetField(m_collision.Direction(), pDir, E_FAIL); }
