// The registry file and the Reg* functions over it.
#include <gtest/gtest.h>

#include <thread>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// Exercises the registry file and the Reg* calls over it: which path is chosen, the exact text
// written, what hand-made text reads back as, and how handles, enumeration, deletion and parallel
// writers behave. After the path test, each test first sets up a CTempRegistry, changes keys
// through RegSetString or raw Reg* calls, then checks by helpers, by an open handle or by the
// file's text. The helpers look under HKEY_CLASSES_ROOT. RegistryPath gives an empty string when
// the reported length does not fit its buffer, so an overlong path fails the comparison instead of
// being read past the end.
std::string RegistryPath() {
    char sz[4096];
    const DWORD n = PlatformGetRegistryPath(sz, sizeof sz);
    return std::string(sz, n < sizeof sz ? n : 0);
}

TEST(RegistryFile, PathComesFromTheEnvironment) {
    // Declared first, so it is destroyed after the scoped variables that point into it.
    CTempDir dir;
    {
        // Both variables are set at once to show which one wins: the explicit file, not the data
        // folder.
        CScopedEnv reg("VANTOR_REGISTRY", dir / "explicit.reg");
        CScopedEnv data("XDG_DATA_HOME", dir / "data");
        EXPECT_EQ(dir / "explicit.reg", RegistryPath());
    }
    // The explicit path would win over everything below, so it has to be out of the way first.
    // HOME stays set to the end of the test, which shows that an absolute XDG_DATA_HOME takes
    // precedence over it.
    CScopedEnv reg("VANTOR_REGISTRY", std::nullopt);
    CScopedEnv home("HOME", dir / "home");
    {
        CScopedEnv data("XDG_DATA_HOME", dir / "data");
        EXPECT_EQ(dir / "data/vantor/registry.reg", RegistryPath());
        // The folders are made at the first write.
        RegSetString("Key", nullptr, "value");
        EXPECT_EQ(std::optional<std::string>("value"), RegString("Key"));
        EXPECT_TRUE(std::filesystem::exists(dir / "data/vantor/registry.reg"));
    }
    // A missing data folder and a relative one are treated alike: both fall back to .local/share
    // under HOME.
    for (const std::optional<std::string>& data : {std::optional<std::string>(), std::optional<std::string>("relative/data")}) {
        CScopedEnv env("XDG_DATA_HOME", data);
        EXPECT_EQ(dir / "home/.local/share/vantor/registry.reg", RegistryPath());
    }
}

TEST(RegistryFile, IsRegedit4TextWrittenWhole) {
    CTempRegistry registry;
    // The subkey is made before its parent gets a value, yet the text below lists Tool before
    // Tool\Sub: sections follow the key tree, not the order of the writes.
    RegSetString("Tool\\Sub", nullptr, "say \"hi\" C:\\dir");
    RegSetString("Tool", "Name", "x");
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Tool", 0, KEY_WRITE, &hKey));
    // 0x2A must come out as eight lower-case hex digits, 0000002a.
    const DWORD dw = 0x2A;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw));
    // Set last but expected first in its section, while Name and Count keep the order they were
    // set in. The size 4 is the three letters and the terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("top"), 4));
    RegCloseKey(hKey);
    // The root holds only other keys: their sections name it.
    EXPECT_EQ("REGEDIT4\n\n"
              "[HKEY_CLASSES_ROOT\\Tool]\n@=\"top\"\n\"Name\"=\"x\"\n\"Count\"=dword:0000002a\n\n"
              "[HKEY_CLASSES_ROOT\\Tool\\Sub]\n@=\"say \\\"hi\\\" C:\\\\dir\"\n\n",
              registry.Text());
    // The temporary name beside the registry must be gone once a write has finished.
    EXPECT_FALSE(std::filesystem::exists(registry.Path() + ".tmp"));
}

TEST(RegistryFile, ReadsWhatRegeditWrites) {
    CTempRegistry registry;
    // Covers a blank first line, CRLF endings, a comment, a key whose parent has no section of its
    // own, and hex data continued by a backslash. hex(1) is a string given as bytes: 61 0a 62 00
    // is "a", a line feed, "b" and the terminator.
    WriteFile(registry.Path(),
              "\r\nREGEDIT4\r\n\r\n; a comment\r\n[HKEY_CLASSES_ROOT\\Hand\\Made]\r\n@=\"default\"\r\n"
              "\"Bytes\"=hex:01,02,\\\r\n  03\r\n\"Text\"=hex(1):61,0a,62,00\r\n");
    // Key names match without regard to case, and so do value names in the next check.
    EXPECT_EQ(std::optional<std::string>("default"), RegString("hand\\MADE"));
    EXPECT_EQ(std::optional<std::string>("a\nb"), RegString("Hand\\Made", "text"));
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Hand\\Made", 0, KEY_READ, &hKey));
    BYTE ab[8];
    // cb goes in as the room in the buffer, 8, and comes back as the size of the data, 3.
    DWORD dwType = 0, cb = sizeof ab;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(hKey, "Bytes", nullptr, &dwType, ab, &cb));
    EXPECT_EQ(REG_BINARY, dwType);
    ASSERT_EQ(3u, cb);
    // The third byte stands on the continued line, so it proves that the two lines were joined.
    EXPECT_EQ(3, ab[2]);
    RegCloseKey(hKey);
    // Text with a line break survives a rewrite.
    RegSetString("Other", nullptr, "y");
    EXPECT_EQ(std::optional<std::string>("a\nb"), RegString("Hand\\Made", "Text"));
}

