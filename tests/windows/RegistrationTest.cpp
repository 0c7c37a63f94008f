// regsvr32 and regsvr32 /u on copies of Vantor.dll: the class entries under the
// product key, the ProgIDs and the type library, and nothing of them afterwards.
#include <cctype>
#include <cwctype>

#include "WinTestSupport.h"

using namespace wintest;

namespace {

const std::wstring kClass = GuidString(CLSID_Vantor);
const std::wstring kTypeLib = L"TypeLib\\" + GuidString(LIBID_VANTORLib);

bool SamePath(const std::optional<std::wstring>& a, const std::wstring& b) {
    if (!a || a->size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (std::towlower((*a)[i]) != std::towlower(b[i])) return false;
    return true;
}

void ExpectRegistered(const std::wstring& strProduct, const CDllCopy& copy) {
    const std::wstring strClassKey = strProduct + L"\\" + kClass;
    EXPECT_EQ(L"Vantor Class", ClassesString(L"Vantor.Vantor.1").value_or(L"-"));
    EXPECT_EQ(kClass, ClassesString(L"Vantor.Vantor.1\\CLSID").value_or(L"-"));
    EXPECT_EQ(L"Vantor Class", ClassesString(L"Vantor.Vantor").value_or(L"-"));
    EXPECT_EQ(kClass, ClassesString(L"Vantor.Vantor\\CLSID").value_or(L"-"));
    EXPECT_EQ(L"Vantor.Vantor.1", ClassesString(L"Vantor.Vantor\\CurVer").value_or(L"-"));
    EXPECT_EQ(L"Vantor Class", ClassesString(strClassKey).value_or(L"-"));
    EXPECT_EQ(L"Vantor.Vantor.1", ClassesString(strClassKey + L"\\ProgID").value_or(L"-"));
    EXPECT_EQ(L"Vantor.Vantor", ClassesString(strClassKey + L"\\VersionIndependentProgID").value_or(L"-"));
    EXPECT_PRED2(SamePath, ClassesString(strClassKey + L"\\InprocServer32"), copy.Dll());
    EXPECT_EQ(L"Apartment", ClassesString(strClassKey + L"\\InprocServer32", L"ThreadingModel").value_or(L"-"));
    EXPECT_EQ(L"Vantor 1.0 Type Library", ClassesString(kTypeLib + L"\\1.0").value_or(L"-"));
    EXPECT_PRED2(SamePath, ClassesString(kTypeLib + L"\\1.0\\0\\win64"), copy.Dll());
    EXPECT_PRED2(SamePath, ClassesString(kTypeLib + L"\\1.0\\HELPDIR"), copy.Folder());
}

void ExpectNothingOfTheClass(const std::wstring& strProduct) {
    EXPECT_FALSE(ClassesKeyExists(strProduct + L"\\" + kClass));
    EXPECT_FALSE(ClassesKeyExists(L"Vantor.Vantor.1"));
    EXPECT_FALSE(ClassesKeyExists(L"Vantor.Vantor"));
    EXPECT_FALSE(ClassesKeyExists(kTypeLib));
}

struct Case {
    const char* name;
    const wchar_t* folder;      // of the copy, under the temporary folder
    const wchar_t* environment; // OVIX_DEVELOPER_ENV, or null for none
    const char* dllprod;        // DLLPROD.TXT beside the copy, or null for none
    const wchar_t* product;     // the key that must hold the class
};

const Case kCases[] = {
    {"default key", L"vantor-default", nullptr, nullptr, L"CLSID"},
    {"key from the environment, file not read", L"vantor-env", L"Vantor Test.Product-1", "NotThisOne\r\n", L"Vantor Test.Product-1"},
    {"key from DLLPROD.TXT without byte-order mark and line end", L"vantor-file", nullptr, "\xEF\xBB\xBF" "Acme_Viewer\r\nsecond line\r\n",
     L"Acme_Viewer"},
    {"library path with a single quote and a space", L"vantor it's", nullptr, nullptr, L"CLSID"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Registration : public ::testing::TestWithParam<Case> {};

TEST_P(Registration, RegistersUnregistersAndLeavesTheProductKey) {
    const Case& c = GetParam();
    CDllCopy copy(c.folder);
    ASSERT_TRUE(copy.Ok());
    if (c.dllprod) {
        ASSERT_TRUE(copy.WriteFile(L"DLLPROD.TXT", c.dllprod));
    }
    const std::wstring strClassKey = std::wstring(c.product) + L"\\" + kClass;
    ExpectNothingOfTheClass(c.product);

    ASSERT_EQ(0, RunRegsvr32(copy.Dll(), false, c.environment));
    ExpectRegistered(c.product, copy);
    if (c.dllprod) {
        EXPECT_FALSE(ClassesKeyExists(L"NotThisOne"));
    }

    // Registering again replaces the class key whole.
    ASSERT_TRUE(CreateClassesKey(strClassKey + L"\\Stale\\Deeper"));
    ASSERT_EQ(0, RunRegsvr32(copy.Dll(), false, c.environment));
    EXPECT_FALSE(ClassesKeyExists(strClassKey + L"\\Stale"));
    ExpectRegistered(c.product, copy);

    // The class key goes whole, also with subkeys that registration did not write.
    ASSERT_TRUE(CreateClassesKey(strClassKey + L"\\InprocServer32\\Foreign"));
    ASSERT_EQ(0, RunRegsvr32(copy.Dll(), true, c.environment));
    ExpectNothingOfTheClass(c.product);
    EXPECT_TRUE(ClassesKeyExists(c.product));

    // Unregistering what is not registered succeeds.
    EXPECT_EQ(0, RunRegsvr32(copy.Dll(), true, c.environment));
    if (std::wstring(c.product) != L"CLSID") DeleteClassesTree(c.product);
}

INSTANTIATE_TEST_SUITE_P(Windows, Registration, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& info) {
    std::string s;
    for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
});

// A product key that could change the script refuses the registration, which
// then writes nothing at all.
TEST(RegistrationRefused, UnsafeProductKeyWritesNothing) {
    const struct {
        const char* name;
        const wchar_t* environment;
        const char* dllprod;
        const wchar_t* wouldBeKey;
    } cases[] = {
        {"backslash from the file", nullptr, "Acme\\Viewer\r\n", L"Acme"},
        {"script syntax from the environment", L"X' } HKCR { Evil", nullptr, L"X"},
        {"empty first line", nullptr, "\r\nAcme\r\n", L"Acme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDllCopy copy(L"vantor-refused");
        ASSERT_TRUE(copy.Ok());
        if (c.dllprod) {
        ASSERT_TRUE(copy.WriteFile(L"DLLPROD.TXT", c.dllprod));
    }
        EXPECT_NE(0, RunRegsvr32(copy.Dll(), false, c.environment));
        ExpectNothingOfTheClass(L"CLSID");
        EXPECT_FALSE(ClassesKeyExists(c.wouldBeKey));
        EXPECT_FALSE(ClassesKeyExists(L"Evil"));
    }
}

}  // namespace

namespace {

using std::string_literals::operator""s;

// DLLPROD.TXT is read as bytes on Windows too: UTF-16 with its byte-order mark
// is decoded; a NUL byte (UTF-16 without its mark), "..", and a key of spaces
// refuse the registration, which writes nothing.
TEST(RegistrationBytes, Utf16WithItsMarkRegistersAndUncleanKeysAreRefused) {
    {
        CDllCopy copy(L"vantor-utf16");
        ASSERT_TRUE(copy.Ok());
        ASSERT_TRUE(copy.WriteFile(L"DLLPROD.TXT", "\xFF\xFE" "A\0c\0m\0e\0\r\0\n\0"s));
        ASSERT_EQ(0, RunRegsvr32(copy.Dll(), false));
        EXPECT_TRUE(ClassesKeyExists(L"Acme\\" + kClass));
        ASSERT_EQ(0, RunRegsvr32(copy.Dll(), true));
        EXPECT_FALSE(ClassesKeyExists(L"Acme\\" + kClass));
        DeleteClassesTree(L"Acme");
    }
    const struct {
        const char* name;
        std::string dllprod;
        const wchar_t* wouldBeKey;
    } cases[] = {
        {"a NUL byte", "Acme\0more\r\n"s, L"Acme"},
        {"UTF-16 without its mark", "A\0c\0m\0e\0\r\0\n\0"s, L"A"},
        {"two dots", "..\r\n", L".."},
        {"only spaces", "   \r\n", L"   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDllCopy copy(L"vantor-bytes");
        ASSERT_TRUE(copy.Ok());
        ASSERT_TRUE(copy.WriteFile(L"DLLPROD.TXT", c.dllprod));
        EXPECT_NE(0, RunRegsvr32(copy.Dll(), false));
        ExpectNothingOfTheClass(L"CLSID");
        EXPECT_FALSE(ClassesKeyExists(c.wouldBeKey));
    }
}

}  // namespace
