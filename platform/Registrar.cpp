// The registrar: runs a registry script (.rgs) against the registry file.
//
// Three stages, so that nothing is written unless the whole script is sound:
// replacements on the raw text, a tokenizer and a recursive parser that build
// the tree of the script, and one locked change of the file that applies it.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "RegistryStore.h"

namespace {

using registry::Key;

// ---- replacements ----

// Thrown inside the parser and caught at the entry point.
struct ScriptError {
    HRESULT hr;
    std::string strText;
};

// Throws to the handler in PlatformRunRegistryScript, so parser code may go on as if the tested
// condition held.
[[noreturn]] void Fail(size_t nLine, const std::string& strText) {
    throw ScriptError{HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "registry script line " + std::to_string(nLine) + ": " + strText};
}

// Copies the script with each %KEY% exchanged for its value; %% gives a single percent sign.
// Inserted values are not scanned again, so a percent sign inside a value stays as it is.
std::string Replace(const char* pszScript, const PlatformRegistrarReplacement* pReplacements, DWORD nReplacements) {
    std::string out;
    const std::string in(pszScript);
    size_t nLine = 1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n') ++nLine;
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const size_t close = in.find('%', i + 1);
        if (close == std::string::npos) Fail(nLine, "a '%' without its closing '%'");
        const std::string key = in.substr(i + 1, close - i - 1);
        // Moves to the closing percent sign; the loop's ++i then steps past it.
        i = close;
        if (key.empty()) {
            out += '%';
            continue;
        }
        const char* pszValue = nullptr;
        // The loop runs to the end without a break, so when a key is listed twice the later entry
        // wins. Keys match without regard to ASCII case.
        for (DWORD r = 0; r < nReplacements; ++r)
            if (pReplacements[r].pszKey && registry::EqualNoCase(pReplacements[r].pszKey, key)) pszValue = pReplacements[r].pszValue;
        if (!pszValue)
            throw ScriptError{HRESULT_FROM_WIN32(ERROR_BADKEY),
                              "registry script line " + std::to_string(nLine) + ": no replacement for %" + key + "%"};
        out += pszValue;
    }
    return out;
}

// ---- tokens ----

