// Type libraries: the stand-in object and the TypeLib keys of its registration.
#include <gtest/gtest.h>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// Checks that a library object from PlatformCreateTypeLib carries what it was given, and that
// registering it writes keys which unregistering takes out again. The libraries share one GUID and
// differ in version, system kind or locale. Their keys nest as GUID, version, locale and kind,
// with the file's path at the innermost level, so one version can hold several kinds and one GUID
// several versions.
const GUID kLib = {0x11112222, 0x3333, 0x4444, {0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88}};
const std::string kLibKey = "TypeLib\\" + GuidString(kLib);

ComPtr<ITypeLib> MakeTypeLib(WORD wMajor, WORD wMinor, SYSKIND kind, LCID lcid = 0) {
    const TLIBATTR attr = {kLib, lcid, kind, wMajor, wMinor, 0};
    ComPtr<ITypeLib> p;
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void. On
    // failure the test goes on with whatever pointer came back.
    EXPECT_EQ(S_OK, PlatformCreateTypeLib(&attr, "TestLib", "Test 1.0 Type Library", &p));
    return p;
}

TEST(TypeLib, CarriesItsAttributesAndDocumentation) {
    ComPtr<ITypeLib> p = MakeTypeLib(2, 10, SYS_LINUX, 0x409);
    ASSERT_TRUE(p);
    TLIBATTR* pAttr = nullptr;
    ASSERT_EQ(S_OK, p->GetLibAttr(&pAttr));
    EXPECT_EQ(GuidString(kLib), GuidString(pAttr->guid));
    EXPECT_EQ(2, pAttr->wMajorVerNum);
    EXPECT_EQ(10, pAttr->wMinorVerNum);
    EXPECT_EQ(0x409u, pAttr->lcid);
    EXPECT_EQ(SYS_LINUX, pAttr->syskind);
    // The attribute block is on loan from the library, so every read of it has to come before this
    // call.
    p->ReleaseTLibAttr(pAttr);
    const char* pszName = nullptr;
    const char* pszDoc = nullptr;
    // The index -1 asks for the library's own texts, not those of a type inside it.
    EXPECT_EQ(S_OK, p->GetDocumentationA(-1, &pszName, &pszDoc));
    EXPECT_STREQ("TestLib", pszName);
    EXPECT_STREQ("Test 1.0 Type Library", pszDoc);
    ComPtr<IUnknown> pUnknown;
    EXPECT_EQ(S_OK, QueryTo(p.Get(), pUnknown));
    ComPtr<IClassFactory> pNot;
    EXPECT_EQ(E_NOINTERFACE, QueryTo(p.Get(), pNot));
}

TEST(TypeLib, RegistrationWritesTheTypeLibKeysAndUnregistrationRemovesThem) {
    CTempRegistry registry;
    ComPtr<ITypeLib> p = MakeTypeLib(1, 0, SYS_LINUX);
    // The apostrophe and the space in the paths must come back unchanged.
    ASSERT_EQ(S_OK, RegisterTypeLib(p.Get(), "/opt/it's here/libtest.so", "/opt/it's here/"));
    EXPECT_EQ(std::optional<std::string>("Test 1.0 Type Library"), RegString(kLibKey + "\\1.0"));
    EXPECT_EQ(std::optional<std::string>("/opt/it's here/libtest.so"), RegString(kLibKey + "\\1.0\\0\\linux"));
    EXPECT_EQ(std::optional<std::string>("0"), RegString(kLibKey + "\\1.0\\FLAGS"));
    EXPECT_EQ(std::optional<std::string>("/opt/it's here/"), RegString(kLibKey + "\\1.0\\HELPDIR"));

    // Another kind and another version of the same library.
    ASSERT_EQ(S_OK, RegisterTypeLib(MakeTypeLib(1, 0, SYS_WIN64).Get(), "C:\\lib\\test.dll", "C:\\lib\\"));
    // Version numbers are written in hexadecimal, so 2 and 0xA give the key 2.a, not 2.10.
    ASSERT_EQ(S_OK, RegisterTypeLib(MakeTypeLib(2, 0xA, SYS_LINUX).Get(), "/opt/v2/libtest.so", "/opt/v2/"));
    EXPECT_EQ((std::vector<std::string>{"1.0", "2.a"}), RegSubkeys(kLibKey));

    // Takes away only the linux entry; the win64 one keeps version 1.0 alive.
    EXPECT_EQ(S_OK, UnRegisterTypeLib(kLib, 1, 0, 0, SYS_LINUX));
    EXPECT_FALSE(RegKeyExists(kLibKey + "\\1.0\\0\\linux"));
    EXPECT_EQ(std::optional<std::string>("C:\\lib\\test.dll"), RegString(kLibKey + "\\1.0\\0\\win64"));
    // A second removal finds nothing and reports an error instead of success.
    EXPECT_EQ(TYPE_E_REGISTRYACCESS, UnRegisterTypeLib(kLib, 1, 0, 0, SYS_LINUX));
    // With its last kind gone, version 1.0 goes too, while 2.a stays.
    EXPECT_EQ(S_OK, UnRegisterTypeLib(kLib, 1, 0, 0, SYS_WIN64));
    EXPECT_EQ(std::vector<std::string>{"2.a"}, RegSubkeys(kLibKey));
    EXPECT_EQ(S_OK, UnRegisterTypeLib(kLib, 2, 0xA, 0, SYS_LINUX));
    EXPECT_FALSE(RegKeyExists(kLibKey));
    // TypeLib and the root were made only to hold the library: the file is as it was.
    EXPECT_FALSE(RegKeyExists("TypeLib"));
    EXPECT_EQ("REGEDIT4\n\n", registry.Text());
}

TEST(TypeLib, RefusesAPathThatTheRegistryCannotHold) {
    CTempRegistry registry;
    // A refused registration must leave nothing behind: the text stays empty, without even the
    // header that a write would produce.
    EXPECT_EQ(E_INVALIDARG, RegisterTypeLib(MakeTypeLib(1, 0, SYS_LINUX).Get(), "/opt/line\nbreak.so", "/opt/"));
    EXPECT_EQ(std::string(), registry.Text());
}

}  // namespace
