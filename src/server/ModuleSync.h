// The module's lock count and critical section: the system's interlocked
// operations and critical section on Windows, their standard-library
// counterparts elsewhere.
#pragma once

#include "vantor/com.h"

#ifndef _WIN32
#include <atomic>
#include <mutex>
#endif

// A 32-bit count that any thread may change.
class CInterlockedCount {
public:
    CInterlockedCount() noexcept = default;
    CInterlockedCount(const CInterlockedCount&) = delete;
    CInterlockedCount& operator=(const CInterlockedCount&) = delete;

#ifdef _WIN32
    LONG operator++() noexcept { return InterlockedIncrement(&m_n); }
    LONG operator--() noexcept { return InterlockedDecrement(&m_n); }
    LONG load() const noexcept { return InterlockedCompareExchange(&m_n, 0, 0); }

private:
    mutable volatile LONG m_n = 0;
#else
    LONG operator++() noexcept { return ++m_n; }
    LONG operator--() noexcept { return --m_n; }
    LONG load() const noexcept { return m_n.load(); }

private:
    std::atomic<LONG> m_n{0};
#endif
};

// Lockable (std::lock_guard); not recursive by contract, though the Windows one is.
class CCriticalSection {
public:
#ifdef _WIN32
    CCriticalSection() noexcept { InitializeCriticalSection(&m_cs); }
    ~CCriticalSection() { DeleteCriticalSection(&m_cs); }
    void lock() noexcept { EnterCriticalSection(&m_cs); }
    void unlock() noexcept { LeaveCriticalSection(&m_cs); }
#else
    CCriticalSection() noexcept = default;
    void lock() { m_mx.lock(); }
    void unlock() noexcept { m_mx.unlock(); }
#endif
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

private:
#ifdef _WIN32
    CRITICAL_SECTION m_cs;
#else
    std::mutex m_mx;
#endif
};
