// DLL exports, module lock count and the class factory.
#include "server/Module.h"

#include <atomic>
#include <mutex>
#include <new>

#include "object/Vantor.h"
#include "server/ModuleSync.h"
#include "ovix/OvixComCreate.h"
#include "vantor/InterfaceMap.h"

namespace {

CInterlockedCount g_nModuleLocks;
// Guards the creation of g_pFactory; the lock count is atomic and does not need it.
CCriticalSection g_mxModule;

class CVantorClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv).Identity(this).Entry(static_cast<IClassFactory*>(this)).Answer();
    }
    // The cache's own reference is not counted; every outside reference holds the module.
    ULONG STDMETHODCALLTYPE AddRef() override {
        VantorModuleLock();
        return ++m_cRef;
    }
    // Never deletes: m_cRef starts at 1 for the cache, so the last outside Release returns 1 and
    // the object stays for the next request.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG c = --m_cRef;
        VantorModuleUnlock();
        return c;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregated object must first be asked for IUnknown, so that the outer object gets the
        // inner, non-delegating one.
        if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        CVantor* p = new (std::nothrow) CVantor(pUnkOuter);
        if (!p) return E_OUTOFMEMORY;
        // A guard reference: a failed construction step or query destroys the new object here.
        const ComPtr<IUnknown> pInner(p->GetInnerUnknown());
        // Construction finishes before the caller's interface is queried; if it fails, *ppv stays
        // null.
        HRESULT hr = p->FinalConstruct();
        if (SUCCEEDED(hr)) hr = pInner->QueryInterface(riid, ppv);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override {
        if (fLock)
            VantorModuleLock();
        else
            VantorModuleUnlock();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_cRef{1};
};

// Created on the first request and kept until the library is unloaded.
CVantorClassFactory* g_pFactory = nullptr;

// Its destructor frees the cached factory when the module's statics are destroyed.
struct FactoryCache {
    ~FactoryCache() { delete g_pFactory; }
} g_factoryCache;

}  // namespace

void VantorModuleLock() noexcept { ++g_nModuleLocks; }
void VantorModuleUnlock() noexcept { --g_nModuleLocks; }
LONG VantorModuleLockCount() noexcept { return g_nModuleLocks.load(); }

VANTOR_EXPORT_API DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    GUID guid = rclsid;
    GUID mapped;
    // The mapped id replaces the requested one only when the lookup succeeds; otherwise the
    // request is compared as it came.
    if (SUCCEEDED(OvixGetReferenceGUID(&rclsid, &mapped))) guid = mapped;
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(guid, CLSID_Vantor)) return CLASS_E_CLASSNOTAVAILABLE;
    CVantorClassFactory* pFactory;
    {
        // Two first requests at once must not create two factories. A failed allocation leaves the
        // pointer null, so the next request tries again.
        std::lock_guard<CCriticalSection> lock(g_mxModule);
        if (!g_pFactory) g_pFactory = new (std::nothrow) CVantorClassFactory();
        pFactory = g_pFactory;
    }
    if (!pFactory) return E_OUTOFMEMORY;
    // Needs no lock, as the factory outlives every request. The reference handed out also takes a
    // module lock.
    return pFactory->QueryInterface(riid, ppv);
}

// The cached factory alone does not keep the module loaded, because its own reference is not
// counted.
VANTOR_EXPORT_API DllCanUnloadNow(void) { return VantorModuleLockCount() == 0 ? S_OK : S_FALSE; }
