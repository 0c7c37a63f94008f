/*
 * Converts one recorded call to a line of text and back. A line is the clock, the interface and
 * method joined by a point, then one field per kind letter, with single spaces between. Both
 * directions walk the same kind string from kMethods, so a change to a field's form has to be made
 * in the writer and the reader together. The writer counts on past a full buffer, and the reader
 * stops at the first error and keeps its reason. The formatted line ends in a newline, which must
 * be taken off before parsing.
 */
#include "record/RecordLog.h"

#include "geometry/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

// Indexed by method number, so the rows must stand in the order of the numbering. The names are
// made from the tokens of the list: M(IVantor, Zoom, "f") gives "IVantor", "Zoom", "f".
const RecordMethodInfo kMethods[kRecMethodCount] = {
#define VANTOR_RECORD_INFO(iface, method, args) {#iface, #method, args},
    VANTOR_RECORDED_METHODS(VANTOR_RECORD_INFO)
#undef VANTOR_RECORD_INFO
};

// Sink numbers above this are refused: a host has a handful of timer clients.
constexpr int32_t kMaxSinkNumber = 1000000;

// Stores what fits and counts everything: a 14-character line in a 10-byte buffer leaves ten
// characters and a Length() of 14. No terminating NUL is written.
class CLineWriter {
public:
    CLineWriter(char* p, size_t cch) : m_p(p), m_cch(cch) {}
    void Char(char c) {
        if (m_n < m_cch) m_p[m_n] = c;
        ++m_n;
    }
    void Text(const char* s) {
        for (; *s; ++s) Char(*s);
    }
    template <class T>
    void Chars(T value) {
        char buf[40];
        // to_chars adds no NUL, so the copy runs to r.ptr. Forty characters are ample for a 32-bit
        // integer.
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
        for (const char* s = buf; s != r.ptr; ++s) Char(*s);
    }
    // float or double, in the shortest form that reads back to the same value.
    template <class T>
    void Float(T f) {
        // Spelled out here because the reader accepts exactly these three words. The sign of a NaN
        // is not kept.
        if (std::isnan(f)) Text("nan");
        else if (std::isinf(f)) Text(f > 0 ? "inf" : "-inf");
        else {
            char buf[40];
            const std::to_chars_result r = vantor::numtext::ToChars(buf, buf + sizeof buf, f);
            for (const char* s = buf; s != r.ptr; ++s) Char(*s);
        }
    }
    void Hex(uint32_t u) {
        char buf[16];
        // Lower case without leading zeros: 255 becomes 0xff. The reader takes either case.
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, u, 16);
        Text("0x");
        for (const char* s = buf; s != r.ptr; ++s) Char(*s);
    }
    // Leaves only printable ASCII in the line, so a newline or NUL in the string cannot break it
    // up. Spaces stay as they are, since the reader takes a string up to its closing quote and not
    // up to a space.
    void String(const char* p, size_t n) {
        static const char kHex[] = "0123456789ABCDEF";
        Char('"');
        for (size_t i = 0; i < n; ++i) {
            // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
            // index outside kHex. As unsigned it gives 12 and 3, written \xC3.
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '\\' || c == '"') {
                Char('\\');
                Char(static_cast<char>(c));
            } else if (c < 0x20 || c >= 0x7F) {
                Char('\\');
                Char('x');
                Char(kHex[c >> 4]);
                Char(kHex[c & 0xF]);
            } else {
                Char(static_cast<char>(c));
            }
        }
        Char('"');
    }
    size_t Length() const { return m_n; }

private:
    char* m_p;
    size_t m_cch;
    size_t m_n = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over a byte range that need not end in NUL, so each read is checked against m_end
// first. Word fails quietly and without moving, which lets a caller try one spelling after
// another; most other readers record a reason through Fail.
class CLineReader {
public:
    CLineReader(const char* p, size_t n) : m_p(p), m_end(p + n) {}
    const char* m_pszError = nullptr;

