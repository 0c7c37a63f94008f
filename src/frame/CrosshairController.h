// CCrosshairController: four line elements in the host overlay around a centre
// point, made on the first enable and kept (shown or hidden) until final
// release. It keeps the view's last good size, which other overlay drawing
// assumes while the host reports none. It reaches the host only through the
// overlay and view accesses it is lent.
#pragma once

#include "frame/CrosshairState.h"
#include "object/OverlayAccess.h"
#include "object/ViewAccess.h"
#include "object/VantorArray.h"
#include "vantor/com.h"

class CCrosshairController {
public:
    CCrosshairController() noexcept = default;
    CCrosshairController(const CCrosshairController&) = delete;
    CCrosshairController& operator=(const CCrosshairController&) = delete;

    BOOL Enabled() const noexcept { return m_bEnabled; }
    COLORREF Color() const noexcept { return m_dwColor; }
    INT LineWidth() const noexcept { return m_iLineWidth; }
    // The last non-zero window size (pixels).
    INT ViewWidth() const noexcept { return m_iViewWidth; }
    INT ViewHeight() const noexcept { return m_iViewHeight; }
    bool Created() const noexcept { return m_bCreated; }
    LONG ElementCount() const noexcept { return m_aElements.GetCount(); }

    // Shows or hides the crosshair, making its elements on the first enable
    // (an arm the host refuses is left out). The overlay's failure is returned;
    // E_OUTOFMEMORY leaves the crosshair as it was.
    HRESULT SetEnabled(IOverlayAccess& overlay, LONG bEnabled);
    // The new colour, line width or position (pixels) applies to elements made.
    void SetColor(IOverlayAccess& overlay, COLORREF dwColor);
    void SetLineWidth(IOverlayAccess& overlay, INT iLineWidth);
    // The window size is read first; a zero one (a minimised view) keeps the last good one.
    void SetPos(IOverlayAccess& overlay, IViewAccess& view, LONG x, LONG y);
    // Final release: the elements leave the overlay when it can still be reached.
    void Delete(IOverlayAccess& overlay);

private:
    HRESULT Create(IOverlayAccess& overlay);
    HRESULT Update(IOverlayAccess& overlay);

    CVantorArray<DWORD> m_aElements;
    bool m_bCreated = false;
    BOOL m_bEnabled = FALSE;
    COLORREF m_dwColor = kDefaultCrosshairColor;
    INT m_iLineWidth = kDefaultCrosshairLineWidth;
    INT m_iPosX = 0;  // pixels
    INT m_iPosY = 0;
    INT m_iViewWidth = kDefaultViewSize;
    INT m_iViewHeight = kDefaultViewSize;
    float m_fViewAspect = 1.0f;  // height / width
};
