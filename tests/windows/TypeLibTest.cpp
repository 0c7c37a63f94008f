// The registered type library against include/vantor/vantor.h: every
// interface's methods in vtable order with their parameters, the library's and
// the class record's attributes.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "WinTestSupport.h"

// Checks that the registered type library and the text of the C++ header describe the same
// interfaces. The header side is read with regular expressions into a map from interface name to
// its base and its methods in order of declaration. The library side is read through ITypeLib and
// ITypeInfo, and its types are spelled as the header spells them, so both sides compare as plain
// strings. The fixture loads the library through the registry, which depends on the registration
// done by its base suite.
extern const char* const g_pszVantorHeader;  // the text of vantor.h (generated)

using namespace wintest;

namespace {

struct Method {
    std::string name;
    std::vector<std::string> paramNames;
    std::vector<std::string> paramTypes;  // as written, without spaces and "const"
};
// The methods are only those the interface declares itself, in header order; inherited ones are
// found by following base through the map.
struct Interface {
    std::string base;
    std::vector<Method> methods;
};

// Brings a type to one spelling: "const float *" becomes "float*". The const must go while the
// spaces are still there, since "constfloat*" has no word boundary for the pattern to find.
std::string Squeeze(std::string s) {
    s = std::regex_replace(s, std::regex("\\bconst\\b"), "");
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }), s.end());
    return s;
}

// Every "struct I... : Base { virtual HRESULT STDMETHODCALLTYPE ...; };" of the header.
std::map<std::string, Interface> ParseHeader(const std::string& strText) {
    // Comments out and whitespace runs squeezed: the struct pattern below matches a
    // whole interface body, and libstdc++'s matcher recurses once per character,
    // which a long body would take past the main thread's stack under Wine.
    const std::string strCode =
        std::regex_replace(std::regex_replace(strText, std::regex("//[^\n]*"), ""), std::regex("\\s+"), " ");
    std::map<std::string, Interface> result;
    // A struct without a base does not match, so plain data structs are passed over. The body ends
    // at the first closing brace, so an interface may hold no nested braces.
    const std::regex reStruct("struct\\s+(\\w+)\\s*:\\s*(\\w+)\\s*\\{([^}]*)\\};");
    const std::regex reMethod("virtual\\s+HRESULT\\s+STDMETHODCALLTYPE\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*=\\s*0\\s*;");
    for (std::sregex_iterator it(strCode.begin(), strCode.end(), reStruct), end; it != end; ++it) {
        Interface itf;
        itf.base = (*it)[2];
        // A named copy, because the inner iterator and its matches point into this string for the
        // whole loop.
        const std::string strBody = (*it)[3];
        for (std::sregex_iterator m(strBody.begin(), strBody.end(), reMethod); m != end; ++m) {
            Method method;
            method.name = (*m)[1];
            std::stringstream params((*m)[2]);
            std::string strParam;
            // An empty parameter list gives no token, which leaves both vectors empty.
            while (std::getline(params, strParam, ',')) {
                std::smatch pm;
                // The name is the last word and the type is what stands before it: " const float*
                // pfPos" splits into "const float*" and "pfPos". Names and types are added
                // together, so the two vectors keep the same length and order.
                if (!std::regex_match(strParam, pm, std::regex("\\s*(.*?[\\w*&])\\s*(\\w+)\\s*"))) continue;
                method.paramTypes.push_back(Squeeze(pm[1]));
                method.paramNames.push_back(pm[2]);
            }
            itf.methods.push_back(method);
        }
        result[(*it)[1]] = itf;
    }
    return result;
}

// Keeps the low byte of each character, which is enough for ASCII names. Null gives an empty
// string, and the caller still owns the BSTR.
std::string Narrow(const BSTR bstr) {
    std::string s;
    for (const OLECHAR* p = bstr; p && *p; ++p) s += static_cast<char>(*p);
    return s;
}

std::string TypeName(ITypeInfo* pInfo) {
    BSTR bstr = nullptr;
    // MEMBERID_NIL asks for the name of the type itself, not of a member. If the call fails, bstr
    // stays null and the result is empty.
    pInfo->GetDocumentation(MEMBERID_NIL, &bstr, nullptr, nullptr, nullptr);
    std::string s = Narrow(bstr);
    SysFreeString(bstr);
    return s;
}

