// The COM side of the timer service (frame/TimerController.h): clients are
// registered and ticked here, and a thread timer's tick finds its owner among
// the live objects. In the frame clock each IVantor5::Advance is the tick and
// no thread timer is made.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::RegisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_RegisterInterestInTimer, RecSink{pINavTimerSink});
    VANTOR_RETURN_IF_FAILED(m_timer.Register(pINavTimerSink, m_clock.FrameDriven()));
    if (!m_timer.Listening()) StartFrameListening();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::UnregisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_UnregisterInterestInTimer, RecSink{pINavTimerSink});
    VANTOR_RETURN_IF_FAILED(m_timer.Unregister(pINavTimerSink));
    StopMotionTimerIfIdle();
    // Sampling pauses until the next registration, even while other clients remain.
    StopFrameListening();
    return S_OK;
}

// The gestures' motion (inertia, auto-rotate) runs on the same timer.
void CVantor::StartMotionTimer() { m_timer.StartTimer(m_clock.FrameDriven()); }

// The timer stops once neither a client nor a gesture's motion needs it.
void CVantor::StopMotionTimerIfIdle() { m_timer.StopTimerIfIdle(m_gesture.Moving()); }

CVantor* CVantor::FindTimerOwner(UINT_PTR idEvent, ComPtr<IUnknown>& pKeepAlive) {
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    for (LONG i = 0; i < g_aVantorInstances.GetCount(); ++i) {
        CVantor* p = g_aVantorInstances[i];
        if (p->m_timer.Timer().Is(idEvent, thread)) {
            pKeepAlive = ComPtr<IUnknown>(p->GetControllingUnknown());
            return p;
        }
    }
    return nullptr;
}

void CALLBACK CVantor::NavTimerProc(HWND, UINT, UINT_PTR idEvent, DWORD) {
    if (idEvent == 0) return;
    // The owner is held for the whole tick: a client may release the last
    // reference to it from inside NavTimer. No client is called under the lock.
    ComPtr<IUnknown> pKeepAlive;
    CVantor* pOwner = FindTimerOwner(idEvent, pKeepAlive);
    if (pOwner) pOwner->OnNavTimer();
}

void CVantor::OnNavTimer() {
    VANTOR_RECORD_TIMER();
    RunTimerService();
    OnGestureTick();
}

void CVantor::RunTimerService() {
    const MotionFactors factors = MotionFactorsFor(m_frames.Mean(), m_scales.fAccelMultiplier);
    m_scales.fAccelScale = factors.fAccelScale;
    m_scales.fFrameTimeScale = factors.fFrameTimeScale;
    m_timer.CallClients(static_cast<float>(factors.dRate));
}
