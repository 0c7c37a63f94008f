/*
 * Gives registration one set of functions with UTF-8 strings, built on Win32 and OLE Automation
 * calls in one half and on the Platform functions in the other. The module is found from the
 * address of a function inside it, and its path, taken from that handle, is what callers pass on
 * to load and register the type library. On Windows a registry change has no real begin or end, so
 * steps write as they run; elsewhere begin and end enclose the steps, and the commit flag decides
 * whether they are written.
 */
#include "server/ServerPlatform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdio>
#include <cwchar>
#include <vector>

#include "server/Resources.h"
#include "vantor/vantor.h"

namespace {

// An address inside this library, for finding the module that holds it. It is
// internal, so a second copy of the library loaded in the same process finds itself.
void ModuleAnchor() {}

#ifdef _WIN32
// The first call counts and the second fills. The explicit length leaves the terminating zero out
// of the count, so "abc" gives 3; an empty string returns early because the system call refuses a
// length of 0.
std::wstring Wide(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}
#endif

}  // namespace

HINSTANCE ServerModuleInstance() noexcept {
    HMODULE hModule = nullptr;
    // FROM_ADDRESS makes the name argument an address inside the module. UNCHANGED_REFCOUNT takes
    // no reference, so callers must not free the handle.
    const DWORD dwFlags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
#ifdef _WIN32
    GetModuleHandleExW(dwFlags, reinterpret_cast<LPCWSTR>(&ModuleAnchor), &hModule);
#else
    GetModuleHandleExA(dwFlags, reinterpret_cast<const char*>(&ModuleAnchor), &hModule);
#endif
    return hModule;
}

HRESULT ServerModuleFileName(std::string& strPath) {
    const HMODULE hModule = ServerModuleInstance();
    if (!hModule) return E_FAIL;
    // Tries 260, 520 and so on up to 33280, since the next doubling passes 65536. A path that did
    // not fit comes back cut with n equal to nSize, so only n < nSize proves it whole.
    for (DWORD nSize = 260; nSize <= 65536; nSize *= 2) {
#ifdef _WIN32
        std::vector<wchar_t> buf(nSize);
        const DWORD n = GetModuleFileNameW(hModule, buf.data(), nSize);
        if (n == 0) return E_FAIL;
        if (n < nSize) {
            strPath = Utf8(std::wstring(buf.data(), n));
            return S_OK;
        }
#else
        std::vector<char> buf(nSize);
        const DWORD n = GetModuleFileNameA(hModule, buf.data(), nSize);
        if (n == 0) return E_FAIL;
        if (n < nSize) {
            strPath.assign(buf.data(), n);
            return S_OK;
        }
#endif
    }
    return E_FAIL;
}

bool ServerReadFileStart(const std::string& strPath, size_t cbMax, std::string& strBytes) {
    // Sized to the maximum first and cut to the bytes read at the end. After a false return it
    // holds cbMax zero bytes, so the result has to be checked before the content.
    strBytes.assign(cbMax, '\0');
    size_t cbRead = 0;
#ifdef _WIN32
    std::FILE* pFile = _wfopen(Wide(strPath).c_str(), L"rb");
    if (!pFile) return false;
    cbRead = std::fread(&strBytes[0], 1, cbMax, pFile);
    std::fclose(pFile);
#else
    // Plain reads: no buffer to allocate, so a shortage of memory cannot pass for a missing file.
    const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A directory or a FIFO can also be opened for reading, so the type is checked on the open
    // descriptor; O_NONBLOCK keeps the open from waiting for a FIFO's writer.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // One read may return less than asked, so it repeats until cbMax bytes are in, and again after
    // a signal. End of file and other errors both stop it, keeping what was read.
    while (cbRead < cbMax) {
        const ssize_t n = read(fd, &strBytes[cbRead], cbMax - cbRead);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        cbRead += static_cast<size_t>(n);
    }
    close(fd);
#endif
    strBytes.resize(cbRead);
    return true;
}

void ServerReportError(const std::string& strText) noexcept {
#ifdef _WIN32
    OutputDebugStringA(("Vantor registration: " + strText + "\n").c_str());
#else
    PlatformSetRegistrarError(strText.c_str());
#endif
}

#ifdef _WIN32

// ServerRunRegistryScript: the system registrar, in RegistrarWin.cpp.

HRESULT ServerLoadTypeLib(const std::string& strPath, ComPtr<ITypeLib>& pTypeLib) {
    // REGKIND_NONE loads without registering, so the unregistration paths can load the library too
    // without writing to the registry.
    return LoadTypeLibEx(Wide(strPath).c_str(), REGKIND_NONE, pTypeLib.ReleaseAndGetAddressOf());
}

