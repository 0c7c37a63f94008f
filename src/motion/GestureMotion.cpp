// Timer-driven gestures: a drag bracketed by BeginGesture and EndGesture goes
// on by itself after the release (inertia), and the view can spin about the
// up axis (auto-rotate). Both run on the timer service's ticks (the frame
// clock's Advance), by the time the component's clock says has passed, so that
// they look the same at any frame rate; any other input stops them.
#include "object/Vantor.h"

namespace {

// Two poses closer than this are the same; the host reports what was set.
bool SamePose(const Vec3* a, const Vec3* b) {
    for (int i = 0; i < 3; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::BeginGesture() {
    VANTOR_RECORD(kRec_IVantor4_BeginGesture);
    StopGestureMotion();
    // A second begin restarts the drag but not its record in the view history.
    if (!m_gesture.bGestureOpen) GestureHistoryBegin();
    m_gesture.bGestureOpen = true;
    m_gesture.drag.Begin(m_clock.NowMs());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::EndGesture() {
    VANTOR_RECORD(kRec_IVantor4_EndGesture);
    if (!m_gesture.bGestureOpen) return S_OK;
    m_gesture.bGestureOpen = false;
    // The view where the hand let go, before any inertia carries it on.
    GestureHistoryEnd();
    if (!m_gesture.bInertiaEnabled || !m_pHostCamera) return S_OK;
    const DWORD dwNow = m_clock.NowMs();
    inertia::Kind kind = inertia::Kind::None;
    double v[3] = {0.0, 0.0, 0.0};
    if (!m_gesture.drag.Velocity(dwNow, &kind, v)) return S_OK;
    // Without the pose, a later change by other input could not be told apart.
    if (FAILED(ReadPose(m_gesture.avPose))) return S_OK;
    m_gesture.inertia.Start(kind, v, m_gesture.fInertiaHalfLife);
    m_gesture.dwLastStep = dwNow;
    StartMotionTimer();
    return S_OK;
}

void CVantor::RecordDragSample(inertia::Kind kind, double a0, double a1, double a2) {
    const double a[3] = {a0, a1, a2};
    m_gesture.drag.Add(m_clock.NowMs(), kind, a);
}

HRESULT STDMETHODCALLTYPE CVantor::SetInertiaEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetInertiaEnabled, bEnabled);
    m_gesture.bInertiaEnabled = bEnabled ? 1 : 0;
    if (!bEnabled && m_gesture.inertia.Active()) {
        m_gesture.inertia.Stop();
        StopMotionTimerIfIdle();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetInertiaEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_gesture.bInertiaEnabled;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetInertiaHalfLife(float fSeconds) {
    VANTOR_RECORD(kRec_IVantor4_SetInertiaHalfLife, fSeconds);
    VANTOR_REQUIRE_FINITE(fSeconds);
    if (!(fSeconds > 0.0f)) return E_INVALIDARG;
    m_gesture.fInertiaHalfLife = fSeconds;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetInertiaHalfLife(float* pSeconds) {
    if (!pSeconds) return E_POINTER;
    *pSeconds = m_gesture.fInertiaHalfLife;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetAutoRotateSpeed(float fDegreesPerSecond) {
    VANTOR_RECORD(kRec_IVantor4_SetAutoRotateSpeed, fDegreesPerSecond);
    VANTOR_REQUIRE_FINITE(fDegreesPerSecond);
    m_gesture.fAutoRotateSpeed = fDegreesPerSecond;
    if (fDegreesPerSecond == 0.0f) {
        m_gesture.bAutoRotating = false;
        StopMotionTimerIfIdle();
        return S_OK;
    }
    // The spin starts on the bound view; a new binding stops it.
    if (!m_pHostCamera || m_gesture.bAutoRotating) return S_OK;
    VANTOR_RETURN_IF_FAILED(ReadPose(m_gesture.avPose));
    if (!m_gesture.inertia.Active()) m_gesture.dwLastStep = m_clock.NowMs();
    m_gesture.bAutoRotating = true;
    StartMotionTimer();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetAutoRotateSpeed(float* pDegreesPerSecond) {
    if (!pDegreesPerSecond) return E_POINTER;
    *pDegreesPerSecond = m_gesture.fAutoRotateSpeed;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::StopMotion() {
    VANTOR_RECORD(kRec_IVantor4_StopMotion);
    StopGestureMotion();
    return S_OK;
}

void CVantor::StopGestureMotion() {
    if (!m_gesture.Moving()) return;
    m_gesture.inertia.Stop();
    m_gesture.bAutoRotating = false;
    StopMotionTimerIfIdle();
}

void CVantor::OnBindingChanged() {
    StopGestureMotion();
    m_gesture.bGestureOpen = false;
    m_turntable.ForgetLatchedAxis();
    m_zoom.ForgetDollyLengths();
    m_pan.ForgetLastZoomHit();
    // A view of another host's camera cannot be restored on this one.
    m_home.Reset();
}

HRESULT CVantor::ReadPose(Vec3* pPose) {
    if (!m_pHostCamera) return E_FAIL;
    ComPtr<IHostCameraFrame> pFrame;
    VANTOR_RETURN_IF_FAILED(ReadCameraFrame(m_pHostCamera.Get(), &pFrame));
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(pPose[0].Data()));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(pPose[1].Data()));
    return pFrame->GetUp(pPose[2].Data());
}

void CVantor::OnGestureTick() {
    if (!m_gesture.Moving()) return;
    const DWORD dwNow = GetTickCount();
    // Unsigned difference: a wrap of the tick counter does no harm.
    const double dSeconds = static_cast<DWORD>(dwNow - m_gesture.dwLastStep) * inertia::kSecondsPerMs;
    m_gesture.dwLastStep = dwNow;
    StepGestureMotion(dSeconds);
}

void CVantor::StepGestureMotion(double dSeconds) {
    if (!m_gesture.Moving()) return;

    // Any other change of the camera since the last step is input: it stops the motion.
    Vec3 avPose[3];
    if (FAILED(ReadPose(avPose)) || !SamePose(avPose, m_gesture.avPose)) {
        StopGestureMotion();
        return;
    }
    HRESULT hr = S_OK;
    if (m_gesture.inertia.Active()) {
        const inertia::Kind kind = m_gesture.inertia.GetKind();
        double a[3];
        m_gesture.inertia.Step(dSeconds, a);
        const float f[3] = {ToFloat(a[0]), ToFloat(a[1]), ToFloat(a[2])};
        switch (kind) {
            case inertia::Kind::Trackball: {
                // The rotation vector: its direction is the axis, its length the angle.
                const float fDegrees = ToFloat(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]));
                hr = m_pHostCamera->RotateAboutTarget(f[0], f[1], f[2], fDegrees);
                break;
            }
            case inertia::Kind::Turntable:
                hr = TurntableStep(a[0], a[1]);
                break;
            case inertia::Kind::Pan:
                hr = m_pHostCamera->Translate(f[0], f[1], 0.0f);
                break;
            case inertia::Kind::None:
                break;
        }
    }
    // Inertia of an orbit turns about the target: the pivot indicator follows it.
    if (SUCCEEDED(hr) && m_gesture.inertia.Active() && m_gesture.inertia.GetKind() != inertia::Kind::Pan) NotePivotAtTarget();
    if (SUCCEEDED(hr) && m_gesture.bAutoRotating) hr = TurntableStep(static_cast<double>(m_gesture.fAutoRotateSpeed) * dSeconds, 0.0);
    // A host that refuses a step ends the motion rather than be asked again and again.
    if (FAILED(hr) || FAILED(ReadPose(m_gesture.avPose))) {
        StopGestureMotion();
        return;
    }
    const bool bLast = !m_gesture.Moving();
    if (m_pHostView) (void)m_pHostView->Redraw(bLast ? LONG{0} : LONG{HOST_REDRAW_INTERIM});
    if (bLast) StopMotionTimerIfIdle();
}
