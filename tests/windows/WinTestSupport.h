// Helpers for the Windows tests: where the DLLs are, regsvr32, folders with
// copies of the DLLs, reading the registry through the registry API (Wine
// writes its registry files late, so they are never read directly).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace wintest {

// The folder of this program, with a trailing backslash; Vantor.dll and
// OvixComCreate.dll are built beside it.
std::wstring ProgramFolder();
inline std::wstring BuiltDll() { return ProgramFolder() + L"Vantor.dll"; }

// "{BDC558DC-...}" for a GUID.
std::wstring GuidString(REFGUID guid);

// Runs regsvr32 /s (and /u) on strDll with the DLL's folder as working folder,
// the environment of this process plus OVIX_DEVELOPER_ENV = pszProduct when it
// is given. Returns regsvr32's exit code (0 = success); -1 if it did not run.
int RunRegsvr32(const std::wstring& strDll, bool bUnregister, const wchar_t* pszProduct = nullptr);

// A fresh folder under the temporary folder, named strName plus a unique
// suffix, holding copies of Vantor.dll and OvixComCreate.dll; removed with
// everything in it.
class CDllCopy {
public:
    explicit CDllCopy(const std::wstring& strName);
    ~CDllCopy();
    CDllCopy(const CDllCopy&) = delete;
    CDllCopy& operator=(const CDllCopy&) = delete;

    bool Ok() const { return m_bOk; }
    // With a trailing backslash.
    const std::wstring& Folder() const { return m_strFolder; }
    std::wstring Dll() const { return m_strFolder + L"Vantor.dll"; }
    // Writes a file beside the DLLs, bytes as given.
    bool WriteFile(const std::wstring& strName, const std::string& strBytes) const;

private:
    std::wstring m_strFolder;
    bool m_bOk = false;
};

// HKEY_CLASSES_ROOT\strKey exists.
bool ClassesKeyExists(const std::wstring& strKey);
// A string value under HKEY_CLASSES_ROOT\strKey (null name = the default value);
// nothing when the key or the value is missing or is not a string.
std::optional<std::wstring> ClassesString(const std::wstring& strKey, const wchar_t* pszValue = nullptr);
// Creates HKEY_CLASSES_ROOT\strKey (and its parents).
bool CreateClassesKey(const std::wstring& strKey);
// Deletes HKEY_CLASSES_ROOT\strKey with everything below it, if it exists.
void DeleteClassesTree(const std::wstring& strKey);

// Vantor.dll registered (default product key) for the length of a test suite,
// for the suites that create the object through COM.
class RegisteredSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
};

// A new Vantor object from CoCreateInstance, asked for I.
template <class I>
ComPtr<I> CreateByClsid() {
    ComPtr<I> p;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, __uuidof(I), reinterpret_cast<void**>(&p)));
    return p;
}

// Pumps this thread's messages until pred() holds or dwTimeoutMs have passed;
// returns pred().
template <class Pred>
bool PumpUntil(Pred pred, DWORD dwTimeoutMs) {
    const DWORD dwStart = GetTickCount();
    while (!pred() && GetTickCount() - dwStart < dwTimeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!pred()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return pred();
}

}  // namespace wintest
