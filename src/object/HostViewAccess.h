// The view access the object lends a controller for one method call: the bound
// view and viewport (the viewport may be missing).
#pragma once

#include "object/ViewAccess.h"
#include "vantor/host.h"

class CHostViewAccess final : public IViewAccess {
public:
    // pView: the bound view (not null for Pick); pViewport: its viewport, or null.
    CHostViewAccess(IHostView* pView, IHostViewport* pViewport) noexcept : m_pView(pView), m_pViewport(pViewport) {}
    CHostViewAccess(const CHostViewAccess&) = delete;
    CHostViewAccess& operator=(const CHostViewAccess&) = delete;

    HRESULT Pick(LONG x, LONG y, Vec3* pvPoint, Vec3* pvNormal) override {
        const POINT pt = {x, y};
        return m_pView->Pick(&pt, pvPoint->Data(), pvNormal->Data());
    }
    HRESULT GetWindowSize(LONG* plWidth, LONG* plHeight) override {
        return m_pViewport ? m_pViewport->GetWindowSize(plWidth, plHeight) : E_FAIL;
    }
    HRESULT PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override {
        return m_pViewport ? m_pViewport->PrepareZoomWindow(fTop, fLeft, fBottom, fRight) : E_FAIL;
    }
    HRESULT GetFrameTime(double* pdSeconds) override {
        if (!m_pViewport) return E_FAIL;
        double dTime1 = 0.0, dTime2 = 0.0;
        BOOL bNoSample = FALSE;
        const HRESULT hr = m_pViewport->GetFrameTimes(&dTime1, &dTime2, &bNoSample);
        if (SUCCEEDED(hr)) *pdSeconds = dTime1 + dTime2;
        return hr;
    }

private:
    IHostView* const m_pView;
    IHostViewport* const m_pViewport;
};
