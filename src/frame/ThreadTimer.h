// One of the object's thread timers (served by the host's message pump). Its
// identifier is published under the instance lock, since a tick on any thread
// walks the live objects to find the timer's owner. Identifiers are unique per
// thread only (Wine hands them out per thread): a timer is its identifier and
// the thread that set it.
#pragma once

#include <mutex>
#include <thread>

#include "object/Instances.h"
#include "vantor/com.h"

class CThreadTimer {
public:
    CThreadTimer() noexcept = default;
    CThreadTimer(const CThreadTimer&) = delete;
    CThreadTimer& operator=(const CThreadTimer&) = delete;

    bool Running() const noexcept { return m_uId != 0; }
    // Under the instance lock: whether the tick idEvent on thread is this timer's.
    bool Is(UINT_PTR idEvent, std::thread::id thread) const noexcept { return m_uId == idEvent && m_thread == thread; }

    // A timer of uPeriodMs whose ticks go to pfnTick (which finds the owner). A
    // failed SetTimer gives 0: no ticks arrive and nothing is reported.
    void Start(UINT uPeriodMs, TIMERPROC pfnTick) {
        const UINT_PTR uId = SetTimer(nullptr, 0, uPeriodMs, pfnTick);
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        m_uId = uId;
        m_thread = std::this_thread::get_id();
    }
    void Stop() {
        UINT_PTR uId = 0;
        {
            std::lock_guard<std::mutex> lock(g_mxVantorInstances);
            uId = m_uId;
            m_uId = 0;
        }
        if (uId != 0) KillTimer(nullptr, uId);
    }
    // Gives the identifier up without killing the timer, for a caller that holds
    // the instance lock (or has left the list) and kills it afterwards.
    UINT_PTR Detach() noexcept {
        const UINT_PTR uId = m_uId;
        m_uId = 0;
        return uId;
    }

private:
    UINT_PTR m_uId = 0;  // 0: no timer
    std::thread::id m_thread;
};
