// The Linux platform's manual clock driven by the tests: one timer period at a
// time, with the thread's message loop run so that the due timers fire.
#pragma once

#include "vantor_platform.h"

namespace vt {

constexpr DWORD kTimerPeriodMs = 20;

// The manual clock, on for the life of the object.
class ManualClock {
public:
    explicit ManualClock(DWORD dwStart = 1000) { PlatformSetManualClock(TRUE, dwStart); }
    ~ManualClock() { PlatformSetManualClock(FALSE, 0); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
};

// Runs the thread's message loop until no timer is due; the number of messages dispatched.
inline int PumpMessages() {
    MSG msg;
    int n = 0;
    while (n < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

// One timer period passes on the manual clock and the due timers fire.
inline void Tick() {
    PlatformAdvanceClock(kTimerPeriodMs);
    PumpMessages();
}

}  // namespace vt
