#include "server/ProductKey.h"

#include <cstdlib>
#include <mutex>

#include "server/ServerPlatform.h"

namespace {

constexpr size_t kProductKeyMax = 1023;

std::mutex g_mxProductKey;
bool g_bProductKeyKnown = false;
std::string g_strProductKey;

#ifdef _WIN32
constexpr const char* kFolderSeparators = "\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

std::string WorkOutProductKey(const std::string& strModulePath) {
    if (const char* pszEnv = std::getenv("OVIX_DEVELOPER_ENV")) return std::string(pszEnv).substr(0, kProductKeyMax);
    std::string line;
    if (!ServerReadFirstLine(PathFolder(strModulePath, kFolderSeparators) + "DLLPROD.TXT", kProductKeyMax, line)) return "CLSID";
    // The line end is not part of the name, nor is a byte-order mark that an editor put first.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string ServerProductKey(const std::string& strModulePath) {
    std::lock_guard<std::mutex> guard(g_mxProductKey);
    if (!g_bProductKeyKnown) {
        g_strProductKey = WorkOutProductKey(strModulePath);
        g_bProductKeyKnown = true;
    }
    return g_strProductKey;
}

bool IsSafeProductKey(const std::string& strKey) noexcept {
    if (strKey.empty()) return false;
    for (char c : strKey) {
        const bool bSafe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                           c == '.' || c == ' ';
        if (!bSafe) return false;
    }
    return true;
}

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

std::string PathFolder(const std::string& strPath, const char* pszSeparators) {
    const size_t i = strPath.find_last_of(pszSeparators);
    return i == std::string::npos ? std::string() : strPath.substr(0, i + 1);
}
