// Module handles and file names.
#include <gtest/gtest.h>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// The unchanged reference count means no handle obtained with these flags has to be freed.
constexpr DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;

TEST(Modules, AnAddressGivesItsLibraryAndItsFullPath) {
    HMODULE hPlatform = nullptr, hAgain = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<const char*>(&GetTickCount), &hPlatform));
    // Two unrelated functions of the platform must resolve to one handle.
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<const char*>(&RegCloseKey), &hAgain));
    EXPECT_EQ(hPlatform, hAgain);
    char szPath[4096];
    const DWORD n = GetModuleFileNameA(hPlatform, szPath, sizeof szPath);
    ASSERT_GT(n, 0u);
    const std::string path(szPath, n);
    EXPECT_EQ('/', path[0]);
    // The substring keeps its slash, so the whole file name is compared, not just an ending.
    EXPECT_EQ("/libvantorplatform.so", path.substr(path.rfind('/')));

    HMODULE hVantor = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(kFromAddress, reinterpret_cast<const char*>(&DllGetClassObject), &hVantor));
    EXPECT_NE(hPlatform, hVantor);
}

TEST(Modules, TheMainProgramAndBadRequests) {
    HMODULE hMain = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, &hMain));
    char szPath[4096], szExe[4096];
    // readlink writes no terminator, so szExe is only ever used with an explicit length.
    const ssize_t nExe = readlink("/proc/self/exe", szExe, sizeof szExe);
    ASSERT_GT(nExe, 0);
    // The length argument is evaluated before the string constructor runs, so szPath is already
    // filled when it is copied.
    EXPECT_EQ(std::string(szExe, static_cast<size_t>(nExe)), std::string(szPath, GetModuleFileNameA(nullptr, szPath, sizeof szPath)));
    // Compares lengths only, as both calls write to the same buffer.
    EXPECT_EQ(GetModuleFileNameA(nullptr, szPath, sizeof szPath), GetModuleFileNameA(hMain, szPath, sizeof szPath));

    // Starts non-null so that the check below proves a failed lookup clears the handle.
    HMODULE h = reinterpret_cast<HMODULE>(0x1);
    const int nLocal = 0;
    EXPECT_FALSE(GetModuleHandleExA(kFromAddress, reinterpret_cast<const char*>(&nLocal), &h));  // the stack is in no module
    EXPECT_EQ(nullptr, h);
    // Without the unchanged-refcount flag the request is refused, even for an address that
    // resolved above; the next line shows a lookup by name refused too.
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(&GetTickCount), &h));
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, "libvantorplatform.so", &h));
    EXPECT_EQ(0u, GetModuleFileNameA(reinterpret_cast<HMODULE>(szPath), szPath, sizeof szPath));

    // A path cut to fit is terminated and reported with the buffer's size.
    char szShort[5];
    // Five bytes hold four characters and the terminator, so the result is one more than the
    // string's length.
    EXPECT_EQ(5u, GetModuleFileNameA(nullptr, szShort, sizeof szShort));
    EXPECT_EQ(std::string(szExe, 4), std::string(szShort));
}

}  // namespace