    bool Fail(const char* psz) {
        // The first reason wins, as callers may fail again with a more general one.
        if (!m_pszError) m_pszError = psz;
        return false;
    }
    bool AtEnd() const { return m_p == m_end; }
    // Exactly one space between tokens; none at either end.
    bool Space() {
        if (m_p == m_end) return Fail("missing argument");
        if (*m_p != ' ') return Fail("expected one space between fields");
        ++m_p;
        // Refuses a second space and a space at the end of the line.
        if (m_p == m_end || *m_p == ' ') return Fail("expected one space between fields");
        return true;
    }
    // The bytes up to the next space or the end.
    void Token(const char*& s, size_t& n) {
        s = m_p;
        while (m_p != m_end && *m_p != ' ') ++m_p;
        n = static_cast<size_t>(m_p - s);
    }
    bool Word(const char* psz) {
        const size_t n = std::strlen(psz);
        if (static_cast<size_t>(m_end - m_p) < n || std::memcmp(m_p, psz, n) != 0) return false;
        // A word must end at a space, a comma or the end. The comma lets nan stand inside a
        // vector, as in nan,0,1; sink3 does not match sink.
        if (m_p + n != m_end && m_p[n] != ' ' && m_p[n] != ',') return false;
        m_p += n;
        return true;
    }
    bool Unsigned(uint32_t* pu, const char* pszWhat) {
        const char* s = m_p;
        while (m_p != m_end && IsDigit(*m_p)) ++m_p;
        // One spelling per number: 0 is accepted, 007 and an empty field are not.
        if (m_p == s || (*s == '0' && m_p - s > 1)) return Fail(pszWhat);
        const std::from_chars_result r = std::from_chars(s, m_p, *pu);
        // The digits are already checked, so what fails here is a value above 4294967295.
        if (r.ec != std::errc() || r.ptr != m_p) return Fail("number out of range");
        return true;
    }
    bool Integer(int32_t* pi) {
        bool bNegative = false;
        if (m_p != m_end && *m_p == '-') {
            bNegative = true;
            ++m_p;
        }
        uint32_t u = 0;
        if (!Unsigned(&u, "malformed integer")) return false;
        // The writer never produces -0 for an integer.
        if (bNegative && u == 0) return Fail("malformed integer");
        // The negative side reaches one further: -2147483648 passes and 2147483648 does not. The
        // negation is done in 64 bits, since 2147483648 has no positive int32_t form.
        if (u > (bNegative ? 2147483648u : 2147483647u)) return Fail("integer out of range");
        *pi = bNegative ? static_cast<int32_t>(-static_cast<int64_t>(u)) : static_cast<int32_t>(u);
        return true;
    }
    bool Hex(uint32_t* pu) {
        if (!Word0x()) return Fail("malformed colour");
        const char* s = m_p;
        while (m_p != m_end && (IsDigit(*m_p) || (*m_p >= 'a' && *m_p <= 'f') || (*m_p >= 'A' && *m_p <= 'F'))) ++m_p;
        // More than eight hex digits are refused even when the leading ones are zero.
        if (m_p == s || m_p - s > 8) return Fail("malformed colour");
        const std::from_chars_result r = std::from_chars(s, m_p, *pu, 16);
        if (r.ec != std::errc() || r.ptr != m_p) return Fail("malformed colour");
        return true;
    }
    template <class T>
    bool Float(T* pf) {
        // The words are tried before the number grammar, which would take the minus of -inf and
        // then fail for want of digits.
        if (Word("nan")) {
            *pf = NAN;
            return true;
        }
        if (Word("inf")) {
            *pf = INFINITY;
            return true;
        }
        if (Word("-inf")) {
            *pf = -INFINITY;
            return true;
        }
        // The JSON number grammar: no '+', no leading zeros, no hex, digits on
        // both sides of a point.
        const char* s = m_p;
        // q runs ahead and m_p moves only once the whole number has been accepted.
        const char* q = s;
        auto digits = [&]() {
            const char* d = q;
            while (q != m_end && IsDigit(*q)) ++q;
            return q != d;
        };
        if (q != m_end && *q == '-') ++q;
        // A leading 0 stands alone. For 01 the value read is 0 with the cursor left at the 1, and
        // ParseRecordLine then refuses the field as malformed.
        if (q != m_end && *q == '0') {
            ++q;
        } else if (!digits()) {
            return Fail("malformed number");
        }
        if (q != m_end && *q == '.') {
            ++q;
            if (!digits()) return Fail("malformed number");
        }
        if (q != m_end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != m_end && (*q == '+' || *q == '-')) ++q;
            if (!digits()) return Fail("malformed number");
        }
        // Numbers from the writer stay under this limit, as its buffer holds 40 characters.
        if (q - s > 64) return Fail("number too long");
        T f = 0;
        const std::from_chars_result r = vantor::numtext::FromChars(s, q, f);
        if (r.ec == std::errc::result_out_of_range) return Fail(sizeof(T) == sizeof(float) ? "number out of the float range" : "number out of the double range");
        if (r.ec != std::errc() || r.ptr != q) return Fail("malformed number");
        *pf = f;
        m_p = q;
        return true;
    }
    bool Comma() {
        if (m_p == m_end || *m_p != ',') return Fail("expected x,y,z");
        ++m_p;
        return true;
    }
    // The caller has already seen the opening quote with Peek. The decoded bytes go to pStorage
    // without a NUL, and the argument points into it, so the storage must outlive the use of the
    // argument.
    bool QuotedString(char* pStorage, size_t cchStorage, RecordArg* pArg) {
        ++m_p;  // the opening quote
        size_t n = 0;
        for (;;) {
            if (m_p == m_end) return Fail("unterminated string");
            char c = *m_p++;
            if (c == '"') break;
            // The writer escapes these bytes, so a raw one means the line did not come from it
            // unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                return Fail("unescaped character in a string");
            if (c == '\\') {
                if (m_p == m_end) return Fail("unterminated string");
                const char e = *m_p++;
                if (e == '\\' || e == '"') {
                    c = e;
                } else if (e == 'x') {
                    int v = 0;
                    for (int k = 0; k < 2; ++k) {
                        if (m_p == m_end) return Fail("malformed escape");
                        const char h = *m_p++;
                        const int d = IsDigit(h) ? h - '0' : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : -1;
                        if (d < 0) return Fail("malformed escape");
                        // Two digits, high one first: C3 gives 12 * 16 + 3 = 195.
                        v = v * 16 + d;
                    }
                    c = static_cast<char>(static_cast<unsigned char>(v));
                } else {
                    return Fail("malformed escape");
                }
            }
            // Checked before the store, so a string of exactly kRecordMaxString bytes still passes
            // if the storage holds it.
            if (n >= kRecordMaxString || n >= cchStorage) return Fail("string too long");
            pStorage[n++] = c;
        }
        pArg->bPresent = true;
        pArg->pString = pStorage;
        // The length must be used, as \x00 can put a zero byte inside the string.
        pArg->nString = n;
        return true;
    }
    // The 0 for the end is unambiguous because ParseRecordLine refuses lines that contain NUL
    // bytes.
    char Peek() const { return m_p == m_end ? '\0' : *m_p; }

