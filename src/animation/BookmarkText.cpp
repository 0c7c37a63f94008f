// Bookmark text: {"vantor-bookmark":1,"projection":"perspective","eye":[x,y,z],
// "target":[x,y,z],"up":[x,y,z],"distance":d,"fov":f} (orthographic: "height":h in
// place of "fov"). Numbers go through to_chars/from_chars: shortest round-trip
// form, and no locale can turn the decimal point into a comma.
#include "animation/BookmarkText.h"
#include "geometry/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

constexpr int kVersion = 1;
constexpr const char* kVersionKey = "vantor-bookmark";
// |distance - |target - eye|| allowed, relative: the distance is the host's own
// float, the difference of two floats rounds on its own.
constexpr double kDistanceTolerance = 1e-4;
// sin of the smallest angle between up and the view direction that still defines a view.
constexpr double kMinUpSine = 1e-4;
constexpr size_t kMaxNumberToken = 64;

// Every byte goes through Char, which counts it whether or not it fits, so the same calls can
// measure a text and write it.
class CWriter {
public:
    CWriter(char* p, size_t cch) : m_p(p), m_cch(cch) {}
    void Text(const char* s) {
        for (; *s; ++s) Char(*s);
    }
    void Number(float f) {
        // The shortest form of a float, such as -1.1754944e-38 with its 14 characters, fits well
        // within 32 bytes, so r.ec is not looked at.
        char buf[32];
        const std::to_chars_result r = vantor::numtext::ToChars(buf, buf + sizeof buf, f);
        for (const char* s = buf; s != r.ptr; ++s) Char(*s);
    }
    // The key comes with its own punctuation, as in ,"eye": and the array follows it directly.
    void Vector(const char* key, const float* v) {
        Text(key);
        for (int i = 0; i < 3; ++i) {
            Char(i == 0 ? '[' : ',');
            Number(v[i]);
        }
        Char(']');
    }
    // Length written with the NUL.
    size_t Finish() {
        // The NUL is counted like other bytes, so a second call would add another one.
        Char('\0');
        return m_n;
    }

private:
    void Char(char c) {
        // Past the buffer bytes are only counted (the measuring pass has none).
        if (m_n < m_cch) m_p[m_n] = c;
        // Counts on past m_cch, so m_n is the length needed and not the length stored.
        ++m_n;
    }
    char* m_p;
    size_t m_cch;
    size_t m_n = 0;
};

// A cursor over NUL-terminated text. The methods that read a token skip white space before it and
// return false with a message on a mismatch. No end pointer is kept: no test lets the cursor step
// over the NUL.
class CReader {
public:
    explicit CReader(const char* p) : m_p(p) {}
    const char* m_pszError = nullptr;

