// Type libraries: a small object carrying a library's attributes, and the
// TypeLib keys that registration writes for it.
#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "RegistryStore.h"

namespace {

using registry::Key;

// An immutable, reference-counted record of one library's attributes, name and help string.
// RegisterTypeLib reads it only through ITypeLib, so another implementation of that interface
// would register the same way.
class CTypeLib final : public ITypeLib {
public:
    CTypeLib(const TLIBATTR& attr, std::string strName, std::string strDoc)
        : m_attr(attr), m_strName(std::move(strName)), m_strDoc(std::move(strDoc)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeLib)) {
            *ppv = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    // The new count is kept in a local because m_cRef no longer exists once delete has run. The
    // decrement is atomic, so just one caller sees 0 and deletes.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG c = --m_cRef;
        if (c == 0) delete this;
        return c;
    }

    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        // Each call hands out a separate heap copy, which the caller must give back through
        // ReleaseTLibAttr. When memory runs out the caller's pointer becomes null.
        TLIBATTR* p = new (std::nothrow) TLIBATTR(m_attr);
        *ppTLibAttr = p;
        return p ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentationA(INT index, const char** ppszName, const char** ppszDocString) override {
        if (index != -1) return E_INVALIDARG;  // the library holds no type descriptions here
        // These pointers borrow the members' buffers. Nothing changes the strings after
        // construction, so they hold until the last Release.
        if (ppszName) *ppszName = m_strName.c_str();
        if (ppszDocString) *ppszDocString = m_strDoc.c_str();
        return S_OK;
    }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

private:
    // Private, so the object can't live on the stack or be deleted from outside: Release is the
    // one way to end it.
    ~CTypeLib() = default;

    // Starts at 1, the creator's own reference; PlatformCreateTypeLib therefore returns the object
    // without an AddRef.
    std::atomic<ULONG> m_cRef{1};
    TLIBATTR m_attr;
    std::string m_strName;
    std::string m_strDoc;
};

// Gives null for a value outside the enumeration; both callers turn that into E_INVALIDARG before
// they touch the registry.
const char* KindName(SYSKIND kind) {
    switch (kind) {
    case SYS_WIN16: return "win16";
    case SYS_WIN32: return "win32";
    case SYS_MAC: return "mac";
    case SYS_WIN64: return "win64";
    case SYS_LINUX: return "linux";
    }
    return nullptr;
}

// Lower-case hexadecimal without prefix or padding: 1033 gives "409" and 0 gives "0".
std::string Hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Both parts are hexadecimal, so version 1.10 is the key "1.a". Registering and unregistering must
// both build the name here, or removal would miss the key.
std::string VersionName(WORD wMajor, WORD wMinor) { return Hex(wMajor) + "." + Hex(wMinor); }

bool IsText(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

// Stores the text on success too, so an earlier failure's description doesn't linger.
HRESULT Finish(LSTATUS st, const std::string& error) {
    registry::SetError(error);
    return registry::ResultOf(st);
}

}  // namespace

