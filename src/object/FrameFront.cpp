// The COM side of the frame: the host's frame listener (per-frame sampling of
// the frame time for the timer service's rate, frame/FrameSampler.h), the
// clock modes of IVantor5 (frame/Clock.h) and the redraw and motion-start
// commands.
//
// The frame clock: the host owns time. Each Advance is one frame: its time is
// sampled for the frame rate, a running transition moves on, the timer clients
// are called, inertia and auto-rotate step, and the pivot indicator fades; no
// thread timer is made. Redraws are asked without HOST_REDRAW_IMMEDIATE: the
// host draws after Advance returns.
#include <cfloat>

#include "object/HostWindowOverlay.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::FrameBegin(DWORD, DWORD) { return S_OK; }

// Called by the host after each rendered frame; answers E_FAIL in every case.
HRESULT STDMETHODCALLTYPE CVantor::FrameEnd(DWORD, DWORD) {
    // In the frame clock the frames are sampled by Advance.
    if (m_pHostViewport && !m_clock.FrameDriven()) {
        // A host that fails and writes nothing leaves the time and the setting as they were.
        double dTime1 = 0.0;
        double dTime2 = m_frames.FrameTime();
        BOOL bNoSample = FALSE;
        (void)m_pHostViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample);
        float fRender = m_frames.RenderSetting();
        (void)m_pHostViewport->GetRenderSetting(&fRender);
        m_frames.OnFrame(dTime2, fRender, bNoSample);
    }
    // The frame has painted over the rubber band: draw it again.
    if (m_rubberBand.Shown()) {
        CHostWindowOverlay overlay;
        m_rubberBand.Redraw(overlay);
    }
    return E_FAIL;
}

void CVantor::StartFrameListening() {
    (void)RegisterFrameListener();
    m_timer.SetListening(true);
}

void CVantor::StopFrameListening() {
    if (!m_timer.Listening()) return;
    (void)UnregisterFrameListener();
    m_timer.SetListening(false);
}

HRESULT CVantor::RegisterFrameListener() {
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostListenerList> pList;
    VANTOR_RETURN_IF_FAILED(m_pHostView.As(pList));
    ComPtr<IHostFrameListener> pListener;
    VANTOR_RETURN_IF_FAILED(QueryTo(this, pListener));
    return pList->AddListener(pListener.Get());
}

