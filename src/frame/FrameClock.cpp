// The frame clock (IVantor5): the host owns time. Each Advance is one frame:
// its time is sampled for the frame rate, a running transition moves on, the
// timer clients are called, inertia and auto-rotate step, and the pivot
// indicator fades; no thread timer is made. Redraws are asked without
// HOST_REDRAW_IMMEDIATE: the host draws after Advance returns.
#include <cmath>
#include <utility>

#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetClockMode(INT iMode) {
    VANTOR_RECORD(kRec_IVantor5_SetClockMode, iMode);
    if (!CComponentClock::IsMode(iMode)) return E_INVALIDARG;
    if (iMode == m_clock.Mode()) return S_OK;
    if (iMode == CComponentClock::kFrames) StopClockTimers();
    m_clock.SetMode(iMode);
    // The motions' times restart on the new clock: two clocks' times are never compared.
    const DWORD dwNow = m_clock.NowMs();
    m_gesture.dwLastStep = dwNow;
    m_pivot.dwLastMotion = dwNow;
    if (m_gesture.bGestureOpen) m_gesture.drag.Begin(dwNow);
    if (iMode == CComponentClock::kPump) StartClockTimers();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetClockMode(INT* piMode) {
    if (!piMode) return E_POINTER;
    *piMode = m_clock.Mode();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::IsAnimating(LONG* pbAnimating) {
    if (!pbAnimating) return E_POINTER;
    // A pump-clock marker whose timer could not be set stays until switched off: it is not fading.
    const bool bFading = m_pivot.bShown && (m_clock.FrameDriven() || m_pivot.uTimerId != 0);
    *pbAnimating = (m_transition.Running() || m_gesture.Moving() || bFading) ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Advance(double dSeconds) {
    // Recorded as a tick is, outside the depth count: what a timer client does in
    // it is recorded as its own input.
    if (m_pRecorder && m_iRecordDepth == 0) m_pRecorder->Record(kRec_IVantor5_Advance, dSeconds);
    if (!(dSeconds >= 0.0) || !std::isfinite(dSeconds)) return E_INVALIDARG;
    if (!m_clock.FrameDriven()) return S_FALSE;
    if (dSeconds == 0.0) return S_OK;
    m_clock.Advance(dSeconds);
    m_frames.OnFrame(dSeconds, m_frames.RenderSetting(), FALSE);
    if (m_transition.Running()) StepTransition(dSeconds * 1000.0);
    if (m_timer.aSinks.GetCount() != 0) {
        // A client may release the last reference to the object from inside NavTimer.
        const ComPtr<IUnknown> pKeepAlive(GetControllingUnknown());
        RunTimerService();
        if (m_gesture.Moving()) StepGestureMotion(dSeconds);
        if (m_pivot.bShown) FadePivotIndicatorIfIdle();
        return S_OK;
    }
    // Without clients the factors are needed only by accelerated motions.
    if (m_scales.bAccelEnabled) RunTimerService();
    if (m_gesture.Moving()) StepGestureMotion(dSeconds);
    if (m_pivot.bShown) FadePivotIndicatorIfIdle();
    return S_OK;
}

void CVantor::StartFrameTransition(IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, int iPath, const Vec3& vLift,
                                   float fDurationMs, LONG lCloseFlags) {
    if (m_transition.Running()) EndTransition();
    m_transition.Start(pCamera, pFrom, pTo, iPath, vLift, fDurationMs, lCloseFlags);
}

void CVantor::ShowTransitionPose(CVantor& v, const CTransitionDriver& transition, const CTransitionDriver::Refs& refs, float t) {
    refs.pCamera->Interpolate(refs.pFrom.Get(), refs.pTo.Get(), t);
    if (transition.Path() == kTransitionArc) (void)v.LiftCamera(refs.pCamera.Get(), transition.Lift() * TransitionLiftAt(t));
}

// Each step lends the transition's references out for its host calls: a host that
// calls in while it blends or redraws (and so starts another transition) cannot
// release the poses under the call.
void CVantor::EndTransition() {
    if (!m_transition.Running()) return;
    CTransitionDriver::Refs refs;
    m_transition.Lend(refs);
    const LONG lFlags = m_transition.CloseFlags();
    ShowTransitionPose(*this, m_transition, refs, 1.0f);
    if (m_pHostView) (void)m_pHostView->Redraw(lFlags);
    if (!m_transition.Running()) m_transition.Reset();
}

void CVantor::ShowTransitionStart() {
    CTransitionDriver::Refs refs;
    const float t = m_transition.StartBlend();
    m_transition.Lend(refs);
    ShowTransitionPose(*this, m_transition, refs, t);
    if (m_pHostView) (void)m_pHostView->Redraw(HOST_REDRAW_INTERIM);
    m_transition.GiveBack(refs);
}

void CVantor::StepTransition(double dMs) {
    CTransitionDriver::Refs refs;
    // A start not shown yet (Advance called from inside the starting call) shows first.
    const bool bStart = m_transition.StartPending();
    const float t0 = bStart ? m_transition.StartBlend() : 0.0f;
    const CTransitionDriver::Frame frame = m_transition.Step(dMs);
    const LONG lFlags = frame.bLast ? m_transition.CloseFlags() : LONG{HOST_REDRAW_INTERIM};
    m_transition.Lend(refs);
    if (bStart) ShowTransitionPose(*this, m_transition, refs, t0);
    ShowTransitionPose(*this, m_transition, refs, frame.t);
    if (m_pHostView) (void)m_pHostView->Redraw(lFlags);
    if (frame.bLast) {
        if (!m_transition.Running()) m_transition.Reset();
    } else {
        m_transition.GiveBack(refs);
    }
}

void CVantor::StopClockTimers() {
    UINT_PTR uMotion = 0, uPivot = 0;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        uMotion = m_timer.uTimerId;
        uPivot = m_pivot.uTimerId;
        m_timer.uTimerId = 0;
        m_pivot.uTimerId = 0;
    }
    if (uMotion != 0) KillTimer(nullptr, uMotion);
    if (uPivot != 0) KillTimer(nullptr, uPivot);
}

void CVantor::StartClockTimers() {
    if (m_timer.aSinks.GetCount() != 0 || m_gesture.Moving()) StartMotionTimer();
    StartPivotTimer();
}