private:
    bool Word0x() {
        if (m_end - m_p < 2 || m_p[0] != '0' || m_p[1] != 'x') return false;
        m_p += 2;
        return true;
    }
    const char* m_p;
    const char* m_end;
};

}  // namespace

const RecordMethodInfo* GetRecordMethodInfo(int iMethod) noexcept {
    if (iMethod < 0 || iMethod >= kRecMethodCount) return nullptr;
    return &kMethods[iMethod];
}

size_t FormatRecordLine(const RecordCall& call, char* pszOut, size_t cchOut) noexcept {
    CLineWriter w(pszOut, cchOut);
    const RecordMethodInfo* pInfo = GetRecordMethodInfo(call.iMethod);
    // An unknown method number gives length 0 with nothing written.
    if (!pInfo) return 0;
    w.Chars(call.uClock);
    w.Char(' ');
    w.Text(pInfo->pszInterface);
    w.Char('.');
    w.Text(pInfo->pszMethod);
    for (int i = 0; pInfo->pszArgs[i] != '\0' && i < kRecordMaxArgs; ++i) {
        const RecordArg& a = call.aArgs[i];
        w.Char(' ');
        switch (pInfo->pszArgs[i]) {
            case 'f': w.Float(a.fValue); break;
            case 'd': w.Float(a.dValue); break;
            case 'i': w.Chars(a.iValue); break;
            case 'u': w.Hex(a.uValue); break;
            case 'o': w.Text(a.bPresent ? "out" : "null"); break;
            case 'w': w.Text(a.bPresent ? "hwnd" : "null"); break;
            case 'n': w.Text(a.bPresent ? "view" : "null"); break;
            case 'k':
                // Client numbers start at 1; zero and below are written as null, which reads back
                // as 0.
                if (a.iValue > 0) {
                    w.Text("sink");
                    w.Chars(a.iValue);
                } else {
                    w.Text("null");
                }
                break;
            case 'v':
                if (!a.bPresent) {
                    w.Text("null");
                    break;
                }
                // Commas without spaces keep the vector a single field.
                for (int k = 0; k < 3; ++k) {
                    if (k > 0) w.Char(',');
                    w.Float(a.afVector[k]);
                }
                break;
            default:  // 's'
                if (!a.bPresent) {
                    w.Text("null");
                } else {
                    w.String(a.pString, a.nString < kRecordMaxString ? a.nString : kRecordMaxString);
                    // A cut string is marked, so that the player refuses it instead of
                    // making a different call.
                    if (a.bTruncated) w.Text("...");
                }
                break;
        }
    }
    w.Char('\n');
    // May exceed cchOut, which tells the caller that the line was cut.
    return w.Length();
}

