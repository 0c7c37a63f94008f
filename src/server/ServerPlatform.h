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
// The first line of a text file, at most cchMax characters with its line end;
// false when the file does not open or holds nothing. Throws std::bad_alloc.
bool ServerReadFirstLine(const std::string& strPath, size_t cchMax, std::string& strLine);

// Runs the library's registry script with MODULE and PRODUCT pasted in as given
// (the caller makes them safe for the script).
HRESULT ServerRunRegistryScript(const std::string& strModule, const std::string& strProduct, bool bRegister);
// Type library 1 of the library file at strPath.
HRESULT ServerLoadTypeLib(const std::string& strPath, ComPtr<ITypeLib>& pTypeLib);
HRESULT ServerRegisterTypeLib(ITypeLib* pTypeLib, const std::string& strPath, const std::string& strHelpDir);
// The system's type-library unregistration, looked up where the system keeps
// it: false when it cannot be found (nothing called), else its result in *phr.
bool ServerUnRegisterTypeLib(const TLIBATTR& attr, HRESULT* phr) noexcept;