HRESULT CVantor::UnregisterFrameListener() {
    if (!m_timer.Listening() || !m_pHostView) return S_OK;
    ComPtr<IHostListenerList> pList;
    ComPtr<IHostFrameListener> pListener;
    if (SUCCEEDED(m_pHostView.As(pList)) && SUCCEEDED(QueryTo(this, pListener))) (void)pList->RemoveListener(pListener.Get());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::ForceFramerateSampleEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_ForceFramerateSampleEnabled, bEnabled);
    m_frames.SetForceSampling(bEnabled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetFramerateSampleSize(INT iSampleSize) {
    VANTOR_RECORD(kRec_IVantor_SetFramerateSampleSize, iSampleSize);
    if (iSampleSize < 1 || iSampleSize > kMaxFramerateSampleSize) return E_FAIL;
    m_frames.SetWindowSize(iSampleSize);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetFramerateSampleSize(INT* pSampleSize) {
    if (!pSampleSize) return E_INVALIDARG;
    *pSampleSize = m_frames.WindowSize();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Draw(LONG bFinal, LONG bImmediate, LONG bNotifyDMSinks) {
    VANTOR_RECORD(kRec_IVantor_Draw, bFinal, bImmediate, bNotifyDMSinks);
    if (!m_pHostView) return E_FAIL;
    LONG lFlags = bFinal ? 0 : static_cast<LONG>(HOST_REDRAW_INTERIM);
    if (bImmediate) lFlags |= HOST_REDRAW_IMMEDIATE;
    if (m_pHostViewport) (void)m_pHostViewport->SetNotifyDMSinks(bNotifyDMSinks);
    (void)m_pHostView->Redraw(lFlags);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::MotionStarting() {
    VANTOR_RECORD(kRec_IVantor_MotionStarting);
    StopGestureMotion();
    m_zoom.MotionStarting();
    return S_OK;
}

// ---- the clock modes ------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CVantor::SetClockMode(INT iMode) {
    VANTOR_RECORD(kRec_IVantor5_SetClockMode, iMode);
    if (!CComponentClock::IsMode(iMode)) return E_INVALIDARG;
    if (iMode == m_clock.Mode()) return S_OK;
    if (iMode == CComponentClock::kFrames) StopClockTimers();
    m_clock.SetMode(iMode);
    // The motions' times restart on the new clock: two clocks' times are never compared.
    const DWORD dwNow = m_clock.NowMs();
    m_gesture.RestartClock(dwNow);
    m_pivot.RestartDelay(dwNow);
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
    *pbAnimating = (m_transition.Running() || m_gesture.Moving() || m_pivot.Fading(m_clock)) ? 1 : 0;
    return S_OK;
}

// Defined beside Advance, its one caller, and forced into it: a transition's
// frame is then one function from the interface call to the host's calls.
[[gnu::always_inline]] inline void CVantor::StepTransition(double dMs) {
    // A frame needs only the redraw: the bound view, read when the frame redraws.
    struct CFrameRedraw {
        const ComPtr<IHostView>& pView;
        HRESULT Redraw(LONG lFlags) { return pView ? pView->Redraw(lFlags) : E_FAIL; }
    } host{m_pHostView};
    m_transition.Step(host, dMs);
}

HRESULT STDMETHODCALLTYPE CVantor::Advance(double dSeconds) {
    // Recorded as a tick is, outside the depth count: what a timer client does in
    // it is recorded as its own input.
    if (m_recorder.Recording() && m_iRecordDepth == 0) m_recorder.Record(kRec_IVantor5_Advance, dSeconds);
    // One test for the frame that passes (finite and above 0); the rest sorts out
    // in the order refused, pump clock, a frame of no time.
    if (!(dSeconds > 0.0 && dSeconds <= DBL_MAX)) {
        if (!(dSeconds == 0.0)) return E_INVALIDARG;
        return m_clock.FrameDriven() ? S_OK : S_FALSE;
    }
    if (!m_clock.FrameDriven()) return S_FALSE;
    m_clock.Advance(dSeconds);
    m_frames.OnClockFrame(dSeconds);
    // A frame in which nothing moves ends here, before the rest of the frame's
    // registers are saved.
    if (!m_transition.Running() && m_timer.ClientCount() == 0 && !m_scales.bAccelEnabled && !m_gesture.Moving() && !m_pivot.Shown())
        return S_OK;
    return AdvanceMoving(dSeconds);
}

HRESULT CVantor::AdvanceMoving(double dSeconds) {
    if (m_transition.Running()) StepTransition(dSeconds * 1000.0);
    if (m_timer.ClientCount() != 0) {
        // A client may release the last reference to the object from inside NavTimer.
        const ComPtr<IUnknown> pKeepAlive(GetControllingUnknown());
        RunTimerService();
        if (m_gesture.Moving()) StepGestureMotion(dSeconds);
        if (m_pivot.Shown()) FadePivotIndicatorIfIdle();
        return S_OK;
    }
    // Without clients the factors are needed only by accelerated motions.
    if (m_scales.bAccelEnabled) RunTimerService();
    if (m_gesture.Moving()) StepGestureMotion(dSeconds);
    if (m_pivot.Shown()) FadePivotIndicatorIfIdle();
    return S_OK;
}

// The timers of the pump clock, stopped for the frame clock and set again for the pump.
void CVantor::StopClockTimers() {
    m_timer.StopTimer();
    m_pivot.StopTimer();
}

void CVantor::StartClockTimers() {
    if (m_timer.ClientCount() != 0 || m_gesture.Moving()) StartMotionTimer();
    m_pivot.StartTimer(m_clock);
}
