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
//
// Hooks, for objects whose life is not their own count's alone (a part whose
// count a root object also keeps, an object recycled through a free list, a
// host that counts every reference it hands out or logs its calls). Derived
// declares any of these with the same signature (accessible to RefCounted) and
// they are called instead of the defaults:
//   void OnAddRef()                after a reference was added;
//   void OnRelease(ULONG cLeft)    after a reference was released; the default
//                                  deletes the object when cLeft is 0. Nothing
//                                  of the object is touched after it;
//   ULONG OnOverRelease()          Release with no reference out (the count is
//                                  left at 0); answers what Release returns;
//   void OnQueryInterface()        before every QueryInterface is answered.
// RefCounted(cInitial) starts with another count (0 for a part whose first
// reference is the first one handed out). Depends only on InterfaceMap.h.
#pragma once

#include "vantor/InterfaceMap.h"

namespace vantor {

template <class Derived, class First, class... Rest>
class RefCounted : public First, public Rest... {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override {
        const ULONG c = ++m_cRef;
        Self()->OnAddRef();
        return c;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        if (m_cRef == 0) return Self()->OnOverRelease();
        const ULONG c = --m_cRef;
        Self()->OnRelease(c);
        return c;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        Self()->OnQueryInterface();
        InterfaceMap map(riid, ppv);
        map.Identity(static_cast<First*>(this)).Entry(static_cast<First*>(this));
        ((void)map.Entry(static_cast<Rest*>(this)), ...);
        return map.Answer();
    }

protected:
    explicit RefCounted(ULONG cInitial) : m_cRef(cInitial) {}
    ~RefCounted() = default;
    ULONG RefCount() const { return m_cRef; }

    // The defaults of the hooks.
    void OnAddRef() {}
    void OnRelease(ULONG cLeft) {
        if (cLeft == 0) delete static_cast<Derived*>(this);
    }
    ULONG OnOverRelease() { return 0; }
    void OnQueryInterface() {}

private:
    Derived* Self() { return static_cast<Derived*>(this); }

    ULONG m_cRef = 1;
};

}  // namespace vantor
