// The product key: the registry key under HKEY_CLASSES_ROOT that holds the
// class key, and the replacement of %PRODUCT% in the registry script.
#pragma once

#include <string>

// The key, worked out at the first call in the process: OVIX_DEVELOPER_ENV if
// set (at most 1023 characters), else the first line of DLLPROD.TXT in the
// folder of strModulePath without its line end, else "CLSID". The file is read
// as bytes: UTF-8 (a leading byte-order mark dropped), or UTF-16 when it starts
// with a UTF-16 byte-order mark. Returns false with the reason in strWhy when
// the key cannot be used: a NUL byte, text that is not UTF-8 (or UTF-16), or
// any key that IsSafeProductKey refuses. Throws std::bad_alloc.
bool ServerProductKey(const std::string& strModulePath, std::string& strKey, std::string& strWhy);

// Whether the key may go into the registry script: only ASCII letters, digits,
// '_', '-', '.' and spaces, not empty once leading and trailing spaces are
// taken off, and not "." or "..". The reason in *pstrWhy when refused.
bool IsSafeProductKey(const std::string& strKey, std::string* pstrWhy = nullptr);

// The module path as a quoted string of the registry script (a single quote
// doubled); false for a path with a control character, which the registry
// cannot hold as written. Throws std::bad_alloc.
bool EscapeModulePath(const std::string& strPath, std::string& strEscaped);

// The folder of a path, up to and including its last '\', '/' or ':'; "" when there is none.
std::string PathFolder(const std::string& strPath, const char* pszSeparators);
