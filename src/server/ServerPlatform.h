// What registration needs from the system: the module, the registrar, type
// libraries. Strings are UTF-8 on every platform.
#pragma once

#include <string>

#include "platform/vantor_registry.h"
#include "vantor/ComPtr.h"

using vantor::ComPtr;
using vantor::QueryTo;

// This library's module instance.
HINSTANCE ServerModuleInstance() noexcept;
// This library's full path; E_FAIL when it cannot be found. Throws std::bad_alloc.
HRESULT ServerModuleFileName(std::string& strPath);
// The first cbMax bytes of a file (fewer when it is shorter), read as bytes;
// false when the file does not open. Throws std::bad_alloc.
bool ServerReadFileStart(const std::string& strPath, size_t cbMax, std::string& strBytes);
// Gives the reason of a failed registration where the registrar's tool shows it.
void ServerReportError(const std::string& strText) noexcept;

// Makes the registry changes that follow, up to ServerEndRegistryChange, one
// change that is written at its end or not at all; the result of starting it
// in *phr (a failure then fails every step). False where the system has no
// such change: a failed registration is then undone step by step.
bool ServerBeginRegistryChange(HRESULT* phr) noexcept;
// Writes the change (bCommit) or drops it; its first failure.
HRESULT ServerEndRegistryChange(bool bCommit) noexcept;

// Runs the library's registry script with MODULE and PRODUCT pasted in as given
// (the caller makes them safe for the script).
HRESULT ServerRunRegistryScript(const std::string& strModule, const std::string& strProduct, bool bRegister);
// Type library 1 of the library file at strPath.
HRESULT ServerLoadTypeLib(const std::string& strPath, ComPtr<ITypeLib>& pTypeLib);
HRESULT ServerRegisterTypeLib(ITypeLib* pTypeLib, const std::string& strPath, const std::string& strHelpDir);
// The system's type-library unregistration, looked up where the system keeps
// it: false when it cannot be found (nothing called), else its result in *phr.
bool ServerUnRegisterTypeLib(const TLIBATTR& attr, HRESULT* phr) noexcept;
