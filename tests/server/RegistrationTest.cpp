// Registration in this process: the product key is the default "CLSID" (no
// OVIX_DEVELOPER_ENV, no DLLPROD.TXT beside the linked libvantor).
#include <gtest/gtest.h>

#include "ovix/OvixComCreate.h"
#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// Before any registration of this process works out its product key.
const bool g_bEnvironmentCleared = (unsetenv("OVIX_DEVELOPER_ENV"), true);

// These constants are initialised in the order they are written, so kClass has to stay above
// kClassKey, which is built from it.
const std::string kClass = GuidString(CLSID_Vantor);
const std::string kClassKey = "CLSID\\" + kClass;
const std::string kTypeLibKey = "TypeLib\\" + GuidString(LIBID_VANTORLib);

// Reads the recorded calls, one name per line, through a fixed buffer of 1024 bytes. The longest
// log compared here, that of an unregistration, has 87 characters.
std::string CallLog() {
    char szLog[1024];
    OvixGetCallLog(szLog, sizeof szLog);
    return szLog;
}

// Keeps the final slash, as HELPDIR is expected to have it: "/a/b/lib.so" gives "/a/b/". For a
// path without a slash, rfind gives npos, npos + 1 wraps to 0 and the result is empty.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Each test gets a fixture of its own, so it starts with a new temporary registry and an empty
// call log. What one test registers is not there for the next.
class Registration : public ::testing::Test {
protected:
    // The assertions are fatal: if one fails, the test body is not run. An empty module path would
    // otherwise turn up only later, as wrong InprocServer32 and HELPDIR data.
    void SetUp() override {
        ASSERT_TRUE(g_bEnvironmentCleared);
        ASSERT_FALSE(m_strModule.empty());
        OvixClearCallLog();
    }
    CTempRegistry m_registry;
    const std::string m_strModule = LinkedLibvantorPath();
};

TEST_F(Registration, WritesEveryEntryUnderClsidWithTheFullPathAndApartment) {
    ASSERT_EQ(S_OK, DllRegisterServer());

    // A null pszValue stands for the default value of the key, which the failure message shows as
    // "@".
    struct Entry {
        std::string strKey;
        const char* pszValue;
        std::string strData;
    };
    const Entry aExpected[] = {
        {"Vantor.Vantor.1", nullptr, "Vantor Class"},
        {"Vantor.Vantor.1\\CLSID", nullptr, kClass},
        {"Vantor.Vantor", nullptr, "Vantor Class"},
        {"Vantor.Vantor\\CurVer", nullptr, "Vantor.Vantor.1"},
        {kClassKey, nullptr, "Vantor Class"},
        {kClassKey + "\\ProgID", nullptr, "Vantor.Vantor.1"},
        {kClassKey + "\\VersionIndependentProgID", nullptr, "Vantor.Vantor"},
        {kClassKey + "\\InprocServer32", nullptr, m_strModule},
        {kClassKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kTypeLibKey + "\\1.0", nullptr, "Vantor 1.0 Type Library"},
        {kTypeLibKey + "\\1.0\\0\\linux", nullptr, m_strModule},
        {kTypeLibKey + "\\1.0\\FLAGS", nullptr, "0"},
        {kTypeLibKey + "\\1.0\\HELPDIR", nullptr, Folder(m_strModule)},
    };
    // RegString gives an optional, so an absent value differs from every expected string, even
    // from an empty one.
    for (const Entry& e : aExpected)
        EXPECT_EQ(std::optional<std::string>(e.strData), RegString(e.strKey, e.pszValue)) << e.strKey << " " << (e.pszValue ? e.pszValue : "@");
    // Comparing whole lists also catches a subkey that should not be there, and fixes the order in
    // which the subkeys were written.
    EXPECT_EQ((std::vector<std::string>{"ProgID", "VersionIndependentProgID", "InprocServer32"}), RegSubkeys(kClassKey));
    EXPECT_EQ(std::vector<std::string>{kClass}, RegSubkeys("CLSID"));
}

