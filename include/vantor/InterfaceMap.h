// vantor::InterfaceMap: QueryInterface written as a list of the interfaces an
// object offers, with the rules of IUnknown kept in one place:
//   - a null ppv answers E_POINTER;
//   - the first entry whose IID matches (and which is available) is handed out
//     with one AddRef;
//   - otherwise *ppv is set to null and the answer is E_NOINTERFACE;
//   - IUnknown always answers the one pointer given to Identity, so that every
//     interface of the object leads back to the same identity.
//
//   HRESULT STDMETHODCALLTYPE CView::QueryInterface(REFIID riid, void** ppv) {
//       return vantor::InterfaceMap(riid, ppv)
//           .Identity(static_cast<IHostView*>(this))
//           .Entry(static_cast<IHostView*>(this))
//           .Entry(static_cast<IHostOverlay*>(this), m_bOverlay)
//           .Answer();
//   }
//
// The IID of an entry is the interface type of its pointer (Entry<I> states it
// explicitly, for an interface served through a derived one). Entries are
// tried in order; conditions given as functions run only when their IID is the
// one asked for. Depends only on com.h.
#pragma once

#include "vantor/com.h"

namespace vantor {

class InterfaceMap {
public:
    InterfaceMap(REFIID riid, void** ppv) noexcept : m_riid(riid), m_ppv(ppv) {}
    InterfaceMap(const InterfaceMap&) = delete;
    InterfaceMap& operator=(const InterfaceMap&) = delete;

    // The object's identity: what IID_IUnknown answers.
    InterfaceMap& Identity(IUnknown* p) noexcept { return Offer(IID_IUnknown, p); }

    // Offers p for the IID of I.
    template <class I>
    InterfaceMap& Entry(I* p) noexcept {
        return Offer(__uuidof(I), p);
    }
    // Offers p for the IID of I while bAvailable holds.
    template <class I>
    InterfaceMap& Entry(I* p, bool bAvailable) noexcept {
        return Offer(__uuidof(I), bAvailable ? p : nullptr);
    }
    // Offers p for the IID of I when fnAvailable() answers true; fnAvailable runs
    // only when the IID of I is the one asked for (it may call other objects).
    template <class I, class Fn>
    InterfaceMap& EntryIf(I* p, Fn&& fnAvailable) noexcept {
        if (!m_pFound && Asks(__uuidof(I)) && fnAvailable()) m_pFound = p;
        return *this;
    }
    // Offers p for an IID that has no interface type of its own (a private tag).
    InterfaceMap& Entry(REFIID iid, IUnknown* p) noexcept { return Offer(iid, p); }

    // True when iid is the one asked for.
    bool Asks(REFIID iid) const noexcept { return IsEqualIID(m_riid, iid); }

    // The answer of the query.
    HRESULT Answer() noexcept {
        if (!m_ppv) return E_POINTER;
        if (!m_pFound) {
            *m_ppv = nullptr;
            return E_NOINTERFACE;
        }
        m_pFound->AddRef();
        *m_ppv = m_pFound;
        return S_OK;
    }

private:
    InterfaceMap& Offer(REFIID iid, IUnknown* p) noexcept {
        if (!m_pFound && p && Asks(iid)) m_pFound = p;
        return *this;
    }

    REFIID m_riid;
    void** m_ppv;
    IUnknown* m_pFound = nullptr;
};

}  // namespace vantor
