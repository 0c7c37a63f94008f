// The platform services the component calls, for the WebAssembly build. A
// page has no message pump, no thread timers and no pixel windows: the host
// drives the component's time through the frame clock (IVantor5::Advance) and
// draws the overlay and the zoom band itself (kit::CameraHost), so
//  - GetTickCount is the page's monotonic clock (performance.now) in
//    milliseconds, or a manual time the host sets (tests and replays);
//  - SetTimer fails (0), which the component treats as a timer that never
//    ticks; KillTimer of anything is FALSE;
//  - GetDC gives no device context and DrawFocusRect draws nothing.
#include <emscripten.h>

#include <cstdint>

#include "vantor_platform.h"

namespace {

bool g_bManual = false;
DWORD g_dwManual = 0;

}  // namespace



VANTOR_PLATFORM_API DWORD GetTickCount(void) {
    if (g_bManual) return g_dwManual;
    return static_cast<DWORD>(static_cast<uint64_t>(emscripten_get_now()));
}

VANTOR_PLATFORM_API void PlatformSetManualClock(BOOL bEnable, DWORD dwNow) {
    g_bManual = bEnable != 0;
    g_dwManual = dwNow;
}

VANTOR_PLATFORM_API void PlatformAdvanceClock(DWORD dwMs) { g_dwManual += dwMs; }

VANTOR_PLATFORM_API BOOL PlatformIsManualClock(void) { return g_bManual ? TRUE : FALSE; }

VANTOR_PLATFORM_API UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }

VANTOR_PLATFORM_API BOOL KillTimer(HWND, UINT_PTR) { return FALSE; }

// No message queue: nothing is ever posted, since no timer is ever set.
VANTOR_PLATFORM_API BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }

VANTOR_PLATFORM_API LRESULT DispatchMessage(const MSG*) { return 0; }

VANTOR_PLATFORM_API HDC GetDC(HWND) { return nullptr; }

VANTOR_PLATFORM_API int ReleaseDC(HWND, HDC) { return 0; }

VANTOR_PLATFORM_API BOOL DrawFocusRect(HDC, const RECT*) { return FALSE; }


