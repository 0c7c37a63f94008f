// Windows: the registry script resource of Vantor.dll run by the system
// registrar, the registrar object that atl.dll serves.
#include "server/ServerPlatform.h"

#ifdef _WIN32

#include "server/DllInstance.h"
#include "server/resource.h"
#include "vantor/vantor.h"

// The system registrar's interface (IRegistrarBase's two methods first), declared
// here because the MinGW-w64 headers do not carry it. The order is the vtable.
VANTOR_DECLARE_IID(IRegistrar, 0x44EC053B, 0x400F, 0x11D0, 0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3);
VANTOR_DECLARE_GUID(CLSID_Registrar, 0x44EC053A, 0x400F, 0x11D0, 0x9D, 0xCD, 0x00, 0xA0, 0xC9, 0x03, 0x91, 0xD3);

struct IRegistrar : IUnknown {
    // %szKey% in a script becomes szItem, pasted in as raw text.
    virtual HRESULT STDMETHODCALLTYPE AddReplacement(LPCOLESTR szKey, LPCOLESTR szItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearReplacements() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResourceRegisterSz(LPCOLESTR szResFileName, LPCOLESTR szId, LPCOLESTR szType) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResourceUnregisterSz(LPCOLESTR szResFileName, LPCOLESTR szId, LPCOLESTR szType) = 0;
    virtual HRESULT STDMETHODCALLTYPE FileRegister(LPCOLESTR szFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE FileUnregister(LPCOLESTR szFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE StringRegister(LPCOLESTR szData) = 0;
    virtual HRESULT STDMETHODCALLTYPE StringUnregister(LPCOLESTR szData) = 0;
    // The script is the resource nId of type szType in the module file szResFileName.
    virtual HRESULT STDMETHODCALLTYPE ResourceRegister(LPCOLESTR szResFileName, UINT nId, LPCOLESTR szType) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResourceUnregister(LPCOLESTR szResFileName, UINT nId, LPCOLESTR szType) = 0;
};

namespace {

std::wstring Widen(const std::string& s, UINT uCodePage) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(uCodePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(uCodePage, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

// The library file as the loader knows it, for the registrar to read the resource from.
HRESULT DllPath(std::wstring& strPath) {
    for (DWORD nSize = MAX_PATH; nSize <= 32768; nSize *= 2) {
        strPath.assign(nSize, L'\0');
        const DWORD n = GetModuleFileNameW(VantorDllInstance(), &strPath[0], nSize);
        if (n == 0) return HRESULT_FROM_WIN32(GetLastError());
        if (n < nSize) {
            strPath.resize(n);
            return S_OK;
        }
    }
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

// COM on the calling thread for the length of one registration; a thread that
// already has it (in either apartment) keeps it as it was.
class CComScope {
public:
    CComScope() noexcept : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~CComScope() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;
    HRESULT Result() const noexcept { return m_hr == RPC_E_CHANGED_MODE ? S_OK : m_hr; }

private:
    HRESULT m_hr;
};

// Deletes HKEY_CLASSES_ROOT\strProduct\{class} with everything below it.
HRESULT DeleteClassKey(const std::wstring& strProduct) {
    wchar_t szClass[40];
    if (StringFromGUID2(CLSID_Vantor, szClass, 40) == 0) return E_UNEXPECTED;
    const std::wstring strKey = strProduct + L"\\" + szClass;
    const LSTATUS ls = RegDeleteTreeW(HKEY_CLASSES_ROOT, strKey.c_str());
    return ls == ERROR_SUCCESS || ls == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(ls);
}

}  // namespace

HRESULT ServerRunRegistryScript(const std::string& strModule, const std::string& strProduct, bool bRegister) {
    std::wstring strDll;
    HRESULT hr = DllPath(strDll);
    if (FAILED(hr)) return hr;
    const std::wstring strModuleW = Widen(strModule, CP_UTF8);
    const std::wstring strProductW = Widen(strProduct, CP_ACP);
    if (strModuleW.empty() || strProductW.empty()) return E_INVALIDARG;

    CComScope com;
    hr = com.Result();
    if (FAILED(hr)) return hr;
    ComPtr<IRegistrar> pRegistrar;
    hr = CoCreateInstance(CLSID_Registrar, nullptr, CLSCTX_INPROC_SERVER, IID_IRegistrar, reinterpret_cast<void**>(&pRegistrar));
    if (FAILED(hr)) return hr;
    hr = pRegistrar->AddReplacement(L"MODULE", strModuleW.c_str());
    if (SUCCEEDED(hr)) hr = pRegistrar->AddReplacement(L"PRODUCT", strProductW.c_str());
    if (FAILED(hr)) return hr;
    if (bRegister) return pRegistrar->ResourceRegister(strDll.c_str(), IDR_VANTOR, L"REGISTRY");

    hr = pRegistrar->ResourceUnregister(strDll.c_str(), IDR_VANTOR, L"REGISTRY");
    // A registrar may take keys out one by one and keep one that holds subkeys it
    // did not write; the class key goes whole in any case.
    const HRESULT hrClassKey = DeleteClassKey(strProductW);
    return FAILED(hr) ? hr : hrClassKey;
}

#endif  // _WIN32
