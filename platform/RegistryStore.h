// The registry file inside the platform library: the tree of keys, its REGEDIT4
// text form, and the locked read-modify-write that every change goes through.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vantor_registry.h"

namespace registry {

struct Value {
    std::string strName;  // "" = the default value
    DWORD dwType;
    std::string strData;  // text without terminator for REG_SZ and REG_EXPAND_SZ
};

// Names compare without regard to ASCII case and keep the case they were created with.
struct Key {
    std::string strName;
    std::vector<Value> aValues;
    std::vector<std::unique_ptr<Key>> aSubkeys;

    Key* Find(const std::string& strSub) const;
    // The subkey, appended when missing. Throws std::bad_alloc.
    Key* Create(const std::string& strSub, bool* pbCreated = nullptr);
    // Removes the subkey with everything below it; false when there is none.
    bool Remove(const std::string& strSub);
    const Value* FindValue(const std::string& strValue) const;
    void SetValue(const std::string& strValue, DWORD dwType, std::string strData);
    bool RemoveValue(const std::string& strValue);
};

bool EqualNoCase(const std::string& a, const std::string& b);

// Key names: not empty, no backslash, no control character. Value names: no
// control character. The text form could not hold anything else.
bool IsValidKeyName(const std::string& strName);
bool IsValidValueName(const std::string& strName);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string FormatGuid(const GUID& guid);
bool ParseGuid(const std::string& str, GUID* pGuid);

// The long name of a predefined root key ("HKEY_CLASSES_ROOT"), null for others.
const char* RootName(HKEY hRoot);

// The file in use; "" when no home folder can be found.
std::string FilePath();

// The whole registry: the synthetic top key whose subkeys are the roots by long name.
// Both return ERROR_SUCCESS, ERROR_CANTREAD, ERROR_REGISTRY_CORRUPT, ERROR_CANTWRITE
// or ERROR_OUTOFMEMORY, with a description in *pstrError.
LSTATUS Read(Key& top, std::string* pstrError);
// Runs fn on the file's content under the file lock; when fn succeeds and the
// content changed, writes it whole and renames it into place. A failure of fn
// (its own LSTATUS, or std::bad_alloc) writes nothing.
LSTATUS Modify(const std::function<LSTATUS(Key& top)>& fn, std::string* pstrError);

// The HRESULT for a status of Read or Modify: REGDB_E_READREGDB, REGDB_E_WRITEREGDB, E_OUTOFMEMORY.
HRESULT ResultOf(LSTATUS st);

// The calling thread's text for PlatformGetRegistrarError.
void SetError(const std::string& strError) noexcept;
DWORD GetError(char* pszBuffer, DWORD cchBuffer) noexcept;

// Copies a string out as GetModuleFileNameA does.
DWORD CopyOut(const std::string& str, char* pszBuffer, DWORD cchBuffer) noexcept;

}  // namespace registry