HRESULT ServerRegisterTypeLib(ITypeLib* pTypeLib, const std::string& strPath, const std::string& strHelpDir) {
    // RegisterTypeLib takes pointers to non-const text, hence the local writable copies.
    std::wstring path = Wide(strPath), helpDir = Wide(strHelpDir);
    return RegisterTypeLib(pTypeLib, &path[0], helpDir.empty() ? nullptr : &helpDir[0]);
}

namespace {

// HKEY_CLASSES_ROOT\TypeLib\{guid}\major.minor (hexadecimal numbers) exists.
bool TypeLibVersionRegistered(const TLIBATTR& attr) noexcept {
    wchar_t szGuid[40] = {};
    if (StringFromGUID2(attr.guid, szGuid, 40) == 0) return false;
    wchar_t szKey[80] = {};
    // Version 1.10 gives "1.a". The longest key is 56 characters (8 + 38 for the braced GUID + 1 +
    // 4 + 1 + 4), which fits in 80 with its zero.
    swprintf(szKey, 80, L"TypeLib\\%ls\\%x.%x", szGuid, static_cast<unsigned>(attr.wMajorVerNum), static_cast<unsigned>(attr.wMinorVerNum));
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, szKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
}

}  // namespace

// The system registry has no change that could be undone whole here.
bool ServerBeginRegistryChange(HRESULT* phr) noexcept {
    *phr = S_OK;
    // False sends a failed DllRegisterServer to RollBack, which takes the entries out one by one.
    return false;
}

HRESULT ServerEndRegistryChange(bool) noexcept { return S_OK; }

bool ServerUnRegisterTypeLib(const TLIBATTR& attr, HRESULT* phr) noexcept {
    typedef HRESULT(WINAPI * PFN_UNREGISTERTYPELIB)(REFGUID, WORD, WORD, LCID, SYSKIND);
    HMODULE hOleAut = LoadLibraryW(L"oleaut32.dll");
    if (!hOleAut) return false;
    auto pfn = reinterpret_cast<PFN_UNREGISTERTYPELIB>(reinterpret_cast<void*>(GetProcAddress(hOleAut, "UnRegisterTypeLib")));
    // Windows reports a library that is not registered as TYPE_E_REGISTRYACCESS;
    // Wine reports E_INVALIDARG. Both mean the same here.
    const bool bRegistered = TypeLibVersionRegistered(attr);
    if (pfn) *phr = pfn(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
    // Only a failure for a version that had no key beforehand is rewritten, so DllUnregisterServer
    // can pass over it; a registered version keeps its own error code. The key is looked up before
    // the call because the call may delete it.
    if (pfn && !bRegistered && FAILED(*phr)) *phr = TYPE_E_REGISTRYACCESS;
    FreeLibrary(hOleAut);
    return pfn != nullptr;
}

#else  // !_WIN32

HRESULT ServerRunRegistryScript(const std::string& strModule, const std::string& strProduct, bool bRegister) {
    // The entries borrow the strings' memory, so both strings must outlive the call below; its
    // count of 2 has to match this array.
    const PlatformRegistrarReplacement aReplacements[] = {{"MODULE", strModule.c_str()}, {"PRODUCT", strProduct.c_str()}};
    return PlatformRunRegistryScript(VantorRegistryScript(), aReplacements, 2, bRegister ? TRUE : FALSE);
}

// The library carries its type library's attributes as data; the file itself holds no type library here.
HRESULT ServerLoadTypeLib(const std::string&, ComPtr<ITypeLib>& pTypeLib) {
    // Filled by position: GUID, locale 0, system, major, minor, flags. Unregistration reads these
    // values back through GetLibAttr, so they decide which version is taken out.
    const TLIBATTR attr = {LIBID_VANTORLib, 0, SYS_LINUX, VANTOR_TYPELIB_MAJOR, VANTOR_TYPELIB_MINOR, 0};
    return PlatformCreateTypeLib(&attr, VANTOR_TYPELIB_NAME, VANTOR_TYPELIB_HELPSTRING, pTypeLib.ReleaseAndGetAddressOf());
}

HRESULT ServerRegisterTypeLib(ITypeLib* pTypeLib, const std::string& strPath, const std::string& strHelpDir) {
    return RegisterTypeLib(pTypeLib, strPath.c_str(), strHelpDir.c_str());
}

bool ServerBeginRegistryChange(HRESULT* phr) noexcept {
    *phr = PlatformBeginRegistryChange();
    // True even when starting failed: the caller carries *phr as its first failure, skips the
    // script and still ends the change, with false.
    return true;
}

HRESULT ServerEndRegistryChange(bool bCommit) noexcept { return PlatformEndRegistryChange(bCommit ? TRUE : FALSE); }

// The platform library holds the function, so it is always found.
bool ServerUnRegisterTypeLib(const TLIBATTR& attr, HRESULT* phr) noexcept {
    *phr = UnRegisterTypeLib(attr.guid, attr.wMajorVerNum, attr.wMinorVerNum, attr.lcid, attr.syskind);
    return true;
}

#endif  // _WIN32
