// The overlay access the object lends a controller for one method call: the
// bound view's overlay and its graphics, fetched on first need and held until
// the call ends.
#pragma once

#include "object/OverlayAccess.h"
#include "vantor/ComPtr.h"
#include "vantor/host.h"

// Forwards element operations to the host's overlay objects, remembering both lookups together
// with their results. Creating, deleting and setting values go through WithGraphics to
// OpenGraphics, which itself starts with OpenOverlay; visibility needs the overlay alone. A failed
// lookup is remembered too, so later operations return the same code without asking the host
// again. The view is kept as a plain pointer and must outlive this object.
class CHostOverlayAccess final : public IOverlayAccess {
public:
    // pView: the bound view, or null.
    explicit CHostOverlayAccess(IHostView* pView) noexcept : m_pView(pView) {}
    CHostOverlayAccess(const CHostOverlayAccess&) = delete;
    CHostOverlayAccess& operator=(const CHostOverlayAccess&) = delete;

    HRESULT OpenOverlay() override {
        if (!m_bOverlayAsked) {
            m_bOverlayAsked = true;
            m_hrOverlay = m_pView ? vantor::QueryTo(m_pView, m_pOverlay) : E_FAIL;
            // A query that succeeds but yields no pointer counts as a failure, so a success code
            // means m_pOverlay can be dereferenced.
            if (SUCCEEDED(m_hrOverlay) && !m_pOverlay) m_hrOverlay = E_FAIL;
        }
        return m_hrOverlay;
    }
    HRESULT OpenGraphics() override {
        if (!m_bGraphicsAsked) {
            m_bGraphicsAsked = true;
            m_hrGraphics = OpenOverlay();
            if (SUCCEEDED(m_hrGraphics)) m_hrGraphics = m_pOverlay->GetGraphics(m_pGraphics.ReleaseAndGetAddressOf());
            if (SUCCEEDED(m_hrGraphics) && !m_pGraphics) m_hrGraphics = E_FAIL;
            // Drops whatever a failed call left behind, so m_pGraphics is set only while
            // m_hrGraphics is a success.
            if (FAILED(m_hrGraphics)) m_pGraphics.Reset();
        }
        return m_hrGraphics;
    }
    HRESULT CreateElement(const HostOverlayElementDesc& desc, DWORD* pdwElement) override {
        return WithGraphics([&] { return m_pGraphics->CreateElement(&desc, pdwElement); });
    }
    HRESULT DeleteElement(DWORD dwElement) override {
        return WithGraphics([&] { return m_pGraphics->DeleteElement(dwElement); });
    }
    HRESULT SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override {
        return WithGraphics([&] { return m_pGraphics->SetElementFloat(dwElement, dwAttribute, fValue); });
    }
    HRESULT SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override {
        return WithGraphics([&] { return m_pGraphics->SetElementFloats(dwElement, dwAttribute, nCount, pValues); });
    }
    HRESULT SetElementVisible(DWORD dwElement, LONG bVisible) override {
        const HRESULT hr = OpenOverlay();
        return FAILED(hr) ? hr : m_pOverlay->SetElementVisible(dwElement, bVisible);
    }

private:
    template <class F>
    HRESULT WithGraphics(F f) {
        const HRESULT hr = OpenGraphics();
        // The operation runs only after a successful open, which is why the lambdas use
        // m_pGraphics unchecked.
        return FAILED(hr) ? hr : f();
    }

    IHostView* const m_pView;
    bool m_bOverlayAsked = false;
    HRESULT m_hrOverlay = E_FAIL;
    vantor::ComPtr<IHostOverlay> m_pOverlay;
    bool m_bGraphicsAsked = false;
    HRESULT m_hrGraphics = E_FAIL;
    vantor::ComPtr<IHostOverlayGraphics> m_pGraphics;  // after m_pOverlay: released first
};