// A type of the type library as the header writes it.
std::string Describe(ITypeInfo* pInfo, const TYPEDESC& td) {
    switch (td.vt) {
        case VT_I1: return "char";
        case VT_R4: return "float";
        case VT_R8: return "double";
        case VT_I4: return "LONG";
        case VT_INT: return "INT";
        case VT_UI4: return "DWORD";
        case VT_HRESULT: return "HRESULT";
        case VT_UNKNOWN: return "IUnknown*";
        case VT_PTR: return Describe(pInfo, *td.lptdesc) + "*";
        case VT_USERDEFINED: {
            ComPtr<ITypeInfo> pRef;
            if (FAILED(pInfo->GetRefTypeInfo(td.hreftype, &pRef))) return "?";
            // The system IDL gives a window handle to type libraries as its wire type.
            const std::string strName = TypeName(pRef.Get());
            return strName == "wireHWND" ? "HWND" : strName;
        }
        default: return "vt" + std::to_string(td.vt);
    }
}

class TypeLib : public RegisteredSuite {
protected:
    void SetUp() override {
        RegisteredSuite::SetUp();
        // A fatal failure here keeps the test body from running, so the tests use m_pTypeLib
        // without checking it.
        ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_VANTORLib, 1, 0, LOCALE_NEUTRAL, &m_pTypeLib));
    }
    ComPtr<ITypeLib> m_pTypeLib;
};

TEST_F(TypeLib, LibraryAttributes) {
    TLIBATTR* pAttr = nullptr;
    ASSERT_EQ(S_OK, m_pTypeLib->GetLibAttr(&pAttr));
    EXPECT_TRUE(IsEqualGUID(LIBID_VANTORLib, pAttr->guid));
    EXPECT_EQ(1, pAttr->wMajorVerNum);
    EXPECT_EQ(0, pAttr->wMinorVerNum);
    EXPECT_EQ(SYS_WIN64, pAttr->syskind);
    m_pTypeLib->ReleaseTLibAttr(pAttr);
    BSTR bstrName = nullptr, bstrDoc = nullptr;
    // Index -1 means the library itself, not one of its types.
    ASSERT_EQ(S_OK, m_pTypeLib->GetDocumentation(-1, &bstrName, &bstrDoc, nullptr, nullptr));
    EXPECT_EQ("VANTORLib", Narrow(bstrName));
    EXPECT_EQ("Vantor 1.0 Type Library", Narrow(bstrDoc));
    SysFreeString(bstrName);
    SysFreeString(bstrDoc);
}

TEST_F(TypeLib, ClassRecordListsTheInterfacesWithIVantor2AsDefault) {
    ComPtr<ITypeInfo> pClass;
    ASSERT_EQ(S_OK, m_pTypeLib->GetTypeInfoOfGuid(CLSID_Vantor, &pClass));
    TYPEATTR* pAttr = nullptr;
    ASSERT_EQ(S_OK, pClass->GetTypeAttr(&pAttr));
    EXPECT_EQ(TKIND_COCLASS, pAttr->typekind);
    const WORD nImpl = pAttr->cImplTypes;
    pClass->ReleaseTypeAttr(pAttr);
    BSTR bstrDoc = nullptr;
    ASSERT_EQ(S_OK, pClass->GetDocumentation(MEMBERID_NIL, nullptr, &bstrDoc, nullptr, nullptr));
    EXPECT_EQ("Vantor Class", Narrow(bstrDoc));
    SysFreeString(bstrDoc);

    std::vector<std::string> names;
    for (UINT i = 0; i < nImpl; ++i) {
        HREFTYPE hRef = 0;
        ComPtr<ITypeInfo> pItf;
        ASSERT_EQ(S_OK, pClass->GetRefTypeOfImplType(i, &hRef));
        ASSERT_EQ(S_OK, pClass->GetRefTypeInfo(hRef, &pItf));
        INT iFlags = 0;
        ASSERT_EQ(S_OK, pClass->GetImplTypeFlags(i, &iFlags));
        names.push_back(TypeName(pItf.Get()) + ((iFlags & IMPLTYPEFLAG_FDEFAULT) ? " (default)" : ""));
    }
    EXPECT_EQ((std::vector<std::string>{"IVantor2 (default)", "IVantor3", "IVantor4", "IVantor5", "INavUtils", "INavTerrain", "INavCollision",
                                        "IClientRenderSink"}),
              names);
}

