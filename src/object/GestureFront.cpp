// The COM side of the viewer gestures: the orbit by style and the turntable's
// settings, the drag's bracket, inertia and auto-rotate. Each method checks its
// arguments and the binding, does the steps shared with other motions (stopping
// the timed motion, the view history's bracket, the pivot indicator, the timer)
// and forwards to the gesture or turntable controller, lending it the camera.
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

namespace {

// The codes are 0 to 5; SetOrbitUpAxis lets -1 through by its own test.
bool IsUpAxisCode(INT i) { return i >= 0 && i <= 5; }

}  // namespace

// The camera as the timed motion moves it: the pose read from a frame fetched
// afresh, the host's own moves, the turntable's step and the pivot indicator.
class CHostGestureMotionAccess final : public IGestureMotionAccess {
public:
    // Keeps a reference to the object, not a copy, so it is made as a local for one call and reads
    // the camera bound at each operation.
    explicit CHostGestureMotionAccess(CVantor& v) noexcept : m_v(v) {}
    CHostGestureMotionAccess(const CHostGestureMotionAccess&) = delete;
    CHostGestureMotionAccess& operator=(const CHostGestureMotionAccess&) = delete;

    // Fills the array in the order eye, target, up. A failure part way leaves the earlier entries
    // written, so the pose counts only on success.
    HRESULT ReadPose(Vec3 avPose[3]) override {
        if (!m_v.m_pHostCamera) return E_FAIL;
        ComPtr<IHostCameraFrame> pFrame;
        // ReadCameraFrame turns a success without a frame into E_FAIL, so pFrame is not null
        // below.
        VANTOR_RETURN_IF_FAILED(ReadCameraFrame(m_v.m_pHostCamera.Get(), &pFrame));
        VANTOR_RETURN_IF_FAILED(pFrame->GetEye(avPose[0].Data()));
        VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(avPose[1].Data()));
        return pFrame->GetUp(avPose[2].Data());
    }
    HRESULT RotateAboutTarget(const float afAxis[3], float fDegrees) override {
        if (!m_v.m_pHostCamera) return E_FAIL;
        return m_v.m_pHostCamera->RotateAboutTarget(afAxis[0], afAxis[1], afAxis[2], fDegrees);
    }
    HRESULT TurntableStep(double dYaw, double dPitch) override { return m_v.TurntableStep(dYaw, dPitch); }
    HRESULT Translate(float dx, float dy) override {
        if (!m_v.m_pHostCamera) return E_FAIL;
        // With a depth offset of 0 the eye and target shift together in the view plane, and their
        // distance stays the same.
        return m_v.m_pHostCamera->Translate(dx, dy, 0.0f);
    }
    void NotePivotAtTarget() override { m_v.NotePivotAtTarget(); }

private:
    CVantor& m_v;
};