// On failure *pCall is left as it was, though pStorage may hold part of a string. On success the
// reason is not touched, and string arguments point into pStorage.
bool ParseRecordLine(const char* pLine, size_t nLine, RecordCall* pCall, char* pStorage, size_t cchStorage,
                     const char** ppszError) noexcept {
    const char* pszDummy = nullptr;
    const char*& pszError = ppszError ? *ppszError : pszDummy;
    if (!pLine || !pCall) {
        pszError = "no line";
        return false;
    }
    // The one added counts the newline that ended the line in the log.
    if (nLine + 1 > kRecordMaxLine) {
        pszError = "line too long";
        return false;
    }
    if (std::memchr(pLine, '\0', nLine) != nullptr) {
        pszError = "NUL byte in the line";
        return false;
    }
    CLineReader r(pLine, nLine);
    RecordCall call;
    bool bOk = r.Unsigned(&call.uClock, "expected the clock (milliseconds)") && r.Space();
    if (bOk) {
        const char* s = nullptr;
        size_t n = 0;
        r.Token(s, n);
        int m = 0;
        for (; m < kRecMethodCount; ++m) {
            const size_t nI = std::strlen(kMethods[m].pszInterface);
            const size_t nM = std::strlen(kMethods[m].pszMethod);
            // The length test comes first, so the comparisons stay inside the token.
            // IVantor3.Slide has 8 + 1 + 5 = 14 characters, and the point after the interface name
            // keeps IVantor from matching IVantor3.
            if (n == nI + 1 + nM && std::memcmp(s, kMethods[m].pszInterface, nI) == 0 && s[nI] == '.' &&
                std::memcmp(s + nI + 1, kMethods[m].pszMethod, nM) == 0)
                break;
        }
        // The out-of-range number is never used as an index, since the argument loop is skipped
        // once bOk is false.
        if (m == kRecMethodCount) bOk = r.Fail("unknown method");
        call.iMethod = m;
    }
    size_t nUsed = 0;  // storage taken by earlier strings of the line
    if (bOk) {
        const char* pszArgs = kMethods[call.iMethod].pszArgs;
        for (int i = 0; bOk && pszArgs[i] != '\0'; ++i) {
            RecordArg& a = call.aArgs[i];
            bOk = r.Space();
            if (!bOk) break;
            const char k = pszArgs[i];
            switch (k) {
                case 'f': bOk = r.Float(&a.fValue); break;
                case 'd': bOk = r.Float(&a.dValue); break;
                case 'i': bOk = r.Integer(&a.iValue); break;
                case 'u': bOk = r.Hex(&a.uValue); break;
                case 'o':
                case 'w':
                case 'n': {
                    const char* pszWord = k == 'o' ? "out" : k == 'w' ? "hwnd" : "view";
                    if (r.Word(pszWord)) a.bPresent = true;
                    else if (r.Word("null")) a.bPresent = false;
                    else bOk = r.Fail(k == 'o' ? "expected out or null" : k == 'w' ? "expected hwnd or null" : "expected view or null");
                    break;
                }
                case 'k':
                    if (r.Word("null")) {
                        a.iValue = 0;
                    } else if (r.Word("sink")) {
                        // "sink" alone matched as a word only if a digit does not follow.
                        bOk = r.Fail("expected sinkN or null");
                    } else {
                        bOk = r.Peek() == 's';
                        if (!bOk) {
                            r.Fail("expected sinkN or null");
                            break;
                        }
                        const char* s = nullptr;
                        size_t n = 0;
                        r.Token(s, n);
                        CLineReader sub(s + 4, n >= 4 ? n - 4 : 0);
                        uint32_t u = 0;
                        // For sink12, n is 6 and the sub-reader sees 12. AtEnd refuses sink12x,
                        // and sink0 is refused because no client is written as null.
                        if (n < 5 || std::memcmp(s, "sink", 4) != 0 || !sub.Unsigned(&u, "expected sinkN or null") || !sub.AtEnd() ||
                            u == 0 || u > static_cast<uint32_t>(kMaxSinkNumber))
                            bOk = r.Fail("expected sinkN or null");
                        else
                            a.iValue = static_cast<int32_t>(u);
                    }
                    break;
                case 'v':
                    if (r.Word("null")) {
                        a.bPresent = false;
                        break;
                    }
                    a.bPresent = true;
                    bOk = r.Float(&a.afVector[0]) && r.Comma() && r.Float(&a.afVector[1]) && r.Comma() && r.Float(&a.afVector[2]);
                    // Gives a fourth component the vector's own message instead of the general one
                    // below.
                    if (bOk && r.Peek() == ',') bOk = r.Fail("expected x,y,z");
                    break;
                default:  // 's'
                    if (r.Word("null")) {
                        a.bPresent = false;
                    } else if (r.Peek() == '"') {
                        if (!pStorage || nUsed >= cchStorage) {
                            bOk = r.Fail("string too long");
                            break;
                        }
                        bOk = r.QuotedString(pStorage + nUsed, cchStorage - nUsed, &a);
                        // A later string in the same line starts after this one, so neither
                        // overwrites the other.
                        if (bOk) nUsed += a.nString;
                        // The "..." that the writer puts after a cut string ends up here.
                        if (bOk && r.Peek() == '.') bOk = r.Fail("string cut when recorded");
                    } else {
                        bOk = r.Fail("expected a quoted string or null");
                    }
                    break;
            }
            // An argument ends at a space or the end of the line.
            if (bOk && !r.AtEnd() && r.Peek() != ' ') bOk = r.Fail("malformed argument");
            call.nArgs = i + 1;
        }
    }
    // Each field has ended at a space or the end, so anything left is a further field.
    if (bOk && !r.AtEnd()) bOk = r.Fail("too many arguments");
    if (!bOk) {
        pszError = r.m_pszError ? r.m_pszError : "malformed line";
        return false;
    }
    *pCall = call;
    return true;
}
