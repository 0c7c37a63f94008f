// Timer service: a 20 ms thread timer per object, running while clients are
// registered, that refreshes the motion factors and calls every client with the
// frame rate. In the frame clock each IVantor5::Advance is the tick and no
// thread timer is made.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::RegisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_RegisterInterestInTimer, RecSink{pINavTimerSink});
    if (!pINavTimerSink) return E_INVALIDARG;
    // Clients are held without references: each unregisters before it goes away.
    VANTOR_RETURN_IF_FAILED(m_timer.aSinks.Add(pINavTimerSink));
    // The timer may already run for the gestures' own motion.
    if (m_timer.aSinks.GetCount() == 1 && m_timer.uTimerId == 0 && !m_clock.FrameDriven()) {
        // A failed SetTimer gives 0: no ticks arrive and nothing is reported.
        UINT_PTR uId = SetTimer(nullptr, 0, kNavTimerPeriodMs, NavTimerProc);
        // Other threads' ticks read the identifiers while walking the instance list.
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        m_timer.uTimerId = uId;
        m_timer.timerThread = std::this_thread::get_id();
    }
    if (!m_timer.bListening) StartFrameListening();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::UnregisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_UnregisterInterestInTimer, RecSink{pINavTimerSink});
    if (!pINavTimerSink) return E_INVALIDARG;
    m_timer.aSinks.Remove(pINavTimerSink);
    StopMotionTimerIfIdle();
    // Sampling pauses until the next registration, even while other clients remain.
    StopFrameListening();
    return S_OK;
}

// The gestures' motion (inertia, auto-rotate) runs on the same timer.
void CVantor::StartMotionTimer() {
    if (m_timer.uTimerId != 0 || m_clock.FrameDriven()) return;
    UINT_PTR uId = SetTimer(nullptr, 0, kNavTimerPeriodMs, NavTimerProc);
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    m_timer.uTimerId = uId;
    m_timer.timerThread = std::this_thread::get_id();
}

// The timer stops once neither a client nor a gesture's motion needs it.
void CVantor::StopMotionTimerIfIdle() {
    if (m_timer.aSinks.GetCount() != 0 || m_gesture.Moving() || m_timer.uTimerId == 0) return;
    UINT_PTR uId = m_timer.uTimerId;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        m_timer.uTimerId = 0;
    }
    KillTimer(nullptr, uId);
}

CVantor* CVantor::FindTimerOwner(UINT_PTR idEvent, ComPtr<IUnknown>& pKeepAlive) {
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    for (LONG i = 0; i < g_aVantorInstances.GetCount(); ++i) {
        CVantor* p = g_aVantorInstances[i];
        if (p->m_timer.uTimerId == idEvent && p->m_timer.timerThread == thread) {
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
    // Clients may register or unregister (themselves or others) from inside
    // NavTimer: the length is read again before every call, so an appended
    // client is called in this tick and a removal shifts the next one into
    // the current slot, which this tick then skips.
    const float fRate = static_cast<float>(factors.dRate);
    for (LONG i = 0; i < m_timer.aSinks.GetCount(); ++i) (void)m_timer.aSinks[i]->NavTimer(fRate);
}
