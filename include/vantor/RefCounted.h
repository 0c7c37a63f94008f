// vantor::RefCounted: the reference count and QueryInterface of a host object
// written once. An object derives from RefCounted<Its, Interfaces...> and
// answers every interface in the list (the first is its identity); it starts
// with one reference, which the creator adopts (ComPtr<T>::Adopt), and deletes
// itself when the last one is released.
//
//   class CUnits final : public vantor::RefCounted<CUnits, IHostUnitsSource> {
//       HRESULT STDMETHODCALLTYPE GetUnits(INT* p) override { ... }
//   };
//
// Derived is final (it is deleted as itself). An object that offers an
// interface only at times overrides QueryInterface with its own InterfaceMap.
// Objects that live as parts of another (their count held by a root) keep
// their own counting. Depends only on InterfaceMap.h.
#pragma once

#include "vantor/InterfaceMap.h"

namespace vantor {

template <class Derived, class First, class... Rest>
class RefCounted : public First, public Rest... {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG c = --m_cRef;
        if (c == 0) delete static_cast<Derived*>(this);
        return c;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        InterfaceMap map(riid, ppv);
        map.Identity(static_cast<First*>(this)).Entry(static_cast<First*>(this));
        ((void)map.Entry(static_cast<Rest*>(this)), ...);
        return map.Answer();
    }

protected:
    ~RefCounted() = default;
    ULONG RefCount() const { return m_cRef; }

private:
    ULONG m_cRef = 1;
};

}  // namespace vantor
