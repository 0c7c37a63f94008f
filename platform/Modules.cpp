// Module handles and file names. A module's handle is its load address.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstring>

#include "RegistryStore.h"

namespace {

// The main program's load address: the object holding its program headers.
void* MainBase() {
    Dl_info info{};
    const void* pHeaders = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    if (!pHeaders || !dladdr(pHeaders, &info)) return nullptr;
    return info.dli_fbase;
}

}  // namespace

VANTOR_PLATFORM_API BOOL GetModuleHandleExA(DWORD dwFlags, const char* lpModuleName, HMODULE* phModule) {
    if (!phModule) return FALSE;
    *phModule = nullptr;
    if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) || (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)) return FALSE;
    void* pBase = nullptr;
    if (!lpModuleName) {
        pBase = MainBase();
    } else if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info{};
        if (dladdr(lpModuleName, &info)) pBase = info.dli_fbase;
    }
    *phModule = reinterpret_cast<HMODULE>(pBase);
    return pBase ? TRUE : FALSE;
}

// Allocates nothing (realpath writes into a buffer), so a shortage of memory
// cannot make a module look unknown.
VANTOR_PLATFORM_API DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
    char buf[PATH_MAX];
    const char* pszPath = nullptr;
    void* pBase = hModule ? reinterpret_cast<void*>(hModule) : MainBase();
    if (pBase && pBase == MainBase()) {
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return 0;
        buf[n] = '\0';
        pszPath = buf;
    } else {
        Dl_info info{};
        if (!pBase || !dladdr(pBase, &info) || info.dli_fbase != pBase || !info.dli_fname || !*info.dli_fname) return 0;
        pszPath = info.dli_fname;
        // A library loaded by a relative name: its absolute path.
        if (pszPath[0] != '/') {
            if (!realpath(pszPath, buf)) return 0;
            pszPath = buf;
        }
    }
    if (!lpFilename || nSize == 0) return 0;
    const size_t n = strlen(pszPath);
    if (n >= nSize) {
        memcpy(lpFilename, pszPath, nSize - 1);
        lpFilename[nSize - 1] = '\0';
        return nSize;
    }
    memcpy(lpFilename, pszPath, n + 1);
    return static_cast<DWORD>(n);
}
