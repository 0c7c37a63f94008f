// Helpers for tests of the registry file, registration and COM creation:
// temporary folders and registry files, reading keys back, copies of
// libvantor, and child processes with an environment of their own.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vantor_registry.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

extern char** environ;

namespace regtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempDir {
public:
    explicit CTempDir(const std::string& strLabel = "vantor") {
        std::string pattern = (std::filesystem::temp_directory_path() / (strLabel + "-XXXXXX")).string();
        if (mkdtemp(&pattern[0])) m_strPath = pattern;
    }
    ~CTempDir() {
        std::error_code ec;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

inline std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& strPath, const std::string& strText) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strText;
}

// Sets an environment variable for the lifetime of the object (nullopt unsets it).
class CScopedEnv {
public:
    CScopedEnv(const char* pszName, const std::optional<std::string>& value) : m_strName(pszName) {
        if (const char* pszOld = std::getenv(pszName)) m_old = std::string(pszOld);
        if (value)
            setenv(pszName, value->c_str(), 1);
        else
            unsetenv(pszName);
    }
    ~CScopedEnv() {
        if (m_old)
            setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

// A registry file of the test's own: VANTOR_REGISTRY points into a temporary folder.
class CTempRegistry {
public:
    CTempRegistry() : m_dir("vantor-registry"), m_env("VANTOR_REGISTRY", m_dir / "registry.reg") {}
    std::string Path() const { return m_dir / "registry.reg"; }
    std::string Text() const { return ReadFile(Path()); }

private:
    CTempDir m_dir;
    CScopedEnv m_env;
};

// The default value (pszValue null) or a named REG_SZ value of HKCR\strKey.
inline std::optional<std::string> RegString(const std::string& strKey, const char* pszValue = nullptr) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return std::nullopt;
    DWORD dwType = 0, cb = 0;
    std::optional<std::string> result;
    if (RegQueryValueExA(hKey, pszValue, nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS && dwType == REG_SZ) {
        std::string data(cb, '\0');
        if (RegQueryValueExA(hKey, pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(&data[0]), &cb) == ERROR_SUCCESS)
            result = data.substr(0, data.find('\0'));
    }
    RegCloseKey(hKey);
    return result;
}

inline bool RegKeyExists(const std::string& strKey) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    RegCloseKey(hKey);
    return true;
}

// The subkeys of HKCR\strKey ("" = HKCR itself), in order.
inline std::vector<std::string> RegSubkeys(const std::string& strKey) {
    std::vector<std::string> names;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, strKey.empty() ? nullptr : strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        char szName[512];
        DWORD cch = sizeof szName;
        if (RegEnumKeyExA(hKey, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(szName, cch);
    }
    RegCloseKey(hKey);
    return names;
}

// Creates HKCR\strKey and sets its default value (or a named one).
inline void RegSetString(const std::string& strKey, const char* pszValue, const std::string& strData) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(hKey, pszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(strData.c_str()), static_cast<DWORD>(strData.size() + 1));
    RegCloseKey(hKey);
}

inline std::string GuidString(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// The file of the loaded module that holds pAddress.
inline std::string ModulePathOf(const void* pAddress) {
    HMODULE hModule = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(pAddress), &hModule))
        return std::string();
    char szPath[4096];
    const DWORD n = GetModuleFileNameA(hModule, szPath, sizeof szPath);
    return n && n < sizeof szPath ? std::string(szPath, n) : std::string();
}

// The libvantor this test program is linked with.
inline std::string LinkedLibvantorPath() { return ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)); }

// A copy of libvantor in strDir (which it creates); returns the copy's path.
inline std::string CopyLibvantor(const std::string& strDir) {
    std::filesystem::create_directories(strDir);
    const std::string target = strDir + "/libvantor.so";
    std::filesystem::copy_file(LinkedLibvantorPath(), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// ---- child processes ----

struct ProcessResult {
    int nExit = -1;  // the exit status, -1 when the child did not exit normally
    std::string strOutput;  // standard output and error together
};

// A running child whose output goes to a pipe.
class CChild {
public:
    // env: variables to set (a value) or remove (nullopt) on top of this process's environment.
    CChild(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env) {
        std::vector<std::string> vars;
        for (char** pp = environ; *pp; ++pp) {
            const std::string var(*pp);
            if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
        }
        for (const auto& [name, value] : env)
            if (value) vars.push_back(name + "=" + *value);
        std::vector<char*> envp, args;
        for (std::string& v : vars) envp.push_back(&v[0]);
        envp.push_back(nullptr);
        std::vector<std::string> argCopy(argv);
        for (std::string& a : argCopy) args.push_back(&a[0]);
        args.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
    }
    ~CChild() { Wait(); }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    ProcessResult Wait() {
        if (m_fd >= 0) {
            char buf[4096];
            ssize_t n;
            while ((n = read(m_fd, buf, sizeof buf)) > 0) m_result.strOutput.append(buf, static_cast<size_t>(n));
            close(m_fd);
            m_fd = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) m_result.nExit = WEXITSTATUS(status);
            m_pid = -1;
        }
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    ProcessResult m_result;
};

}  // namespace regtest
