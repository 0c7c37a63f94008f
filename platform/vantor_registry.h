// Modules, registry, registrar and type libraries.
//
// On Windows this pulls in the system headers: the names below are the
// system's own. Elsewhere the platform library provides them over a registry
// file, for the component's registration and for hosts that look entries up.
// Strings are UTF-8 on this platform (the "A" functions), since file paths are
// byte strings.
#pragma once

#include "vantor/com.h"

#ifdef _WIN32

#include <oleauto.h>

#else  // !_WIN32

// ---- modules ----

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// The loaded module holding the address lpModuleName (with ..._FROM_ADDRESS),
// or the main program for a null name. Modules carry no reference count of
// their own here, so ..._UNCHANGED_REFCOUNT is required; FALSE otherwise, for
// an address in no module, or for a module looked up by name.
VANTOR_PLATFORM_API BOOL GetModuleHandleExA(DWORD dwFlags, const char* lpModuleName, HMODULE* phModule);
// The module's full path into lpFilename (nSize bytes with the terminator).
// Returns the length without the terminator; nSize when the path was cut to
// fit (terminated); 0 for an unknown module.
VANTOR_PLATFORM_API DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize);

// ---- registry ----
// Keys and values live in one REGEDIT4 text file: the path in VANTOR_REGISTRY,
// else $XDG_DATA_HOME/vantor/registry.reg, else ~/.local/share/vantor/registry.reg;
// a symbolic link there is followed. Its parse is kept until the file changes.
// Every change is one locked read-modify-write of the whole file, written to a
// temporary file in the same folder (with the mode and owner of the file it
// replaces), synced and renamed into place, so readers always see a complete
// file and concurrent writers lose nothing. Sections of keys that a change
// leaves alone keep their text byte for byte (comments, blank lines, line
// ends). Refused with a message (PlatformGetRegistrarError after a registrar
// call): anything but a regular file, a file over 64 MB, and for changes a
// file that is read-only, not writable by the user or owned by another user.
// Key and value names compare without regard to ASCII case. A key handle names
// a key path; what it finds is the file's content at each call.

typedef LONG LSTATUS;
typedef DWORD REGSAM;
struct HKEY__;
typedef HKEY__* HKEY;
struct SECURITY_ATTRIBUTES;
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADKEY 1010L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
VANTOR_PLATFORM_API LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
// Opens a key, creating it and any missing parents.
VANTOR_PLATFORM_API LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass, DWORD dwOptions,
                                            REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, HKEY* phkResult,
                                            DWORD* lpdwDisposition);
VANTOR_PLATFORM_API LSTATUS RegCloseKey(HKEY hKey);
// A value (null or "" = the default value). REG_SZ data comes with its terminator.
VANTOR_PLATFORM_API LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                                             DWORD* lpcbData);
// REG_SZ and REG_EXPAND_SZ data are text up to the first terminator; other
// types are stored as the bytes given.
VANTOR_PLATFORM_API LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                           DWORD cbData);
// Subkeys in the order they were created; lpClass and lpftLastWriteTime are not kept.
VANTOR_PLATFORM_API LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved, char* lpClass,
                                          DWORD* lpcchClass, FILETIME* lpftLastWriteTime);
// Deletes the subkey with everything below it (lpSubKey null: everything below hKey).
VANTOR_PLATFORM_API LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey);

// ---- registrar ----

struct PlatformRegistrarReplacement {
    const char* pszKey;    // without the percent signs
    const char* pszValue;  // pasted into the script as raw text
};

