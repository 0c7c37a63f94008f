// Tick count, manual clock, thread timers and the message pump.
//
// Timers live in a list per thread, so a thread's timers are touched only by
// that thread and need no lock. Identifiers are handed out per thread, as Wine
// does: two threads' timers may have the same one, so a timer is named by its
// identifier together with its thread. Only the clock switches are shared. A timer fires lazily: PeekMessage
// compares the clock with each timer's start and hands out a WM_TIMER for the
// first one that is due, so at most one message per timer is ever pending.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "vantor_platform.h"

namespace {

constexpr UINT kTimerMinimum = 0x0000000Au;  // USER_TIMER_MINIMUM
constexpr UINT kTimerMaximum = 0x7FFFFFFFu;  // USER_TIMER_MAXIMUM

// ---- clock ----

std::atomic<bool> g_bManualClock{false};
std::atomic<DWORD> g_dwManualNow{0};
// Clock switches, written under g_switchLock: generation in the high half
// (odd while a switch is being made), the tick at the switch in the low half.
std::atomic<uint64_t> g_switch{0};
std::mutex g_switchLock;

DWORD RealTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds truncated to 32 bits: the counter wraps like the Windows one.
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

DWORD Ticks() { return g_bManualClock.load() ? g_dwManualNow.load() : RealTicks(); }

struct ClockSample {
    DWORD dwNow;
    uint32_t uGeneration;
    DWORD dwSwitchTime;
};

// The time together with the switch it belongs to (a sequence lock: a sample
// taken across a switch is taken again).
ClockSample SampleClock() {
    for (;;) {
        const uint64_t before = g_switch.load();
        if ((before >> 32) & 1u) {
            std::this_thread::yield();
            continue;
        }
        const DWORD dwNow = Ticks();
        if (g_switch.load() == before)
            return {dwNow, static_cast<uint32_t>(before >> 32), static_cast<DWORD>(before)};
    }
}

// ---- thread timers ----

struct Timer {
    UINT_PTR id;
    UINT uPeriod;  // milliseconds
    DWORD dwStart;  // when the current period began
    TIMERPROC pProc;
};

struct ThreadTimers {
    std::vector<Timer> timers;  // in order of creation, which is the order of firing
    uint32_t uClockGeneration = 0;  // the clock switch the start times refer to
    UINT_PTR nextId = 1;
    DWORD dwSetTimerCalls = 0;
    DWORD dwPeekMessageCalls = 0;

    ThreadTimers() = default;
    ThreadTimers(const ThreadTimers&) = delete;
    ThreadTimers& operator=(const ThreadTimers&) = delete;

    // A non-zero identifier no live timer of this thread has; kept within 32
    // bits because callers may store it in a 32-bit field.
    UINT_PTR AllocateId() {
        for (;;) {
            const UINT_PTR id = nextId;
            nextId = id >= 0xFFFFFFFFu ? 1 : id + 1;
            if (!Find(id)) return id;
        }
    }

    Timer* Find(UINT_PTR id) {
        auto it = std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
        return it == timers.end() ? nullptr : &*it;
    }

    // The current time; after a clock switch every period restarts at the switch.
    DWORD Now() {
        const ClockSample s = SampleClock();
        if (s.uGeneration != uClockGeneration) {
            for (Timer& t : timers) t.dwStart = s.dwSwitchTime;
            uClockGeneration = s.uGeneration;
        }
        return s.dwNow;
    }
};

thread_local ThreadTimers t_timers;

}  // namespace

VANTOR_PLATFORM_API DWORD GetTickCount(void) { return Ticks(); }

VANTOR_PLATFORM_API void PlatformSetManualClock(BOOL bEnable, DWORD dwNow) {
    std::lock_guard<std::mutex> guard(g_switchLock);
    const uint32_t uGeneration = static_cast<uint32_t>(g_switch.load() >> 32);
    g_switch.store(static_cast<uint64_t>(uGeneration + 1u) << 32);
    if (bEnable) {
        g_dwManualNow.store(dwNow);
        g_bManualClock.store(true);
    } else {
        g_bManualClock.store(false);
    }
    const DWORD dwSwitchTime = bEnable ? dwNow : RealTicks();
    g_switch.store((static_cast<uint64_t>(uGeneration + 2u) << 32) | dwSwitchTime);
}

