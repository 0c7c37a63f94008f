// Placeholder implementations until the platform layer lands.
#include "vantor/com.h"

// Answers clock, timer, message, drawing and COM calls with constants and keeps no state between
// them: ticks stay at zero, no timer is set, no message arrives and no object is created.
VANTOR_PLATFORM_API DWORD GetTickCount(void) { return 0; }
VANTOR_PLATFORM_API UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return 0; }
VANTOR_PLATFORM_API BOOL KillTimer(HWND, UINT_PTR) { return FALSE; }
VANTOR_PLATFORM_API BOOL PeekMessage(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
VANTOR_PLATFORM_API LRESULT DispatchMessage(const MSG*) { return 0; }
VANTOR_PLATFORM_API HDC GetDC(HWND) { return nullptr; }
VANTOR_PLATFORM_API int ReleaseDC(HWND, HDC) { return 0; }
VANTOR_PLATFORM_API BOOL DrawFocusRect(HDC, const RECT*) { return FALSE; }
VANTOR_PLATFORM_API COLORREF GetPixel(HDC, int, int) { return CLR_INVALID; }
VANTOR_PLATFORM_API COLORREF SetPixel(HDC, int, int, COLORREF) { return CLR_INVALID; }
// The out pointer is cleared before the failure is returned, so a caller that tests the pointer
// rather than the HRESULT sees null.
VANTOR_PLATFORM_API HRESULT CoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}
VANTOR_PLATFORM_API HRESULT CoGetClassObject(REFCLSID, DWORD, void*, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}
// The CLSID is left unwritten.
VANTOR_PLATFORM_API HRESULT CLSIDFromProgID(const OLECHAR*, CLSID*) { return CO_E_CLASSSTRING; }
VANTOR_PLATFORM_API void CoFreeUnusedLibraries(void) {}
