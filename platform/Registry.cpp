// The registry file and the Reg* functions over it.
//
// Readers take no lock: the file is only ever replaced whole by rename, so an
// open sees either the old or the new content. Writers serialise on a lock file
// beside it (flock on the registry file itself would lock the inode that the
// rename replaces) and on a mutex within the process.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "RegistryStore.h"

namespace registry {

namespace {

// Folds ASCII letters only and does not depend on the locale, so names compare alike in every
// process that shares the file.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The loop variable must be unsigned: as signed char, the bytes of UTF-8 text above 0x7F would be
// negative and count as control characters.
bool HasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

struct Root {
    uintptr_t uHandle;
    const char* pszName;
};
// The predefined root handles and their section names. Parse accepts sections under these names
// only, spelt exactly like this.
constexpr Root kRoots[] = {
    {0x80000000u, "HKEY_CLASSES_ROOT"},
    {0x80000001u, "HKEY_CURRENT_USER"},
    {0x80000002u, "HKEY_LOCAL_MACHINE"},
};

// ---- text form ----

void AppendQuoted(std::string& out, const std::string& s) {
    // Escapes backslash and quote with a backslash, the reverse of ReadQuoted: C:\a is written as
    // "C:\\a".
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Writes comma-separated bytes after hex: for REG_BINARY, or after hex(type): with the type number
// in hexadecimal for other types.
void AppendHex(std::string& out, DWORD dwType, const std::string& bytes) {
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

void AppendValue(std::string& out, const Value& v) {
    if (v.strName.empty())
        out += '@';
    else
        AppendQuoted(out, v.strName);
    out += '=';
    // The quoted form has no escape for a line break, and Parse splits at line breaks before it
    // looks at quotes, so text with control characters must take the byte form below.
    if (v.dwType == REG_SZ && !HasControl(v.strData)) {
        AppendQuoted(out, v.strData);
    } else if (v.dwType == REG_DWORD && v.strData.size() == 4) {
        // Copied out with memcpy because the string's bytes need not be aligned for a DWORD. The
        // value 16 is written as dword:00000010.
        DWORD dw;
        std::memcpy(&dw, v.strData.data(), 4);
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(dw));
        out += buf;
    } else if (v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) {
        // Text the quoted form cannot hold (line breaks) goes as bytes with its terminator.
        std::string bytes = v.strData;
        // ParseData takes one trailing NUL off again, so the text survives the round trip. A
        // REG_SZ of a, line feed, b becomes hex(1):61,0a,62,00.
        bytes += '\0';
        AppendHex(out, v.dwType, bytes);
    } else {
        AppendHex(out, v.dwType, v.strData);
    }
    out += '\n';
}

void AppendKey(std::string& out, const Key& key, const std::string& strPath) {
    out += '[';
    out += strPath;
    out += "]\n";
    // The unnamed default value goes first, the others follow in their stored order. A fixed order
    // matters, because Modify compares the resulting text with the file to decide whether to
    // write.
    for (const Value& v : key.aValues)
        if (v.strName.empty()) AppendValue(out, v);
    for (const Value& v : key.aValues)
        if (!v.strName.empty()) AppendValue(out, v);
    out += '\n';
    // Each subkey gets its own section with the full path, parents before children, so even a key
    // without values keeps its place in the file.
    for (const auto& pSub : key.aSubkeys) AppendKey(out, *pSub, strPath + '\\' + pSub->strName);
}

std::string Serialize(const Key& top) {
    std::string out = "REGEDIT4\n\n";
    for (const auto& pRoot : top.aSubkeys) AppendKey(out, *pRoot, pRoot->strName);
    return out;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
    // Returns false for a missing opening quote, a missing closing quote or a backslash at the end
    // of the line. After a backslash the next character is taken as it is, so \n stands for the
    // letter n, not a line break.
    if (i >= s.size() || s[i] != '"') return false;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            if (++i >= s.size()) return false;
            c = s[i];
        }
        out += c;
    }
    return false;
}

// Returns 0 to 15, or -1 for any other character; callers test for a negative result before they
// shift the digit in.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses the part after the equals sign into v. v.strData must be empty on entry, because the
// quoted and hex forms append to it.
bool ParseData(const std::string& s, Value& v) {
    size_t i = 0;
    if (s.compare(0, 1, "\"") == 0) {
        v.dwType = REG_SZ;
        // The text must end right after the closing quote; anything behind it makes the line
        // invalid.
        return ReadQuoted(s, i, v.strData) && i == s.size();
    }
    if (s.compare(0, 6, "dword:") == 0) {
        // Six characters of prefix and exactly eight digits; shorter numbers are not padded.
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
    if (s.compare(0, 4, "hex:") == 0) {
        v.dwType = REG_BINARY;
        i = 4;
    } else if (s.compare(0, 4, "hex(") == 0) {
        const size_t close = s.find("):", 4);
        // The type needs one to eight hex digits between position 4 and the bracket, so close may
        // be 5 to 12 and the value always fits a DWORD.
        if (close == std::string::npos || close == 4 || close > 12) return false;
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
    // Takes two digits, then a comma or the end. No digits at all gives empty data, and a comma
    // after the last byte is accepted: 01,02, is two bytes.
    while (i < s.size()) {
        if (i + 2 > s.size()) return false;
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v.strData += static_cast<char>((hi << 4) | lo);
        i += 2;
        if (i < s.size() && s[i++] != ',') return false;
    }
    // Removes the single terminator that AppendValue adds. Strings are held without it in memory,
    // and RegQueryValueExA puts it back for its caller.
    if ((v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) && !v.strData.empty() && v.strData.back() == '\0') v.strData.pop_back();
    return true;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Returns false with the line number in *pnLine for text that is not a registry file.
bool Parse(const std::string& text, Key& top, size_t* pnLine) {
    size_t pos = 0, nLine = 0;
    bool bHeader = false;
    Key* pCurrent = nullptr;
    std::string pending;  // a line continued with a trailing backslash
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++nLine;
        *pnLine = nLine;
        if (!pending.empty()) {
            line = pending + line;
            pending.clear();
        }
        if (!bHeader) {
            if (line.empty()) continue;
            // Blank lines may come before the header, but the first line with text must be exactly
            // REGEDIT4. A text with only blank lines, or none, passes as an empty registry.
            if (line != "REGEDIT4") return false;
            bHeader = true;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Tests the last character instead of searching for a bracket, so a key name may
            // itself contain one.
            if (line.back() != ']') return false;
            const std::string path = line.substr(1, line.size() - 2);
            pCurrent = &top;
            size_t b = 0;
            bool bRoot = true;
            // Walks the path part by part. The first must be a known root, the rest valid key
            // names, so a doubled or trailing backslash, which gives an empty part, fails the
            // parse.
            for (;;) {
                const size_t e = path.find('\\', b);
                const std::string name = path.substr(b, e == std::string::npos ? std::string::npos : e - b);
                if (bRoot) {
                    bool bKnown = false;
                    for (const Root& r : kRoots) bKnown = bKnown || name == r.pszName;
                    if (!bKnown) return false;
                    bRoot = false;
                } else if (!IsValidKeyName(name)) {
                    return false;
                }
                // Create returns an existing key, so a section that appears twice, or differs only
                // in case, is merged instead of duplicated.
                pCurrent = pCurrent->Create(name);
                if (e == std::string::npos) break;
                b = e + 1;
            }
            continue;
        }
        if (line.back() == '\\') {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        // A value before the first section has no key to belong to.
        if (!pCurrent) return false;
        Value v{};
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else if (!ReadQuoted(line, i, v.strName)) {
            return false;
        }
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size() || line[i] != '=') return false;
        ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        if (!ParseData(line.substr(i), v)) return false;
        // If a name occurs twice in a section, the later line replaces the data of the earlier
        // one.
        pCurrent->SetValue(v.strName, v.dwType, std::move(v.strData));
    }
    // Text that ends in the middle of a continued line is refused, so a cut-off value is not
    // silently dropped.
    return pending.empty();
}

std::string ErrnoText(const char* pszWhat, const std::string& path) {
    return std::string(pszWhat) + " " + path + ": " + std::strerror(errno);
}

// Reads the file into top; a missing or empty file is an empty registry.
LSTATUS Load(const std::string& path, Key& top, std::string& original, std::string* pstrError) {
    // original receives the exact bytes read, which Modify later compares with its own output. On
    // a parse error top may be partly filled, so callers must not use it unless the result is
    // ERROR_SUCCESS.
    top.aSubkeys.clear();
    original.clear();
    if (path.empty()) {
        *pstrError = "no registry file: neither VANTOR_REGISTRY nor a home folder is set";
        return ERROR_CANTREAD;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file yet is the normal state before the first write, so it counts as an empty
        // registry and not as an error.
        if (errno == ENOENT) return ERROR_SUCCESS;
        *pstrError = ErrnoText("cannot open", path);
        return ERROR_CANTREAD;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            *pstrError = ErrnoText("cannot read", path);
            close(fd);
            return ERROR_CANTREAD;
        }
        original.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t nLine = 0;
    if (!Parse(original, top, &nLine)) {
        *pstrError = path + " line " + std::to_string(nLine) + ": not a registry file (REGEDIT4); left as it is";
        return ERROR_REGISTRY_CORRUPT;
    }
    return ERROR_SUCCESS;
}

bool MakeParents(const std::string& path) {
    // Starts the search at 1 to pass over the leading slash and leaves out the last component,
    // which is the file. For /a/b/r.reg it makes /a and then /a/b; folders that exist already are
    // accepted.
    for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1)) {
        const std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
// repeated.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The caller must hold the lock that Modify takes: the temporary name is fixed, so two writers at
// once would spoil each other's file. It sits beside the target because rename works only within
// one file system.
LSTATUS Save(const std::string& path, const std::string& text, std::string* pstrError) {
    const std::string tmp = path + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *pstrError = ErrnoText("cannot write", tmp);
        return ERROR_CANTWRITE;
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the new name on
    // a file whose content was not yet written.
    const bool bOk = WriteAll(fd, text) && fsync(fd) == 0;
    // close may change errno, so the value from the failed write or fsync is kept for the message.
    const int saved = errno;
    close(fd);
    errno = saved;
    if (!bOk || rename(tmp.c_str(), path.c_str()) != 0) {
        *pstrError = ErrnoText("cannot write", path);
        unlink(tmp.c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

std::mutex g_mxWrite;
// One text per thread, so a caller must ask for the error on the thread where the call failed.
thread_local std::string t_strError;

}  // namespace

// Linear search by name without regard to ASCII case; null when there is none.
Key* Key::Find(const std::string& strSub) const {
    for (const auto& p : aSubkeys)
        if (EqualNoCase(p->strName, strSub)) return p.get();
    return nullptr;
}

// Finds or adds a direct subkey. An existing key keeps the spelling it was first created with.
// Keys are held through unique_ptr, so a returned pointer stays good when more siblings are added,
// until that key or one above it is removed.
Key* Key::Create(const std::string& strSub, bool* pbCreated) {
    Key* p = Find(strSub);
    if (pbCreated) *pbCreated = p == nullptr;
    if (p) return p;
    auto pNew = std::make_unique<Key>();
    pNew->strName = strSub;
    aSubkeys.push_back(std::move(pNew));
    return aSubkeys.back().get();
}

// Erasing the unique_ptr destroys the whole subtree, so pointers to the key or anything below it
// are dead afterwards.
bool Key::Remove(const std::string& strSub) {
    for (auto it = aSubkeys.begin(); it != aSubkeys.end(); ++it) {
        if (EqualNoCase((*it)->strName, strSub)) {
            aSubkeys.erase(it);
            return true;
        }
    }
    return false;
}

// The empty name is the default value. The pointer is good only until the key's values are next
// changed.
const Value* Key::FindValue(const std::string& strValue) const {
    for (const Value& v : aValues)
        if (EqualNoCase(v.strName, strValue)) return &v;
    return nullptr;
}

// Replaces type and data together when the name exists, keeping its place and spelling, so setting
// the same data again leaves the serialized text unchanged.
void Key::SetValue(const std::string& strValue, DWORD dwType, std::string strData) {
    for (Value& v : aValues) {
        if (EqualNoCase(v.strName, strValue)) {
            v.dwType = dwType;
            v.strData = std::move(strData);
            return;
        }
    }
    aValues.push_back(Value{strValue, dwType, std::move(strData)});
}

bool Key::RemoveValue(const std::string& strValue) {
    for (auto it = aValues.begin(); it != aValues.end(); ++it) {
        if (EqualNoCase(it->strName, strValue)) {
            aValues.erase(it);
            return true;
        }
    }
    return false;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// A backslash separates path parts and a control character could break the line of a section, so
// neither may be part of a key name.
bool IsValidKeyName(const std::string& strName) {
    return !strName.empty() && strName.find('\\') == std::string::npos && !HasControl(strName);
}

bool IsValidValueName(const std::string& strName) { return !HasControl(strName); }

// Gives 38 characters, which with the terminator fit the 40-byte buffer. ParseGuid reads the same
// form back.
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
    // 38 is two braces, 32 digits and four hyphens. With the length fixed here, the indexing below
    // stays inside the string.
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
    // The bytes are in text order and the fields are put together by shifting, so the result does
    // not depend on the machine's byte order: {01020304-0506-... gives Data1 0x01020304 and Data2
    // 0x0506. *pGuid is written only after all digits have passed.
    pGuid->Data1 = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                   (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    pGuid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    pGuid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(pGuid->Data4, bytes + 8, 8);
    return true;
}

// Also serves as the test for a predefined root: null means hRoot is something else, such as a
// handle made by NewHandle.
const char* RootName(HKEY hRoot) {
    for (const Root& r : kRoots)
        if (reinterpret_cast<uintptr_t>(hRoot) == r.uHandle) return r.pszName;
    return nullptr;
}

// First match wins: VANTOR_REGISTRY as given, then XDG_DATA_HOME if it is absolute, then the home
// folder from HOME or the password database. An empty result means that none was found, and Load
// and Modify report it as an error. The environment is read on each call.
std::string FilePath() {
    const char* pszExplicit = std::getenv("VANTOR_REGISTRY");
    if (pszExplicit && *pszExplicit) return pszExplicit;
    const char* pszData = std::getenv("XDG_DATA_HOME");
    if (pszData && pszData[0] == '/') return std::string(pszData) + "/vantor/registry.reg";
    std::string home;
    if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome) {
        home = pszHome;
    } else {
        struct passwd pw;
        struct passwd* pResult = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &pResult) == 0 && pResult && pResult->pw_dir) home = pResult->pw_dir;
    }
    if (home.empty()) return std::string();
    return home + "/.local/share/vantor/registry.reg";
}

LSTATUS Read(Key& top, std::string* pstrError) {
    try {
        std::string original;
        return Load(FilePath(), top, original, pstrError);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

// Runs fn on a fresh copy of the file under both locks and saves the result. fn must not call
// Modify again, since g_mxWrite is not recursive. If fn returns an error, its changes are dropped
// with the copy in memory.
LSTATUS Modify(const std::function<LSTATUS(Key& top)>& fn, std::string* pstrError) {
    try {
        std::lock_guard<std::mutex> guard(g_mxWrite);
        const std::string path = FilePath();
        if (path.empty()) {
            *pstrError = "no registry file: neither VANTOR_REGISTRY nor a home folder is set";
            return ERROR_CANTWRITE;
        }
        if (!MakeParents(path)) {
            *pstrError = ErrnoText("cannot make the folder of", path);
            return ERROR_CANTWRITE;
        }
        const std::string lockPath = path + ".lock";
        const int fdLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fdLock < 0) {
            *pstrError = ErrnoText("cannot open", lockPath);
            return ERROR_CANTWRITE;
        }
        // Declared after the mutex guard, so it is destroyed first: the file lock is given up
        // before another thread of this process can enter. Each return below relies on it.
        struct LockHolder {
            int fd;
            ~LockHolder() { close(fd); }  // closing releases the lock
        } holder{fdLock};
        while (flock(fdLock, LOCK_EX) != 0) {
            if (errno != EINTR) {
                *pstrError = ErrnoText("cannot lock", lockPath);
                return ERROR_CANTWRITE;
            }
        }
        // Read only after the lock is held; a copy loaded earlier could miss another process's
        // change and overwrite it.
        Key top;
        std::string original;
        LSTATUS st = Load(path, top, original, pstrError);
        if (st != ERROR_SUCCESS) return st;
        st = fn(top);
        if (st != ERROR_SUCCESS) return st;
        const std::string text = Serialize(top);
        // Saves the write when nothing changed. The comparison is of text, so a file edited by
        // hand is rewritten in this form, without its comment lines, by the next Modify that
        // succeeds, even if fn changed nothing.
        if (text == original) return ERROR_SUCCESS;
        return Save(path, text, pstrError);
    } catch (const std::bad_alloc&) {
        *pstrError = "out of memory";
        return ERROR_OUTOFMEMORY;
    }
}

HRESULT ResultOf(LSTATUS st) {
    switch (st) {
    case ERROR_SUCCESS: return S_OK;
    case ERROR_OUTOFMEMORY: return E_OUTOFMEMORY;
    case ERROR_CANTREAD:
    case ERROR_REGISTRY_CORRUPT: return REGDB_E_READREGDB;
    case ERROR_CANTWRITE: return REGDB_E_WRITEREGDB;
    // Other codes are wrapped as Win32 errors, so the caller still sees which one it was.
    default: return HRESULT_FROM_WIN32(st);
    }
}

// It is also called while handling a failed allocation, so it must not throw; if the copy fails,
// the text is left empty.
void SetError(const std::string& strError) noexcept {
    try {
        t_strError = strError;
    } catch (...) {
        t_strError.clear();
    }
}

// Returns the length without the terminator, or cchBuffer when the text was cut. For abc, a buffer
// of 4 gets it whole and returns 3; a buffer of 3 gets ab and also returns 3. A result equal to
// the buffer size therefore means cut.
DWORD CopyOut(const std::string& str, char* pszBuffer, DWORD cchBuffer) noexcept {
    if (!pszBuffer || cchBuffer == 0) return 0;
    if (str.size() >= cchBuffer) {
        std::memcpy(pszBuffer, str.data(), cchBuffer - 1);
        pszBuffer[cchBuffer - 1] = '\0';
        return cchBuffer;
    }
    std::memcpy(pszBuffer, str.data(), str.size() + 1);
    return static_cast<DWORD>(str.size());
}

DWORD GetError(char* pszBuffer, DWORD cchBuffer) noexcept { return CopyOut(t_strError, pszBuffer, cchBuffer); }

}  // namespace registry

// ---- Reg* functions ----

namespace {

using registry::Key;

// An open key: its root and path. Handles are checked against the live set, so a
// stale or foreign handle gives ERROR_INVALID_HANDLE rather than a crash.
struct OpenKey {
    // A handle holds the path and not a Key*, because each call loads its own tree. The key may be
    // deleted while the handle is open, and the path is looked up anew each time.
    HKEY hRoot;
    std::vector<std::string> aPath;
};

std::mutex g_mxHandles;
std::unordered_set<OpenKey*> g_handles;

// The pointer is looked up in the live set before it is read. The entry is copied out under the
// lock, so another thread may close the handle while the caller goes on with its copy.
bool Resolve(HKEY hKey, OpenKey& out) {
    if (registry::RootName(hKey)) {
        out.hRoot = hKey;
        out.aPath.clear();
        return true;
    }
    std::lock_guard<std::mutex> guard(g_mxHandles);
    OpenKey* p = reinterpret_cast<OpenKey*>(hKey);
    if (!g_handles.count(p)) return false;
    out = *p;
    return true;
}

// hKey plus lpSubKey split at backslashes (empty parts ignored).
LSTATUS Target(HKEY hKey, const char* lpSubKey, OpenKey& out) {
    if (!Resolve(hKey, out)) return ERROR_INVALID_HANDLE;
    if (!lpSubKey) return ERROR_SUCCESS;
    std::string sub(lpSubKey);
    size_t b = 0;
    while (b <= sub.size()) {
        size_t e = sub.find('\\', b);
        if (e == std::string::npos) e = sub.size();
        if (e > b) {
            std::string part = sub.substr(b, e - b);
            if (!registry::IsValidKeyName(part)) return ERROR_INVALID_PARAMETER;
            out.aPath.push_back(std::move(part));
        }
        b = e + 1;
    }
    return ERROR_SUCCESS;
}

// Follows the path from its root. With bCreate it adds what is missing and does not return null;
// without it, the first missing part gives null. *pbCreated becomes true if at least one part
// below the root was new.
Key* Walk(Key& top, const OpenKey& k, bool bCreate, bool* pbCreated = nullptr) {
    Key* p = bCreate ? top.Create(registry::RootName(k.hRoot)) : top.Find(registry::RootName(k.hRoot));
    if (pbCreated) *pbCreated = false;
    for (const std::string& part : k.aPath) {
        if (!p) return nullptr;
        bool bNew = false;
        p = bCreate ? p->Create(part, &bNew) : p->Find(part);
        if (pbCreated && bNew) *pbCreated = true;
    }
    return p;
}

// Root keys always exist, even in an empty file.
bool Exists(Key& top, const OpenKey& k) { return k.aPath.empty() || Walk(top, k, false) != nullptr; }

LSTATUS NewHandle(const OpenKey& k, HKEY* phkResult) {
    OpenKey* p = new (std::nothrow) OpenKey;
    if (!p) return ERROR_OUTOFMEMORY;
    // Copying the path and inserting into the set can both run out of memory; until the insert
    // succeeds nothing else knows p, so it is deleted here.
    try {
        *p = k;
        std::lock_guard<std::mutex> guard(g_mxHandles);
        g_handles.insert(p);
    } catch (const std::bad_alloc&) {
        delete p;
        return ERROR_OUTOFMEMORY;
    }
    *phkResult = reinterpret_cast<HKEY>(p);
    return ERROR_SUCCESS;
}

// Loads the file anew for one call. The error text is dropped, so callers pass on the status code
// alone.
LSTATUS Snapshot(Key& top) {
    std::string error;
    return registry::Read(top, &error);
}

}  // namespace

VANTOR_PLATFORM_API LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD, REGSAM, HKEY* phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    try {
        OpenKey k;
        LSTATUS st = Target(hKey, lpSubKey, k);
        if (st != ERROR_SUCCESS) return st;
        Key top;
        st = Snapshot(top);
        if (st != ERROR_SUCCESS) return st;
        // Opening a missing key fails here and creates nothing; RegCreateKeyExA is the call that
        // adds keys.
        if (!Exists(top, k)) return ERROR_FILE_NOT_FOUND;
        return NewHandle(k, phkResult);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD, char*, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                                            HKEY* phkResult, DWORD* lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    try {
        OpenKey base, k;
        // base is the handle's own key and k the wanted one below it. They are kept apart so that
        // the change can tell a deleted parent from a missing subkey.
        if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
        LSTATUS st = Target(hKey, lpSubKey, k);
        if (st != ERROR_SUCCESS) return st;
        bool bCreated = false;
        std::string error;
        st = registry::Modify(
            [&](Key& top) {
                // Without this test Walk would quietly bring back a key that was deleted while its
                // handle stayed open.
                if (!Exists(top, base)) return ERROR_KEY_DELETED;
                Walk(top, k, true, &bCreated);
                return ERROR_SUCCESS;
            },
            &error);
        if (st != ERROR_SUCCESS) return st;
        // Set only after the change is saved. Creating a\b where a exists but b does not reports a
        // new key.
        if (lpdwDisposition) *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return NewHandle(k, phkResult);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegCloseKey(HKEY hKey) {
    if (registry::RootName(hKey)) return ERROR_SUCCESS;
    OpenKey* p = reinterpret_cast<OpenKey*>(hKey);
    {
        std::lock_guard<std::mutex> guard(g_mxHandles);
        // Taking the pointer out under the lock decides who owns it: if two threads close the same
        // handle, one of them deletes it and the other gets ERROR_INVALID_HANDLE.
        if (!g_handles.erase(p)) return ERROR_INVALID_HANDLE;
    }
    delete p;
    return ERROR_SUCCESS;
}

VANTOR_PLATFORM_API LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    try {
        OpenKey k;
        if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
        Key top;
        const LSTATUS st = Snapshot(top);
        if (st != ERROR_SUCCESS) return st;
        const Key* pKey = Walk(top, k, false);
        if (!pKey) return k.aPath.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const registry::Value* pValue = pKey->FindValue(lpValueName ? lpValueName : "");
        if (!pValue) return ERROR_FILE_NOT_FOUND;
        std::string data = pValue->strData;
        // The terminator counts in the reported size: the text abc needs 4 bytes.
        if (pValue->dwType == REG_SZ || pValue->dwType == REG_EXPAND_SZ) data += '\0';
        if (lpType) *lpType = pValue->dwType;
        if (!lpcbData) return ERROR_SUCCESS;
        const DWORD cbNeeded = static_cast<DWORD>(data.size());
        // The caller's size is saved before it is overwritten with the needed one. With a null
        // lpData this is a plain size query; with too small a buffer the caller gets
        // ERROR_MORE_DATA, the size to allocate, and no data.
        const DWORD cbHave = *lpcbData;
        *lpcbData = cbNeeded;
        if (!lpData) return ERROR_SUCCESS;
        if (cbHave < cbNeeded) return ERROR_MORE_DATA;
        std::memcpy(lpData, data.data(), data.size());
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    try {
        OpenKey k;
        if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
        const std::string name = lpValueName ? lpValueName : "";
        if (!registry::IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
        std::string data(reinterpret_cast<const char*>(lpData), cbData);
        // Keeps the text before the first NUL, so ab with its terminator (cbData 3) is stored as
        // ab. Without a NUL, find returns npos and all bytes are kept. Other types are stored byte
        // for byte.
        if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) data = data.substr(0, data.find('\0'));
        std::string error;
        return registry::Modify(
            [&](Key& top) {
                // Only a root key may be created here, since it counts as existing even when the
                // file has no section for it. A missing ordinary key was deleted after it was
                // opened.
                Key* pKey = Walk(top, k, k.aPath.empty());
                if (!pKey) return ERROR_KEY_DELETED;
                pKey->SetValue(name, dwType, data);
                return ERROR_SUCCESS;
            },
            &error);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD*, char*, DWORD* lpcchClass,
                                          FILETIME* lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    try {
        OpenKey k;
        if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
        Key top;
        const LSTATUS st = Snapshot(top);
        if (st != ERROR_SUCCESS) return st;
        const Key* pKey = Walk(top, k, false);
        if (!pKey) return k.aPath.empty() ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
        // The index follows the stored order of the subkeys, and the file is read again on each
        // call. Deleting a subkey during an enumeration moves the later ones down, so a loop that
        // counts up would skip one.
        if (dwIndex >= pKey->aSubkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& name = pKey->aSubkeys[dwIndex]->strName;
        // On entry *lpcchName includes room for the terminator, on return it does not count it: a
        // name of 3 characters needs 4 and returns 3. With ERROR_MORE_DATA it stays unchanged.
        if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
        std::memcpy(lpName, name.c_str(), name.size() + 1);
        *lpcchName = static_cast<DWORD>(name.size());
        if (lpcchClass) *lpcchClass = 0;
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey) {
    try {
        OpenKey k;
        const LSTATUS st = Target(hKey, lpSubKey, k);
        if (st != ERROR_SUCCESS) return st;
        // With a null or empty lpSubKey the key is emptied but stays, so the caller's handle goes
        // on working; otherwise the named key goes with its subtree.
        const bool bWhole = lpSubKey && *lpSubKey;
        if (bWhole && k.aPath.empty()) return ERROR_ACCESS_DENIED;  // a root key stays
        std::string error;
        return registry::Modify(
            [&](Key& top) {
                if (!bWhole) {
                    Key* pKey = Walk(top, k, false);
                    if (!pKey) return k.aPath.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                    pKey->aSubkeys.clear();
                    pKey->aValues.clear();
                    return ERROR_SUCCESS;
                }
                // Removal works on the parent, so the path is cut by its last part. The test for
                // an empty path above makes end() - 1 and back() valid.
                OpenKey parent{k.hRoot, std::vector<std::string>(k.aPath.begin(), k.aPath.end() - 1)};
                Key* pParent = Walk(top, parent, false);
                if (!pParent || !pParent->Remove(k.aPath.back())) return ERROR_FILE_NOT_FOUND;
                return ERROR_SUCCESS;
            },
            &error);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

// Gives the text of this thread's last registry script. The Reg* functions above keep their error
// text to themselves and do not change it.
VANTOR_PLATFORM_API DWORD PlatformGetRegistrarError(char* pszBuffer, DWORD cchBuffer) {
    return registry::GetError(pszBuffer, cchBuffer);
}

// The length rules are those of CopyOut. Zero also means that no path could be worked out or that
// memory ran out.
VANTOR_PLATFORM_API DWORD PlatformGetRegistryPath(char* pszBuffer, DWORD cchBuffer) {
    try {
        return registry::CopyOut(registry::FilePath(), pszBuffer, cchBuffer);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