HRESULT STDMETHODCALLTYPE CVantor::SetOrbitStyle(INT iStyle) {
    VANTOR_RECORD(kRec_IVantor4_SetOrbitStyle, iStyle);
    if (!CGestureController::IsOrbitStyle(iStyle)) return E_INVALIDARG;
    m_gesture.SetOrbitStyle(iStyle);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetOrbitStyle(INT* pStyle) {
    if (!pStyle) return E_POINTER;
    *pStyle = m_gesture.OrbitStyle();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetElevationLimits(float fMinDegrees, float fMaxDegrees) {
    VANTOR_RECORD(kRec_IVantor4_SetElevationLimits, fMinDegrees, fMaxDegrees);
    VANTOR_REQUIRE_FINITE(fMinDegrees, fMaxDegrees);
    // Both ends lie strictly inside -90 and 90, and the two may be equal: 10 and 10 pass, while
    // -90 and 45, or 20 and 10, are refused with the old limits kept.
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
    // Within an open drag BeginGesture has already stopped the timed motion; an orbit outside a
    // drag has to stop it here, or both would move the camera.
    if (!m_gesture.GestureOpen()) StopGestureMotion();
    // The trackball style leaves here with Examine's result, so the turntable step, its inertia
    // record and the pivot note below belong to the other styles.
    if (m_gesture.OrbitStyle() == CGestureController::kTrackball) return Examine(fX, fY, 0.0f);
    double dYaw = 0.0, dPitch = 0.0;
    CGestureController::TurntableAngles(m_scales, fX, fY, &dYaw, &dPitch);
    // Checked a second time because finite arguments can still scale to angles outside the range
    // of float.
    VANTOR_REQUIRE_FINITE(ToFloat(dYaw), ToFloat(dPitch));
    const HRESULT hr = TurntableStep(dYaw, dPitch);
    // A failed step is not recorded, so inertia is not fed a turn that the host refused.
    if (SUCCEEDED(hr)) RecordGestureMotion(inertia::Kind::Turntable, dYaw, dPitch, 0.0);
    if (SUCCEEDED(hr)) NotePivotAtTarget();
    return hr;
}

// Shared by Orbit and the timed motion, so both use the same turntable settings. It does not
// record the step: Orbit does that itself, and the steps of inertia are not taken for new hand
// movement.
HRESULT CVantor::TurntableStep(double dYaw, double dPitch) {
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_turntable.Step(camera, dYaw, dPitch);
}

HRESULT STDMETHODCALLTYPE CVantor::BeginGesture() {
    VANTOR_RECORD(kRec_IVantor4_BeginGesture);
    StopGestureMotion();
    // A second begin restarts the drag but not its record in the view history.
    if (!m_gesture.GestureOpen()) GestureHistoryBegin();
    // Has to follow the GestureOpen test above, which must see the state from before this begin.
    m_gesture.BeginGesture(m_clock.NowMs());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::EndGesture() {
    VANTOR_RECORD(kRec_IVantor4_EndGesture);
    // An end without an open drag is answered with S_OK and leaves the history and inertia alone.
    if (!m_gesture.EndGesture()) return S_OK;
    // The view where the hand let go, before any inertia carries it on.
    GestureHistoryEnd();
    if (!m_gesture.InertiaEnabled() || !m_pHostCamera) return S_OK;
    CHostGestureMotionAccess camera(*this);
    // The timer is started only when the fling reports that there is motion to carry on.
    if (m_gesture.Fling(camera, m_clock.NowMs())) StartMotionTimer();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetInertiaEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetInertiaEnabled, bEnabled);
    if (m_gesture.SetInertiaEnabled(bEnabled != 0)) StopMotionTimerIfIdle();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetInertiaEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_gesture.InertiaEnabled();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetInertiaHalfLife(float fSeconds) {
    VANTOR_RECORD(kRec_IVantor4_SetInertiaHalfLife, fSeconds);
    VANTOR_REQUIRE_FINITE(fSeconds);
    if (!(fSeconds > 0.0f)) return E_INVALIDARG;
    m_gesture.SetInertiaHalfLife(fSeconds);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetInertiaHalfLife(float* pSeconds) {
    if (!pSeconds) return E_POINTER;
    *pSeconds = m_gesture.InertiaHalfLife();
    return S_OK;
}

// The speed is stored before the binding is looked at, so it is kept even when no spin can start.
// Negative speeds are accepted. While a spin is already running, only the stored speed changes and
// the spin is not started again.
HRESULT STDMETHODCALLTYPE CVantor::SetAutoRotateSpeed(float fDegreesPerSecond) {
    VANTOR_RECORD(kRec_IVantor4_SetAutoRotateSpeed, fDegreesPerSecond);
    VANTOR_REQUIRE_FINITE(fDegreesPerSecond);
    m_gesture.SetAutoRotateSpeed(fDegreesPerSecond);
    if (fDegreesPerSecond == 0.0f) {
        // The timer is shared with other motion, so it stops only if nothing else needs it.
        StopMotionTimerIfIdle();
        return S_OK;
    }
    // The spin starts on the bound view; a new binding stops it.
    if (!m_pHostCamera || m_gesture.AutoRotating()) return S_OK;
    CHostGestureMotionAccess camera(*this);
    // On failure the timer is not started, but the new speed stays stored.
    VANTOR_RETURN_IF_FAILED(m_gesture.StartAutoRotate(camera, m_clock));
    StartMotionTimer();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetAutoRotateSpeed(float* pDegreesPerSecond) {
    if (!pDegreesPerSecond) return E_POINTER;
    *pDegreesPerSecond = m_gesture.AutoRotateSpeed();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::StopMotion() {
    VANTOR_RECORD(kRec_IVantor4_StopMotion);
    StopGestureMotion();
    return S_OK;
}

void CVantor::StopGestureMotion() {
    // Stop's answer decides whether the timer is looked at, so calling this with nothing moving
    // costs little.
    if (m_gesture.Stop()) StopMotionTimerIfIdle();
}

void CVantor::OnGestureTick() {
    if (!m_gesture.Moving()) return;
    CHostGestureMotionAccess camera(*this);
    // This path hands the controller the current tick count, while StepGestureMotion hands it the
    // frame's length in seconds; both finish in FinishGestureStep.
    FinishGestureStep(m_gesture.Tick(camera, GetTickCount()));
}

void CVantor::StepGestureMotion(double dSeconds) {
    if (!m_gesture.Moving()) return;
    CHostGestureMotionAccess camera(*this);
    FinishGestureStep(m_gesture.Step(camera, dSeconds));
}

// Turns the outcome of a step into redraws and timer work. Stopped ends the timer without a
// redraw, while Idle needs neither.
void CVantor::FinishGestureStep(CGestureController::StepResult result) {
    switch (result) {
        case CGestureController::StepResult::Idle:
            break;
        case CGestureController::StepResult::Stopped:
            StopMotionTimerIfIdle();
            break;
        case CGestureController::StepResult::Moved:
            // Further steps are expected, so an interim redraw is enough; a failed redraw does not
            // stop the motion.
            if (m_pHostView) (void)m_pHostView->Redraw(HOST_REDRAW_INTERIM);
            break;
        case CGestureController::StepResult::Ended:
            // The last step asks for a redraw without the interim flag, as Draw does for a final
            // one, so the view does not rest on an interim picture.
            if (m_pHostView) (void)m_pHostView->Redraw(0);
            StopMotionTimerIfIdle();
            break;
    }
}
