// CVantorArray: a growable array of plain values (handles, pointers).
// Appending to a full array grows the capacity to twice its value, or to the
// needed size if larger; removal moves later entries down. Growth that would
// overflow the 32-bit count, or an allocation that fails, is refused with
// E_OUTOFMEMORY and leaves the array as it was.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "vantor/com.h"

// The one growth rule of the component's arrays: the capacity that holds nNeeded
// entries of cbEntry bytes, twice the present capacity or the needed size if
// larger, at most the 32-bit count; 0 when that cannot be had (E_OUTOFMEMORY).
inline LONG GrownCapacity(LONG nCapacity, int64_t nNeeded, size_t cbEntry) noexcept {
    constexpr int64_t kMax = std::numeric_limits<LONG>::max();
    if (nNeeded > kMax) return 0;
    int64_t nNew = static_cast<int64_t>(nCapacity) * 2;
    if (nNew < nNeeded) nNew = nNeeded;
    if (nNew > kMax) nNew = kMax;
    if (static_cast<uint64_t>(nNew) > SIZE_MAX / cbEntry) return 0;
    return static_cast<LONG>(nNew);
}

template <class T>
class CVantorArray {
    static_assert(std::is_trivially_copyable<T>::value, "CVantorArray holds plain values");

public:
    CVantorArray() noexcept = default;
    CVantorArray(const CVantorArray&) = delete;
    CVantorArray& operator=(const CVantorArray&) = delete;
    ~CVantorArray() { RemoveAll(); }

    LONG GetCount() const noexcept { return m_nCount; }
    LONG GetCapacity() const noexcept { return m_nCapacity; }
    T& operator[](LONG i) noexcept { return m_pData[i]; }
    const T& operator[](LONG i) const noexcept { return m_pData[i]; }
    T* GetData() noexcept { return m_pData; }

    HRESULT Add(T value) noexcept {
        if (m_nCount == m_nCapacity) {
            HRESULT hr = Grow(m_nCount + static_cast<int64_t>(1));
            if (FAILED(hr)) return hr;
        }
        m_pData[m_nCount++] = value;
        return S_OK;
    }

    // Index of the first entry equal to value, or -1.
    LONG Find(const T& value) const noexcept {
        for (LONG i = 0; i < m_nCount; ++i)
            if (m_pData[i] == value) return i;
        return -1;
    }

    void RemoveAt(LONG i) noexcept {
        if (i < 0 || i >= m_nCount) return;
        if (i + 1 < m_nCount)
            std::memmove(m_pData + i, m_pData + i + 1, static_cast<size_t>(m_nCount - i - 1) * sizeof(T));
        --m_nCount;
    }

    // Removes the first entry equal to value; true when one was found.
    bool Remove(const T& value) noexcept {
        LONG i = Find(value);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    void RemoveAll() noexcept {
        std::free(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

private:
    HRESULT Grow(int64_t nNeeded) noexcept {
        const LONG nNew = GrownCapacity(m_nCapacity, nNeeded, sizeof(T));
        if (nNew == 0) return E_OUTOFMEMORY;
        void* p = std::realloc(m_pData, static_cast<size_t>(nNew) * sizeof(T));
        if (!p) return E_OUTOFMEMORY;
        m_pData = static_cast<T*>(p);
        m_nCapacity = nNew;
        return S_OK;
    }

    T* m_pData = nullptr;
    LONG m_nCount = 0;
    LONG m_nCapacity = 0;
};