VANTOR_PLATFORM_API HRESULT PlatformCreateTypeLib(const TLIBATTR* pAttr, const char* pszName, const char* pszDocString, ITypeLib** pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    if (!pAttr || !pszName) return E_INVALIDARG;
    // Copying the strings or allocating the object may throw; the exception stops here and *pptlib
    // is still null.
    try {
        *pptlib = new CTypeLib(*pAttr, pszName, pszDocString ? pszDocString : "");
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API HRESULT RegisterTypeLib(ITypeLib* ptlib, const char* szFullPath, const char* szHelpDir) {
    if (!ptlib || !szFullPath) return E_INVALIDARG;
    TLIBATTR* pAttr = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&pAttr);
    if (FAILED(hr)) return hr;
    // Copied so that the library's block can go back at once and no later return has to release
    // it.
    const TLIBATTR attr = *pAttr;
    ptlib->ReleaseTLibAttr(pAttr);
    const char* pszName = nullptr;
    const char* pszDoc = nullptr;
    hr = ptlib->GetDocumentationA(-1, &pszName, &pszDoc);
    if (FAILED(hr)) return hr;
    const char* pszKind = KindName(attr.syskind);
    if (!pszKind) return E_INVALIDARG;
    try {
        // The help string if it has text, else the name, else an empty title.
        const std::string title = pszDoc && *pszDoc ? pszDoc : (pszName ? pszName : "");
        const std::string path = szFullPath;
        const std::string helpDir = szHelpDir ? szHelpDir : "";
        // Checked before Modify, so a refused text leaves the registry untouched.
        if (!IsText(title) || !IsText(path) || !IsText(helpDir)) {
            registry::SetError("a type library path or title with a line break");
            return E_INVALIDARG;
        }
        std::string error;
        const LSTATUS st = registry::Modify(
            [&](Key& top) {
                Key* pVersion = top.Create("HKEY_CLASSES_ROOT")
                                    ->Create("TypeLib")
                                    ->Create(registry::FormatGuid(attr.guid))
                                    ->Create(VersionName(attr.wMajorVerNum, attr.wMinorVerNum));
                pVersion->SetValue("", REG_SZ, title);
                // For lcid 0x409 and SYS_LINUX the path lands under "409\linux", beside the
                // entries of other locales and kinds.
                pVersion->Create(Hex(attr.lcid))->Create(pszKind)->SetValue("", REG_SZ, path);
                // Decimal, unlike the key names: flags of 10 are written as "10", not "a".
                pVersion->Create("FLAGS")->SetValue("", REG_SZ, std::to_string(attr.wLibFlags));
                pVersion->Create("HELPDIR")->SetValue("", REG_SZ, helpDir);
                return ERROR_SUCCESS;
            },
            &error);
        return Finish(st, error);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    const char* pszKind = KindName(syskind);
    if (!pszKind) return E_INVALIDARG;
    try {
        bool bFound = false;
        std::string error;
        const LSTATUS st = registry::Modify(
            [&](Key& top) {
                // The walk uses Find, not Create, so looking for an absent library adds no keys;
                // one missing level makes all later pointers null.
                Key* pRoot = top.Find("HKEY_CLASSES_ROOT");
                Key* pTypeLib = pRoot ? pRoot->Find("TypeLib") : nullptr;
                Key* pLib = pTypeLib ? pTypeLib->Find(registry::FormatGuid(libID)) : nullptr;
                Key* pVersion = pLib ? pLib->Find(VersionName(wVerMajor, wVerMinor)) : nullptr;
                Key* pLocale = pVersion ? pVersion->Find(Hex(lcid)) : nullptr;
                // Not found still ends the change as a success; bFound carries the difference to
                // the check after Modify.
                if (!pLocale || !pLocale->Remove(pszKind)) return ERROR_SUCCESS;
                bFound = true;
                // Other kinds may share the locale key, so it goes only when empty. pLocale is not
                // used after this.
                if (pLocale->Subkeys().empty()) pVersion->Remove(Hex(lcid));
                // The version goes once no locale is left: only FLAGS and HELPDIR remain.
                bool bLocaleLeft = false;
                // Any subkey besides these two counts as a locale. With "0" and "409" present,
                // emptying "409" leaves "0", and the version stays.
                for (const auto& p : pVersion->Subkeys())
                    bLocaleLeft = bLocaleLeft || !(registry::EqualNoCase(p->strName, "FLAGS") || registry::EqualNoCase(p->strName, "HELPDIR"));
                if (!bLocaleLeft) pLib->Remove(VersionName(wVerMajor, wVerMinor));
                if (pLib->Subkeys().empty()) pTypeLib->Remove(registry::FormatGuid(libID));
                // The root is tried only after TypeLib has gone, since it can't be bare while it
                // still holds that key.
                if (registry::RemoveIfBare(*pRoot, "TypeLib")) registry::RemoveIfBare(top, "HKEY_CLASSES_ROOT");
                return ERROR_SUCCESS;
            },
            &error);
        // A failed Modify takes precedence over "not registered" and is reported by Finish.
        if (st == ERROR_SUCCESS && !bFound) {
            registry::SetError("type library " + registry::FormatGuid(libID) + " " + VersionName(wVerMajor, wVerMinor) + " is not registered");
            return TYPE_E_REGISTRYACCESS;
        }
        return Finish(st, error);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
