/*
 * Finds the product key once per process and checks it on every request. The key comes from an
 * environment variable, else from the first line of DLLPROD.TXT in the module's folder, else it is
 * a fixed default. File text is brought to UTF-8 first, so the later checks deal with one
 * encoding. ServerProductKey keeps the raw key and any read error under a mutex, then applies the
 * UTF-8 and character checks to the copy it returns. The path helpers at the end share no state
 * with this.
 */
#include "server/ProductKey.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "server/ServerPlatform.h"

namespace {

// Counted in bytes of the UTF-8 key, not in characters.
constexpr size_t kProductKeyMax = 1023;
// Enough bytes for a first line of kProductKeyMax characters in any encoding read here.
constexpr size_t kReadMax = 4 * kProductKeyMax + 8;

// Guards the three variables below, which are filled together.
std::mutex g_mxProductKey;
bool g_bProductKeyKnown = false;
std::string g_strProductKey;
std::string g_strProductKeyWhy;  // why the key read cannot be used ("" when it can be)

#ifdef _WIN32
constexpr const char* kFolderSeparators = "\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

// The byte offset of the first invalid UTF-8 sequence, or npos.
size_t InvalidUtf8At(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // n is the number of continuation bytes and min the smallest code point that needs
            // this length. E2 82 AC gives n = 2 and cp = 0x20AC, which is above 0x800 and so
            // accepted.
            n = 1, cp = c & 0x1Fu, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0Fu, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07u, min = 0x10000;
        } else {
            // A continuation byte without a lead byte, or a byte from F8 up.
            return i;
        }
        for (size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the string is reported at its lead byte.
            if (i + k >= s.size()) return i;
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Refuses overlong forms (C0 80 gives 0, below 0x80), values past the Unicode range, and
        // surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n + 1;
    }
    return std::string::npos;
}

// Expects a valid code point and does not check it; Utf16ToUtf8 has already refused lone
// surrogates. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 (after its byte-order mark) as UTF-8; false for an unpaired surrogate.
// A last odd byte is dropped: the read may have ended inside a code unit.
bool Utf16ToUtf8(const std::string& bytes, size_t nBegin, bool bBigEndian, std::string& out) {
    auto unit = [&](size_t i) {
        const uint32_t a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bBigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (size_t i = nBegin; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 3 >= bytes.size()) break;  // cut by the read
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of 2 then passes the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, cp);
        // Stopping here also means that a bad surrogate on a later line does not spoil the key.
        if (cp == '\n') break;  // only the first line is wanted
    }
    return true;
}

// The first line of DLLPROD.TXT's text, without its line end; false with the
// reason when the bytes cannot be a key.
bool FirstLine(const std::string& bytes, std::string& line, std::string& why) {
    std::string text;
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        if (!Utf16ToUtf8(bytes, 2, bytes[0] == '\xFE', text)) {
            why = "DLLPROD.TXT is not valid UTF-16";
            return false;
        }
    } else {
        // Without a UTF-16 mark the bytes are taken as they are, less a UTF-8 mark; their validity
        // is checked later, in ServerProductKey.
        text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    }
    // With no line feed, find gives npos and the whole text is the line.
    line = text.substr(0, text.find('\n'));
    if (line.size() > kProductKeyMax) line.resize(kProductKeyMax);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // UTF-16 without its mark shows up here: the bytes 41 00 have a NUL at byte 1. NULs after the
    // first line do not matter.
    if (const size_t nNul = line.find('\0'); nNul != std::string::npos) {
        why = "the first line of DLLPROD.TXT holds a NUL byte at byte " + std::to_string(nNul) +
              " (UTF-16 text needs its byte-order mark)";
        return false;
    }
    return true;
}