    bool Fail(const char* pszError) {
        // The first message stays, so a later Fail on the way out cannot hide the cause.
        if (!m_pszError) m_pszError = pszError;
        return false;
    }
    void SkipSpace() {
        while (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n') ++m_p;
    }
    bool Expect(char c, const char* pszError) {
        SkipSpace();
        if (*m_p != c) return Fail(pszError);
        ++m_p;
        return true;
    }
    // Passes over white space but leaves the character itself for Expect.
    bool Peek(char c) {
        SkipSpace();
        return *m_p == c;
    }
    bool AtEnd() {
        SkipSpace();
        return *m_p == '\0';
    }
    // A key or value string: printable ASCII without escapes (no key or value of
    // this format needs one), at most cchMax bytes.
    bool String(char* pszOut, size_t cchMax) {
        if (!Expect('"', "expected a string")) return false;
        size_t n = 0;
        for (;;) {
            // As unsigned char, bytes from 0x80 up compare as 128 to 255 and fall to the 0x7F test
            // whatever the signedness of char.
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '\0') return Fail("truncated string");
            if (c == '"') break;
            if (c == '\\' || c < 0x20 || c >= 0x7F) return Fail("unexpected character in a string");
            // Keeps one byte for the NUL: a buffer of 24 holds 23 characters, and the next one
            // fails here.
            if (n + 1 >= cchMax) return Fail("unknown key or value");
            pszOut[n++] = static_cast<char>(c);
            ++m_p;
        }
        ++m_p;
        pszOut[n] = '\0';
        return true;
    }
    // The version: the text 1 and nothing else (1.0, 1e0 or 0.999999991 are
    // other texts, even where they read as the same float).
    bool Version() {
        SkipSpace();
        const char* q = m_p;
        if (*q != '1') return Fail(*q == '\0' ? "truncated number" : "unknown version");
        ++q;
        // Refuses 10 as well as 1.0; whatever else follows the 1 is left for the caller's test for
        // a comma or closing brace.
        if ((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E') return Fail("unknown version");
        m_p = q;
        return true;
    }
    // A JSON number that reads as a finite float.
    bool Number(float* pf) {
        SkipSpace();
        const char* s = m_p;
        const char* q = s;
        if (*q == '-') ++q;
        // After a leading 0 no further digit is taken: 01 reads as 0, and the 1 left over then
        // fails the caller's test for a separator.
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
        } else {
            return Fail(*q == '\0' ? "truncated number" : "expected a number");
        }
        if (*q == '.') {
            ++q;
            if (!(*q >= '0' && *q <= '9')) return Fail("malformed number");
            while (*q >= '0' && *q <= '9') ++q;
        }
        if (*q == 'e' || *q == 'E') {
            ++q;
            if (*q == '+' || *q == '-') ++q;
            if (!(*q >= '0' && *q <= '9')) return Fail("malformed number");
            while (*q >= '0' && *q <= '9') ++q;
        }
        if (static_cast<size_t>(q - s) > kMaxNumberToken) return Fail("number too long");
        float f = 0.0f;
        // The scan above has fixed the token's end, so the conversion must stop exactly at q. A
        // well-formed token can still fail, as 1e39 does by exceeding the largest float.
        const std::from_chars_result r = vantor::numtext::FromChars(s, q, f);
        if (r.ec == std::errc::result_out_of_range) return Fail("number out of the float range");
        if (r.ec != std::errc() || r.ptr != q || !std::isfinite(f)) return Fail("malformed number");
        *pf = f;
        m_p = q;
        return true;
    }
    // Takes exactly three numbers. On failure v may be partly filled, which ParseBookmark allows
    // for by reading into a local view.
    bool Vector(float* v) {
        if (!Expect('[', "expected an array of three numbers")) return false;
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && !Expect(',', "expected an array of three numbers")) return false;
            if (!Number(&v[i])) return false;
        }
        return Expect(']', "expected an array of three numbers");
    }

private:
    const char* m_p;
};

// In double the squares of floats cannot overflow: the largest is about 1.2e77, while a float
// square overflows from about 1.8e19 on.
double Length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

