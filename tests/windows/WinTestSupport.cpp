/*
 * Runs regsvr32 as a child process, makes temporary copies of the DLLs, and reads and changes
 * HKEY_CLASSES_ROOT for the tests. Folder paths carry their trailing backslash throughout, so file
 * names are appended directly. The suite fixture builds on these helpers: it registers the built
 * DLL before the first test, checks the class key before each test and unregisters after the last.
 */
#include "WinTestSupport.h"

#include <vector>

namespace wintest {

namespace {

// Keeps the separator: "C:\a\b.dll" gives "C:\a\". A path without one gives an empty string.
std::wstring Folder(const std::wstring& strPath) {
    const size_t i = strPath.find_last_of(L"\\/");
    return i == std::wstring::npos ? std::wstring() : strPath.substr(0, i + 1);
}

std::wstring ModulePath(HMODULE hModule) {
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(hModule, buf.data(), static_cast<DWORD>(buf.size()));
    // A return equal to the buffer size means the path was cut off; that gives an empty string, as
    // failure does.
    return std::wstring(buf.data(), n < buf.size() ? n : 0);
}

void DeleteFolder(const std::wstring& strFolder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((strFolder + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Skipping directories also passes over "." and "..".
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((strFolder + fd.cFileName).c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // Removes only an empty folder, so the files must go and the search handle be closed first.
    RemoveDirectoryW(strFolder.c_str());
}

}  // namespace

std::wstring ProgramFolder() { return Folder(ModulePath(nullptr)); }

std::wstring GuidString(REFGUID guid) {
    // The text form has 38 characters plus the terminator.
    wchar_t sz[40] = {};
    StringFromGUID2(guid, sz, 40);
    return sz;
}

int RunRegsvr32(const std::wstring& strDll, bool bUnregister, const wchar_t* pszProduct) {
    std::wstring strCommand = L"regsvr32.exe /s ";
    if (bUnregister) strCommand += L"/u ";
    // Quoted because the path may hold spaces; the folders of CDllCopy do.
    strCommand += L"\"" + strDll + L"\"";
    // The child inherits this process's environment, changed for the call only.
    SetEnvironmentVariableW(L"OVIX_DEVELOPER_ENV", pszProduct);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const std::wstring strFolder = Folder(strDll);
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    const BOOL bStarted =
        CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, strFolder.c_str(), &si, &pi);
    // The child has its own copy of the environment by now, so the variable can go before the
    // wait.
    SetEnvironmentVariableW(L"OVIX_DEVELOPER_ENV", nullptr);
    if (!bStarted) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD dwExit = 0;
    GetExitCodeProcess(pi.hProcess, &dwExit);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(dwExit);
}

CDllCopy::CDllCopy(const std::wstring& strName) {
    wchar_t szTemp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, szTemp) == 0) return;
    m_strFolder = std::wstring(szTemp) + strName + L" " + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // Fails if the folder already exists, which leaves m_bOk false.
    if (!CreateDirectoryW(m_strFolder.c_str(), nullptr)) return;
    const std::wstring strFrom = ProgramFolder();
    m_bOk = CopyFileW((strFrom + L"Vantor.dll").c_str(), (m_strFolder + L"Vantor.dll").c_str(), FALSE) &&
            CopyFileW((strFrom + L"OvixComCreate.dll").c_str(), (m_strFolder + L"OvixComCreate.dll").c_str(), FALSE);
}

CDllCopy::~CDllCopy() {
    // With an empty path the search pattern would be "*", the files of the current folder.
    if (!m_strFolder.empty()) DeleteFolder(m_strFolder);
}

bool CDllCopy::WriteFile(const std::wstring& strName, const std::string& strBytes) const {
    HANDLE h = CreateFileW((m_strFolder + strName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD dwWritten = 0;
    // The global qualifier is needed, since the member of the same name hides the API function.
    const BOOL bOk = ::WriteFile(h, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
    return bOk && dwWritten == strBytes.size();
}

bool ClassesKeyExists(const std::wstring& strKey) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
}

std::optional<std::wstring> ClassesString(const std::wstring& strKey, const wchar_t* pszValue) {
    DWORD cb = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, strKey.c_str(), pszValue, RRF_RT_REG_SZ, nullptr, nullptr, &cb) != ERROR_SUCCESS)
        return std::nullopt;
    // The first call gave the size in bytes: 8 bytes make 5 elements, one of them spare.
    std::vector<wchar_t> buf(cb / sizeof(wchar_t) + 1);
    cb = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CLASSES_ROOT, strKey.c_str(), pszValue, RRF_RT_REG_SZ, nullptr, buf.data(), &cb) != ERROR_SUCCESS)
        return std::nullopt;
    // Stops at the first terminator, so the spare elements stay out of the result.
    return std::wstring(buf.data());
}

bool CreateClassesKey(const std::wstring& strKey) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

void DeleteClassesTree(const std::wstring& strKey) { RegDeleteTreeW(HKEY_CLASSES_ROOT, strKey.c_str()); }

void RegisteredSuite::SetUpTestSuite() { ASSERT_EQ(0, RunRegsvr32(BuiltDll(), false)); }

void RegisteredSuite::TearDownTestSuite() { EXPECT_EQ(0, RunRegsvr32(BuiltDll(), true)); }

void RegisteredSuite::SetUp() {
    // A failed registration makes every check of the suite meaningless.
    ASSERT_TRUE(ClassesKeyExists(L"CLSID\\" + GuidString(CLSID_Vantor) + L"\\InprocServer32"));
}

}  // namespace wintest