TEST_F(Registration, CallsTheClassRegistrationLibraryAndTheWrapperInOrder) {
    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ("UnregisterClass\nRegisterClass\nWrapperInit\nWrapperQueryInterface\nWrapperDestroy\n", CallLog());
    // Starts as GUID_NULL and null handles, so the comparisons below pass only if the recorded
    // arguments were really filled in.
    GUID cls = GUID_NULL;
    HINSTANCE hClass = nullptr, hWrapper = nullptr;
    OvixGetLastCallArguments(&cls, &hClass, &hWrapper);
    EXPECT_EQ(kClass, GuidString(cls));
    HMODULE hModule = nullptr;
    // The address of DllRegisterServer names the module that contains it. The handle is only
    // compared, so the reference count is left unchanged and no FreeLibrary is due.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<const char*>(&DllRegisterServer), &hModule));
    EXPECT_EQ(hModule, hClass);
    EXPECT_EQ(hModule, hWrapper);

    // Cleared so that the next comparison sees the calls of the unregistration alone.
    OvixClearCallLog();
    ASSERT_EQ(S_OK, DllUnregisterServer());
    EXPECT_EQ("UnregisterClass\nWrapperInit\nWrapperQueryInterface\nWrapperPostUnregister\nWrapperDestroy\n", CallLog());
}

TEST_F(Registration, TwiceLeavesOneCopyAndReplacesTheClassKeyWhole) {
    ASSERT_EQ(S_OK, DllRegisterServer());
    // The text after one registration is the yardstick for the comparison at the end of the test.
    const std::string once = m_registry.Text();
    // Leftovers of an older registration inside the class key go; keys beside it stay.
    RegSetString(kClassKey + "\\LocalServer32", nullptr, "/old/server");
    // A stale value inside a key that registration writes again: it goes only if the whole class
    // key is deleted first, not if its values are merely overwritten.
    RegSetString(kClassKey + "\\InprocServer32", "Stale", "x");
    RegSetString("CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, "Another Class");

    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_FALSE(RegKeyExists(kClassKey + "\\LocalServer32"));
    EXPECT_EQ(std::nullopt, RegString(kClassKey + "\\InprocServer32", "Stale"));
    EXPECT_EQ(std::optional<std::string>("Another Class"), RegString("CLSID\\{00000000-0000-0000-0000-000000000001}"));
    // The neighbour now comes first, because the class key was removed and written again behind
    // it.
    EXPECT_EQ((std::vector<std::string>{"{00000000-0000-0000-0000-000000000001}", kClass}), RegSubkeys("CLSID"));

    // With the neighbour gone, nothing but the registration should be left, so a further
    // registration has to give the first text again, byte for byte.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}");
    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ(once, m_registry.Text());
}

TEST_F(Registration, UnregistrationRemovesClassAndProgIdsAndKeepsTheProductKey) {
    // A neighbour under CLSID shows that unregistration takes out one class and not the whole
    // product key.
    RegSetString("CLSID\\{00000000-0000-0000-0000-000000000002}", nullptr, "Another Class");
    ASSERT_EQ(S_OK, DllRegisterServer());
    // Registration does not write this nested key, so it disappears only if unregistration deletes
    // the class key with everything below it.
    RegSetString(kClassKey + "\\Extra\\Deep", nullptr, "left by someone");

    ASSERT_EQ(S_OK, DllUnregisterServer());
    EXPECT_FALSE(RegKeyExists(kClassKey));
    EXPECT_FALSE(RegKeyExists("Vantor.Vantor.1"));
    EXPECT_FALSE(RegKeyExists("Vantor.Vantor"));
    EXPECT_FALSE(RegKeyExists(kTypeLibKey));
    EXPECT_EQ(std::vector<std::string>{"{00000000-0000-0000-0000-000000000002}"}, RegSubkeys("CLSID"));
    // A second unregistration finds nothing to remove and still succeeds.
    EXPECT_EQ(S_OK, DllUnregisterServer());
    // The product key outlives the second unregistration too, although the first has already
    // removed the class.
    EXPECT_TRUE(RegKeyExists("CLSID"));
}

// Registering and then unregistering gives back the file as it was, byte for
// byte, but for the product key, which stays once made (CLSID here): no empty
// TypeLib or root section is left where there was none, and one that was there stays.
TEST_F(Registration, UnregistrationLeavesTheFileAsItWasBeforeRegistration) {
    // A text of nullopt means that there is no file at all, which differs from a file with only
    // the header. An empty CLSID section is expected afterwards where the file had no key at or
    // below CLSID; in "another class" the neighbour already implies that key, so no section is
    // added.
    const struct {
        const char* pszWhy;
        std::optional<std::string> text;
        std::string strAfter;
    } aCases[] = {
        {"no file", std::nullopt, "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"},
        {"only the header", std::string("REGEDIT4\n\n"), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"},
        {"another key", std::string("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Other]\n@=\"x\"\n\n"),
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Other]\n@=\"x\"\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"},
        {"another class", std::string("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000003}]\n@=\"Another\"\n\n"),
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-000000000003}]\n@=\"Another\"\n\n"},
        {"empty CLSID and TypeLib sections",
         std::string("REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n[HKEY_CLASSES_ROOT\\TypeLib]\n\n"),
         "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n[HKEY_CLASSES_ROOT\\TypeLib]\n\n"},
        {"CRLF and another root", std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"a\"=\"b\"\r\n\r\n"),
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"a\"=\"b\"\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID]\r\n\r\n"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhy);
        // The file of the case before is still there, and the "no file" case needs it gone.
        std::filesystem::remove(m_registry.Path());
        if (c.text) WriteFile(m_registry.Path(), *c.text);
        ASSERT_EQ(S_OK, DllRegisterServer());
        // Makes sure that registration did write. If both calls did nothing, the cases whose text
        // is expected back unchanged would pass for no reason.
        ASSERT_TRUE(RegKeyExists(kClassKey + "\\InprocServer32"));
        ASSERT_EQ(S_OK, DllUnregisterServer());
        EXPECT_EQ(c.strAfter, m_registry.Text());
        // A second round gives the same file.
        ASSERT_EQ(S_OK, DllRegisterServer());
        ASSERT_EQ(S_OK, DllUnregisterServer());
        EXPECT_EQ(c.strAfter, m_registry.Text());
    }
}

