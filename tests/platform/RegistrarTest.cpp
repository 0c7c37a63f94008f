// The registrar: registry scripts run against the registry file.
#include <gtest/gtest.h>

#include "platform/AllocationHook.h"
#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// Runs registry scripts through the registrar and checks what they leave in the registry. The
// fixture's Run hands over the script with one replacement, VALUE, and chooses registering or
// unregistering. Tests then read single keys and values back, or compare the whole text of the
// registry file before and after. Failing scripts, files and allocations are held to one rule: an
// error code comes back and the file's text stays as it was.
const HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Reads a DWORD below HKEY_CLASSES_ROOT; a null pszValue asks for the key's default value. A
// missing key, a missing value, another type or a size other than 4 all give nullopt, so comparing
// with a number also checks the type.
std::optional<DWORD> RegDword(const std::string& strKey, const char* pszValue = nullptr) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return std::nullopt;
    DWORD dwType = 0, dw = 0, cb = sizeof dw;
    // The status is kept so that the key is closed before any of the early returns below.
    const LSTATUS st = RegQueryValueExA(hKey, pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(&dw), &cb);
    RegCloseKey(hKey);
    if (st != ERROR_SUCCESS || dwType != REG_DWORD || cb != 4) return std::nullopt;
    return dw;
}

std::string LastError() {
    char sz[512];
    PlatformGetRegistrarError(sz, sizeof sz);
    return sz;
}

// Lines with val set values of the enclosing key, the others make subkeys. The tests expect 0x10
// to read back as 16, the quoted '7' as the DWORD 7, and a doubled quote as one quote.
const char kScript[] = R"(HKCR
{
	NoRemove Outer
	{
		Plain = s 'plain value'
		{
			val Named = s 'it''s named'
			val Count = d 42
			val Mask = d 0x10
			Inner = d '7'
		}
		'Quoted Name' = s '%VALUE%'
		ForceRemove Forced = s 'forced'
		{
			Child
		}
	}
}
)";

// GoogleTest builds a new fixture for each test, so each starts with its own m_registry.
class Registrar : public ::testing::Test {
protected:
    HRESULT Run(const char* pszScript, bool bRegister, const char* pszValue = "replaced") {
        const PlatformRegistrarReplacement aRepl[] = {{"VALUE", pszValue}};
        return PlatformRunRegistryScript(pszScript, aRepl, 1, bRegister ? TRUE : FALSE);
    }
    CTempRegistry m_registry;
};

TEST_F(Registrar, RegisterWritesNestedKeysAndValues) {
    ASSERT_EQ(S_OK, Run(kScript, true, "a ''quoted'' 100%% value"));
    EXPECT_EQ(std::optional<std::string>("plain value"), RegString("Outer\\Plain"));
    EXPECT_EQ(std::optional<std::string>("it's named"), RegString("Outer\\Plain", "Named"));
    EXPECT_EQ(std::optional<DWORD>(42), RegDword("Outer\\Plain", "Count"));
    EXPECT_EQ(std::optional<DWORD>(16), RegDword("Outer\\Plain", "Mask"));
    EXPECT_EQ(std::optional<DWORD>(7), RegDword("Outer\\Plain\\Inner"));
    // Replacements are pasted in as raw text before parsing, so their quotes are script syntax.
    EXPECT_EQ(std::optional<std::string>("a 'quoted' 100%% value"), RegString("Outer\\Quoted Name"));
    // Key names are matched without regard to case.
    EXPECT_EQ(std::optional<std::string>("forced"), RegString("outer\\FORCED"));
    EXPECT_TRUE(RegKeyExists("Outer\\Forced\\Child"));
    // Subkeys come in the order the script made them, not sorted, and Child is absent because only
    // direct children are listed.
    EXPECT_EQ((std::vector<std::string>{"Plain", "Quoted Name", "Forced"}), RegSubkeys("Outer"));
    EXPECT_EQ("", LastError());
}