TEST(RegistryKeys, OpenEnumerateQueryAndDelete) {
    CTempRegistry registry;
    // A junk value, so that the null check below shows that a failed open clears the handle.
    HKEY hKey = reinterpret_cast<HKEY>(0xdeadbeef);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Missing", 0, KEY_READ, &hKey));
    EXPECT_EQ(nullptr, hKey);
    // Deliberately not in alphabetical order: index 0 must give Zeta, the first one made.
    for (const char* pszName : {"Zeta", "Alpha", "Mid"}) RegSetString(std::string("Parent\\") + pszName, nullptr, pszName);

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "PARENT", 0, KEY_READ, &hKey));
    char szName[8];
    // In, the count includes room for the terminator; out, it does not: 8 goes in and 4 comes back
    // for "Zeta".
    DWORD cch = sizeof szName;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(hKey, 0, szName, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("Zeta", std::string(szName));
    EXPECT_EQ(4u, cch);
    cch = 4;  // no room for the terminator
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(hKey, 0, szName, &cch, nullptr, nullptr, nullptr, nullptr));
    cch = sizeof szName;
    // Three subkeys have the indexes 0 to 2, so 3 is the first past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(hKey, 3, szName, &cch, nullptr, nullptr, nullptr, nullptr));

    HKEY hSub = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(hKey, "Mid", 0, KEY_READ, &hSub));
    DWORD dwType = 0, cb = 0;
    // With no data buffer the call succeeds and reports only the type and the size needed.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(hSub, "", nullptr, &dwType, nullptr, &cb));
    EXPECT_EQ(REG_SZ, dwType);
    EXPECT_EQ(4u, cb);  // "Mid" and its terminator
    BYTE ab[3];
    cb = sizeof ab;
    // Three bytes cannot hold four; the call fails but still reports the full size, so a caller
    // can retry with a larger buffer.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(hSub, nullptr, nullptr, &dwType, ab, &cb));
    EXPECT_EQ(4u, cb);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(hSub, "Nothing", nullptr, &dwType, nullptr, &cb));

    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(hKey, "Mid"));
    // The handle outlives its key: queries through it report a deleted key, not a missing value,
    // and it must still be closed, which succeeds below.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(hSub, nullptr, nullptr, &dwType, nullptr, &cb));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTreeA(hKey, "Mid"));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Alpha"}), RegSubkeys("Parent"));
    // Without a subkey name the call empties the key but leaves the key itself, as the next two
    // checks show.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(hKey, nullptr));
    EXPECT_TRUE(RegSubkeys("Parent").empty());
    EXPECT_TRUE(RegKeyExists("Parent"));

    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(hSub));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(hKey));
    // No handle is opened in between, so the closed value must be refused and not taken for a live
    // key.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(hKey));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(hKey, nullptr, nullptr, &dwType, nullptr, &cb));
}

TEST(RegistryKeys, CreateReportsWhetherTheKeyIsNew) {
    CTempRegistry registry;
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    // One call makes the whole path, including the missing parent.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Acme", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, &dwDisposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, dwDisposition);
    RegCloseKey(hKey);
    // Differs from the first call only in case, so it must open the same key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "software\\ACME", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, &dwDisposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, dwDisposition);
    RegCloseKey(hKey);
    EXPECT_FALSE(RegKeyExists("Software"));  // another root
    EXPECT_NE(std::string::npos, registry.Text().find("[HKEY_CURRENT_USER\\Software\\Acme]"));
    // A line break in a name would split its section line in the file, so the name is refused.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(HKEY_CURRENT_USER, "Bad\nName", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr));
}

// Each change is one locked read-modify-write: writers on many threads lose nothing.
TEST(RegistryKeys, ConcurrentWritersLoseNothing) {
    CTempRegistry registry;
    constexpr int kThreads = 8, kKeysEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Names such as Key3_7 are distinct across threads, so 8 x 10 writes must leave 80
            // keys; an update overwritten by another thread would show as a smaller count.
            for (int k = 0; k < kKeysEach; ++k) RegSetString("Key" + std::to_string(t) + "_" + std::to_string(k), nullptr, "v");
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(static_cast<size_t>(kThreads * kKeysEach), RegSubkeys("").size());
}

}  // namespace