struct Token {
    std::string strText;
    // Keeps quoted text apart from syntax: a quoted '{' or 'val' is an ordinary name, the bare
    // form is punctuation or a keyword.
    bool bQuoted;
    size_t nLine;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tokens are separated by white space; a quoted token runs to its closing quote,
// with '' standing for one quote inside it.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    size_t nLine = 1, i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            if (text[i] == '\n') ++nLine;
            ++i;
            continue;
        }
        // Remembers the line where the token starts, so an unclosed string is reported at its
        // opening quote and not at the end of the script.
        Token t{std::string(), false, nLine};
        if (text[i] == '\'') {
            t.bQuoted = true;
            for (++i;; ++i) {
                if (i >= text.size()) Fail(t.nLine, "a quoted string without its closing quote");
                if (text[i] == '\'') {
                    // A doubled quote is tested before the closing one: 'it''s' gives the single
                    // token it's.
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        t.strText += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n') ++nLine;
                t.strText += text[i];
            }
        } else {
            while (i < text.size() && !IsSpace(text[i])) t.strText += text[i++];
        }
        // Empty quoted strings are kept as tokens, since '' is a legal value. A bare token ends
        // only at white space, so braces and equals signs must stand apart from their neighbours:
        // HKCR{ is one token, not two.
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// ---- the script's tree ----

enum class Flag { none, noRemove, forceRemove, remove };

// One entry of the script. For a value, strName, dwType and strData describe it and aChildren
// stays empty. For a key, the data is its default value, present only if bHasData is set.
struct Node {
    bool bValue = false;  // a "val" entry rather than a key
    Flag flag = Flag::none;
    std::string strName;
    bool bHasData = false;
    DWORD dwType = REG_NONE;
    std::string strData;
    std::vector<Node> aChildren;
};

struct RootBlock {
    std::string strRoot;  // long name
    std::vector<Node> aKeys;
};

// Accepts the short or long name in either case and returns the long one, the spelling the
// registry file uses for its root sections. Null means the name is unknown.
const char* LongRootName(const std::string& s) {
    static const char* const kNames[][2] = {
        {"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKLM", "HKEY_LOCAL_MACHINE"}};
    for (const auto& n : kNames)
        if (registry::EqualNoCase(s, n[0]) || registry::EqualNoCase(s, n[1])) return n[1];
    return nullptr;
}

// Recursive descent over the token list, with m_nPos as the only moving state. The tokens are not
// changed after construction, so the references that Next and Name return stay good while parsing
// goes on.
class CParser {
public:
    explicit CParser(std::vector<Token> tokens) : m_aTokens(std::move(tokens)) {}

    std::vector<RootBlock> ParseScript() {
        std::vector<RootBlock> roots;
        while (!AtEnd()) {
            const Token& t = Next("a root key");
            const char* pszRoot = t.bQuoted ? nullptr : LongRootName(t.strText);
            if (!pszRoot) Fail(t.nLine, "'" + t.strText + "' is not a root key (HKCR, HKCU, HKLM)");
            Expect("{");
            // ParseKeys also consumes the closing brace, so the loop resumes at the next root name
            // or at the end.
            RootBlock block{pszRoot, ParseKeys()};
            roots.push_back(std::move(block));
        }
        return roots;
    }

private:
    bool AtEnd() const { return m_nPos >= m_aTokens.size(); }

    const Token& Next(const char* pszWhat) {
        if (AtEnd()) Fail(m_aTokens.empty() ? 1 : m_aTokens.back().nLine, std::string("the script ends where ") + pszWhat + " should be");
        return m_aTokens[m_nPos++];
    }

    // Looks without consuming, which is how the optional "=" and "{" parts are recognised; a
    // quoted token does not match.
    bool PeekIs(const char* pszText) const {
        return !AtEnd() && !m_aTokens[m_nPos].bQuoted && m_aTokens[m_nPos].strText == pszText;
    }

    void Expect(const char* pszText) {
        const Token& t = Next((std::string("'") + pszText + "'").c_str());
        if (t.bQuoted || t.strText != pszText) Fail(t.nLine, std::string("expected '") + pszText + "', found '" + t.strText + "'");
    }

    static bool IsPunctuation(const Token& t) { return !t.bQuoted && (t.strText == "{" || t.strText == "}" || t.strText == "="); }

    static bool IsWord(const Token& t, const char* pszWord) { return !t.bQuoted && registry::EqualNoCase(t.strText, pszWord); }

    // Like Next, but refuses bare braces and equals signs, so a forgotten name is reported here
    // instead of taking the syntax that follows as the name.
    const Token& Name(const char* pszWhat) {
        const Token& t = Next(pszWhat);
        if (IsPunctuation(t)) Fail(t.nLine, std::string("expected ") + pszWhat + ", found '" + t.strText + "'");
        return t;
    }

    // Keys up to and including the closing brace of the block.
    std::vector<Node> ParseKeys(size_t nDepth = 1) {
        std::vector<Node> nodes;
        // Direct children of a root are depth 1 and each nested block adds one. The limit bounds
        // this recursion and also the later ones in Register and Unregister, which follow the same
        // tree.
        if (nDepth > registry::kMaxKeyDepth)
            Fail(m_nPos < m_aTokens.size() ? m_aTokens[m_nPos].nLine : 1, "keys nested deeper than " + std::to_string(registry::kMaxKeyDepth));
        for (;;) {
            if (PeekIs("}")) {
                ++m_nPos;
                return nodes;
            }
            const Token& first = Name("a key name or '}'");
            Node node;
            // Keywords are recognised only unquoted, so a key that is really called val has to be
            // written 'val'.
            if (IsWord(first, "val")) {
                node.bValue = true;
                const Token& name = Name("a value name");
                if (!registry::IsValidValueName(name.strText)) Fail(name.nLine, "a value name with a control character");
                node.strName = name.strText;
                Expect("=");
                ParseData(node);
                nodes.push_back(std::move(node));
                continue;
            }
            const Token* pName = &first;
            if (IsWord(first, "NoRemove"))
                node.flag = Flag::noRemove;
            else if (IsWord(first, "ForceRemove"))
                node.flag = Flag::forceRemove;
            else if (IsWord(first, "Delete"))
                node.flag = Flag::remove;
            // After a keyword the next token is the key's name, whatever it says: NoRemove Delete
            // names a key called Delete.
            if (node.flag != Flag::none) pName = &Name("a key name");
            if (!registry::IsValidKeyName(pName->strText))
                Fail(pName->nLine, "'" + pName->strText + "' cannot be a key name (empty, a backslash or a control character)");
            node.strName = pName->strText;
            // The default value and the child block are each optional, but the value has to come
            // first: after a block, a bare "=" is refused by Name as the next entry.
            if (PeekIs("=")) {
                ++m_nPos;
                ParseData(node);
            }
            if (PeekIs("{")) {
                ++m_nPos;
                node.aChildren = ParseKeys(nDepth + 1);
            }
            nodes.push_back(std::move(node));
        }
    }

    // "s 'text'" or "d number" after the equals sign.
    void ParseData(Node& node) {
        const Token& type = Name("a value type (s or d)");
        const Token& data = Name("a value");
        node.bHasData = true;
        if (IsWord(type, "s")) {
            node.dwType = REG_SZ;
            node.strData = data.strText;
        } else if (IsWord(type, "d")) {
            char* pEnd = nullptr;
            const std::string& s = data.strText;
            // strtoull would accept a sign or leading blanks, so the first character must be a
            // digit.
            const bool bDigits = !s.empty() && s[0] >= '0' && s[0] <= '9';
            // Base 0 reads 0x10 as 16 and 010 as 8. In 08 the conversion stops at the 8, so *pEnd
            // is not the terminator and the number is refused. An overflow gives the largest
            // value, which the range test refuses too.
            const unsigned long long v = bDigits ? std::strtoull(s.c_str(), &pEnd, 0) : 0;
            if (!bDigits || *pEnd || v > 0xFFFFFFFFull) Fail(data.nLine, "'" + s + "' is not a 32-bit number");
            const DWORD dw = static_cast<DWORD>(v);
            node.dwType = REG_DWORD;
            // The four bytes are stored in the machine's own order, the form AppendValue and
            // ParseData in Registry.cpp also use for REG_DWORD.
            node.strData.assign(reinterpret_cast<const char*>(&dw), 4);
        } else {
            Fail(type.nLine, "'" + type.strText + "' is not a value type this registrar knows (s, d)");
        }
    }

    std::vector<Token> m_aTokens;
    size_t m_nPos = 0;
};

// ---- applying the tree ----

void Register(Key& parent, const std::vector<Node>& nodes) {
    // Works in script order, so a later entry overrides an earlier one for the same name. NoRemove
    // makes no difference here, and the children of a Delete entry are not applied.
    for (const Node& n : nodes) {
        if (n.bValue) {
            parent.SetValue(n.strName, n.dwType, n.strData);
            continue;
        }
        if (n.flag == Flag::remove) {
            parent.Remove(n.strName);
            continue;
        }
        // ForceRemove drops the old key with its whole subtree first, so nothing from an earlier
        // registration remains beside the new entries.
        if (n.flag == Flag::forceRemove) parent.Remove(n.strName);
        Key* pKey = parent.Create(n.strName);
        if (n.bHasData) pKey->SetValue("", n.dwType, n.strData);
        Register(*pKey, n.aChildren);
    }
}

void Unregister(Key& parent, const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
        if (n.bValue) {
            parent.RemoveValue(n.strName);
            continue;
        }
        // Registering deleted this key rather than writing it, so there is nothing to take back.
        if (n.flag == Flag::remove) continue;
        Key* pKey = parent.Find(n.strName);
        if (!pKey) continue;
        if (n.flag == Flag::forceRemove) {
            parent.Remove(n.strName);
            continue;
        }
        // Children go first, because whether this key may be removed depends on what is left below
        // it. A NoRemove key stays, but its children are still unregistered.
        Unregister(*pKey, n.aChildren);
        // A key that still has subkeys holds entries the script did not write;
        // a NoRemove key (the product key) stays, as the Windows registrar keeps it.
        if (n.flag == Flag::none && pKey->Subkeys().empty()) parent.Remove(n.strName);
    }
}

}  // namespace

