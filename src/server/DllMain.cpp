// Windows entry point of Vantor.dll: keeps the module handle, which registration
// hands to the class-registration library and uses to find the library's file.
#include "server/DllInstance.h"

#ifdef _WIN32

namespace {
HINSTANCE g_hDllInstance = nullptr;
}

HINSTANCE VantorDllInstance() noexcept { return g_hDllInstance; }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) g_hDllInstance = hInstance;
    return TRUE;
}

#endif  // _WIN32
