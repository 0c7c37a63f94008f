// The input recorder: every recorded call goes as a few binary words into a
// buffer allocated when the recording starts; the buffer is turned into log
// lines (record/RecordLog.h) and written when it fills and when the recording
// stops. A warm call costs a clock read and a copy, and allocates nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "record/RecordLog.h"
#include "vantor/com.h"

// Argument wrappers for the kinds the plain C++ types cannot tell apart.
struct RecOut {
    const void* p;
};  // an out-pointer: only whether it was given
struct RecVec {
    const float* p;
};  // an in-vector of three floats, or null
struct RecWindow {
    const void* p;
};
struct RecView {
    const void* p;
};
struct RecSink {
    const void* p;
};  // a timer client, numbered by first appearance
struct RecStr {
    const char* p;
};  // a NUL-terminated string, or null

class CInputRecorder {
public:
    CInputRecorder() noexcept = default;
    CInputRecorder(const CInputRecorder&) = delete;
    CInputRecorder& operator=(const CInputRecorder&) = delete;
    ~CInputRecorder() { (void)Close(); }

    // Opens (creates or truncates) the log and writes its header. E_OUTOFMEMORY
    // when the buffer cannot be had, E_FAIL when the file cannot be opened.
    HRESULT Open(const char* pszPath) noexcept;
    // Writes what is buffered and closes the log: E_FAIL when any write failed
    // (the log is then incomplete).
    HRESULT Close() noexcept;

    template <class... A>
    void Record(RecordMethod eMethod, A... args) noexcept {
        // An entry never straddles a flush: its whole size is known before it is written.
        const size_t nWords = 2 + (size_t{0} + ... + WordsOf(args));
        if (m_nUsed + nWords > kBufferWords) Flush();
        m_puBuffer[m_nUsed] = static_cast<uint32_t>(eMethod);
        m_puBuffer[m_nUsed + 1] = static_cast<uint32_t>(GetTickCount());
        m_nUsed += 2;
        (Put(args), ...);
    }

    // Turns the buffered calls into lines and writes them.
    void Flush() noexcept;

private:
    static constexpr size_t kBufferWords = 16384;  // 64 KiB
    static constexpr int kMaxSinks = 64;

    // Bytes of a string as recorded: up to the NUL, at most one past the limit (the cut mark).
    static size_t StringBytes(const char* p) noexcept {
        size_t n = 0;
        while (n <= kRecordMaxString && p[n] != '\0') ++n;
        return n;
    }
    template <class T>
    static size_t WordsOf(const T& a) noexcept {
        (void)a;
        if constexpr (std::is_same_v<T, RecVec>) return 4;
        else if constexpr (std::is_same_v<T, double>) return 2;
        else if constexpr (std::is_same_v<T, RecStr>) return a.p ? 1 + (StringBytes(a.p) + 3) / 4 : 1;
        else return 1;
    }
    void Word(uint32_t u) noexcept { m_puBuffer[m_nUsed++] = u; }
    template <class T>
    void Put(const T& a) noexcept {
        if constexpr (std::is_same_v<T, float>) {
            uint32_t u;
            std::memcpy(&u, &a, sizeof u);
            Word(u);
        } else if constexpr (std::is_same_v<T, double>) {
            uint32_t u[2];
            std::memcpy(u, &a, sizeof u);
            Word(u[0]);
            Word(u[1]);
        } else if constexpr (std::is_integral_v<T>) {
            Word(static_cast<uint32_t>(a));
        } else if constexpr (std::is_same_v<T, RecVec>) {
            Word(a.p != nullptr);
            for (int i = 0; i < 3; ++i) Put(a.p ? a.p[i] : 0.0f);
        } else if constexpr (std::is_same_v<T, RecSink>) {
            Word(static_cast<uint32_t>(SinkNumber(a.p)));
        } else if constexpr (std::is_same_v<T, RecStr>) {
            PutString(a.p);
        } else {
            static_assert(std::is_same_v<T, RecOut> || std::is_same_v<T, RecWindow> || std::is_same_v<T, RecView>,
                          "an argument kind the log does not know");
            Word(a.p != nullptr);
        }
    }
    // Length word (0xFFFFFFFF for null), then the bytes, padded to whole words.
    void PutString(const char* p) noexcept;
    int SinkNumber(const void* p) noexcept;

    FILE* m_pFile = nullptr;
    uint32_t* m_puBuffer = nullptr;
    // Lines waiting to be written: one fwrite for many lines (stdio locks the file per call).
    char* m_pszText = nullptr;
    static constexpr size_t kTextBytes = 64 * 1024 + kRecordMaxLine;
    size_t m_nUsed = 0;         // words of m_puBuffer in use
    const void* m_apSinks[kMaxSinks] = {};
    int m_nSinks = 0;
    bool m_bWriteFailed = false;
};

// Opens a file by a UTF-8 path (the system's own wide-character call on Windows).
FILE* RecordOpenFile(const char* pszPathUtf8) noexcept;
