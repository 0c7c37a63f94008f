// vantor-regsvr: registers or unregisters a COM library in the registry file,
// as regsvr32 does on Windows.
//
//   vantor-regsvr [/u] [/s] path/to/library.so
//
// /u unregisters, /s prints nothing. Exit status as regsvr32: 0 success,
// 1 bad arguments, 3 the library did not load, 4 it has no such entry point,
// 5 the entry point failed (its HRESULT is printed).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vantor/com.h"
#include "vantor_registry.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* PFN_DLLREGISTER)(void);

const char* Explain(HRESULT hr) {
    switch (static_cast<uint32_t>(hr)) {
    case 0x80040201u:
        return "the class cannot be registered: the product key (OVIX_DEVELOPER_ENV or DLLPROD.TXT) may hold only letters, "
               "digits, '_', '-', '.' and spaces, not only spaces nor be '.' or '..', and the library path no control character";
    case 0x80040200u: return "the type library cannot be registered";
    case 0x80040150u: return "the registry file cannot be read";
    case 0x80040151u: return "the registry file cannot be written";
    case 0x8007000Du: return "the registry script is malformed";
    case 0x8007000Eu: return "out of memory";
    default: return nullptr;
    }
}

int Usage() {
    std::fprintf(stderr, "usage: vantor-regsvr [/u] [/s] library\n  /u  unregister\n  /s  silent\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool bUnregister = false, bSilent = false;
    const char* pszLibrary = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if ((a[0] == '/' || a[0] == '-') && a[1] && !a[2] && (a[1] == 'u' || a[1] == 'U')) {
            bUnregister = true;
        } else if ((a[0] == '/' || a[0] == '-') && a[1] && !a[2] && (a[1] == 's' || a[1] == 'S')) {
            bSilent = true;
        } else if (!pszLibrary) {
            pszLibrary = a;
        } else {
            return Usage();
        }
    }
    if (!pszLibrary || !*pszLibrary) return Usage();

    // A bare name means the file in the current folder, not a search of the library path.
    std::string path = pszLibrary;
    if (path.find('/') == std::string::npos) path = "./" + path;
    const char* pszEntry = bUnregister ? "DllUnregisterServer" : "DllRegisterServer";

    void* hLib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hLib) {
        if (!bSilent) std::fprintf(stderr, "The module \"%s\" failed to load.\n%s\n", pszLibrary, dlerror());
        return 3;
    }
    auto pfn = reinterpret_cast<PFN_DLLREGISTER>(dlsym(hLib, pszEntry));
    if (!pfn) {
        if (!bSilent) std::fprintf(stderr, "The module \"%s\" was loaded but the entry point %s was not found.\n", pszLibrary, pszEntry);
        dlclose(hLib);
        return 4;
    }
    const HRESULT hr = pfn();
    char szRegistry[4096] = "";
    PlatformGetRegistryPath(szRegistry, sizeof szRegistry);
    int nExit = 0;
    if (FAILED(hr)) {
        if (!bSilent) {
            std::fprintf(stderr, "%s in \"%s\" failed.\nReturn code was: 0x%08x\n", pszEntry, pszLibrary, static_cast<unsigned>(hr));
            if (const char* pszWhy = Explain(hr)) std::fprintf(stderr, "(%s)\n", pszWhy);
            char szDetail[1024] = "";
            if (PlatformGetRegistrarError(szDetail, sizeof szDetail) && *szDetail) std::fprintf(stderr, "%s\n", szDetail);
            std::fprintf(stderr, "Registry file: %s\n", szRegistry);
        }
        nExit = 5;
    } else if (!bSilent) {
        std::printf("%s in \"%s\" succeeded.\nRegistry file: %s\n", pszEntry, pszLibrary, szRegistry);
    }
    dlclose(hLib);
    return nExit;
}
