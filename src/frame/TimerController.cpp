// The timer service's clients and its thread timer.
#include "frame/TimerController.h"

HRESULT CTimerController::Register(INavTimerSink* pSink, bool bFrameDriven) {
    if (!pSink) return E_INVALIDARG;
    const HRESULT hr = m_aSinks.Add(pSink);
    if (FAILED(hr)) return hr;
    // The timer may already run for the gestures' own motion.
    if (m_aSinks.GetCount() == 1 && !m_timer.Running() && !bFrameDriven) m_timer.Start(kNavTimerPeriodMs, m_pfnTick);
    return S_OK;
}

HRESULT CTimerController::Unregister(INavTimerSink* pSink) {
    if (!pSink) return E_INVALIDARG;
    m_aSinks.Remove(pSink);
    return S_OK;
}

void CTimerController::CallClients(float fRate) {
    // Clients may register or unregister (themselves or others) from inside
    // NavTimer: the length is read again before every call, so an appended
    // client is called in this tick and a removal shifts the next one into
    // the current slot, which this tick then skips.
    for (LONG i = 0; i < m_aSinks.GetCount(); ++i) (void)m_aSinks[i]->NavTimer(fRate);
}
