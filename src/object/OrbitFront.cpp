// The COM side of the trackball orbit, the turns about the eye, the orbit
// point and the standard poses: each method checks its arguments and the
// binding, stops the gesture motion, brackets an animated change with the
// object's transition and lends the controller the camera.
#include "animation/AnimatedChange.h"
#include "object/HostCameraAccess.h"
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

// ---- the trackball orbit and the turns about the eye -------------------------------

HRESULT STDMETHODCALLTYPE CVantor::Examine(float fX, float fY, float fZ) {
    VANTOR_RECORD(kRec_IVantor_Examine, fX, fY, fZ);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY, fZ);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    // Inside a drag: the turn's rotation vector for inertia.
    COrbitController::Turn turn;
    const HRESULT hr = m_orbitTurns.Examine(camera, m_scales, fX, fY, fZ, m_gesture.GestureOpen() ? &turn : nullptr);
    if (turn.bTurned) RecordGestureMotion(inertia::Kind::Trackball, turn.adRotation[0], turn.adRotation[1], turn.adRotation[2]);
    if (SUCCEEDED(hr)) NotePivotAtTarget();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::Pitch(float fX) {
    VANTOR_RECORD(kRec_IVantor_Pitch, fX);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_orbitTurns.Pitch(camera, m_scales, fX);
}

HRESULT STDMETHODCALLTYPE CVantor::Twist(float fZAngle) {
    VANTOR_RECORD(kRec_IVantor_Twist, fZAngle);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fZAngle);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_orbitTurns.Twist(camera, m_scales, fZAngle);
}

HRESULT STDMETHODCALLTYPE CVantor::RotateViewpoint(float fX, float fY, float fZ) {
    VANTOR_RECORD(kRec_IVantor_RotateViewpoint, fX, fY, fZ);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY, fZ);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_orbitTurns.RotateViewpoint(camera, fX, fY, fZ);
}

// ---- the orbit point ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CVantor::GetAutoOrbitPoint(float* pV) {
    VANTOR_RECORD(kRec_IVantor_GetAutoOrbitPoint, RecOut{pV});
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    Vec3 vPoint;
    const HRESULT hr = COrbitPointController::FindAutoOrbitPoint(view, &vPoint);
    if (SUCCEEDED(hr) && pV) vPoint.To(pV);
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SelectOrbitPoint(LONG x, LONG y, float* pV) {
    VANTOR_RECORD(kRec_IVantor_SelectOrbitPoint, x, y, RecOut{pV});
    StopGestureMotion();
    Vec3 vPoint;
    VANTOR_RETURN_IF_FAILED(Pick3DPoint(x, y, vPoint.Data()));
    if (!m_pHostCamera) {
        if (pV) vPoint.To(pV);
        m_orbitPoint.SetOrbitPoint(vPoint);
        (void)InterpolateCameraSetup();
        return E_FAIL;
    }
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    const HRESULT hr = camera.ReadFrame();
    if (pV) vPoint.To(pV);
    m_orbitPoint.SetOrbitPoint(vPoint);
    // The point is remembered even when the camera cannot look at it.
    (void)InterpolateCameraSetup();
    if (FAILED(hr)) return hr;
    COrbitPointController::LookAt(camera, vPoint);
    (void)InterpolateCamera();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SetRotatePoint(LONG bUseAutoRotatePoint) {
    VANTOR_RECORD(kRec_IVantor_SetRotatePoint, bUseAutoRotatePoint);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;
    if (bUseAutoRotatePoint) {
        {
            // The view camera's references go before the target moves.
            CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
            m_orbitPoint.UpdateAutoOrbitPoint(view);
        }
        (void)camera.SetTarget(m_orbitPoint.AutoOrbitPoint());
    } else if (m_orbitPoint.TargetDrifted(camera)) {
        AnimatedChange(*this, true, [&] { (void)camera.SetTarget(m_orbitPoint.OrbitPoint()); });
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SetInitialRotatePoint() {
    VANTOR_RECORD(kRec_IVantor_SetInitialRotatePoint);
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;
    (void)m_orbitPoint.TakeOrbitPointFromTarget(camera);
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SetSeekOrbitPointEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetSeekOrbitPointEnabled, bEnabled);
    m_orbitPoint.SetSeekOrbitPointEnabled(bEnabled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetSeekOrbitPointEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_INVALIDARG;
    *pEnabled = m_orbitPoint.SeekOrbitPointEnabled();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCenterRotatePointEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetCenterRotatePointEnabled, bEnabled);
    m_orbitPoint.SetCenterRotatePointEnabled(bEnabled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCenterRotatePointEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_INVALIDARG;
    *pEnabled = m_orbitPoint.CenterRotatePointEnabled();
    return S_OK;
}

// ---- the standard poses -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE CVantor::Level(INT iUpAxis, LONG bUndoPitch, LONG bUndoRoll) {
    VANTOR_RECORD(kRec_IVantor_Level, iUpAxis, bUndoPitch, bUndoRoll);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!bUndoPitch && !bUndoRoll) return S_OK;
    if (!CStandardPoseController::IsAxisCode(iUpAxis)) return E_INVALIDARG;
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;
    InterpolateCameraSetup();
    // A pose refused half way leaves the transition out.
    VANTOR_RETURN_IF_FAILED(m_poses.Level(camera, iUpAxis, bUndoPitch != 0, bUndoRoll != 0));
    InterpolateCamera();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::UndoRoll(INT iUpAxis) {
    VANTOR_RECORD(kRec_IVantor_UndoRoll, iUpAxis);
    StopGestureMotion();
    if (!CStandardPoseController::IsAxisCode(iUpAxis)) return E_INVALIDARG;
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;
    AnimatedChange(*this, true, [&] { (void)m_poses.UndoRoll(camera, iUpAxis); });
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::AlignView(INT iAxis) {
    VANTOR_RECORD(kRec_IVantor_AlignView, iAxis);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!CStandardPoseController::IsAxisCode(iAxis)) return E_INVALIDARG;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    if (m_transition.Enabled()) InterpolateCameraSetup();
    CHostCameraAccess camera(pCamera.Get(), this, &m_fBBoxRadius);
    if (FAILED(camera.ReadFrame())) return E_FAIL;
    VANTOR_RETURN_IF_FAILED(m_poses.AlignView(camera, iAxis));
    if (m_transition.Enabled()) InterpolateCamera();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::ViewAll() {
    VANTOR_RECORD(kRec_IVantor_ViewAll);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    // The box diagonal becomes the scene size of the zoom and walk motions.
    Vec3 vCenter;
    VANTOR_RETURN_IF_FAILED(GetBBoxData(vCenter.Data(), &m_fBBoxRadius));
    // A scene whose diagonal overflows a float cannot be framed.
    VANTOR_REQUIRE_FINITE(m_fBBoxRadius);
    CHostCameraAccess camera(pCamera.Get(), this, &m_fBBoxRadius);
    return AnimatedChange(*this, m_transition.Enabled(), [&] { return m_poses.ViewAll(camera, vCenter, m_fBBoxRadius); });
}