// Runs a registry script in the Windows registrar's syntax against the registry
// file: root keys HKCR, HKCU, HKLM (or their long names); keys with an optional
// "= s 'text'" or "= d number" default value and an optional { } block of
// subkeys; "val name = s|d ..." values; the key flags NoRemove, ForceRemove and
// Delete; 'quoted names' with '' for a quote. %KEY% is replaced from the table
// before parsing and %% stands for one percent sign.
// Register: keys are created and values set; a ForceRemove or Delete key is
// first deleted with everything below it. Unregister: values named by the
// script are deleted; a ForceRemove key goes with everything below it; a plain
// key goes once nothing is left below it; NoRemove keys stay.
// The whole script is one change of the file: a malformed script gives
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA), an unknown replacement
// HRESULT_FROM_WIN32(ERROR_BADKEY), an unreadable or corrupt registry file
// REGDB_E_READREGDB and a failed write REGDB_E_WRITEREGDB; in each case nothing
// is written, and PlatformGetRegistrarError describes the failure.
VANTOR_PLATFORM_API HRESULT PlatformRunRegistryScript(const char* pszScript, const PlatformRegistrarReplacement* pReplacements,
                                                      DWORD nReplacements, BOOL bRegister);
// Makes the calling thread's following changes of the registry file (Reg*,
// registry scripts, type libraries) one change: the file lock is taken and the
// file read here, every change applies to that one copy (and this thread's
// reads see it), and PlatformEndRegistryChange(TRUE) writes it once, so an
// interruption leaves either the file before or the file after. Other
// changes, in this process or another, wait meanwhile. Once a step has failed
// every later step fails with the same result and nothing will be written;
// PlatformEndRegistryChange(FALSE) drops the copy. Both return the change's
// first failure (as for PlatformRunRegistryScript), and after a failure
// PlatformGetRegistrarError describes that first failure. Pairs may nest: the
// outermost end writes.
VANTOR_PLATFORM_API HRESULT PlatformBeginRegistryChange(void);
VANTOR_PLATFORM_API HRESULT PlatformEndRegistryChange(BOOL bCommit);
// The calling thread's description of its last failed PlatformRunRegistryScript,
// RegisterTypeLib or UnRegisterTypeLib ("" after a success). Returns the length
// without the terminator; the text is cut to fit cchBuffer.
VANTOR_PLATFORM_API DWORD PlatformGetRegistrarError(char* pszBuffer, DWORD cchBuffer);
// Sets that description, for a library's registration to explain what it
// refused before any registrar call (null or "" clears it).
VANTOR_PLATFORM_API void PlatformSetRegistrarError(const char* pszText);
// The registry file in use (see above), as for GetModuleFileNameA.
VANTOR_PLATFORM_API DWORD PlatformGetRegistryPath(char* pszBuffer, DWORD cchBuffer);

// ---- type libraries ----
// A type library here carries its attributes and its name and help string;
// registration writes HKCR\TypeLib\{guid}\major.minor = help string, with the
// subkeys lcid\kind = path (kind "linux" for SYS_LINUX), FLAGS and HELPDIR.

typedef DWORD LCID;
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3, SYS_LINUX = 4 };

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

#define TYPE_E_REGISTRYACCESS VANTOR_HR(0x8002801Cu)

VANTOR_DECLARE_IID(ITypeLib, 0x00020402, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// The part of a type library that registration uses.
struct ITypeLib : IUnknown {
    // The attributes, valid until ReleaseTLibAttr.
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    // The library's name and help string (index -1; each pointer may be null),
    // owned by the type library and valid while it lives.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentationA(INT index, const char** ppszName, const char** ppszDocString) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;

protected:
    ~ITypeLib() = default;
};

// A type library with the given attributes, name and help string (copied).
VANTOR_PLATFORM_API HRESULT PlatformCreateTypeLib(const TLIBATTR* pAttr, const char* pszName, const char* pszDocString, ITypeLib** pptlib);
// Writes the TypeLib keys for the library, registered at szFullPath with help
// folder szHelpDir (may be null). Failures as for PlatformRunRegistryScript.
VANTOR_PLATFORM_API HRESULT RegisterTypeLib(ITypeLib* ptlib, const char* szFullPath, const char* szHelpDir);
// Removes the kind's entry and, once nothing else is registered for that
// version, the version key and then the library key. TYPE_E_REGISTRYACCESS
// when the library is not registered for that kind.
VANTOR_PLATFORM_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);

#endif  // _WIN32
