// The product key: the registry key under HKEY_CLASSES_ROOT that holds the
// class key, and the replacement of %PRODUCT% in the registry script.
#pragma once

#include <string>

// The key, worked out at the first call in the process: OVIX_DEVELOPER_ENV if
// set (at most 1023 characters), else the first line of DLLPROD.TXT in the
// folder of strModulePath without its line end (and without a leading UTF-8
// byte-order mark), else "CLSID". Throws std::bad_alloc.
std::string ServerProductKey(const std::string& strModulePath);

// Whether the key may go into the registry script: not empty, and only ASCII
// letters, digits, '_', '-', '.' and spaces.
bool IsSafeProductKey(const std::string& strKey) noexcept;

// The module path as a quoted string of the registry script (a single quote
// doubled); false for a path with a control character, which the registry
// cannot hold as written. Throws std::bad_alloc.
bool EscapeModulePath(const std::string& strPath, std::string& strEscaped);

// The folder of a path, up to and including its last '\', '/' or ':'; "" when there is none.
std::string PathFolder(const std::string& strPath, const char* pszSeparators);
