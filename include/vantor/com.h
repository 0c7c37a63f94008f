// COM base types for Vantor.
//
// On Windows this pulls in the system headers. Elsewhere it declares the small
// portable subset of the Windows ABI that the component and its hosts use, with
// the same names, sizes and values, so that one source serves both targets.
// The Linux implementations of the declared services live in the platform
// library (libvantorplatform).
#pragma once

#ifdef _WIN32

// The system's own headers: every name below is Windows'. COM and OLE
// Automation (type libraries) come with ole2.h, the self-registration codes
// (SELFREG_E_CLASS, SELFREG_E_TYPELIB) with olectl.h. WIN32_LEAN_AND_MEAN is set only
// around windows.h, to keep the old winsock.h out, and not left defined for the
// includer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#define VANTOR_UNDEF_LEAN_AND_MEAN
#endif
#include <windows.h>
#ifdef VANTOR_UNDEF_LEAN_AND_MEAN
#undef WIN32_LEAN_AND_MEAN
#undef VANTOR_UNDEF_LEAN_AND_MEAN
#endif
#include <ole2.h>
#include <olectl.h>

static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4, "32-bit LONG, ULONG and DWORD");
static_assert(sizeof(HRESULT) == 4 && sizeof(BOOL) == 4 && sizeof(INT) == 4, "32-bit HRESULT, BOOL and INT");

// One declaration per interface gives IID_I... and __uuidof(I...): MinGW's
// __uuidof looks the GUID up through __CRT_UUID_DECL. Both must be at global scope.
#define VANTOR_DECLARE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define VANTOR_DECLARE_IID(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)  \
    struct itf;                                                               \
    VANTOR_DECLARE_GUID(IID_##itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8); \
    __CRT_UUID_DECL(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

// The library's entry points; Vantor.def exports them by name.
#define VANTOR_EXPORT_API extern "C" HRESULT STDAPICALLTYPE

#else  // !_WIN32

#include <cstddef>
#include <cstdint>
#include <cstring>

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef wchar_t WCHAR;
typedef wchar_t OLECHAR;  // so that L"..." literals serve both targets

static_assert(sizeof(LONG) == 4, "LONG is 32-bit on every platform");
static_assert(sizeof(ULONG) == 4, "ULONG is 32-bit on every platform");
static_assert(sizeof(DWORD) == 4, "DWORD is 32-bit on every platform");
static_assert(sizeof(HRESULT) == 4, "HRESULT is 32-bit on every platform");
static_assert(sizeof(BOOL) == 4, "BOOL is 32-bit on every platform");
static_assert(sizeof(INT) == 4, "INT is 32-bit on every platform");

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define CALLBACK
#define WINAPI

// Opaque handle types: a distinct pointer type each, as on Windows.
struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID layout");
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define VANTOR_HR(v) static_cast<HRESULT>(static_cast<uint32_t>(v))
#define S_OK VANTOR_HR(0x00000000u)
#define S_FALSE VANTOR_HR(0x00000001u)
#define E_NOTIMPL VANTOR_HR(0x80004001u)
#define E_NOINTERFACE VANTOR_HR(0x80004002u)
#define E_POINTER VANTOR_HR(0x80004003u)
#define E_ABORT VANTOR_HR(0x80004004u)
#define E_FAIL VANTOR_HR(0x80004005u)
#define E_UNEXPECTED VANTOR_HR(0x8000FFFFu)
#define E_ACCESSDENIED VANTOR_HR(0x80070005u)
#define E_OUTOFMEMORY VANTOR_HR(0x8007000Eu)
#define E_INVALIDARG VANTOR_HR(0x80070057u)
#define CLASS_E_NOAGGREGATION VANTOR_HR(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE VANTOR_HR(0x80040111u)
#define REGDB_E_CLASSNOTREG VANTOR_HR(0x80040154u)
#define REGDB_E_READREGDB VANTOR_HR(0x80040150u)
#define REGDB_E_WRITEREGDB VANTOR_HR(0x80040151u)
#define CO_E_CLASSSTRING VANTOR_HR(0x800401F3u)
#define CO_E_DLLNOTFOUND VANTOR_HR(0x800401F8u)
#define CO_E_ERRORINDLL VANTOR_HR(0x800401F9u)
#define SELFREG_E_TYPELIB VANTOR_HR(0x80040200u)
#define SELFREG_E_CLASS VANTOR_HR(0x80040201u)
#define TYPE_E_CANTLOADLIBRARY VANTOR_HR(0x80029C4Au)
#define HRESULT_FROM_WIN32(e) ((e) == 0 ? S_OK : VANTOR_HR(((static_cast<uint32_t>(e)) & 0x0000FFFFu) | 0x80070000u))

#define CLSCTX_INPROC_SERVER 0x1u

// IUnknown stays a pure interface; the reference count belongs to the object.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// __uuidof(I) for every declared interface; the primary template is deleted so
// that asking for an interface without an IID fails to compile.
template <class T>
const IID& VantorUuidOf() = delete;
#define __uuidof(T) VantorUuidOf<T>()

#define VANTOR_DECLARE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define VANTOR_DECLARE_IID(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)  \
    struct itf;                                                               \
    VANTOR_DECLARE_GUID(IID_##itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8); \
    template <>                                                               \
    inline const IID& VantorUuidOf<itf>() { return IID_##itf; }

static constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
VANTOR_DECLARE_IID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
VANTOR_DECLARE_IID(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

#define VANTOR_EXPORT_API extern "C" __attribute__((visibility("default"))) HRESULT

// ---------------------------------------------------------------------------
// Windows services provided by the platform library (libvantorplatform).
// Names, arguments and meaning follow the Windows functions of the same name.
// ---------------------------------------------------------------------------
#define VANTOR_PLATFORM_API extern "C" __attribute__((visibility("default")))

#define WM_TIMER 0x0113u
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef void(CALLBACK* TIMERPROC)(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);

// Milliseconds since an arbitrary start, wrapping at 2^32.
VANTOR_PLATFORM_API DWORD GetTickCount(void);
// Thread timers: a timer fires only while its creating thread pumps messages.
VANTOR_PLATFORM_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
VANTOR_PLATFORM_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
VANTOR_PLATFORM_API BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
VANTOR_PLATFORM_API LRESULT DispatchMessage(const MSG* lpMsg);

// Device contexts of pixel windows (see platform/vantor_platform.h).
VANTOR_PLATFORM_API HDC GetDC(HWND hWnd);
VANTOR_PLATFORM_API int ReleaseDC(HWND hWnd, HDC hDC);
VANTOR_PLATFORM_API BOOL DrawFocusRect(HDC hDC, const RECT* lprc);
VANTOR_PLATFORM_API COLORREF GetPixel(HDC hDC, int x, int y);
VANTOR_PLATFORM_API COLORREF SetPixel(HDC hDC, int x, int y, COLORREF color);
#define CLR_INVALID 0xFFFFFFFFu
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

// COM creation through the registry file (see platform/vantor_platform.h).
VANTOR_PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
VANTOR_PLATFORM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid, void** ppv);
VANTOR_PLATFORM_API HRESULT CLSIDFromProgID(const OLECHAR* lpszProgID, CLSID* pclsid);
VANTOR_PLATFORM_API void CoFreeUnusedLibraries(void);

#endif  // _WIN32
