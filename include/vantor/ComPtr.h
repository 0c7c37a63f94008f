// vantor::ComPtr: the one smart pointer for interface references.
//
// Every AddRef a holder makes is matched by exactly one Release, made here and
// nowhere else. Hosts may use it for their own interface references; it depends
// only on com.h and the standard library.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>

#include "vantor/com.h"

namespace vantor {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) noexcept : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(const ComPtr& o) noexcept : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept {
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr Adopt(T* p) noexcept {
        ComPtr r;
        r.m_p = p;
        return r;
    }

    // Releases what is held; the pointer is empty before the Release runs, so a
    // re-entrant call during that Release sees no stale reference.
    void Reset() noexcept {
        T* p = m_p;
        m_p = nullptr;
        if (p) p->Release();
    }
    // Gives the held reference to the caller, who then owns its Release.
    T* Detach() noexcept {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Swap(ComPtr& o) noexcept { std::swap(m_p, o.m_p); }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Out-parameter use: the pointer must be empty, so no live reference is overwritten.
    T** operator&() noexcept {
        assert(m_p == nullptr && "ComPtr used as out-parameter while holding a reference");
        return &m_p;
    }
    // Out-parameter use after releasing what is held.
    T** ReleaseAndGetAddressOf() noexcept {
        Reset();
        return &m_p;
    }

    // Queries the held object for U into out (which is emptied first).
    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        out.Reset();
        if (!m_p) return E_NOINTERFACE;
        return m_p->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
    }

    // Hands a new reference to a caller's out-parameter (null when empty).
    HRESULT CopyTo(T** pp) const noexcept {
        if (!pp) return E_POINTER;
        *pp = m_p;
        if (m_p) m_p->AddRef();
        return S_OK;
    }

    bool operator==(const ComPtr& o) const noexcept { return m_p == o.m_p; }
    bool operator!=(const ComPtr& o) const noexcept { return m_p != o.m_p; }

private:
    T* m_p = nullptr;
};

// Queries any interface pointer for U into out (which is emptied first);
// E_NOINTERFACE for a null p.
template <class U, class T>
HRESULT QueryTo(T* p, ComPtr<U>& out) noexcept {
    out.Reset();
    if (!p) return E_NOINTERFACE;
    return p->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

}  // namespace vantor
