// The view access the object lends a controller for one method call: the bound
// view and viewport (the viewport may be missing), and the frame of the view's
// camera fetched on first need and held until the call ends.
#pragma once

#include "geometry/ViewQueries.h"
#include "object/CameraFrame.h"
#include "object/ViewAccess.h"
#include "vantor/ComPtr.h"
#include "vantor/host.h"

class CHostViewAccess final : public IViewAccess {
public:
    // pView: the bound view (the picks and the view camera fail without it); pViewport: its viewport, or null.
    CHostViewAccess(IHostView* pView, IHostViewport* pViewport) noexcept : m_pView(pView), m_pViewport(pViewport) {}
    CHostViewAccess(const CHostViewAccess&) = delete;
    CHostViewAccess& operator=(const CHostViewAccess&) = delete;

    HRESULT Pick(LONG x, LONG y, Vec3* pvPoint, Vec3* pvNormal) override {
        if (!m_pView) return E_FAIL;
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
    bool HasViewport() override { return m_pViewport != nullptr; }
    HRESULT RayIntersect(LONG x, LONG y, const Vec3& vRay, Vec3* pvPoint, Vec3* pvNormal, float* pfDistance) override {
        if (!m_pView) return E_FAIL;
        return viewquery::RayIntersect(m_pView, x, y, vRay.Data(), pvPoint->Data(), pvNormal->Data(), pfDistance);
    }
    HRESULT OpenViewCameraFrame() override {
        if (!m_bViewFrameAsked) {
            m_bViewFrameAsked = true;
            if (m_pView && SUCCEEDED(m_pView->GetCamera(&m_pViewCamera)) && m_pViewCamera &&
                SUCCEEDED(ReadCameraFrame(m_pViewCamera.Get(), &m_pViewFrame)))
                m_hrViewFrame = S_OK;
        }
        return m_hrViewFrame;
    }
    HRESULT GetViewCameraUp(Vec3* pv) override {
        return SUCCEEDED(OpenViewCameraFrame()) ? m_pViewFrame->GetUp(pv->Data()) : E_FAIL;
    }
    HRESULT SetViewCameraUp(const Vec3& v) override {
        return SUCCEEDED(OpenViewCameraFrame()) ? m_pViewFrame->SetUp(v.x, v.y, v.z) : E_FAIL;
    }
    HRESULT GetViewCameraTarget(Vec3* pv) override {
        return SUCCEEDED(OpenViewCameraFrame()) ? m_pViewFrame->GetTarget(pv->Data()) : E_FAIL;
    }

private:
    IHostView* const m_pView;
    IHostViewport* const m_pViewport;
    bool m_bViewFrameAsked = false;
    HRESULT m_hrViewFrame = E_FAIL;
    vantor::ComPtr<IHostCamera> m_pViewCamera;
    vantor::ComPtr<IHostCameraFrame> m_pViewFrame;  // after m_pViewCamera: released first
};
