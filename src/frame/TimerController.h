// CTimerController: the timer service. A 20 ms thread timer per object runs
// while timer clients are registered or a gesture's motion needs ticks; each
// tick calls every client with the frame rate. On the frame clock each
// IVantor5::Advance is the tick and no thread timer is made. It also keeps
// whether the object listens to the view's frames, which its clients' frame
// rate needs.
#pragma once

#include "frame/ThreadTimer.h"
#include "frame/TimerService.h"
#include "object/VantorArray.h"
#include "vantor/vantor.h"

class CTimerController {
public:
    // pfnTick: the callback of the thread timer (it finds the owner and ticks it).
    explicit CTimerController(TIMERPROC pfnTick) noexcept : m_pfnTick(pfnTick) {}
    CTimerController(const CTimerController&) = delete;
    CTimerController& operator=(const CTimerController&) = delete;

    // Adds a client, held without a reference (each unregisters before it goes
    // away): E_INVALIDARG for null, E_OUTOFMEMORY when the list cannot grow.
    // The first client starts the timer unless it runs or bFrameDriven.
    HRESULT Register(INavTimerSink* pSink, bool bFrameDriven);
    // Removes a client (its first registration); E_INVALIDARG for null. The
    // timer is left to StopTimerIfIdle.
    HRESULT Unregister(INavTimerSink* pSink);
    LONG ClientCount() const noexcept { return m_aSinks.GetCount(); }
    // One tick's calls: every client with fRate (frames per second).
    void CallClients(float fRate);

    // The timer for a gesture's motion, unless it runs or bFrameDriven.
    void StartTimer(bool bFrameDriven) {
        if (!m_timer.Running() && !bFrameDriven) m_timer.Start(kNavTimerPeriodMs, m_pfnTick);
    }
    // Stops the timer once neither a client nor a motion (bMoving) needs it.
    void StopTimerIfIdle(bool bMoving) {
        if (m_aSinks.GetCount() != 0 || bMoving || !m_timer.Running()) return;
        m_timer.Stop();
    }
    void StopTimer() { m_timer.Stop(); }
    const CThreadTimer& Timer() const noexcept { return m_timer; }
    CThreadTimer& Timer() noexcept { return m_timer; }

    // Whether the object wants the view's frames (set even when the host refused
    // the listener, so that a refusing host is not asked on every registration).
    bool Listening() const noexcept { return m_bListening; }
    void SetListening(bool bListening) noexcept { m_bListening = bListening; }

private:
    CThreadTimer m_timer;
    CVantorArray<INavTimerSink*> m_aSinks;
    bool m_bListening = false;
    TIMERPROC const m_pfnTick;
};