// Returns null for a usable view, otherwise a message with static lifetime.
// CBookmarkController::Get runs it before formatting and ParseBookmark after reading, so both
// directions hold to the same rules. Finiteness comes first because the later arithmetic relies on
// it.
const char* CheckBookmarkView(const BookmarkView& v) noexcept {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v.afEye[i]) || !std::isfinite(v.afTarget[i]) || !std::isfinite(v.afUp[i]))
            return "non-finite coordinate";
    if (!std::isfinite(v.fDistance) || !(v.fDistance > 0.0f)) return "distance not above 0";
    const double d[3] = {static_cast<double>(v.afTarget[0]) - v.afEye[0], static_cast<double>(v.afTarget[1]) - v.afEye[1],
                         static_cast<double>(v.afTarget[2]) - v.afEye[2]};
    const double dLen = Length3(d[0], d[1], d[2]);
    if (!(dLen > 0.0)) return "eye and target coincide";
    // Relative to the length: with the eye 10 from the target the slack is 0.001, so a distance of
    // 10.0005 passes and 10.002 does not.
    if (std::fabs(dLen - v.fDistance) > kDistanceTolerance * dLen) return "distance does not match eye and target";
    // The host keeps eye and target in float: their float difference must hold the
    // same distance and direction at their magnitude.
    float f[3];
    for (int i = 0; i < 3; ++i) {
        // Two finite floats can have an infinite difference: 3e38 minus -3e38 exceeds the float
        // range.
        f[i] = v.afTarget[i] - v.afEye[i];
        if (!std::isfinite(f[i])) return "eye and target too far apart for float";
    }
    const double dFloatLen = Length3(f[0], f[1], f[2]);
    if (!(dFloatLen > 0.0) || std::fabs(dFloatLen - v.fDistance) > kDistanceTolerance * dFloatLen)
        return "distance not held by float eye and target";
    // The cross product of the double and float directions; its length over both lengths is the
    // sine of the angle between them. Opposite directions have sine 0 too, hence the test below
    // that the dot product is positive.
    const double x[3] = {d[1] * f[2] - d[2] * f[1], d[2] * f[0] - d[0] * f[2], d[0] * f[1] - d[1] * f[0]};
    if (d[0] * f[0] + d[1] * f[1] + d[2] * f[2] <= 0.0 || Length3(x[0], x[1], x[2]) / (dLen * dFloatLen) > kDistanceTolerance)
        return "direction not held by float eye and target";
    // Up need be neither of unit length nor perpendicular to the view line, since the sine below
    // divides by its length.
    const double dUp = Length3(v.afUp[0], v.afUp[1], v.afUp[2]);
    if (!(dUp > 0.0)) return "up vector is zero";
    // |dir x up| / (|dir| |up|): the sine of the angle between them.
    const double c[3] = {d[1] * v.afUp[2] - d[2] * v.afUp[1], d[2] * v.afUp[0] - d[0] * v.afUp[2],
                         d[0] * v.afUp[1] - d[1] * v.afUp[0]};
    // The limit is about 0.006 degrees. Up pointing straight against the view direction has sine 0
    // as well and is refused.
    if (!(Length3(c[0], c[1], c[2]) / (dLen * dUp) > kMinUpSine)) return "up vector along the view direction";
    // Just the value belonging to the projection is checked; the other one is not looked at.
    if (v.iProjection == kBookmarkPerspective) {
        // Below 180 the half angle stays under 90 degrees, where the tangent that
        // CBookmarkController::Prepare takes is positive and finite.
        if (!std::isfinite(v.fFieldOfView) || !(v.fFieldOfView > 0.0f && v.fFieldOfView < 180.0f))
            return "field of view outside (0, 180)";
    } else if (v.iProjection == kBookmarkOrthographic) {
        if (!std::isfinite(v.fHeight) || !(v.fHeight > 0.0f)) return "height not above 0";
    } else {
        return "unknown projection";
    }
    return nullptr;
}

// Returns the length needed with the NUL, whether or not anything was written; a null pszOut just
// measures. The caller compares the result with its buffer size.
size_t FormatBookmark(const BookmarkView& v, char* pszOut, size_t cchOut) noexcept {
    // Measured first, so that a short buffer receives nothing.
    CWriter measure(nullptr, 0);
    CWriter* writers[2] = {&measure, nullptr};
    CWriter real(pszOut, cchOut);
    writers[1] = &real;
    size_t n = 0;
    for (int pass = 0; pass < 2; ++pass) {
        CWriter& w = *writers[pass];
        // Leaves n from the measuring pass, so the caller still learns the length.
        if (pass == 1 && (pszOut == nullptr || n > cchOut)) break;
        w.Text("{\"");
        w.Text(kVersionKey);
        w.Text("\":1,\"projection\":");
        // Any value other than orthographic is written as perspective, so the view should have
        // passed CheckBookmarkView first.
        w.Text(v.iProjection == kBookmarkOrthographic ? "\"orthographic\"" : "\"perspective\"");
        w.Vector(",\"eye\":", v.afEye);
        w.Vector(",\"target\":", v.afTarget);
        w.Vector(",\"up\":", v.afUp);
        w.Text(",\"distance\":");
        w.Number(v.fDistance);
        if (v.iProjection == kBookmarkOrthographic) {
            w.Text(",\"height\":");
            w.Number(v.fHeight);
        } else {
            w.Text(",\"fov\":");
            w.Number(v.fFieldOfView);
        }
        w.Text("}");
        n = w.Finish();
    }
    return n;
}

