// The product key and the module path, registered through vantor-regsvr in
// fresh processes (the key is worked out once per process), with a copy of
// libvantor in a folder whose path holds a single quote and a space.
#include <gtest/gtest.h>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

const std::string kClass = GuidString(CLSID_Vantor);
const std::string kTypeLibKey = "TypeLib\\" + GuidString(LIBID_VANTORLib);

typedef std::map<std::string, std::optional<std::string>> Env;

ProcessResult Regsvr(const std::vector<std::string>& args, Env env = Env()) {
    std::vector<std::string> argv{VANTOR_REGSVR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("OVIX_DEVELOPER_ENV", std::nullopt);  // unless the test sets it
    return CChild(argv, env).Wait();
}

// Gives each test its own registry and its own copy of the library, so a DLLPROD.TXT written
// beside the copy affects that test alone. The checks sit in SetUp because a fatal assertion
// cannot be used in a constructor.
class ProductKey : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_FALSE(m_strLib.empty());
    }
    // The slash at the end is kept, so a file name can be appended directly and the result can be
    // compared with the HELPDIR value as it stands.
    std::string Folder() const { return m_strLib.substr(0, m_strLib.rfind('/') + 1); }
    void WriteProductFile(const std::string& strText) const { WriteFile(Folder() + "DLLPROD.TXT", strText); }

    CTempRegistry m_registry;
    CTempDir m_dir{"vantor lib's"};
    // Must stay below m_dir: members are initialised in the order of declaration, and this path is
    // built from that folder.
    const std::string m_strLib = CopyLibvantor(m_dir / "it's a copy");
};

