// The gestures of modern viewers: the turntable orbit that keeps the world's
// up axis up and stops short of the poles (the zoom toward the point under the
// cursor is the pan controller's, motion/PanController.h).
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

namespace {

// Fixed gain and acceleration factor of the orbit, those of Examine.
constexpr double kDegreesPerUnit = 200.0;
constexpr double kOrbitAccel = 0.04;

bool IsUpAxisCode(INT i) { return i >= 0 && i <= 5; }

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::SetOrbitStyle(INT iStyle) {
    VANTOR_RECORD(kRec_IVantor4_SetOrbitStyle, iStyle);
    if (iStyle != GestureState::kTrackball && iStyle != GestureState::kTurntable) return E_INVALIDARG;
    m_gesture.iOrbitStyle = iStyle;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetOrbitStyle(INT* pStyle) {
    if (!pStyle) return E_POINTER;
    *pStyle = m_gesture.iOrbitStyle;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetElevationLimits(float fMinDegrees, float fMaxDegrees) {
    VANTOR_RECORD(kRec_IVantor4_SetElevationLimits, fMinDegrees, fMaxDegrees);
    VANTOR_REQUIRE_FINITE(fMinDegrees, fMaxDegrees);
    if (!(-90.0f < fMinDegrees && fMinDegrees <= fMaxDegrees && fMaxDegrees < 90.0f)) return E_INVALIDARG;
    m_turntable.SetElevationLimits(fMinDegrees, fMaxDegrees);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetElevationLimits(float* pMinDegrees, float* pMaxDegrees) {
    if (!pMinDegrees || !pMaxDegrees) return E_POINTER;
    *pMinDegrees = m_turntable.MinElevation();
    *pMaxDegrees = m_turntable.MaxElevation();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetOrbitUpAxis(INT iUpAxis) {
    VANTOR_RECORD(kRec_IVantor4_SetOrbitUpAxis, iUpAxis);
    if (iUpAxis != -1 && !IsUpAxisCode(iUpAxis)) return E_INVALIDARG;
    m_turntable.SetUpAxis(iUpAxis);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetOrbitUpAxis(INT* pUpAxis) {
    if (!pUpAxis) return E_POINTER;
    *pUpAxis = m_turntable.UpAxis();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Orbit(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor4_Orbit, fX, fY);
    VANTOR_REQUIRE_FINITE(fX, fY);
    if (!m_pHostCamera) return E_FAIL;
    if (!m_gesture.bGestureOpen) StopGestureMotion();
    if (m_gesture.iOrbitStyle == GestureState::kTrackball) return Examine(fX, fY, 0.0f);

    // The factor steps of Examine: acceleration, transformation limit, fixed gain.
    double k = 1.0;
    if (m_scales.bAccelEnabled) k *= static_cast<double>(m_scales.fAccelScale) * kOrbitAccel;
    if (m_scales.bTransformationLimit) k *= static_cast<double>(m_scales.fRotationScale);
    k *= kDegreesPerUnit;
    // A horizontal drag to the right turns the eye to the left, as Examine's does.
    const double dYaw = -static_cast<double>(fX) * k;
    const double dPitch = static_cast<double>(fY) * k;
    VANTOR_REQUIRE_FINITE(ToFloat(dYaw), ToFloat(dPitch));
    const HRESULT hr = TurntableStep(dYaw, dPitch);
    if (SUCCEEDED(hr)) RecordGestureMotion(inertia::Kind::Turntable, dYaw, dPitch, 0.0);
    if (SUCCEEDED(hr)) NotePivotAtTarget();
    return hr;
}

HRESULT CVantor::TurntableStep(double dYaw, double dPitch) {
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_turntable.Step(camera, dYaw, dPitch);
}