TEST_F(Registrar, ForceRemoveReplacesTheKeyWholeAndPlainKeysKeepWhatTheyHold) {
    RegSetString("Outer\\Forced\\Old", nullptr, "old");
    RegSetString("Outer\\Forced", "OldValue", "old");
    RegSetString("Outer\\Plain\\Foreign", nullptr, "theirs");
    RegSetString("Outer\\Plain", "Named", "to be overwritten");
    ASSERT_EQ(S_OK, Run(kScript, true));
    EXPECT_EQ(std::vector<std::string>{"Child"}, RegSubkeys("Outer\\Forced"));
    EXPECT_EQ(std::nullopt, RegString("Outer\\Forced", "OldValue"));
    EXPECT_EQ(std::optional<std::string>("theirs"), RegString("Outer\\Plain\\Foreign"));
    EXPECT_EQ(std::optional<std::string>("it's named"), RegString("Outer\\Plain", "Named"));

    // Registering again gives the same file.
    const std::string once = m_registry.Text();
    // The second run removes and rebuilds Forced too, so equal text also shows that the key ends
    // up in the same place.
    ASSERT_EQ(S_OK, Run(kScript, true));
    EXPECT_EQ(once, m_registry.Text());
}

TEST_F(Registrar, UnregisterRemovesWhatTheScriptWroteAndKeepsNoRemoveKeys) {
    ASSERT_EQ(S_OK, Run(kScript, true));
    // Each foreign entry tries another rule: Theirs falls with its ForceRemove parent, Foreign
    // keeps Plain from being removed, Other survives inside Plain, and Sibling is not touched.
    RegSetString("Outer\\Forced\\Theirs", nullptr, "goes with the forced key");
    RegSetString("Outer\\Plain\\Foreign", nullptr, "keeps Plain alive");
    RegSetString("Outer\\Plain", "Other", "not named by the script");
    RegSetString("Outer\\Sibling", nullptr, "not named by the script");

    ASSERT_EQ(S_OK, Run(kScript, false));
    EXPECT_FALSE(RegKeyExists("Outer\\Forced"));
    EXPECT_FALSE(RegKeyExists("Outer\\Quoted Name"));
    EXPECT_FALSE(RegKeyExists("Outer\\Plain\\Inner"));
    EXPECT_EQ(std::nullopt, RegString("Outer\\Plain", "Named"));
    EXPECT_EQ(std::nullopt, RegDword("Outer\\Plain", "Count"));
    EXPECT_EQ(std::optional<std::string>("not named by the script"), RegString("Outer\\Plain", "Other"));
    EXPECT_EQ((std::vector<std::string>{"Plain", "Sibling"}), RegSubkeys("Outer"));

    // With Foreign gone, Plain has no subkeys left and the next run removes it, although it still
    // holds the value Other. A leftover value does not keep a key; a leftover subkey does.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Outer\\Plain\\Foreign");
    ASSERT_EQ(S_OK, Run(kScript, false));
    EXPECT_EQ(std::vector<std::string>{"Sibling"}, RegSubkeys("Outer"));
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Outer\\Sibling");
    // Outer is now without subkeys, and only its NoRemove keeps it. Unregistering keys that are
    // already gone still succeeds.
    ASSERT_EQ(S_OK, Run(kScript, false));
    EXPECT_TRUE(RegKeyExists("Outer"));
}

TEST_F(Registrar, DeleteRemovesAKeyAtRegistrationOnly) {
    RegSetString("Old\\Deep\\Deeper", nullptr, "x");
    const char kDelete[] = "HKEY_CLASSES_ROOT { Delete Old  New = s 'new' }";
    ASSERT_EQ(S_OK, Run(kDelete, true));
    EXPECT_FALSE(RegKeyExists("Old"));
    EXPECT_EQ(std::optional<std::string>("new"), RegString("New"));
    // Old is put back so that the unregistering run could delete it; it must survive, while New
    // goes because the script wrote it.
    RegSetString("Old", nullptr, "back");
    ASSERT_EQ(S_OK, Run(kDelete, false));
    EXPECT_EQ(std::optional<std::string>("back"), RegString("Old"));
    EXPECT_FALSE(RegKeyExists("New"));
}