VANTOR_PLATFORM_API void PlatformAdvanceClock(DWORD dwMs) {
    g_dwManualNow.fetch_add(dwMs);  // unsigned: wraps at 2^32
}

VANTOR_PLATFORM_API BOOL PlatformIsManualClock(void) { return g_bManualClock.load() ? TRUE : FALSE; }

VANTOR_PLATFORM_API UINT PlatformGetThreadTimerCount(void) { return static_cast<UINT>(t_timers.timers.size()); }

VANTOR_PLATFORM_API void PlatformGetThreadPumpCalls(DWORD* pdwSetTimer, DWORD* pdwPeekMessage) {
    if (pdwSetTimer) *pdwSetTimer = t_timers.dwSetTimerCalls;
    if (pdwPeekMessage) *pdwPeekMessage = t_timers.dwPeekMessageCalls;
}

// Thread timers only: a window timer (hWnd not null) is not provided and fails.
// An nIDEvent of a live timer of this thread replaces and restarts that timer;
// any other nIDEvent is ignored and a new timer is made.
VANTOR_PLATFORM_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    ++t_timers.dwSetTimerCalls;
    if (hWnd) return 0;
    const UINT uPeriod = std::min(std::max(uElapse, kTimerMinimum), kTimerMaximum);
    ThreadTimers& state = t_timers;
    const DWORD dwNow = state.Now();
    if (nIDEvent) {
        if (Timer* pTimer = state.Find(nIDEvent)) {
            *pTimer = Timer{nIDEvent, uPeriod, dwNow, lpTimerFunc};
            return nIDEvent;
        }
    }
    try {
        if (state.timers.size() == state.timers.capacity()) state.timers.reserve(std::max<size_t>(4, 2 * state.timers.size()));
    } catch (...) {
        return 0;
    }
    const UINT_PTR id = state.AllocateId();
    state.timers.push_back(Timer{id, uPeriod, dwNow, lpTimerFunc});  // cannot throw: capacity reserved
    return id;
}

VANTOR_PLATFORM_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    if (hWnd) return FALSE;
    ThreadTimers& state = t_timers;
    const Timer* pTimer = state.Find(uIDEvent);
    if (!pTimer) return FALSE;
    state.timers.erase(state.timers.begin() + (pTimer - state.timers.data()));
    return TRUE;
}

// Only thread messages exist, and WM_TIMER is the only message: a filter for a
// window other than -1 (thread messages only) or a range without WM_TIMER sees none.
VANTOR_PLATFORM_API BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    ++t_timers.dwPeekMessageCalls;
    if (!lpMsg) return FALSE;
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return FALSE;
    if ((wMsgFilterMin || wMsgFilterMax) && (WM_TIMER < wMsgFilterMin || WM_TIMER > wMsgFilterMax)) return FALSE;
    ThreadTimers& state = t_timers;
    if (state.timers.empty()) return FALSE;
    const DWORD dwNow = state.Now();
    for (Timer& t : state.timers) {
        if (static_cast<DWORD>(dwNow - t.dwStart) < t.uPeriod) continue;
        if (wRemoveMsg & PM_REMOVE) t.dwStart = dwNow;  // the next period counts from now: no backlog
        *lpMsg = MSG{nullptr, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.pProc), dwNow, POINT{0, 0}};
        return TRUE;
    }
    return FALSE;
}

// Calls the procedure of a WM_TIMER message whose timer is still live on this
// thread with that procedure; a message taken before its timer was killed or
// given another procedure calls nothing.
VANTOR_PLATFORM_API LRESULT DispatchMessage(const MSG* lpMsg) {
    if (!lpMsg || lpMsg->message != WM_TIMER || lpMsg->lParam == 0) return 0;
    const TIMERPROC pProc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    const Timer* pTimer = t_timers.Find(lpMsg->wParam);
    if (!pTimer || pTimer->pProc != pProc) return 0;
    // pTimer is not used past this point: the procedure may set and kill timers.
    pProc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, Ticks());
    return 0;
}
