// Timer service: a 20 ms thread timer per object, running while clients are
// registered, that refreshes the motion factors and calls every client with the
// frame rate.
#include "object/Vantor.h"

namespace {
constexpr UINT kNavTimerPeriodMs = 20;
// Mean frame times below this (seconds) are taken as unknown: 10 frames per second.
constexpr double kMinMeanFrameTime = 0.0001;
constexpr double kDefaultFramerate = 10.0;

// The nearest float, saturating instead of overflowing.
float SaturateToFloat(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}
}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::RegisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_RegisterInterestInTimer, RecSink{pINavTimerSink});
    if (!pINavTimerSink) return E_INVALIDARG;
    // Clients are held without references: each unregisters before it goes away.
    VANTOR_RETURN_IF_FAILED(m_aTimerSinks.Add(pINavTimerSink));
    // The timer may already run for the gestures' own motion.
    if (m_aTimerSinks.GetCount() == 1 && m_uTimerId == 0) {
        // A failed SetTimer gives 0: no ticks arrive and nothing is reported.
        UINT_PTR uId = SetTimer(nullptr, 0, kNavTimerPeriodMs, NavTimerProc);
        // Other threads' ticks read the identifiers while walking the instance list.
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        m_uTimerId = uId;
    }
    if (!m_bFrameListenerRegistered) {
        (void)RegisterFrameListener();
        // Set even on failure, so a refusing host is not asked again on every registration.
        m_bFrameListenerRegistered = true;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::UnregisterInterestInTimer(INavTimerSink* pINavTimerSink) {
    VANTOR_RECORD(kRec_INavUtils_UnregisterInterestInTimer, RecSink{pINavTimerSink});
    if (!pINavTimerSink) return E_INVALIDARG;
    m_aTimerSinks.Remove(pINavTimerSink);
    StopMotionTimerIfIdle();
    // Sampling pauses until the next registration, even while other clients remain.
    if (m_bFrameListenerRegistered) {
        (void)UnregisterFrameListener();
        m_bFrameListenerRegistered = false;
    }
    return S_OK;
}

// The gestures' motion (inertia, auto-rotate) runs on the same timer.
void CVantor::StartMotionTimer() {
    if (m_uTimerId != 0) return;
    UINT_PTR uId = SetTimer(nullptr, 0, kNavTimerPeriodMs, NavTimerProc);
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    m_uTimerId = uId;
}

// The timer stops once neither a client nor a gesture's motion needs it.
void CVantor::StopMotionTimerIfIdle() {
    if (m_aTimerSinks.GetCount() != 0 || m_gesture.Moving() || m_uTimerId == 0) return;
    UINT_PTR uId = m_uTimerId;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        m_uTimerId = 0;
    }
    KillTimer(nullptr, uId);
}

void CALLBACK CVantor::NavTimerProc(HWND, UINT, UINT_PTR idEvent, DWORD) {
    if (idEvent == 0) return;
    // The owner is held for the whole tick: a client may release the last
    // reference to it from inside NavTimer. No client is called under the lock.
    ComPtr<IUnknown> pKeepAlive;
    CVantor* pOwner = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        for (LONG i = 0; i < g_aVantorInstances.GetCount(); ++i) {
            CVantor* p = g_aVantorInstances[i];
            if (p->m_uTimerId == idEvent) {
                pOwner = p;
                pKeepAlive = ComPtr<IUnknown>(p->GetControllingUnknown());
                break;
            }
        }
    }
    if (pOwner) pOwner->OnNavTimer();
}

void CVantor::OnNavTimer() {
    VANTOR_RECORD_TIMER();
    const double dMean = GetAverageFrameTime();
    double dRate = dMean < kMinMeanFrameTime ? kDefaultFramerate : 1.0 / dMean;
    // Frames reported as absurdly long (or a mean that overflows) must not give
    // clients a rate of 0 nor the motions an infinite factor.
    if (!(dRate >= FLT_MIN)) dRate = FLT_MIN;
    const double dFrame = 1.0 / dRate;
    m_fAccelScale = SaturateToFloat(m_fAccelMultiplier * 10.0 * dFrame);
    m_fFrameTimeScale = SaturateToFloat(dFrame * 10.0);
    // Clients may register or unregister (themselves or others) from inside
    // NavTimer: the length is read again before every call, so an appended
    // client is called in this tick and a removal shifts the next one into
    // the current slot, which this tick then skips.
    for (LONG i = 0; i < m_aTimerSinks.GetCount(); ++i) (void)m_aTimerSinks[i]->NavTimer(static_cast<float>(dRate));
    OnGestureTick();
}
