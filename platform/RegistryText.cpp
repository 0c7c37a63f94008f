// Keys and values, and the REGEDIT4 text form of the registry file.
//
// Parsing is one pass over the text, each key found through its parent's
// index. Writing keeps the text of what did not change: a section whose key
// is unchanged is copied as it was read; a changed key's section keeps its
// header, comments and unchanged value lines, with changed values rewritten
// in place and new ones added at its end.
#include <cstdio>
#include <cstring>
#include <new>

#include "RegistryStore.h"

namespace registry {

namespace {

constexpr size_t kIndexFrom = 8;  // subkeys beyond this many get an index

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasControl(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

struct Root {
    uintptr_t uHandle;
    const char* pszName;
};
constexpr Root kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"},
    {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"},
};

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHex(std::string& out, DWORD dwType, std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    char prefix[24];
    if (dwType == REG_BINARY)
        std::snprintf(prefix, sizeof prefix, "hex:");
    else
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(dwType));
    out += prefix;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (i) out += ',';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

void AppendValue(std::string& out, const Value& v, const char* pszEol) {
    if (v.strName.empty())
        out += '@';
    else
        AppendQuoted(out, v.strName);
    out += '=';
    if (v.dwType == REG_SZ && !HasControl(v.strData)) {
        AppendQuoted(out, v.strData);
    } else if (v.dwType == REG_DWORD && v.strData.size() == 4) {
        DWORD dw;
        std::memcpy(&dw, v.strData.data(), 4);
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(dw));
        out += buf;
    } else if (v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) {
        // Text the quoted form cannot hold (line breaks) goes as bytes with its terminator.
        std::string bytes = v.strData;
        bytes += '\0';
        AppendHex(out, v.dwType, bytes);
    } else {
        AppendHex(out, v.dwType, v.strData);
    }
    out += pszEol;
}

// ---- reading ----

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool ReadQuoted(std::string_view s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    for (++i; i < s.size();) {
        const size_t nStop = s.find_first_of("\"\\", i);
        if (nStop == std::string_view::npos) return false;
        out.append(s.data() + i, nStop - i);
        i = nStop + 1;
        if (s[nStop] == '"') return true;
        if (i >= s.size()) return false;
        out += s[i++];  // the character after a backslash, as it is
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool ParseData(std::string_view s, Value& v) {
    size_t i = 0;
    if (StartsWith(s, "\"")) {
        v.dwType = REG_SZ;
        return ReadQuoted(s, i, v.strData) && i == s.size();
    }
    if (StartsWith(s, "dword:")) {
        if (s.size() != 14) return false;
        DWORD dw = 0;
        for (size_t k = 6; k < 14; ++k) {
            const int d = HexDigit(s[k]);
            if (d < 0) return false;
            dw = (dw << 4) | static_cast<DWORD>(d);
        }
        v.dwType = REG_DWORD;
        v.strData.assign(reinterpret_cast<const char*>(&dw), 4);
        return true;
    }
    if (StartsWith(s, "hex:")) {
        v.dwType = REG_BINARY;
        i = 4;
    } else if (StartsWith(s, "hex(")) {
        const size_t close = s.find("):", 4);
        if (close == std::string_view::npos || close == 4 || close > 12) return false;
        DWORD dwType = 0;
        for (size_t k = 4; k < close; ++k) {
            const int d = HexDigit(s[k]);
            if (d < 0) return false;
            dwType = (dwType << 4) | static_cast<DWORD>(d);
        }
        v.dwType = dwType;
        i = close + 2;
    } else {
        return false;
    }
    v.strData.reserve((s.size() - i + 1) / 3);
    while (i < s.size()) {
        if (i + 2 > s.size()) return false;
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v.strData += static_cast<char>((hi << 4) | lo);
        i += 2;
        if (i < s.size() && s[i++] != ',') return false;
    }
    if ((v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) && !v.strData.empty() && v.strData.back() == '\0') v.strData.pop_back();
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A value line ("name"=data or @=data) into v.
bool ParseValueLine(std::string_view line, Value& v) {
    size_t i = 0;
    if (line.empty()) return false;
    if (line[0] == '@') {
        i = 1;
    } else if (!ReadQuoted(line, i, v.strName)) {
        return false;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || line[i] != '=') return false;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return ParseData(line.substr(i), v);
}

// Walks the text line by line; a value line ending in a backslash continues
// on the next line, and comes out joined as one.
class CLines {
public:
    CLines(const std::string& text, size_t nBegin, size_t nEnd) : m_text(text), m_nPos(nBegin), m_nEnd(nEnd) {}

    // False at the end. On return: [*pnBegin, *pnNext) is the whole line with
    // its line end(s), *pLine the trimmed content, *pbContinued whether it was
    // joined and then ended before its last part (the text ended).
    bool Next(size_t* pnBegin, size_t* pnNext, std::string_view* pLine, bool* pbUnfinished) {
        if (m_nPos >= m_nEnd) return false;
        *pnBegin = m_nPos;
        *pbUnfinished = false;
        std::string_view line = Physical();
        ++m_nLine;
        if (line.empty() || line[0] == '[' || line[0] == ';' || line.back() != '\\') {
            *pLine = line;
            *pnNext = m_nPos;
            return true;
        }
        m_strJoined.assign(line.data(), line.size() - 1);
        for (;;) {
            if (m_nPos >= m_nEnd) {
                *pbUnfinished = true;
                break;
            }
            line = Physical();
            ++m_nLine;
            if (!line.empty() && line.back() == '\\') {
                m_strJoined.append(line.data(), line.size() - 1);
                continue;
            }
            m_strJoined.append(line.data(), line.size());
            break;
        }
        *pLine = m_strJoined;
        *pnNext = m_nPos;
        return true;
    }
    size_t LineNumber() const { return m_nLine; }

private:
    std::string_view Physical() {
        size_t e = m_text.find('\n', m_nPos);
        if (e == std::string::npos || e >= m_nEnd) e = m_nEnd;
        const std::string_view line = Trim(std::string_view(m_text).substr(m_nPos, e - m_nPos));
        m_nPos = e < m_nEnd ? e + 1 : m_nEnd;
        return line;
    }

    const std::string& m_text;
    size_t m_nPos, m_nEnd;
    size_t m_nLine = 0;
    std::string m_strJoined;
};

struct Emitter {
    const Document& doc;
    std::string& out;
    const char* pszEol;

    void EnsureLineEnd() {
        if (!out.empty() && out.back() != '\n') out += pszEol;
    }
    void Raw(size_t nBegin, size_t nEnd) { out.append(doc.strText, nBegin, nEnd - nBegin); }
};

// The sections of a changed key, with their tails, into out in file order
// (called at the key's first section; later sections are done by Section()).
// A value keeps its line where it stays equal, is rewritten where it changed,
// loses it where it went; values no line held go at the end of the key's last
// section, the default value at the start of its first.
class CKeyWriter {
public:
    CKeyWriter(const Key& key, const char* pszEol) : m_key(key), m_pszEol(pszEol), m_abDone(key.aValues.size(), 0) {}

    // The body of the key's section number nOrdinal (0-based among the key's sections).
    void Body(Emitter& e, const Document::Section& s, size_t nOrdinal, bool bDefaultHasLine) {
        if (nOrdinal == 0 && !bDefaultHasLine) {
            const size_t i = Index("");
            if (i != kNone) EmitIndex(e, i);
        }
        CLines lines(e.doc.strText, s.nBodyBegin, s.nBodyEnd);
        size_t nBegin = 0, nNext = 0;
        std::string_view line;
        bool bUnfinished = false;
        while (lines.Next(&nBegin, &nNext, &line, &bUnfinished)) {
            if (line.empty() || line[0] == ';') {
                e.Raw(nBegin, nNext);
                continue;
            }
            Value parsed{std::string(), REG_NONE, std::string()};
            if (!ParseValueLine(line, parsed)) continue;
            const size_t i = Index(parsed.strName);
            if (i == kNone || m_abDone[i]) continue;  // removed, or a repeated line
            m_abDone[i] = 1;
            const Value& v = m_key.aValues[i];
            if (v.dwType == parsed.dwType && v.strData == parsed.strData) {
                e.Raw(nBegin, nNext);
            } else {
                e.EnsureLineEnd();
                AppendValue(e.out, v, m_pszEol);
            }
        }
        if (nOrdinal + 1 == m_key.aSections.size())
            for (size_t i = 0; i < m_key.aValues.size(); ++i)
                if (!m_abDone[i]) EmitIndex(e, i);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t Index(std::string_view strName) const {
        for (size_t i = 0; i < m_key.aValues.size(); ++i)
            if (EqualNoCase(m_key.aValues[i].strName, strName)) return i;
        return kNone;
    }
    void EmitIndex(Emitter& e, size_t i) {
        m_abDone[i] = 1;
        e.EnsureLineEnd();
        AppendValue(e.out, m_key.aValues[i], m_pszEol);
    }

    const Key& m_key;
    const char* m_pszEol;
    std::vector<char> m_abDone;
};

// Whether any section body of the key holds a line for the default value.
bool DefaultHasLine(const Document& doc, const Key& key) {
    for (size_t k = 0; k < key.aSections.size(); ++k) {
        const Document::Section& s = doc.aSections[key.aSections[k]];
        CLines lines(doc.strText, s.nBodyBegin, s.nBodyEnd);
        size_t nBegin = 0, nNext = 0;
        std::string_view line;
        bool bUnfinished = false;
        while (lines.Next(&nBegin, &nNext, &line, &bUnfinished))
            if (!line.empty() && line[0] == '@') return true;
    }
    return false;
}

// A key that has no section in the file read: written whole, default value
// first. Gives the length of the header line and of the values.
void AppendNewSection(std::string& out, const Key& key, const std::string& strPath, const char* pszEol, size_t* pnHeader,
                      size_t* pnValues) {
    const size_t nStart = out.size();
    out += '[';
    out += strPath;
    out += ']';
    out += pszEol;
    *pnHeader = out.size() - nStart;
    for (const Value& v : key.aValues)
        if (v.strName.empty()) AppendValue(out, v, pszEol);
    for (const Value& v : key.aValues)
        if (!v.strName.empty()) AppendValue(out, v, pszEol);
    *pnValues = out.size() - nStart - *pnHeader;
    out += pszEol;
}

// What Serialize plans before writing: who owns each section read, and the
// keys without a section, each after the last section that comes before it in
// the tree.
struct Plan {
    std::vector<const Key*> aOwner;  // per section read; null: its key went
    struct Insert {
        int64_t nAfter;  // the section it follows; -1: right after the preamble
        const Key* pKey;
        std::string strText;
        size_t nHeader, nValues;
    };
    std::vector<Insert> aInserts;  // in order of nAfter
};

void PlanKey(const Document& doc, const Key& key, std::string& strPath, int64_t& nLastSection, Plan& plan, const char* pszEol) {
    for (size_t k = 0; k < key.aSections.size(); ++k) {
        const uint32_t nSection = key.aSections[k];
        plan.aOwner[nSection] = &key;
        if (static_cast<int64_t>(nSection) > nLastSection) nLastSection = nSection;
    }
    // A key without a section is written when it has new or changed values,
    // or when nothing below it would name it: a new key that only holds
    // others is named by their sections, so that removing them later leaves
    // no empty section behind.
    if (key.aSections.empty() && ((key.bChanged && !key.aValues.empty()) || key.Subkeys().empty())) {
        Plan::Insert insert{nLastSection, &key, std::string(), 0, 0};
        AppendNewSection(insert.strText, key, strPath, pszEol, &insert.nHeader, &insert.nValues);
        plan.aInserts.push_back(std::move(insert));
    }
    const size_t nLength = strPath.size();
    for (const auto& pSub : key.Subkeys()) {
        strPath += '\\';
        strPath += pSub->strName;
        PlanKey(doc, *pSub, strPath, nLastSection, plan, pszEol);
        strPath.resize(nLength);
    }
}

}  // namespace

// ---- keys ----

size_t NoCaseHash::operator()(std::string_view s) const {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
    return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept { return EqualNoCase(a, b); }

Key::~Key() {
    // Subtrees are taken apart through a list threaded through the keys
    // themselves: no recursion and no allocation.
    Key* pList = nullptr;
    auto detach = [&pList](Key& k) {
        for (auto& q : k.m_aSubkeys) {
            Key* r = q.release();
            r->m_pNextToFree = pList;
            pList = r;
        }
        k.m_aSubkeys.clear();
    };
    detach(*this);
    while (pList) {
        Key* p = pList;
        pList = p->m_pNextToFree;
        detach(*p);
        delete p;
    }
}

Key* Key::Find(std::string_view strSub) const {
    if (m_pIndex) {
        const auto it = m_pIndex->find(strSub);
        return it == m_pIndex->end() ? nullptr : it->second;
    }
    for (const auto& p : m_aSubkeys)
        if (EqualNoCase(p->strName, strSub)) return p.get();
    return nullptr;
}

void Key::IndexSubkey(Key* p) {
    if (!m_pIndex && m_aSubkeys.size() > kIndexFrom) {
        auto pIndex = std::make_unique<std::unordered_map<std::string_view, Key*, NoCaseHash, NoCaseEqual>>();
        pIndex->reserve(m_aSubkeys.size() * 2);
        for (const auto& q : m_aSubkeys) pIndex->emplace(q->strName, q.get());
        m_pIndex = std::move(pIndex);
        return;
    }
    if (m_pIndex) m_pIndex->emplace(p->strName, p);
}

Key* Key::Create(std::string_view strSub, bool* pbCreated) {
    Key* p = Find(strSub);
    if (pbCreated) *pbCreated = p == nullptr;
    if (p) return p;
    auto pNew = std::make_unique<Key>();
    pNew->strName = std::string(strSub);
    pNew->bChanged = true;
    p = pNew.get();
    m_aSubkeys.push_back(std::move(pNew));
    try {
        IndexSubkey(p);
    } catch (...) {
        m_aSubkeys.pop_back();
        throw;
    }
    return p;
}

bool Key::Remove(std::string_view strSub) {
    Key* p = Find(strSub);
    if (!p) return false;
    if (m_pIndex) m_pIndex->erase(p->strName);
    for (auto it = m_aSubkeys.begin(); it != m_aSubkeys.end(); ++it) {
        if (it->get() == p) {
            m_aSubkeys.erase(it);
            break;
        }
    }
    return true;
}

bool RemoveIfBare(Key& parent, std::string_view strSub) {
    const Key* p = parent.Find(strSub);
    if (!p || !p->aValues.empty() || !p->Subkeys().empty() || !p->aSections.empty()) return false;
    return parent.Remove(strSub);
}

void Key::Clear() {
    m_pIndex.reset();
    m_aSubkeys.clear();
    if (!aValues.empty()) bChanged = true;
    aValues.clear();
}

const Value* Key::FindValue(std::string_view strValue) const {
    for (const Value& v : aValues)
        if (EqualNoCase(v.strName, strValue)) return &v;
    return nullptr;
}

void Key::SetValue(std::string_view strValue, DWORD dwType, std::string strData) {
    for (Value& v : aValues) {
        if (EqualNoCase(v.strName, strValue)) {
            if (v.dwType == dwType && v.strData == strData) return;
            v.dwType = dwType;
            v.strData = std::move(strData);
            bChanged = true;
            return;
        }
    }
    aValues.push_back(Value{std::string(strValue), dwType, std::move(strData)});
    bChanged = true;
}

bool Key::RemoveValue(std::string_view strValue) {
    for (auto it = aValues.begin(); it != aValues.end(); ++it) {
        if (EqualNoCase(it->strName, strValue)) {
            aValues.erase(it);
            bChanged = true;
            return true;
        }
    }
    return false;
}

// ---- names ----

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsValidKeyName(std::string_view strName) {
    return !strName.empty() && strName.find('\\') == std::string_view::npos && !HasControl(strName);
}

bool IsValidValueName(std::string_view strName) { return !HasControl(strName); }

std::string FormatGuid(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool ParseGuid(const std::string& s, GUID* pGuid) {
    // {8-4-4-4-12}
    static const int kGroups[] = {8, 4, 4, 4, 12};
    if (s.size() != 38 || s[0] != '{' || s[37] != '}') return false;
    unsigned char bytes[16];
    size_t i = 1, nByte = 0;
    for (int g = 0; g < 5; ++g) {
        if (g && s[i++] != '-') return false;
        for (int k = 0; k < kGroups[g]; k += 2) {
            const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[nByte++] = static_cast<unsigned char>((hi << 4) | lo);
            i += 2;
        }
    }
    pGuid->Data1 = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                   (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    pGuid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    pGuid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(pGuid->Data4, bytes + 8, 8);
    return true;
}

const char* RootName(HKEY hRoot) {
    for (const Root& r : kRoots)
        if (reinterpret_cast<uintptr_t>(hRoot) == r.uHandle) return r.pszName;
    return nullptr;
}

bool IsRootName(std::string_view strName) {
    for (const Root& r : kRoots)
        if (strName == r.pszName) return true;
    return false;
}

// ---- the text form ----

bool Parse(std::string strText, Document& doc, size_t* pnLine) {
    doc.strText = std::move(strText);
    const std::string& text = doc.strText;
    doc.nPreambleEnd = text.size();
    const size_t nFirstEol = text.find('\n');
    doc.bCrlf = nFirstEol != std::string::npos && nFirstEol > 0 && text[nFirstEol - 1] == '\r';
    CLines lines(text, 0, text.size());
    std::vector<std::pair<std::string_view, Key*>> aPrevious;  // the path of the section before
    bool bHeader = false;
    Key* pCurrent = nullptr;
    size_t nBegin = 0, nNext = 0;
    std::string_view line;
    bool bUnfinished = false;
    *pnLine = 0;
    while (lines.Next(&nBegin, &nNext, &line, &bUnfinished)) {
        *pnLine = lines.LineNumber();
        if (bUnfinished) return false;  // a continued line at the end of the text
        if (!bHeader) {
            if (line.empty()) continue;
            if (line != "REGEDIT4") return false;
            bHeader = true;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return false;
            const std::string_view path = line.substr(1, line.size() - 2);
            pCurrent = &doc.top;
            size_t b = 0, nDepth = 0;
            bool bSamePath = true;  // so far the path of the section before
            for (;;) {
                const size_t e = path.find('\\', b);
                const std::string_view name = path.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
                if (nDepth == 0 ? !IsRootName(name) : !IsValidKeyName(name)) return false;
                if (nDepth >= kMaxKeyDepth + 1) return false;
                // Sections mostly follow the tree: the keys the section before
                // named are taken again without looking them up.
                bSamePath = bSamePath && nDepth < aPrevious.size() && aPrevious[nDepth].first == name;
                if (bSamePath) {
                    pCurrent = aPrevious[nDepth].second;
                } else {
                    pCurrent = pCurrent->Create(name);
                    pCurrent->bChanged = false;
                    aPrevious.resize(nDepth);
                    aPrevious.emplace_back(name, pCurrent);
                }
                ++nDepth;
                if (e == std::string_view::npos) break;
                b = e + 1;
            }
            aPrevious.resize(nDepth);
            if (doc.aSections.empty()) doc.nPreambleEnd = nBegin;
            else doc.aSections.back().nEnd = nBegin;
            doc.aSections.push_back(Document::Section{nBegin, nNext, nNext, text.size()});
            pCurrent->aSections.push_back(static_cast<uint32_t>(doc.aSections.size() - 1));
            continue;
        }
        if (!pCurrent) return false;
        Value v{std::string(), REG_NONE, std::string()};
        if (!ParseValueLine(line, v)) return false;
        pCurrent->SetValue(v.strName, v.dwType, std::move(v.strData));
        pCurrent->bChanged = false;  // what was read is the starting point
        doc.aSections.back().nBodyEnd = nNext;
    }
    return true;
}

std::string Serialize(const Document& doc, Layout* pLayout) {
    const char* pszEol = doc.bCrlf ? "\r\n" : "\n";
    Plan plan;
    plan.aOwner.assign(doc.aSections.size(), nullptr);
    int64_t nLastSection = -1;
    std::string strPath;
    for (const auto& pRoot : doc.top.Subkeys()) {
        strPath = pRoot->strName;
        PlanKey(doc, *pRoot, strPath, nLastSection, plan, pszEol);
    }

    std::string out;
    out.reserve(doc.strText.size() + doc.strText.size() / 16 + 4096);
    Emitter e{doc, out, pszEol};
    if (doc.nPreambleEnd == 0 || doc.strText.find_first_not_of(" \t\r\n") >= doc.nPreambleEnd) {
        // No header read (a new or blank file).
        out += "REGEDIT4";
        out += pszEol;
        out += pszEol;
    } else {
        e.Raw(0, doc.nPreambleEnd);
    }
    if (pLayout) {
        pLayout->aSections.clear();
        pLayout->aSections.reserve(doc.aSections.size() + plan.aInserts.size());
    }
    auto note = [pLayout](const Key* pKey, const Document::Section& s) {
        if (pLayout) pLayout->aSections.push_back({pKey, s});
    };
    size_t nInsert = 0;
    auto insertAfter = [&](int64_t nSection) {
        for (; nInsert < plan.aInserts.size() && plan.aInserts[nInsert].nAfter == nSection; ++nInsert) {
            const Plan::Insert& insert = plan.aInserts[nInsert];
            e.EnsureLineEnd();
            const size_t nBegin = out.size();
            out += insert.strText;
            note(insert.pKey, {nBegin, nBegin + insert.nHeader, nBegin + insert.nHeader + insert.nValues, out.size()});
        }
    };
    insertAfter(-1);
    // Per changed key: how many of its sections are written, and its writer.
    std::unordered_map<const Key*, std::pair<size_t, std::unique_ptr<CKeyWriter>>> writers;
    for (size_t i = 0; i < doc.aSections.size(); ++i) {
        const Document::Section& s = doc.aSections[i];
        const Key* pKey = plan.aOwner[i];
        if (pKey && !pKey->bChanged) {
            e.EnsureLineEnd();
            const size_t nBegin = out.size();
            e.Raw(s.nBegin, s.nEnd);
            note(pKey, {nBegin, nBegin + (s.nBodyBegin - s.nBegin), nBegin + (s.nBodyEnd - s.nBegin), out.size()});
        } else if (pKey) {
            auto& entry = writers[pKey];
            if (!entry.second) entry.second = std::make_unique<CKeyWriter>(*pKey, pszEol);
            e.EnsureLineEnd();
            const size_t nBegin = out.size();
            e.Raw(s.nBegin, s.nBodyBegin);
            e.EnsureLineEnd();
            const size_t nBodyBegin = out.size();
            entry.second->Body(e, s, entry.first, entry.first == 0 ? DefaultHasLine(doc, *pKey) : true);
            ++entry.first;
            const size_t nBodyEnd = out.size();
            e.Raw(s.nBodyEnd, s.nEnd);
            note(pKey, {nBegin, nBodyBegin, nBodyEnd, out.size()});
        }
        insertAfter(static_cast<int64_t>(i));
    }
    if (pLayout) pLayout->nPreambleEnd = pLayout->aSections.empty() ? out.size() : pLayout->aSections.front().section.nBegin;
    return out;
}

void Rebase(Document& doc, std::string strText, const Layout& layout) {
    std::vector<Key*> pending{&doc.top};
    while (!pending.empty()) {
        Key* p = pending.back();
        pending.pop_back();
        p->bChanged = false;
        p->aSections.clear();
        for (const auto& q : p->Subkeys()) pending.push_back(q.get());
    }
    doc.aSections.clear();
    for (const Layout::Entry& entry : layout.aSections) {
        // The keys are doc's own, which the caller may change.
        const_cast<Key*>(entry.pKey)->aSections.push_back(static_cast<uint32_t>(doc.aSections.size()));
        doc.aSections.push_back(entry.section);
    }
    doc.nPreambleEnd = layout.nPreambleEnd;
    doc.strText = std::move(strText);
}

}  // namespace registry
