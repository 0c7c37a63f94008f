// Linux platform library: the calls beyond the Windows-named services of
// vantor/com.h, for hosts and tests. There is no Windows counterpart.
#pragma once

#ifdef _WIN32
#error "vantor_platform.h belongs to the Linux platform library"
#endif

#include "vantor/com.h"

// ---- clock ----

// Switches the manual clock on (bEnable non-zero, the time set to dwNow
// milliseconds) or off (dwNow ignored, back to the monotonic clock). While it is
// on, GetTickCount returns the manual time and the timers of every thread follow
// it. Every call restarts the period of each live timer from the clock's time at
// the call, so no timer compares times of two different clocks.
VANTOR_PLATFORM_API void PlatformSetManualClock(BOOL bEnable, DWORD dwNow);
// Moves the manual time forward by dwMs milliseconds, wrapping at 2^32 as the
// real counter does. While the manual clock is off this changes nothing visible:
// switching it on sets the time anew.
VANTOR_PLATFORM_API void PlatformAdvanceClock(DWORD dwMs);
// TRUE while the manual clock is on.
VANTOR_PLATFORM_API BOOL PlatformIsManualClock(void);

// ---- timers ----

// Number of live timers (SetTimer without a window) of the calling thread.
VANTOR_PLATFORM_API UINT PlatformGetThreadTimerCount(void);
// How many SetTimer and PeekMessage calls the calling thread has made so far
// (either pointer may be null): a host can check that nothing used its pump.
VANTOR_PLATFORM_API void PlatformGetThreadPumpCalls(DWORD* pdwSetTimer, DWORD* pdwPeekMessage);

// ---- pixel windows ----
// A pixel window is a width x height buffer of COLORREF pixels (0x00BBGGRR),
// row after row from the top left, that GetDC, DrawFocusRect, GetPixel and
// SetPixel draw into. Windows may be used from any thread; each call is atomic.

// Creates a window of lWidth x lHeight pixels (both at least 1), every pixel 0.
// Returns null for a bad size or when memory runs out.
VANTOR_PLATFORM_API HWND PlatformCreatePixelWindow(LONG lWidth, LONG lHeight);
// Destroys the window and its DC; an unknown handle is ignored.
VANTOR_PLATFORM_API void PlatformDestroyWindow(HWND hWnd);
// The window's pixels for direct access by a renderer, with its size written to
// *plWidth and *plHeight (each may be null). The pointer stays valid until the
// window is resized or destroyed; writing through it while another thread draws
// into the same window is a data race. An unknown window gives null and size 0.
VANTOR_PLATFORM_API DWORD* PlatformGetWindowPixels(HWND hWnd, LONG* plWidth, LONG* plHeight);
// Gives the window a new size (both at least 1): the pixels that lie in both the
// old and the new size keep their colour, new ones are 0. FALSE for an unknown
// window, a bad size or lack of memory; the window is then unchanged.
VANTOR_PLATFORM_API BOOL PlatformResizeWindow(HWND hWnd, LONG lWidth, LONG lHeight);
// How many GetDC calls on the window have not been matched by a ReleaseDC yet;
// 0 for an unknown window.
VANTOR_PLATFORM_API LONG PlatformGetWindowDCCount(HWND hWnd);

// ---- registry and COM creation ----
// The registry file, the registrar, type libraries and module names, with
// their Platform* calls, are declared in vantor_registry.h. CoCreateInstance,
// CoGetClassObject, CLSIDFromProgID and CoFreeUnusedLibraries (vantor/com.h)
// find a class's InprocServer32 library in that registry file.
#include "vantor_registry.h"