TEST_F(Registration, AnUnwritableRegistryFailsWithoutRegisteringTheClass) {
    CTempDir dir;
    WriteFile(dir / "file", "not a folder");
    // "file" is a regular file, so no path can lead through it and opening the registry fails
    // whatever rights the user has.
    CScopedEnv env("VANTOR_REGISTRY", dir / "file/registry.reg");
    EXPECT_EQ(REGDB_E_WRITEREGDB, DllRegisterServer());
    // The type library is still tried through the wrapper; the class is never registered.
    EXPECT_EQ("UnregisterClass\nWrapperInit\nWrapperQueryInterface\nWrapperDestroy\n", CallLog());
}

TEST_F(Registration, ACorruptRegistryFileIsLeftAsItIs) {
    // The last line stands where a value line is expected but is none. The failure must be
    // reported as one of reading, and the file must not be rewritten from a partial parse.
    const std::string corrupt = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\CLSID]\nthis is no value line\n";
    WriteFile(m_registry.Path(), corrupt);
    EXPECT_EQ(REGDB_E_READREGDB, DllRegisterServer());
    EXPECT_EQ(corrupt, m_registry.Text());
}

// ---- creation through the registry ----

TEST_F(Registration, CoCreateInstanceCreatesTheRegisteredClassByClsidAndProgId) {
    ComPtr<IVantor2> pVantor;
    // Before registration both the CLSID and the ProgID are unknown, which shows that the
    // successes below come from the registry.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pVantor)));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(L"Vantor.Vantor", &clsid));

    ASSERT_EQ(S_OK, DllRegisterServer());
    for (const wchar_t* pszProgId : {L"Vantor.Vantor.1", L"Vantor.Vantor"}) {
        // Reset in each round, so that the answer for the first ProgID cannot pass for that of the
        // second.
        clsid = GUID_NULL;
        EXPECT_EQ(S_OK, CLSIDFromProgID(pszProgId, &clsid));
        EXPECT_EQ(kClass, GuidString(clsid));
    }
    // Uses the clsid found in the last round, that of "Vantor.Vantor", so lookup and creation are
    // tested as one chain.
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pVantor)));
    // Starts at 0, so the expected 1 has to come from the created object.
    LONG bEnabled = 0;
    EXPECT_EQ(S_OK, pVantor->GetNavYawEnabled(&bEnabled));
    EXPECT_EQ(1, bEnabled);

    const GUID unknown = {0x0BADF00D, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    ComPtr<IUnknown> pUnknown;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&pUnknown)));
    EXPECT_EQ(nullptr, pUnknown.Get());

    ASSERT_EQ(S_OK, DllUnregisterServer());
    // A fresh pointer, as pVantor still holds its object: unregistration is expected to stop new
    // creations.
    ComPtr<IVantor2> pAfter;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pAfter)));
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(L"Vantor.Vantor.1", &clsid));
}

}  // namespace
