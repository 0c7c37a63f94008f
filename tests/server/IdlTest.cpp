// vantor.idl describes exactly the interfaces of vantor/vantor.h: the same
// interfaces, bases, IIDs, methods in the same order, parameters of the same
// types and names, and the help strings and class record of the type library.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "record/InterfaceMethods.h"
#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// The tree's root is found from the path the compiler recorded for this source, cut at its last
// "/tests/". The tests therefore need a build whose __FILE__ holds that part, and the source tree
// still in place when they run.
std::string SourceFile(const std::string& strRelative) {
    const std::string self = __FILE__;  // .../tests/server/IdlTest.cpp
    const std::string root = self.substr(0, self.rfind("/tests/"));
    return ReadFile(root + "/" + strRelative);
}

// Equality is textual, so a renamed parameter counts as a difference just as a changed type does.
// The return type isn't kept, because both parsers accept only methods returning HRESULT.
struct Method {
    std::string strName;
    std::vector<std::string> aParams;  // "type name", IDL spelling
    bool operator==(const Method& o) const { return strName == o.strName && aParams == o.aParams; }
};

// Methods compare in order, since their order fixes the vtable layout that callers rely on. The
// UUID is held without braces and compared as text, so the case of its digits matters.
struct Interface {
    std::string strName;
    std::string strBase;
    std::string strUuid;
    std::vector<Method> aMethods;
    bool operator==(const Interface& o) const {
        return strName == o.strName && strBase == o.strBase && strUuid == o.strUuid && aMethods == o.aMethods;
    }
};

// GoogleTest finds this operator by the argument's type and prints both interfaces in full when an
// EXPECT_EQ on them fails.
std::ostream& operator<<(std::ostream& os, const Interface& i) {
    os << i.strName << " : " << i.strBase << " " << i.strUuid << "\n";
    for (const Method& m : i.aMethods) {
        os << "  " << m.strName << "(";
        for (const std::string& p : m.aParams) os << p << "; ";
        os << ")\n";
    }
    return os;
}

