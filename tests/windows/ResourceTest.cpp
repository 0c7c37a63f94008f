// What Vantor.dll carries: its four exports and nothing else, the registry
// script, the type library, the string table and the version block.
#include <algorithm>
#include <vector>

#include "WinTestSupport.h"

using namespace wintest;

namespace {

// Reads the export table from the loaded image. Addresses in the headers are offsets from the
// module's base, which can simply be added because the loader has mapped each section to its
// place.
TEST(Resources, ExportsExactlyTheFourEntryPoints) {
    HMODULE h = LoadLibraryW(BuiltDll().c_str());
    ASSERT_NE(nullptr, h);
    const BYTE* pBase = reinterpret_cast<const BYTE*>(h);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    // The 64-bit header layout is assumed, so this reads a 64-bit build of the DLL only.
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Zero means there is no export directory; going on would read the image's first bytes as one.
    ASSERT_NE(0u, dir.VirtualAddress);
    const auto* pExports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(pBase + dir.VirtualAddress);
    const auto* pNames = reinterpret_cast<const DWORD*>(pBase + pExports->AddressOfNames);
    std::vector<std::string> names;
    for (DWORD i = 0; i < pExports->NumberOfNames; ++i) names.push_back(reinterpret_cast<const char*>(pBase + pNames[i]));
    // Sorted to match the expected list, which must stay in alphabetical order when it is edited.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}), names);
    // The names cover only named exports. This count includes functions exported by ordinal alone,
    // so it rules out a nameless fifth.
    EXPECT_EQ(4u, pExports->NumberOfFunctions);
    FreeLibrary(h);
}

TEST(Resources, RegistryScriptTypeLibraryStringAndVersion) {
    // Mapped as data: the resources can be read, but DllMain does not run and no imports are
    // resolved.
    HMODULE h = LoadLibraryExW(BuiltDll().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, h);
    HRSRC hScript = FindResourceW(h, MAKEINTRESOURCEW(102), L"REGISTRY");
    ASSERT_NE(nullptr, hScript);
    // A resource has no terminating NUL, so its size sets the length. The string is a copy and
    // does not depend on the mapping.
    const std::string strScript(static_cast<const char*>(LockResource(LoadResource(h, hScript))), SizeofResource(h, hScript));
    for (const char* pszPart : {"%MODULE%", "%PRODUCT%", "Vantor.Vantor.1", "ThreadingModel"})
        EXPECT_NE(std::string::npos, strScript.find(pszPart)) << pszPart;
    EXPECT_NE(nullptr, FindResourceW(h, MAKEINTRESOURCEW(1), L"TYPELIB"));
    wchar_t szName[32] = {};
    // The return value counts the characters copied without the terminator, 6 for "Vantor".
    EXPECT_EQ(6, LoadStringW(h, 100, szName, 32));
    EXPECT_STREQ(L"Vantor", szName);
    FreeLibrary(h);

    DWORD dwHandle = 0;
    const DWORD cb = GetFileVersionInfoSizeW(BuiltDll().c_str(), &dwHandle);
    ASSERT_NE(0u, cb);
    std::vector<BYTE> info(cb);
    ASSERT_TRUE(GetFileVersionInfoW(BuiltDll().c_str(), 0, cb, info.data()));
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT uLen = 0;
    // The pointer returned leads into info, which must therefore outlive its use.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&pFixed), &uLen));
    // The high word is the major number and the low word the minor one: 0x0001 and 0x0000.
    EXPECT_EQ(0x00010000u, pFixed->dwFileVersionMS);  // 1.0
    EXPECT_EQ(0x00010000u, pFixed->dwProductVersionMS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), pFixed->dwFileType);
    wchar_t* pszValue = nullptr;
    // The block name joins language 0409, US English, and code page 04B0, which is 1200, Unicode.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\OriginalFilename", reinterpret_cast<void**>(&pszValue), &uLen));
    EXPECT_STREQ(L"Vantor.dll", pszValue);
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription", reinterpret_cast<void**>(&pszValue), &uLen));
    EXPECT_STRNE(L"", pszValue);
}

}  // namespace
