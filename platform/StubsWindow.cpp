// Placeholder implementations until the platform layer lands.
#include "vantor/com.h"

// Drawing without a device: GetDC gives no context, and the pixel calls return CLR_INVALID, their
// failure value, and draw nothing.
VANTOR_PLATFORM_API HDC GetDC(HWND) { return nullptr; }
VANTOR_PLATFORM_API int ReleaseDC(HWND, HDC) { return 0; }
VANTOR_PLATFORM_API BOOL DrawFocusRect(HDC, const RECT*) { return FALSE; }
VANTOR_PLATFORM_API COLORREF GetPixel(HDC, int, int) { return CLR_INVALID; }
VANTOR_PLATFORM_API COLORREF SetPixel(HDC, int, int, COLORREF) { return CLR_INVALID; }
