// DllRegisterServer and DllUnregisterServer.
//
// The product key and the module path are outside input pasted into the
// registry script as raw text, so both are checked (the key) or escaped (the
// path) before anything runs; a key that could change the script refuses the
// whole registration with SELFREG_E_CLASS and writes nothing.
//
// Where the registry allows it (the registry file), a registration or an
// unregistration is one change of the registry: every step applies to one
// copy, written once at the end, so it happens whole or not at all and the
// first failure is the one reported. Elsewhere a failed registration takes out
// again what it wrote.
#include <memory>
#include <new>

#include "ovix/OvixComCreate.h"
#include "server/ProductKey.h"
#include "server/ServerPlatform.h"
#include "vantor/vantor.h"

namespace {

struct Registration {
    HINSTANCE hInstance = nullptr;
    std::string strModule;           // the library's full path
    std::string strModuleForScript;  // the same, escaped for a quoted string of the script
    std::string strProduct;
    std::string strHelpDir;
};

HRESULT Prepare(Registration& r) {
    r.hInstance = ServerModuleInstance();
    const HRESULT hr = ServerModuleFileName(r.strModule);
    if (FAILED(hr)) return hr;
    std::string why;
    if (!ServerProductKey(r.strModule, r.strProduct, why)) {
        ServerReportError(why);
        return SELFREG_E_CLASS;
    }
    if (!EscapeModulePath(r.strModule, r.strModuleForScript)) {
        ServerReportError("the library's path holds a control character, which the registry cannot hold");
        return SELFREG_E_CLASS;
    }
    r.strHelpDir = PathFolder(r.strModule, "\\/:");
    return S_OK;
}

HRESULT RegisterTypeLibStandard(const Registration& r) {
    ComPtr<ITypeLib> pTypeLib;
    const HRESULT hr = ServerLoadTypeLib(r.strModule, pTypeLib);
    if (FAILED(hr)) return hr;
    return ServerRegisterTypeLib(pTypeLib.Get(), r.strModule, r.strHelpDir);
}

HRESULT UnregisterTypeLibStandard(const Registration& r) {
    ComPtr<ITypeLib> pTypeLib;
    HRESULT hr = ServerLoadTypeLib(r.strModule, pTypeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* pAttr = nullptr;
    hr = pTypeLib->GetLibAttr(&pAttr);
    if (FAILED(hr)) return hr;
    HRESULT hrUnregister = S_OK;
    if (!ServerUnRegisterTypeLib(*pAttr, &hrUnregister)) hrUnregister = E_FAIL;
    pTypeLib->ReleaseTLibAttr(pAttr);
    return hrUnregister;
}

// The type library as the class-registration library's wrapper hands it out.
HRESULT WrappedTypeLib(const Registration& r, ITypeLib* pLoaded, CTypeLibWrapper& wrapper, ComPtr<ITypeLib>& pTypeLib) {
    const HRESULT hr = wrapper.Init(pLoaded, r.hInstance);
    if (FAILED(hr)) return hr;
    return wrapper.QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(pTypeLib.ReleaseAndGetAddressOf()));
}

HRESULT RegisterTypeLibThroughWrapper(const Registration& r) {
    ComPtr<ITypeLib> pLoaded;
    HRESULT hr = ServerLoadTypeLib(r.strModule, pLoaded);
    if (FAILED(hr)) return hr;
    std::unique_ptr<CTypeLibWrapper> pWrapper(new (std::nothrow) CTypeLibWrapper());
    if (!pWrapper) return E_OUTOFMEMORY;
    ComPtr<ITypeLib> pTypeLib;
    hr = WrappedTypeLib(r, pLoaded.Get(), *pWrapper, pTypeLib);
    if (FAILED(hr)) return hr;
    return ServerRegisterTypeLib(pTypeLib.Get(), r.strModule, r.strHelpDir);
}

// S_OK once the type library has loaded: the unregistration's own result is not reported.
HRESULT UnregisterTypeLibThroughWrapper(const Registration& r) {
    ComPtr<ITypeLib> pLoaded;
    const HRESULT hrLoad = ServerLoadTypeLib(r.strModule, pLoaded);
    if (FAILED(hrLoad)) return hrLoad;
    std::unique_ptr<CTypeLibWrapper> pWrapper(new (std::nothrow) CTypeLibWrapper());
    if (!pWrapper) return E_FAIL;
    ComPtr<ITypeLib> pTypeLib;
    HRESULT hr = WrappedTypeLib(r, pLoaded.Get(), *pWrapper, pTypeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* pAttr = nullptr;
    hr = pTypeLib->GetLibAttr(&pAttr);
    if (FAILED(hr)) return hr;
    HRESULT hrUnregister = S_OK;
    if (ServerUnRegisterTypeLib(*pAttr, &hrUnregister)) pWrapper->PostUnregister();
    pTypeLib->ReleaseTLibAttr(pAttr);
    return hrLoad;
}

// Takes out what a failed registration wrote.
void RollBack(const Registration& r, bool bClassRegistered) noexcept {
    try {
        ServerRunRegistryScript(r.strModuleForScript, r.strProduct, false);
        UnregisterTypeLibStandard(r);
    } catch (...) {
        // Nothing more can be undone.
    }
    if (bClassRegistered) OvixUnregisterClass(&CLSID_Vantor, r.hInstance);
}

}  // namespace

// A failure of the class entries or of either type-library step fails the
// registration; the type library is still registered through the wrapper
// after a failed class step, and then taken out again with everything else.
VANTOR_EXPORT_API DllRegisterServer(void) {
    Registration r;
    try {
        const HRESULT hr = Prepare(r);
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    OvixUnregisterClass(&CLSID_Vantor, r.hInstance);
    HRESULT hrChange = S_OK;
    const bool bOneChange = ServerBeginRegistryChange(&hrChange);
    bool bClassRegistered = false;
    HRESULT hr;
    try {
        HRESULT hrStandard = hrChange;
        if (SUCCEEDED(hrStandard)) hrStandard = ServerRunRegistryScript(r.strModuleForScript, r.strProduct, true);
        if (SUCCEEDED(hrStandard)) hrStandard = RegisterTypeLibStandard(r);
        if (SUCCEEDED(hrStandard)) {
            OvixRegisterClass(&CLSID_Vantor, r.hInstance);
            bClassRegistered = true;
        }
        const HRESULT hrWrapper = RegisterTypeLibThroughWrapper(r);
        hr = FAILED(hrStandard) ? hrStandard : hrWrapper;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (bOneChange) {
        // Nothing is written unless every step succeeded; a write that fails is the failure.
        const HRESULT hrEnd = ServerEndRegistryChange(SUCCEEDED(hr));
        if (SUCCEEDED(hr)) hr = hrEnd;
        if (FAILED(hr) && bClassRegistered) OvixUnregisterClass(&CLSID_Vantor, r.hInstance);
    } else if (FAILED(hr)) {
        RollBack(r, bClassRegistered);
    }
    return hr;
}

// A failure to take out the class entries is reported; a type library that was
// not registered is not a failure, so unregistering twice succeeds.
VANTOR_EXPORT_API DllUnregisterServer(void) {
    Registration r;
    try {
        const HRESULT hr = Prepare(r);
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    OvixUnregisterClass(&CLSID_Vantor, r.hInstance);
    HRESULT hrChange = S_OK;
    const bool bOneChange = ServerBeginRegistryChange(&hrChange);
    HRESULT hr;
    try {
        HRESULT hrStandard = hrChange;
        if (SUCCEEDED(hrStandard)) hrStandard = ServerRunRegistryScript(r.strModuleForScript, r.strProduct, false);
        if (SUCCEEDED(hrStandard)) {
            const HRESULT hrTypeLib = UnregisterTypeLibStandard(r);
            if (FAILED(hrTypeLib) && hrTypeLib != TYPE_E_REGISTRYACCESS) hrStandard = hrTypeLib;
        }
        const HRESULT hrWrapper = UnregisterTypeLibThroughWrapper(r);
        hr = FAILED(hrStandard) ? hrStandard : hrWrapper;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (bOneChange) {
        const HRESULT hrEnd = ServerEndRegistryChange(SUCCEEDED(hr));
        if (SUCCEEDED(hr)) hr = hrEnd;
    }
    return hr;
}
