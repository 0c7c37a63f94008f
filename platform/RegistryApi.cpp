// The Reg* functions over the registry file, and the calls that make several
// changes one.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "RegistryStore.h"

// ---- Reg* functions ----

namespace {

using registry::Key;

// An open key: its root and path. Handles are checked against the live set, so a
// stale or foreign handle gives ERROR_INVALID_HANDLE rather than a crash.
struct OpenKey {
    // A handle for which RootName gives a name, since Resolve stores no other kind. With an empty
    // aPath the record means the root key itself.
    HKEY hRoot;
    std::vector<std::string> aPath;
};

// Guards g_handles and the records it points to. RegCloseKey removes a record under this lock
// before deleting it.
std::mutex g_mxHandles;
std::unordered_set<OpenKey*> g_handles;

// Copies the record out instead of returning a pointer, so a RegCloseKey on another thread cannot
// free it while the caller works with it.
bool Resolve(HKEY hKey, OpenKey& out) {
    if (registry::RootName(hKey)) {
        out.hRoot = hKey;
        out.aPath.clear();
        return true;
    }
    std::lock_guard<std::mutex> guard(g_mxHandles);
    OpenKey* p = reinterpret_cast<OpenKey*>(hKey);
    // Until this test passes, p is only a number to compare. Reading through it earlier could
    // touch freed or foreign memory.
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
    // For A\\B (size 4) the parts are [0,1) "A", [2,2) skipped and [3,4) "B"; then b is 5 and the
    // loop ends. A trailing backslash likewise adds nothing.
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
    // The limit covers the whole path, the handle's own parts included, so opening step by step
    // through handles cannot go deeper than one long path.
    return out.aPath.size() > registry::kMaxKeyDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Without bCreate, the first missing key ends the walk with null. With it, missing keys are made
// on the way, and *pbCreated becomes true if at least one part below the root was new; making the
// root's own entry is not counted.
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

// The key, for reading.
const Key* Lookup(const Key& top, const OpenKey& k) {
    // The result points into top, so a caller must hold its snapshot for as long as it uses the
    // key.
    const Key* p = top.Find(registry::RootName(k.hRoot));
    for (const std::string& part : k.aPath) {
        if (!p) return nullptr;
        p = p->Find(part);
    }
    return p;
}

// Root keys always exist, even in an empty file.
bool Exists(const Key& top, const OpenKey& k) { return k.aPath.empty() || Lookup(top, k) != nullptr; }

// The handle's value is the record's address, valid from its entry in g_handles until RegCloseKey.
// If the insert throws, the set is unchanged and the record is still ours to delete.
LSTATUS NewHandle(const OpenKey& k, HKEY* phkResult) {
    OpenKey* p = new (std::nothrow) OpenKey;
    if (!p) return ERROR_OUTOFMEMORY;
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

// Inside a change on this thread this gives the change's own copy, so reads see steps not yet
// written. After a failed step it gives that failure's status instead.
LSTATUS Snapshot(std::shared_ptr<const registry::Document>& pDoc) {
    std::string error;
    return registry::Snapshot(pDoc, &error);
}

}  // namespace

// The handle keeps a path, not a Key or a snapshot. Existence is checked here only for the moment
// of opening; later calls look the path up again and may find the key deleted.
VANTOR_PLATFORM_API LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD, REGSAM, HKEY* phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    try {
        OpenKey k;
        LSTATUS st = Target(hKey, lpSubKey, k);
        if (st != ERROR_SUCCESS) return st;
        std::shared_ptr<const registry::Document> pDoc;
        st = Snapshot(pDoc);
        if (st != ERROR_SUCCESS) return st;
        if (!Exists(pDoc->top, k)) return ERROR_FILE_NOT_FOUND;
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
        // Resolved apart from k so that the change below can tell a deleted base key from a
        // missing subkey.
        if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
        LSTATUS st = Target(hKey, lpSubKey, k);
        if (st != ERROR_SUCCESS) return st;
        bool bCreated = false;
        std::string error;
        st = registry::Modify(
            [&](Key& top) {
                // Without this check, Walk would silently bring a deleted base key back as a
                // parent of the new one.
                if (!Exists(top, base)) return ERROR_KEY_DELETED;
                Walk(top, k, true, &bCreated);
                return ERROR_SUCCESS;
            },
            &error);
        if (st != ERROR_SUCCESS) return st;
        if (lpdwDisposition) *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return NewHandle(k, phkResult);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

VANTOR_PLATFORM_API LSTATUS RegCloseKey(HKEY hKey) {
    // Root handles have no record in g_handles, so there is nothing to free.
    if (registry::RootName(hKey)) return ERROR_SUCCESS;
    OpenKey* p = reinterpret_cast<OpenKey*>(hKey);
    {
        std::lock_guard<std::mutex> guard(g_mxHandles);
        // The erase decides the winner: of two threads closing the same handle, one gets past here
        // and deletes.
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
        std::shared_ptr<const registry::Document> pDoc;
        const LSTATUS st = Snapshot(pDoc);
        if (st != ERROR_SUCCESS) return st;
        const Key* pKey = Lookup(pDoc->top, k);
        // A root absent from the file still counts as existing, so only its value is missing. For
        // other paths the key has gone since it was opened.
        if (!pKey) return k.aPath.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        const registry::Value* pValue = pKey->FindValue(lpValueName ? lpValueName : "");
        if (!pValue) return ERROR_FILE_NOT_FOUND;
        std::string data = pValue->strData;
        // RegSetValueExA stores strings without their terminator, so it is put back and counted:
        // "abc" needs 4 bytes.
        if (pValue->dwType == REG_SZ || pValue->dwType == REG_EXPAND_SZ) data += '\0';
        if (lpType) *lpType = pValue->dwType;
        if (!lpcbData) return ERROR_SUCCESS;
        const DWORD cbNeeded = static_cast<DWORD>(data.size());
        // Read before the needed size overwrites it. With 3 bytes offered for "abc", the caller
        // gets 4 in *lpcbData, ERROR_MORE_DATA and an untouched buffer.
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
        // Cuts at the first NUL: the 4 bytes "abc\0" are kept as 3. With no NUL, find gives npos
        // and substr keeps everything.
        if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) data = data.substr(0, data.find('\0'));
        std::string error;
        return registry::Modify(
            [&](Key& top) {
                // Only a root may be made here, as it exists even without an entry in the file. A
                // deleted subkey must give ERROR_KEY_DELETED, not reappear.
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
        std::shared_ptr<const registry::Document> pDoc;
        const LSTATUS st = Snapshot(pDoc);
        if (st != ERROR_SUCCESS) return st;
        const Key* pKey = Lookup(pDoc->top, k);
        if (!pKey) return k.aPath.empty() ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
        // Each call takes a new snapshot, so an index holds its meaning only while the subkeys
        // stay unchanged between calls.
        if (dwIndex >= pKey->Subkeys().size()) return ERROR_NO_MORE_ITEMS;
        const std::string& name = pKey->Subkeys()[dwIndex]->strName;
        // The size passed in includes the terminator, the one passed back does not: "abc" needs at
        // least 4 and returns 3.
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
        // A null or empty lpSubKey empties the key but keeps it; otherwise the named key goes too.
        const bool bWhole = lpSubKey && *lpSubKey;
        // Reached with a root handle and a subkey of backslashes only. It also ensures that end()
        // - 1 and back() below have an element.
        if (bWhole && k.aPath.empty()) return ERROR_ACCESS_DENIED;  // a root key stays
        std::string error;
        return registry::Modify(
            [&](Key& top) {
                if (!bWhole) {
                    Key* pKey = Walk(top, k, false);
                    // A root without an entry is already empty, so clearing it succeeds.
                    if (!pKey) return k.aPath.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                    pKey->Clear();
                    return ERROR_SUCCESS;
                }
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

// Each call needs its PlatformEndRegistryChange on the same thread, even when it fails: the depth
// is raised first, and a failed change stays open, refusing steps, until its outermost end. Until
// then a successful one holds the write lock.
VANTOR_PLATFORM_API HRESULT PlatformBeginRegistryChange(void) {
    registry::SetError(std::string());
    const LSTATUS st = registry::BeginChange();
    return registry::ResultOf(st);
}

// Only the outermost end writes. An inner end with FALSE fails the whole change, so a later TRUE
// writes nothing.
VANTOR_PLATFORM_API HRESULT PlatformEndRegistryChange(BOOL bCommit) {
    std::string error;
    const LSTATUS st = registry::EndChange(bCommit != FALSE, &error);
    // After the outermost end no change is active, so this replaces the thread's text with the
    // first failure's, or clears it on success.
    registry::SetError(error);
    return registry::ResultOf(st);
}

VANTOR_PLATFORM_API void PlatformSetRegistrarError(const char* pszText) {
    try {
        // Making the string can throw before SetError is entered, hence the handler. Within a
        // change, the first text that is not empty stays.
        registry::SetError(pszText ? pszText : "");
    } catch (const std::bad_alloc&) {
        registry::SetError(std::string());
    }
}

// A result equal to cchBuffer means the text was cut: "abc" gives 3 with room for 4, but "ab" and
// 3 with room for 3. Reading does not clear the text.
VANTOR_PLATFORM_API DWORD PlatformGetRegistrarError(char* pszBuffer, DWORD cchBuffer) {
    return registry::GetError(pszBuffer, cchBuffer);
}

// Gives the path as configured, before symbolic links are followed and whether or not the file
// exists; 0 if there is none.
VANTOR_PLATFORM_API DWORD PlatformGetRegistryPath(char* pszBuffer, DWORD cchBuffer) {
    try {
        return registry::CopyOut(registry::FilePath(), pszBuffer, cchBuffer);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