void WorkOutProductKey(const std::string& strModulePath, std::string& key, std::string& why) {
    why.clear();
    // A variable that is set but empty still wins over the file; the empty key is then refused by
    // IsSafeProductKey.
    if (const char* pszEnv = std::getenv("OVIX_DEVELOPER_ENV")) {
        key = std::string(pszEnv).substr(0, kProductKeyMax);
        return;
    }
    std::string bytes;
    // A missing or empty file gives the default, but a file whose first line is blank gives an
    // empty key, which is refused.
    if (!ServerReadFileStart(PathFolder(strModulePath, kFolderSeparators) + "DLLPROD.TXT", kReadMax, bytes) || bytes.empty()) {
        key = "CLSID";
        return;
    }
    // On failure the key is cleared and why stays set, which ServerProductKey turns into a
    // refusal.
    if (!FirstLine(bytes, key, why)) key.clear();
}

}  // namespace

bool ServerProductKey(const std::string& strModulePath, std::string& strKey, std::string& strWhy) {
    std::lock_guard<std::mutex> guard(g_mxProductKey);
    // The first answer is kept, failures included, so later calls ignore strModulePath and changes
    // to the variable or file.
    if (!g_bProductKeyKnown) {
        std::string key, why;
        WorkOutProductKey(strModulePath, key, why);
        g_strProductKey.swap(key);
        g_strProductKeyWhy.swap(why);
        // Set last: if an allocation throws before this, the next call works the key out again.
        g_bProductKeyKnown = true;
    }
    strKey = g_strProductKey;
    strWhy = g_strProductKeyWhy;
    if (!strWhy.empty()) return false;
    // Comes before the character check, which would also refuse these bytes but with a less exact
    // reason.
    if (const size_t nBad = InvalidUtf8At(strKey); nBad != std::string::npos) {
        strWhy = "the product key is not valid UTF-8 (at byte " + std::to_string(nBad) + ")";
        return false;
    }
    return IsSafeProductKey(strKey, &strWhy);
}

bool IsSafeProductKey(const std::string& strKey, std::string* pstrWhy) {
    auto refuse = [pstrWhy](const std::string& why) {
        if (pstrWhy) *pstrWhy = why;
        return false;
    };
    const size_t b = strKey.find_first_not_of(' ');
    if (b == std::string::npos) return refuse("the product key is empty");
    // Trimmed for this test only: ' .. ' is refused like '..', while ' A ' passes and keeps its
    // spaces.
    const std::string trimmed = strKey.substr(b, strKey.find_last_not_of(' ') - b + 1);
    if (trimmed == "." || trimmed == "..") return refuse("the product key '" + trimmed + "' names no key");
    for (char c : strKey) {
        // Plain ranges rather than isalnum, so the result does not depend on the locale.
        const bool bSafe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                           c == '.' || c == ' ';
        if (!bSafe) {
            // Unsigned, so that a byte such as E9 prints as 0xE9 and not sign-extended.
            const unsigned char u = static_cast<unsigned char>(c);
            char szChar[16];
            if (u < 0x20 || u >= 0x7F)
                std::snprintf(szChar, sizeof szChar, "byte 0x%02X", static_cast<unsigned>(u));
            else
                std::snprintf(szChar, sizeof szChar, "'%c'", c);
            return refuse(std::string("the product key holds ") + szChar +
                          "; it may hold only letters, digits, '_', '-', '.' and spaces");
        }
    }
    return true;
}

// Doubles each single quote: it's becomes it''s. False for an empty path or a control character,
// and strEscaped may then hold only the part before it. Bytes from 0x80 up pass unchanged.
bool EscapeModulePath(const std::string& strPath, std::string& strEscaped) {
    strEscaped.clear();
    for (char c : strPath) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (c == '\'') strEscaped += '\'';
        strEscaped += c;
    }
    return !strPath.empty();
}

// Keeps the last separator, so a file name can be appended directly: C:\a\b.dll gives C:\a\. Each
// character of pszSeparators counts as a separator, and a path with none gives an empty string.
std::string PathFolder(const std::string& strPath, const char* pszSeparators) {
    const size_t i = strPath.find_last_of(pszSeparators);
    return i == std::string::npos ? std::string() : strPath.substr(0, i + 1);
}