// Keys may come in any order, each at most once. Everything is read into a local view and copied
// to *pView after the last check, so a failed parse leaves the caller's view as it was.
bool ParseBookmark(const char* pszText, BookmarkView* pView, const char** ppszError) noexcept {
    const char* pszDummy = nullptr;
    // Bound to a dummy when the caller wants no message, so the failure paths need no null test.
    // On success it is not written.
    const char*& pszError = ppszError ? *ppszError : pszDummy;
    if (!pszText || !pView) {
        pszError = "no text";
        return false;
    }
    // The scan is bounded: it looks at no more than kBookmarkMaxText + 1 bytes, so a text without
    // a NUL in that range is refused and not read further.
    size_t cch = 0;
    while (cch <= kBookmarkMaxText && pszText[cch] != '\0') ++cch;
    if (cch > kBookmarkMaxText) {
        pszError = "text too long";
        return false;
    }
    CReader r(pszText);
    BookmarkView v;
    // The order must match kKeys. The keys from kKeyProjection to kKeyDistance are those both
    // projections need, and the missing-key loop runs over that range.
    enum { kKeyVersion, kKeyProjection, kKeyEye, kKeyTarget, kKeyUp, kKeyDistance, kKeyFov, kKeyHeight, kKeyCount };
    static const char* const kKeys[kKeyCount] = {kVersionKey, "projection", "eye", "target", "up", "distance", "fov", "height"};
    bool abSeen[kKeyCount] = {};
    int iVersion = 0;
    bool bOk = r.Expect('{', "expected an object");
    while (bOk) {
        char szKey[24];
        if (!r.String(szKey, sizeof szKey) || !r.Expect(':', "expected ':'")) {
            bOk = false;
            break;
        }
        int k = 0;
        while (k < kKeyCount && std::strcmp(szKey, kKeys[k]) != 0) ++k;
        if (k == kKeyCount) {
            bOk = r.Fail("unknown key");
            break;
        }
        if (abSeen[k]) {
            bOk = r.Fail("repeated key");
            break;
        }
        abSeen[k] = true;
        switch (k) {
            case kKeyVersion:
                bOk = r.Version();
                // Set even when Version fails; bOk is then false and ends the loop.
                iVersion = kVersion;
                break;
            case kKeyProjection: {
                char szValue[16];
                bOk = r.String(szValue, sizeof szValue);
                if (!bOk) break;
                if (std::strcmp(szValue, "perspective") == 0)
                    v.iProjection = kBookmarkPerspective;
                else if (std::strcmp(szValue, "orthographic") == 0)
                    v.iProjection = kBookmarkOrthographic;
                else
                    bOk = r.Fail("unknown projection");
                break;
            }
            case kKeyEye: bOk = r.Vector(v.afEye); break;
            case kKeyTarget: bOk = r.Vector(v.afTarget); break;
            case kKeyUp: bOk = r.Vector(v.afUp); break;
            case kKeyDistance: bOk = r.Number(&v.fDistance); break;
            case kKeyFov: bOk = r.Number(&v.fFieldOfView); break;
            // kKeyHeight, the one key left.
            default: bOk = r.Number(&v.fHeight); break;
        }
        if (!bOk) break;
        // The closing brace is looked for after a member, so an empty object or a comma before the
        // brace fails in String with "expected a string".
        if (r.Peek('}')) {
            r.Expect('}', "");
            break;
        }
        bOk = r.Expect(',', "expected ',' or '}'");
    }
    if (bOk && !r.AtEnd()) bOk = r.Fail("text after the object");
    if (bOk && iVersion != kVersion) bOk = r.Fail("not a bookmark (no version)");
    if (bOk) {
        for (int k = kKeyProjection; k <= kKeyDistance; ++k)
            if (!abSeen[k]) bOk = r.Fail("missing key");
    }
    if (bOk) {
        const bool bOrtho = v.iProjection == kBookmarkOrthographic;
        // Exactly one of the two must be present: for perspective bOrtho is false, so fov must
        // have been seen and height must not.
        if (abSeen[kKeyFov] == bOrtho || abSeen[kKeyHeight] != bOrtho) bOk = r.Fail("fov belongs to perspective, height to orthographic");
    }
    if (!bOk) {
        pszError = r.m_pszError ? r.m_pszError : "malformed text";
        return false;
    }
    if (const char* pszBad = CheckBookmarkView(v)) {
        pszError = pszBad;
        return false;
    }
    *pView = v;
    return true;
}
