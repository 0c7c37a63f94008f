// Placeholder implementations until the platform layer lands.
#include "vantor/com.h"

// A clock that stays at zero, without timers or messages: SetTimer's zero means failure, and
// PeekMessage's FALSE means nothing is waiting.
VANTOR_PLATFORM_API DWORD GetTickCount(void) { return 0; }
VANTOR_PLATFORM_API UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }
VANTOR_PLATFORM_API BOOL KillTimer(HWND, UINT_PTR) { return FALSE; }
VANTOR_PLATFORM_API BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
VANTOR_PLATFORM_API LRESULT DispatchMessage(const MSG*) { return 0; }
