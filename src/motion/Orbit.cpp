// Rotations of the host camera: orbit about the target, tilt and swing about the
// eye, roll about the view direction. Factors apply in the order acceleration,
// transformation limit, fixed gain.
#include "object/Vantor.h"

namespace {

// Fixed gain of the rotation motions: degrees per unit of amount.
constexpr float kDegreesPerUnit = 200.0f;
// Per-tick acceleration factors of the orbit and of the tilt and roll.
constexpr float kExamineAccel = 0.04f;
constexpr float kPitchTwistAccel = 0.01f;

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Examine(float fX, float fY, float fZ) {
    VANTOR_RECORD(kRec_IVantor_Examine, fX, fY, fZ);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY, fZ);
    float fLength = ToFloat(std::sqrt(Vec3(fX, fY, fZ).SquaredLength()));
    if (m_scales.bAccelEnabled) fLength *= m_scales.fAccelScale * kExamineAccel;
    if (m_scales.bTransformationLimit) fLength *= m_scales.fRotationScale;
    const float fDegrees = fLength * kDegreesPerUnit;
    // Finite amounts whose product overflows are refused like non-finite ones.
    VANTOR_REQUIRE_FINITE(fDegrees);
    // Inside a drag: the rotation vector (the axis scaled to the angle) for inertia.
    if (m_gesture.bGestureOpen && fLength > 0.0f) {
        const double k = fDegrees / std::sqrt(Vec3(fX, fY, fZ).SquaredLength());
        RecordGestureMotion(inertia::Kind::Trackball, -fY * k, -fX * k, -fZ * k);
    }
    // A horizontal amount turns about the view's y axis, a vertical one about its x axis.
    const HRESULT hr = m_pHostCamera->RotateAboutTarget(-fY, -fX, -fZ, fDegrees);
    if (SUCCEEDED(hr)) NotePivotAtTarget();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::Pitch(float fX) {
    VANTOR_RECORD(kRec_IVantor_Pitch, fX);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX);
    float fDegrees = std::fabs(fX);
    if (m_scales.bAccelEnabled) fDegrees *= m_scales.fAccelScale * kPitchTwistAccel;
    if (m_scales.bTransformationLimit) fDegrees *= m_scales.fRotationScale;
    fDegrees *= kDegreesPerUnit;
    VANTOR_REQUIRE_FINITE(fDegrees);
    // The sign travels in the axis; the angle is never negative.
    return m_pHostCamera->RotateAboutEye(fX, 0.0f, 0.0f, fDegrees);
}

HRESULT STDMETHODCALLTYPE CVantor::Twist(float fZAngle) {
    VANTOR_RECORD(kRec_IVantor_Twist, fZAngle);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fZAngle);
    // Already an angle in degrees: no fixed gain.
    float fDegrees = fZAngle;
    if (m_scales.bAccelEnabled) fDegrees = m_scales.fAccelScale * kPitchTwistAccel * fZAngle;
    if (m_scales.bTransformationLimit) fDegrees *= m_scales.fRotationScale;
    VANTOR_REQUIRE_FINITE(fDegrees);
    return m_pHostCamera->Roll(fDegrees);
}

HRESULT STDMETHODCALLTYPE CVantor::RotateViewpoint(float fX, float fY, float fZ) {
    VANTOR_RECORD(kRec_IVantor_RotateViewpoint, fX, fY, fZ);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY, fZ);
    // (-view width, view height, eye-to-target distance) turn view fractions into world lengths.
    float ext[3] = {0.0f, 0.0f, 0.0f};
    GetScreenExtents(ext);
    float fDistance = 1.0f;
    float f = 0.0f;
    if (SUCCEEDED(m_pHostCamera->GetDistance(&f))) fDistance = f;

    Vec3 vShift(ext[0] * fX, ext[1] * fY, ext[2] * fZ);
    RotateVectorAboutViewMatrix(vShift.Data(), vShift.Data());

    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = ReadCameraFrame(m_pHostCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;
    // A target or eye that cannot be read is not overwritten with a guess.
    Vec3 vTarget, vEye;
    if (FAILED(pFrame->GetTarget(vTarget.Data())) || FAILED(pFrame->GetEye(vEye.Data()))) return hr;

    Vec3 vDir = (vTarget + vShift) - vEye;
    // A displaced target on the eye gives no direction: the view stays as it is.
    if (vDir.SquaredLength() == 0.0) return hr;
    VectorNormalize(vDir.Data(), vDir.Data());
    // The new target lies in the displaced direction at the unchanged distance; the eye stays.
    const Vec3 vNewTarget = vEye + vDir * fDistance;
    VANTOR_REQUIRE_FINITE(vNewTarget.x, vNewTarget.y, vNewTarget.z);
    pFrame->SetTarget(vNewTarget.x, vNewTarget.y, vNewTarget.z);
    return hr;
}