TEST_F(TypeLib, EveryInterfaceMatchesTheHeaderMethodForMethod) {
    const std::map<std::string, Interface> header = ParseHeader(g_pszVantorHeader);
    const struct {
        const char* name;
        const IID* iid;
    } interfaces[] = {{"IVantor", &IID_IVantor},         {"IVantor2", &IID_IVantor2},   {"IVantor3", &IID_IVantor3},
                      {"IVantor4", &IID_IVantor4},       {"IVantor5", &IID_IVantor5},
                      {"INavUtils", &IID_INavUtils},     {"INavTerrain", &IID_INavTerrain},
                      {"INavCollision", &IID_INavCollision}, {"INavTimerSink", &IID_INavTimerSink},
                      {"IClientRenderSink", &IID_IClientRenderSink}};
    EXPECT_EQ(std::size(interfaces), header.size()) << "an interface of vantor.h is not checked here";
    // Methods before an interface's own: IUnknown's three, then its bases'.
    auto inherited = [&](const std::string& strBase) {
        size_t n = 3;
        for (std::string b = strBase; header.count(b); b = header.at(b).base) n += header.at(b).methods.size();
        return n;
    };
    for (const auto& i : interfaces) {
        SCOPED_TRACE(i.name);
        ASSERT_EQ(1u, header.count(i.name));
        const Interface& expected = header.at(i.name);
        ComPtr<ITypeInfo> pInfo;
        ASSERT_EQ(S_OK, m_pTypeLib->GetTypeInfoOfGuid(*i.iid, &pInfo));
        EXPECT_EQ(i.name, TypeName(pInfo.Get()));
        BSTR bstrDoc = nullptr;
        ASSERT_EQ(S_OK, pInfo->GetDocumentation(MEMBERID_NIL, nullptr, &bstrDoc, nullptr, nullptr));
        EXPECT_EQ(std::string(i.name) + " Interface", Narrow(bstrDoc));
        SysFreeString(bstrDoc);

        TYPEATTR* pAttr = nullptr;
        ASSERT_EQ(S_OK, pInfo->GetTypeAttr(&pAttr));
        EXPECT_EQ(TKIND_INTERFACE, pAttr->typekind);
        const UINT nFuncs = pAttr->cFuncs;
        pInfo->ReleaseTypeAttr(pAttr);
        HREFTYPE hBase = 0;
        ComPtr<ITypeInfo> pBase;
        ASSERT_EQ(S_OK, pInfo->GetRefTypeOfImplType(0, &hBase));
        ASSERT_EQ(S_OK, pInfo->GetRefTypeInfo(hBase, &pBase));
        EXPECT_EQ(expected.base, TypeName(pBase.Get()));

        // The library's methods by vtable slot.
        const size_t nFirst = inherited(expected.base);
        std::map<size_t, Method> slots;
        for (UINT f = 0; f < nFuncs; ++f) {
            FUNCDESC* pFunc = nullptr;
            ASSERT_EQ(S_OK, pInfo->GetFuncDesc(f, &pFunc));
            EXPECT_EQ(FUNC_PUREVIRTUAL, pFunc->funckind);
            EXPECT_EQ(CC_STDCALL, pFunc->callconv);
            EXPECT_EQ(VT_HRESULT, pFunc->elemdescFunc.tdesc.vt);
            BSTR abstrNames[32] = {};
            UINT nNames = 0;
            EXPECT_EQ(S_OK, pInfo->GetNames(pFunc->memid, abstrNames, 32, &nNames));
            Method m;
            m.name = Narrow(abstrNames[0]);
            for (UINT n = 1; n < nNames; ++n) m.paramNames.push_back(Narrow(abstrNames[n]));
            for (SHORT p = 0; p < pFunc->cParams; ++p) m.paramTypes.push_back(Describe(pInfo.Get(), pFunc->lprgelemdescParam[p].tdesc));
            for (UINT n = 0; n < nNames; ++n) SysFreeString(abstrNames[n]);
            BSTR bstrMethodDoc = nullptr;
            EXPECT_EQ(S_OK, pInfo->GetDocumentation(pFunc->memid, nullptr, &bstrMethodDoc, nullptr, nullptr));
            EXPECT_EQ("method " + m.name, Narrow(bstrMethodDoc));
            SysFreeString(bstrMethodDoc);
            slots[static_cast<size_t>(pFunc->oVft) / sizeof(void*)] = m;
            pInfo->ReleaseFuncDesc(pFunc);
        }
        ASSERT_EQ(expected.methods.size(), slots.size());
        size_t nSlot = nFirst;
        for (const auto& slot : slots) {
            const Method& want = expected.methods[nSlot - nFirst];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(nSlot, slot.first) << "vtable slot";
            EXPECT_EQ(want.name, slot.second.name);
            EXPECT_EQ(want.paramNames, slot.second.paramNames);
            EXPECT_EQ(want.paramTypes, slot.second.paramTypes);
            ++nSlot;
        }
    }
}

}  // namespace
