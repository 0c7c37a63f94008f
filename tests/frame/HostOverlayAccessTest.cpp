// The overlay access over a host view: what it asks of the host once per
// access, and a host that answers without handing out graphics.
#include <gtest/gtest.h>

#include "frame/CrosshairController.h"
#include "object/HostOverlayAccess.h"
#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"

namespace {

// The view methods the overlay access never calls, refused; Base is the
// object's RefCounted.
template <class Base>
class CViewCallsRefused : public Base {
public:
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBBox(float*, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateBBox() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Redraw(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pick(const POINT*, float*, float*) override { return E_NOTIMPL; }
};

// A view whose overlay answers GetGraphics with success and no object when
// bNullGraphics, else with E_NOTIMPL; it counts the calls.
class COverlayView final : public CViewCallsRefused<vantor::RefCounted<COverlayView, IHostView, IHostOverlay>> {
public:
    bool bNullGraphics = true;
    int nGetGraphics = 0;
    int nVisible = 0;

    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** pp) override {
        ++nGetGraphics;
        *pp = nullptr;
        return bNullGraphics ? S_OK : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD, LONG) override {
        ++nVisible;
        return S_OK;
    }
    ULONG Count() {
        AddRef();
        return Release();
    }
};

TEST(HostOverlayAccess, GraphicsAskedOnceAndASuccessWithoutThemIsAFailure) {
    for (bool bNull : {true, false}) {
        SCOPED_TRACE(bNull ? "success without graphics" : "graphics refused");
        const auto view = vantor::ComPtr<COverlayView>::Adopt(new COverlayView);
        view->bNullGraphics = bNull;
        {
            CHostOverlayAccess overlay(view.Get());
            const HRESULT hr = bNull ? E_FAIL : E_NOTIMPL;
            EXPECT_EQ(hr, overlay.OpenGraphics());
            const float aPoint[2] = {0, 0};
            const HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, 1, 2, aPoint, {0, 0, 0}};
            DWORD dwElement = 0;
            EXPECT_EQ(hr, overlay.CreateElement(desc, &dwElement));
            EXPECT_EQ(hr, overlay.SetElementFloat(1, HOST_OVERLAY_ATTR_LINE_WIDTH, 2.0f));
            EXPECT_EQ(hr, overlay.DeleteElement(1));
            EXPECT_EQ(1, view->nGetGraphics) << "asked once per access";
            // Showing needs only the overlay.
            EXPECT_EQ(S_OK, overlay.OpenOverlay());
            EXPECT_EQ(S_OK, overlay.SetElementVisible(1, 1));
            EXPECT_EQ(1, view->nVisible);
            // The crosshair reports the failure instead of drawing through nothing.
            CCrosshairController crosshair;
            CHostOverlayAccess another(view.Get());
            EXPECT_EQ(hr, crosshair.SetEnabled(another, TRUE));
            EXPECT_FALSE(crosshair.Created());
        }
        EXPECT_EQ(1u, view->Count()) << "every reference the accesses took is given back";
    }
}

TEST(HostOverlayAccess, UnboundOrWithoutAnOverlay) {
    CHostOverlayAccess unbound(nullptr);
    EXPECT_EQ(E_FAIL, unbound.OpenOverlay());
    EXPECT_EQ(E_FAIL, unbound.OpenGraphics());
    EXPECT_EQ(E_FAIL, unbound.SetElementVisible(1, 0));

    // A view that is no overlay.
    class CPlainView final : public CViewCallsRefused<vantor::RefCounted<CPlainView, IHostView>> {};
    const auto view = vantor::ComPtr<CPlainView>::Adopt(new CPlainView);
    CHostOverlayAccess overlay(view.Get());
    EXPECT_EQ(E_NOINTERFACE, overlay.OpenOverlay());
    EXPECT_EQ(E_NOINTERFACE, overlay.OpenGraphics());
}

}  // namespace