// Nothing is written for a script that does not parse, however far it got.
TEST_F(Registrar, AMalformedScriptGivesAClearErrorAndWritesNothing) {
    ASSERT_EQ(S_OK, Run("HKCR { Existing = s 'kept' }", true));
    const std::string before = m_registry.Text();
    // 4294967296 is one more than a DWORD can hold. The script with two HKCR blocks fails only in
    // the second, so the valid first block must not be written either. An unknown replacement name
    // has an error code of its own.
    const std::pair<const char*, HRESULT> aCases[] = {
        {"HKCR { Key = s 'unterminated }", kMalformed},
        {"HKCR { Key { }", kMalformed},
        {"HKCR\n{\n\tKey\n", kMalformed},
        {"HKXX { Key }", kMalformed},
        {"HKCR Key", kMalformed},
        {"HKCR { Key = x 'y' }", kMalformed},
        {"HKCR { Key = d 'abc' }", kMalformed},
        {"HKCR { Key = d 4294967296 }", kMalformed},
        {"HKCR { Key = d -1 }", kMalformed},
        {"HKCR { val = s 'x' }", kMalformed},
        {"HKCR { 'a\\b' }", kMalformed},
        {"HKCR { '' }", kMalformed},
        {"HKCR { Key = }", kMalformed},
        {"HKCR { Key = s }", kMalformed},
        {"HKCR { ForceRemove }", kMalformed},
        {"HKCR { A } }", kMalformed},
        {"HKCR { A = s 'new' } HKCR { B = s }", kMalformed},
        {"HKCR { A = s '50%' }", kMalformed},
        {"HKCR { A = s '%UNKNOWN%' }", HRESULT_FROM_WIN32(ERROR_BADKEY)},
    };
    for (const auto& [pszScript, hr] : aCases) {
        SCOPED_TRACE(pszScript);
        // Unregistering parses the script as well and must fail the same way.
        for (bool bRegister : {true, false}) {
            EXPECT_EQ(hr, Run(pszScript, bRegister));
            EXPECT_EQ(before, m_registry.Text());
            EXPECT_NE(std::string::npos, LastError().find("registry script line ")) << LastError();
        }
    }
    // The comma operator runs the script first and then reads its message. The bad type letter q
    // stands on the third line of the script.
    EXPECT_NE(std::string::npos, (Run("HKCR\n{\n\tKey = q 'x'\n}", true), LastError()).find("line 3")) << LastError();
}

TEST_F(Registrar, AnUnreadableOrUnwritableRegistryWritesNothing) {
    const std::string corrupt = "REGEDIT4\n\n[HKEY_NOWHERE\\X]\n";
    WriteFile(m_registry.Path(), corrupt);
    EXPECT_EQ(REGDB_E_READREGDB, Run(kScript, true));
    EXPECT_EQ(corrupt, m_registry.Text());
    EXPECT_NE(std::string::npos, LastError().find("not a registry file")) << LastError();

    CTempDir dir;
    WriteFile(dir / "file", "");
    // The path lies below a regular file, so neither the folder nor the registry can be made
    // there.
    CScopedEnv env("VANTOR_REGISTRY", dir / "file/registry.reg");
    EXPECT_EQ(REGDB_E_WRITEREGDB, Run(kScript, true));
}

TEST_F(Registrar, OutOfMemoryWritesNothing) {
    ASSERT_EQ(S_OK, Run("HKCR { Existing = s 'kept' }", true));
    const std::string before = m_registry.Text();
    HRESULT hr;
    {
        // The scope ends before the checks, because the assertions and Text() need memory
        // themselves.
        alloc_hook::FailScope fail;
        hr = Run(kScript, true);
    }
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_EQ(before, m_registry.Text());
}

}  // namespace