// Splits at commas outside square brackets only, so "[in, out] long* a, [in] float b" gives two
// pieces, not three. A blank last piece is dropped, which makes an empty parameter list give an
// empty vector.
std::vector<std::string> SplitParams(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    int nDepth = 0;
    for (char c : s) {
        if (c == '[') ++nDepth;
        if (c == ']') --nDepth;
        if (c == ',' && nDepth == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (cur.find_first_not_of(" \t\n") != std::string::npos) out.push_back(cur);
    return out;
}

// The order of the steps matters: removing attributes leaves a space in front, and runs of white
// space must shrink to one space before the last pattern, which trims just one at each end. "[out]
// float  * p" becomes " float  * p", then " float* p", then "float* p".
std::string Normalise(std::string s) {
    s = std::regex_replace(s, std::regex(R"(\[[^\]]*\])"), "");  // IDL attributes
    s = std::regex_replace(s, std::regex(R"(\s*\*)"), "*");
    s = std::regex_replace(s, std::regex(R"(\s+)"), " ");
    return std::regex_replace(s, std::regex(R"(^ | $)"), "");
}

// Only the part before the first star is looked up, and the stars are put back afterwards: "LONG*"
// gives "long*". A type without an entry, such as float or HWND, passes through unchanged.
std::string IdlType(const std::string& strHeaderType) {
    static const std::map<std::string, std::string> kTypes = {{"LONG", "long"}, {"INT", "int"}, {"DWORD", "unsigned long"}};
    const size_t star = strHeaderType.find('*');
    const std::string base = strHeaderType.substr(0, star);
    const auto it = kTypes.find(base);
    return (it == kTypes.end() ? base : it->second) + (star == std::string::npos ? "" : strHeaderType.substr(star));
}

// Reads the header as text in two passes: first the IIDs by interface name, then the structs,
// which pick up their IID from that map.
std::vector<Interface> HeaderInterfaces() {
    const std::string text = SourceFile("include/vantor/vantor.h");
    std::map<std::string, std::string> iids;
    // The digits are taken as written and regrouped as 8-4-4-4-12: the first two of the eight
    // single bytes form the fourth group, the other six the last. Leading zeros must be present in
    // the header, as nothing pads them here.
    const std::regex iid(R"(VANTOR_DECLARE_IID\((\w+), 0x(\w+), 0x(\w+), 0x(\w+), 0x(\w\w), 0x(\w\w), 0x(\w\w), 0x(\w\w), 0x(\w\w), 0x(\w\w), 0x(\w\w), 0x(\w\w)\))");
    for (std::sregex_iterator it(text.begin(), text.end(), iid), end; it != end; ++it) {
        const std::smatch& m = *it;
        iids[m[1]] = m.str(2) + "-" + m.str(3) + "-" + m.str(4) + "-" + m.str(5) + m.str(6) + "-" + m.str(7) + m.str(8) + m.str(9) + m.str(10) +
                     m.str(11) + m.str(12);
    }
    std::vector<Interface> out;
    // A body ends at the first closing "};" that starts a line, so the struct's end must not be
    // indented.
    const std::regex itf(R"(struct (\w+) : (\w+) \{([\s\S]*?)\n\};)");
    const std::regex method(R"(virtual HRESULT STDMETHODCALLTYPE (\w+)\(([^)]*)\) = 0;)");
    for (std::sregex_iterator it(text.begin(), text.end(), itf), end; it != end; ++it) {
        // An interface without a declared IID gets an empty string from the map, which cannot
        // equal an IDL uuid, as that pattern needs at least one digit.
        Interface i{(*it)[1], (*it)[2], iids[(*it)[1]], {}};
        const std::string body = (*it)[3];
        for (std::sregex_iterator mt(body.begin(), body.end(), method); mt != end; ++mt) {
            Method m{(*mt)[1], {}};
            for (const std::string& p : SplitParams((*mt)[2])) {
                const std::string n = Normalise(p);
                // The last space parts type from name, so "const char* psz" keeps its two-word
                // type whole.
                const size_t space = n.rfind(' ');
                m.aParams.push_back(IdlType(n.substr(0, space)) + " " + n.substr(space + 1));
            }
            i.aMethods.push_back(m);
        }
        out.push_back(i);
    }
    return out;
}

// An interface or method whose text departs from the patterns is left out rather than reported,
// and shows up later as a difference from the header. Only wrong help strings go into aProblems.
std::vector<Interface> IdlInterfaces(std::vector<std::string>& aProblems) {
    const std::string text = SourceFile("src/server/vantor.idl");
    std::vector<Interface> out;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex itf(R"re(\[\s*object,\s*uuid\(([-0-9A-Fa-f]+)\),\s*helpstring\("([^"]*)"\),\s*pointer_default\(unique\)\s*\]\s*interface (\w+) : (\w+)\s*\{([\s\S]*?)\};)re");
    // Parameters may carry attributes with parentheses of their own (size_is).
    const std::regex method(R"re(\[helpstring\("([^"]*)"\)\] HRESULT (\w+)\(((?:[^()]|\([^()]*\))*)\);)re");
    for (std::sregex_iterator it(text.begin(), text.end(), itf), end; it != end; ++it) {
        Interface i{(*it)[3], (*it)[4], (*it)[1], {}};
        if ((*it)[2] != i.strName + " Interface") aProblems.push_back("help string of " + i.strName);
        const std::string body = (*it)[5];
        for (std::sregex_iterator mt(body.begin(), body.end(), method); mt != end; ++mt) {
            Method m{(*mt)[2], {}};
            if ((*mt)[1] != "method " + m.strName) aProblems.push_back("help string of " + i.strName + "::" + m.strName);
            for (const std::string& p : SplitParams((*mt)[3])) m.aParams.push_back(Normalise(p));
            i.aMethods.push_back(m);
        }
        out.push_back(i);
    }
    return out;
}

TEST(Idl, DescribesExactlyTheInterfacesOfTheHeader) {
    const std::vector<Interface> header = HeaderInterfaces();
    std::vector<std::string> problems;
    const std::vector<Interface> idl = IdlInterfaces(problems);
    // A fixed count keeps two empty lists from passing as equal should the patterns stop matching,
    // and guards the index below. It changes whenever the header gains or loses an interface.
    ASSERT_EQ(10u, header.size());
    // Ties the parsed text to the compiled constant, which comparing the two texts alone could not
    // do. IVantor2 must stay second in the header.
    EXPECT_EQ(GuidString(IID_IVantor2), "{" + header[1].strUuid + "}");
    ASSERT_EQ(header.size(), idl.size());
    for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(header[i], idl[i]);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(Idl, LibraryAndClassRecord) {
    const std::string text = SourceFile("src/server/vantor.idl");
    const std::regex lib(R"re(\[\s*uuid\(([-0-9A-F]+)\),\s*version\(1\.0\),\s*helpstring\("Vantor 1\.0 Type Library"\)\s*\]\s*library VANTORLib\b)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, lib));
    EXPECT_EQ(GuidString(LIBID_VANTORLib), "{" + m.str(1) + "}");
    const std::regex coclass(R"re(\[\s*uuid\(([-0-9A-F]+)\),\s*helpstring\("Vantor Class"\)\s*\]\s*coclass Vantor\s*\{([^}]*)\})re");
    ASSERT_TRUE(std::regex_search(text, m, coclass));
    EXPECT_EQ(GuidString(CLSID_Vantor), "{" + m.str(1) + "}");
    // White space is collapsed first, so layout is free, but the order of the interfaces and the
    // place of [default] are not.
    EXPECT_EQ("[default] interface IVantor2; interface IVantor3; interface IVantor4; interface IVantor5; interface INavUtils; interface INavTerrain; interface INavCollision; "
              "interface IClientRenderSink;",
              std::regex_replace(std::regex_replace(m.str(2), std::regex(R"(\s+)"), " "), std::regex(R"(^ | $)"), ""));
}

// The one list of methods (record/InterfaceMethods.h), from which the recorder's
// table and the replay's dispatch are made, is the header's (and so the IDL's):
// every method of every interface the object implements, in order, and each
// input method's argument kinds fit its parameters' types one by one.
TEST(Idl, TheListOfMethodsIsTheHeadersMethodForMethod) {
    struct Listed {
        std::string strInterface, strMethod;
        bool bInput;
        std::string strKinds;
    };
    std::vector<Listed> listed;
// Each entry of the list expands to one push_back, with the names turned into strings, so the
// vector keeps the list's order.
#define VANTOR_LIST_INPUT(iface, method, kinds) listed.push_back({#iface, #method, true, kinds});
#define VANTOR_LIST_OTHER(iface, method) listed.push_back({#iface, #method, false, ""});
    VANTOR_INTERFACE_METHODS(VANTOR_LIST_INPUT, VANTOR_LIST_OTHER)
#undef VANTOR_LIST_OTHER
#undef VANTOR_LIST_INPUT
    // The kind letter that each parameter type (IDL spelling) may have.
    const std::map<std::string, std::string> kKinds = {
        {"float", "f"},         {"double", "d"},          {"long", "i"},     {"int", "i"},   {"unsigned long", "u"},
        {"float*", "ov"},       {"long*", "o"},           {"HWND", "w"},     {"IUnknown*", "n"},
        {"INavTimerSink*", "k"}, {"const char*", "s"}};
    // Runs on across interfaces without a reset, so the order of the interfaces is checked along
    // with that of their methods.
    size_t k = 0;
    for (const Interface& itf : HeaderInterfaces()) {
        // Implemented by hosts and clients, not by the object.
        if (itf.strName == "INavTimerSink" || itf.strName == "IClientRenderSink") continue;
        SCOPED_TRACE(itf.strName);
        for (const Method& m : itf.aMethods) {
            ASSERT_LT(k, listed.size()) << itf.strName << "::" << m.strName << " is not listed";
            const Listed& l = listed[k++];
            // Stops at the first mismatch, since one missing or extra entry would shift every
            // later pair.
            ASSERT_EQ(itf.strName + "::" + m.strName, l.strInterface + "::" + l.strMethod);
            if (!l.bInput) continue;
            ASSERT_EQ(m.aParams.size(), l.strKinds.size()) << m.strName;
            for (size_t i = 0; i < m.aParams.size(); ++i) {
                const std::string strType = m.aParams[i].substr(0, m.aParams[i].rfind(' '));
                const auto it = kKinds.find(strType);
                // A parameter type new to input methods needs an entry in kKinds, or the test ends
                // here.
                ASSERT_NE(kKinds.end(), it) << m.strName << ": " << strType;
                // Any letter of the entry will do: for parameters (long, float*) the kinds "io"
                // and "iv" both pass, "if" does not.
                EXPECT_NE(std::string::npos, it->second.find(l.strKinds[i])) << m.strName << " parameter " << i << ": " << strType;
            }
        }
    }
    // The loop only proves that the header's methods are listed; entries left over at the end show
    // up here.
    EXPECT_EQ(listed.size(), k) << "listed methods the header does not have";
}

}  // namespace
