// COM creation through the registry file: a class's InprocServer32 library is
// loaded once, asked for its class object, and unloaded by
// CoFreeUnusedLibraries when its DllCanUnloadNow allows.
#include <dlfcn.h>

#include <cwchar>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include "RegistryStore.h"

namespace {

using registry::Key;

typedef HRESULT(STDAPICALLTYPE* PFN_DLLGETCLASSOBJECT)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* PFN_DLLCANUNLOADNOW)(void);

// One loaded library and its entry points. Entries sit in a std::list, so a Library* stays good
// while other entries are added or erased. pfnCanUnloadNow is null when the library does not
// export DllCanUnloadNow; such an entry is never unloaded.
struct Library {
    std::string strPath;
    void* hLib;
    PFN_DLLGETCLASSOBJECT pfnGetClassObject;
    PFN_DLLCANUNLOADNOW pfnCanUnloadNow;
    int nBusy;  // calls into the library under way; it is not unloaded meanwhile
};

// Guards g_libraries and the nBusy counts. It is not recursive, and CoFreeUnusedLibraries holds it
// while it calls DllCanUnloadNow, so that function must not call back into CoGetClassObject.
std::mutex g_mxLibraries;
std::list<Library> g_libraries;

// The default value of HKCR\<path>, or "" when there is none.
HRESULT ReadDefault(const std::vector<std::string>& aPath, std::string& out) {
    out.clear();
    std::shared_ptr<const registry::Document> pDoc;
    std::string error;
    const LSTATUS st = registry::Snapshot(pDoc, &error);
    if (st != ERROR_SUCCESS) return st == ERROR_OUTOFMEMORY ? E_OUTOFMEMORY : REGDB_E_READREGDB;
    const Key* p = pDoc->top.Find("HKEY_CLASSES_ROOT");
    // Once a part is missing, p stays null through the rest of the loop. An absent key therefore
    // ends as S_OK with empty text, and callers must test for that as well as for a failure code.
    for (const std::string& part : aPath) p = p ? p->Find(part) : nullptr;
    const registry::Value* pValue = p ? p->FindValue("") : nullptr;
    if (pValue && (pValue->dwType == REG_SZ || pValue->dwType == REG_EXPAND_SZ)) out = pValue->strData;
    return S_OK;
}

// The caller must hold g_mxLibraries. hr is written only when the result is null. Paths are
// compared as text, so two spellings of one file give two entries, each with its own dlopen and
// dlclose.
Library* Load(const std::string& path, HRESULT& hr) {
    for (Library& lib : g_libraries)
        if (lib.strPath == path) return &lib;
    // RTLD_NOW resolves the symbols here, so an unresolved function fails the load instead of
    // stopping the process at its first call.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        hr = CO_E_DLLNOTFOUND;
        return nullptr;
    }
    auto pfnGet = reinterpret_cast<PFN_DLLGETCLASSOBJECT>(dlsym(h, "DllGetClassObject"));
    auto pfnCan = reinterpret_cast<PFN_DLLCANUNLOADNOW>(dlsym(h, "DllCanUnloadNow"));
    if (!pfnGet) {
        dlclose(h);
        hr = CO_E_ERRORINDLL;
        return nullptr;
    }
    // No entry owns h until push_back succeeds, so a failed allocation has to close it here or the
    // library would stay loaded for good.
    try {
        g_libraries.push_back(Library{path, h, pfnGet, pfnCan, 0});
    } catch (const std::bad_alloc&) {
        dlclose(h);
        hr = E_OUTOFMEMORY;
        return nullptr;
    }
    return &g_libraries.back();
}

// Takes each element as one whole code point and picks the length by its size: 0x20AC falls in the
// three-byte branch and gives E2 82 AC.
std::string ToUtf8(const OLECHAR* psz) {
    std::string out;
    for (; *psz; ++psz) {
        const uint32_t c = static_cast<uint32_t>(*psz);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

VANTOR_PLATFORM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    try {
        std::string path;
        const HRESULT hrRead = ReadDefault({"CLSID", registry::FormatGuid(rclsid), "InprocServer32"}, path);
        if (FAILED(hrRead)) return hrRead;
        if (path.empty()) return REGDB_E_CLASSNOTREG;
        Library* pLib;
        {
            std::lock_guard<std::mutex> guard(g_mxLibraries);
            HRESULT hr = S_OK;
            pLib = Load(path, hr);
            if (!pLib) return hr;
            // Raised under the same lock as the lookup, so CoFreeUnusedLibraries cannot unload the
            // library between finding it and calling it.
            ++pLib->nBusy;
        }
        // Outside the lock: the library may create objects of other libraries.
        const HRESULT hr = pLib->pfnGetClassObject(rclsid, riid, ppv);
        // From here on the library's own DllCanUnloadNow decides whether it stays loaded, so it
        // has to count the class object just handed out.
        std::lock_guard<std::mutex> guard(g_mxLibraries);
        --pLib->nBusy;
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    IClassFactory* pFactory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
    if (FAILED(hr)) return hr;
    hr = pFactory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory is needed for one call only; this drops the reference whether or not
    // CreateInstance succeeded.
    pFactory->Release();
    return hr;
}

// HKCR\<ProgID>\CLSID, or that of the ProgID its CurVer names.
VANTOR_PLATFORM_API HRESULT CLSIDFromProgID(const OLECHAR* lpszProgID, CLSID* pclsid) {
    if (!lpszProgID || !pclsid) return E_INVALIDARG;
    try {
        std::string progId = ToUtf8(lpszProgID);
        // Two passes at most: the given ProgID, then the one its CurVer names, so a CurVer that
        // points back to itself cannot loop. Without a CurVer, progId becomes empty, which is no
        // valid key name, and the loop ends.
        for (int nHop = 0; nHop < 2 && registry::IsValidKeyName(progId); ++nHop) {
            std::string text;
            HRESULT hr = ReadDefault({progId, "CLSID"}, text);
            if (FAILED(hr)) return hr;
            if (!text.empty()) return registry::ParseGuid(text, pclsid) ? S_OK : CO_E_CLASSSTRING;
            hr = ReadDefault({progId, "CurVer"}, text);
            if (FAILED(hr)) return hr;
            progId = text;
        }
        return CO_E_CLASSSTRING;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API void CoFreeUnusedLibraries(void) {
    std::lock_guard<std::mutex> guard(g_mxLibraries);
    for (auto it = g_libraries.begin(); it != g_libraries.end();) {
        // nBusy is tested first, so a library with a call under way is not even asked. Only S_OK
        // permits the unload; S_FALSE keeps the entry.
        if (it->nBusy == 0 && it->pfnCanUnloadNow && it->pfnCanUnloadNow() == S_OK) {
            dlclose(it->hLib);
            it = g_libraries.erase(it);
        } else {
            ++it;
        }
    }
}
