// The recorder's log file, opened by a UTF-8 path.
#include <cstdio>

#include "record/Recorder.h"

#ifdef _WIN32
#include <new>

FILE* RecordOpenFile(const char* pszPathUtf8) noexcept {
    if (!pszPathUtf8) return nullptr;
    // The length -1 makes the count take in the terminating zero, so "a.log" gives 6 and the
    // buffer needs no extra element. MB_ERR_INVALID_CHARS turns malformed UTF-8 into 0, hence a
    // null return instead of a file under an altered name.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszPathUtf8, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    wchar_t* pszWide = new (std::nothrow) wchar_t[static_cast<size_t>(n)];
    if (!pszWide) return nullptr;
    FILE* pFile = nullptr;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszPathUtf8, -1, pszWide, n) == n) pFile = _wfopen(pszWide, L"wb");
    delete[] pszWide;
    return pFile;
}
#else
FILE* RecordOpenFile(const char* pszPathUtf8) noexcept {
    if (!pszPathUtf8 || !*pszPathUtf8) return nullptr;
    return std::fopen(pszPathUtf8, "wb");
}
#endif