TEST_F(ProductKey, WithoutEnvironmentOrFileTheClassGoesUnderClsidWithTheQuotedPath) {
    const ProcessResult reg = Regsvr({m_strLib});
    ASSERT_EQ(0, reg.nExit) << reg.strOutput;
    EXPECT_EQ(std::optional<std::string>("Vantor Class"), RegString("CLSID\\" + kClass));
    EXPECT_EQ(std::optional<std::string>(m_strLib), RegString("CLSID\\" + kClass + "\\InprocServer32"));
    EXPECT_EQ(std::optional<std::string>("Apartment"), RegString("CLSID\\" + kClass + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ(std::optional<std::string>(m_strLib), RegString(kTypeLibKey + "\\1.0\\0\\linux"));
    EXPECT_EQ(std::optional<std::string>(Folder()), RegString(kTypeLibKey + "\\1.0\\HELPDIR"));
    EXPECT_EQ(std::optional<std::string>(kClass), RegString("Vantor.Vantor.1\\CLSID"));

    const ProcessResult unreg = Regsvr({"/u", m_strLib});
    ASSERT_EQ(0, unreg.nExit) << unreg.strOutput;
    // The product key CLSID stays, though registration made it; the TypeLib key,
    // made only to hold the type library, goes with it.
    EXPECT_EQ(std::vector<std::string>{"CLSID"}, RegSubkeys("")) << m_registry.Text();
    EXPECT_TRUE(RegSubkeys("CLSID").empty());
    EXPECT_FALSE(RegKeyExists("Vantor.Vantor.1"));
    EXPECT_FALSE(RegKeyExists("Vantor.Vantor"));
    EXPECT_FALSE(RegKeyExists(kTypeLibKey));
}

TEST_F(ProductKey, TheEnvironmentNamesTheKeyAndTheFileIsNotUsed) {
    WriteProductFile("FromFile\n");
    // The product key is there before registration, empty.
    WriteFile(m_registry.Path(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Acme Viewer 2.0]\n\n");
    const ProcessResult reg = Regsvr({m_strLib}, {{"OVIX_DEVELOPER_ENV", "Acme Viewer 2.0"}});
    ASSERT_EQ(0, reg.nExit) << reg.strOutput;
    EXPECT_EQ(std::optional<std::string>(m_strLib), RegString("Acme Viewer 2.0\\" + kClass + "\\InprocServer32"));
    EXPECT_FALSE(RegKeyExists("FromFile"));
    EXPECT_FALSE(RegKeyExists("CLSID\\" + kClass));

    const ProcessResult unreg = Regsvr({"/u", m_strLib}, {{"OVIX_DEVELOPER_ENV", "Acme Viewer 2.0"}});
    ASSERT_EQ(0, unreg.nExit) << unreg.strOutput;
    // A product key that was there before registration stays.
    EXPECT_TRUE(RegKeyExists("Acme Viewer 2.0"));
    EXPECT_TRUE(RegSubkeys("Acme Viewer 2.0").empty());
    EXPECT_EQ("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Acme Viewer 2.0]\n\n", m_registry.Text());
}

// The line end (and a byte-order mark) is not part of the key.
TEST_F(ProductKey, TheFirstLineOfTheFileWithoutItsLineEndIsTheKey) {
    // The byte-order mark is a literal of its own because a hex escape takes as many hex digits as
    // follow, and the A of Acme is one.
    const std::pair<const char*, const char*> aCases[] = {
        {"Acme\n", "Acme"},
        {"Acme\r\n", "Acme"},
        {"Acme", "Acme"},
        {"\xEF\xBB\xBF" "Acme Viewer\n", "Acme Viewer"},
        {"Acme_Viewer-3.1\nsecond line\n", "Acme_Viewer-3.1"},
    };
    for (const auto& [pszFile, pszKey] : aCases) {
        SCOPED_TRACE(pszKey);
        // Hides the fixture's registry with a new one for each case, so the full list of top-level
        // keys checked below holds no key of an earlier case.
        CTempRegistry registry;
        WriteProductFile(pszFile);
        const ProcessResult reg = Regsvr({m_strLib});
        ASSERT_EQ(0, reg.nExit) << reg.strOutput;
        EXPECT_EQ(std::optional<std::string>(m_strLib), RegString(std::string(pszKey) + "\\" + kClass + "\\InprocServer32"));
        EXPECT_EQ((std::vector<std::string>{"Vantor.Vantor.1", "Vantor.Vantor", pszKey, "TypeLib"}), RegSubkeys("")) << registry.Text();
        const ProcessResult unreg = Regsvr({"/u", m_strLib});
        ASSERT_EQ(0, unreg.nExit) << unreg.strOutput;
        EXPECT_FALSE(RegKeyExists(std::string(pszKey) + "\\" + kClass));
        // The product key stays, though registration made it.
        EXPECT_TRUE(RegKeyExists(pszKey));
    }
}

// A key that could change the meaning of the script refuses the registration
// (and the unregistration) and leaves the registry as it was.
TEST_F(ProductKey, AKeyOutsideTheSafeSetIsRefusedAndTheRegistryStaysUnchanged) {
    // A good registration comes first, so the registry has entries to lose. A refused /u that
    // still removed something would change the text.
    ASSERT_EQ(0, Regsvr({m_strLib}).nExit);
    const std::string before = m_registry.Text();

    const char* const aEnvKeys[] = {"Bad'Key", "Acme{x}", "Acme}", "x\\y", "%MODULE%", "tab\there", ""};
    for (const char* pszKey : aEnvKeys) {
        SCOPED_TRACE(pszKey);
        // The empty string stands for no switch and means registration, so each key is tried both
        // ways.
        for (const char* pszSwitch : {"", "/u"}) {
            std::vector<std::string> args{m_strLib};
            if (*pszSwitch) args.insert(args.begin(), pszSwitch);
            const ProcessResult r = Regsvr(args, {{"OVIX_DEVELOPER_ENV", std::string(pszKey)}});
            // Exit code 5 goes with a library that loads and has its entry point but whose call
            // returns a failure. The tool prints the HRESULT, which is searched for next.
            EXPECT_EQ(5, r.nExit) << r.strOutput;
            EXPECT_NE(std::string::npos, r.strOutput.find("0x80040201")) << r.strOutput;
            EXPECT_EQ(before, m_registry.Text());
        }
    }
    // A lone carriage return inside the line is not a line end. In the last case it stays in the
    // key, and the key is refused instead of being cut to "two".
    const char* const aFileKeys[] = {"Bad'Key\n", "{Acme}\r\n", "\n", "two\rlines\n"};
    for (const char* pszFile : aFileKeys) {
        SCOPED_TRACE(pszFile);
        WriteProductFile(pszFile);
        const ProcessResult r = Regsvr({m_strLib});
        EXPECT_EQ(5, r.nExit) << r.strOutput;
        EXPECT_NE(std::string::npos, r.strOutput.find("0x80040201")) << r.strOutput;
        EXPECT_EQ(before, m_registry.Text());
    }
}

// Changing DLLPROD.TXT between two registrations of one process changes nothing:
// the key was worked out at the first.
TEST_F(ProductKey, IsWorkedOutOncePerProcess) {
    // The library is loaded into this process here and sees this process's environment, so the
    // variable is cleared for the test itself and not for a child.
    CScopedEnv env("OVIX_DEVELOPER_ENV", std::nullopt);
    WriteProductFile("First\n");
    void* hLib = dlopen(m_strLib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, hLib) << dlerror();
    auto pfnRegister = reinterpret_cast<HRESULT (*)()>(dlsym(hLib, "DllRegisterServer"));
    auto pfnUnregister = reinterpret_cast<HRESULT (*)()>(dlsym(hLib, "DllUnregisterServer"));
    ASSERT_TRUE(pfnRegister && pfnUnregister);

    EXPECT_EQ(S_OK, pfnRegister());
    WriteProductFile("Second\n");
    // The second call succeeds and writes under First again, although the file now says Second.
    // Unregistering uses the remembered key too, so it finds the entries it has to remove.
    EXPECT_EQ(S_OK, pfnRegister());
    EXPECT_EQ(std::optional<std::string>(m_strLib), RegString("First\\" + kClass + "\\InprocServer32"));
    EXPECT_FALSE(RegKeyExists("Second"));
    EXPECT_EQ(S_OK, pfnUnregister());
    EXPECT_FALSE(RegKeyExists("First\\" + kClass));
    dlclose(hLib);
}

// Each registration is one locked read-modify-write of the file, so concurrent
// registrations under different product keys all end up in it.
TEST_F(ProductKey, ConcurrentRegistrationsLoseNoEntries) {
    constexpr int kProcesses = 12;
    std::vector<std::unique_ptr<CChild>> children;
    // All children are created before the first is waited for, so their registrations can overlap.
    // Waiting inside this loop would run them one after another and test nothing about locking.
    for (int i = 0; i < kProcesses; ++i) {
        Env env{{"OVIX_DEVELOPER_ENV", "Product" + std::to_string(i)}};
        children.push_back(std::make_unique<CChild>(std::vector<std::string>{VANTOR_REGSVR_PATH, m_strLib}, env));
    }
    for (auto& pChild : children) {
        const ProcessResult r = pChild->Wait();
        EXPECT_EQ(0, r.nExit) << r.strOutput;
    }
    // Each process wrote under a key of its own, so an update lost to another writer shows as a
    // missing path. The ProgID checked last is shared: all of them write the same value there.
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_EQ(std::optional<std::string>(m_strLib), RegString("Product" + std::to_string(i) + "\\" + kClass + "\\InprocServer32")) << i;
    EXPECT_EQ(std::optional<std::string>(kClass), RegString("Vantor.Vantor.1\\CLSID"));
}

}  // namespace

namespace {

using std::string_literals::operator""s;

// DLLPROD.TXT is read as bytes: UTF-16 with its byte-order mark is decoded.
TEST_F(ProductKey, AUtf16FileWithItsByteOrderMarkIsDecoded) {
    // The s suffix keeps the zero bytes, as a plain C string would end at the first one. The
    // literals are split because an escape would take in the next character: "\xFE" followed by A
    // is one hex escape, and "\0" followed by 2 is one octal escape. In the first case the x after
    // the line end belongs to a second line and is not part of the key.
    const std::pair<std::string, const char*> aCases[] = {
        {"\xFF\xFE" "A\0c\0m\0e\0 \0" "2\0\r\0\n\0" "x\0"s, "Acme 2"},  // little-endian
        {"\xFE\xFF" "\0A\0c\0m\0e\0\n"s, "Acme"},                       // big-endian
        {"\xFF\xFE" "K\0e\0y\0"s, "Key"},                              // no line end
    };
    for (const auto& [file, pszKey] : aCases) {
        SCOPED_TRACE(pszKey);
        CTempRegistry registry;
        WriteProductFile(file);
        const ProcessResult reg = Regsvr({m_strLib});
        ASSERT_EQ(0, reg.nExit) << reg.strOutput;
        EXPECT_EQ(std::optional<std::string>(m_strLib), RegString(std::string(pszKey) + "\\" + kClass + "\\InprocServer32"));
    }
}

// Keys the byte-wise reading, the character set or the names "." and ".."
// refuse: the registration fails with SELFREG_E_CLASS and says why, and
// nothing is written.
TEST_F(ProductKey, KeysThatAreNotCleanTextAreRefusedWithTheReason) {
    ASSERT_EQ(0, Regsvr({m_strLib}).nExit);
    const std::string before = m_registry.Text();
    // A case is either a file or an environment value. When env is set, strFile is not used and
    // the file is removed.
    struct Case {
        std::string strFile;                 // DLLPROD.TXT, or
        std::optional<std::string> env;      // OVIX_DEVELOPER_ENV
        const char* pszWhy;
    };
    // Byte positions count from zero, so the NUL after Acme is at byte 4. C3 opens a two-byte
    // sequence that a line feed cannot complete, while C3 A9 is valid and is refused only by the
    // character set. The bytes 00 D8 are the little-endian unit D800, a high surrogate with no low
    // one after it. Spaces around ".." do not hide it.
    const Case aCases[] = {
        {"Acme\0more\n"s, std::nullopt, "NUL byte at byte 4"},
        {"A\0c\0m\0e\0\n\0"s, std::nullopt, "NUL byte at byte 1"},  // UTF-16 without its mark
        {"Acme\xFF\n", std::nullopt, "not valid UTF-8 (at byte 4)"},
        {"Acme\xC3\n", std::nullopt, "not valid UTF-8"},
        {"Caf\xC3\xA9\n", std::nullopt, "byte 0xC3"},  // UTF-8, outside the safe set
        {"\xFF\xFE" "A\0\x00\xD8\n\0"s, std::nullopt, "not valid UTF-16"},
        {"   \r\n", std::nullopt, "is empty"},
        {".\n", std::nullopt, "'.' names no key"},
        {"..\n", std::nullopt, "'..' names no key"},
        {" .. \n", std::nullopt, "'..' names no key"},
        {"", "  ", "is empty"},
        {"", "..", "'..' names no key"},
        {"", "Acme\xE2\x80", "not valid UTF-8"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhy);
        if (c.env) {
            // The file of an earlier case would still be there, so it is removed to leave the
            // environment as the only source. Removing a file that is already gone is not an
            // error.
            std::filesystem::remove(Folder() + "DLLPROD.TXT");
        } else {
            WriteProductFile(c.strFile);
        }
        for (const char* pszSwitch : {"", "/u"}) {
            std::vector<std::string> args{m_strLib};
            if (*pszSwitch) args.insert(args.begin(), pszSwitch);
            Env env;
            // With no entry added, Regsvr fills in nullopt and the key comes from the file.
            if (c.env) env.emplace("OVIX_DEVELOPER_ENV", *c.env);
            const ProcessResult r = Regsvr(args, env);
            EXPECT_EQ(5, r.nExit) << r.strOutput;
            EXPECT_NE(std::string::npos, r.strOutput.find("0x80040201")) << r.strOutput;
            // The HRESULT is the same for every case, so only this text shows that the key was
            // refused for the expected reason.
            EXPECT_NE(std::string::npos, r.strOutput.find(c.pszWhy)) << r.strOutput;
            EXPECT_EQ(before, m_registry.Text());
        }
    }
}

}  // namespace
