// The camera-state access the object lends the transitions, the view history,
// the home view and the bookmarks for one method call: references to the
// object's own members, read at each use, so that a binding changed from inside
// a host call is seen at once.
#pragma once

#include "frame/Clock.h"
#include "frame/CrosshairController.h"
#include "object/CameraStateAccess.h"
#include "vantor/ComPtr.h"

class CHostCameraStateAccess final : public ICameraStateAccess {
public:
    // Called to stop the gesture motions, with the context given.
    typedef void (*StopMotionFn)(void* pContext);

    CHostCameraStateAccess(const vantor::ComPtr<IHostView>& pView, const vantor::ComPtr<IHostViewport>& pViewport,
                           const CCrosshairController& crosshair, const CComponentClock& clock, const BOOL& bCollision, StopMotionFn pfnStop,
                           void* pContext) noexcept
        : m_pView(pView),
          m_pViewport(pViewport),
          m_crosshair(crosshair),
          m_clock(clock),
          m_bCollision(bCollision),
          m_pfnStop(pfnStop),
          m_pContext(pContext) {}
    CHostCameraStateAccess(const CHostCameraStateAccess&) = delete;
    CHostCameraStateAccess& operator=(const CHostCameraStateAccess&) = delete;

    IHostView* View() override { return m_pView.Get(); }
    HRESULT Redraw(LONG lFlags) override { return m_pView ? m_pView->Redraw(lFlags) : E_FAIL; }
    void GetViewSize(LONG* plWidth, LONG* plHeight) override {
        *plWidth = m_crosshair.ViewWidth();
        *plHeight = m_crosshair.ViewHeight();
        if (m_pViewport) (void)m_pViewport->GetWindowSize(plWidth, plHeight);
    }
    bool FrameDriven() override { return m_clock.FrameDriven(); }
    bool CollisionDetection() override { return m_bCollision != 0; }
    void StopGestureMotion() override { m_pfnStop(m_pContext); }

private:
    const vantor::ComPtr<IHostView>& m_pView;
    const vantor::ComPtr<IHostViewport>& m_pViewport;
    const CCrosshairController& m_crosshair;  // the last window size known
    const CComponentClock& m_clock;
    const BOOL& m_bCollision;
    StopMotionFn const m_pfnStop;
    void* const m_pContext;
};