VANTOR_PLATFORM_API HRESULT PlatformRunRegistryScript(const char* pszScript, const PlatformRegistrarReplacement* pReplacements,
                                                      DWORD nReplacements, BOOL bRegister) {
    if (!pszScript || (nReplacements && !pReplacements)) {
        registry::SetError("no registry script");
        return E_INVALIDARG;
    }
    try {
        CParser parser(Tokenize(Replace(pszScript, pReplacements, nReplacements)));
        const std::vector<RootBlock> roots = parser.ParseScript();
        std::string error;
        const LSTATUS st = registry::Modify(
            [&](Key& top) {
                for (const RootBlock& r : roots) {
                    if (bRegister)
                        Register(*top.Create(r.strRoot), r.aKeys);
                    else if (Key* pRoot = top.Find(r.strRoot)) {
                        Unregister(*pRoot, r.aKeys);
                        registry::RemoveIfBare(top, r.strRoot);
                    }
                }
                return ERROR_SUCCESS;
            },
            &error);
        registry::SetError(error);
        return registry::ResultOf(st);
    } catch (const ScriptError& e) {
        registry::SetError(e.strText);
        return e.hr;
    } catch (const std::bad_alloc&) {
        registry::SetError("out of memory");
        return E_OUTOFMEMORY;
    }
}
