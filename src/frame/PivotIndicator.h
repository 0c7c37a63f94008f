// CPivotIndicator: two circles in the host overlay at the point an orbit,
// turntable, zoom to a pixel or inertia turns or zooms about. Made on the
// first motion shown, hidden a moment after the last one (by its own thread
// timer on the pump clock, by the frame clock's Advance otherwise), deleted at
// final release. It reaches the host only through the accesses it is lent.
#pragma once

#include <thread>

#include "frame/Clock.h"
#include "frame/ThreadTimer.h"
#include "geometry/Vec3.h"
#include "object/OverlayAccess.h"
#include "object/ProjectionAccess.h"
#include "object/ViewAccess.h"
#include "object/VantorArray.h"
#include "vantor/com.h"

// The world point p as fractions of the view (0 at left and top); false when
// it is behind the eye or no finite position exists.
bool ProjectToView(const ViewProjection& view, const Vec3& p, float* pfX, float* pfY);

class CPivotIndicator {
public:
    // How often the pump clock's timer looks whether the delay has passed (ms),
    // and how long after the last motion shown the indicator hides (ms).
    static constexpr UINT kTickMs = 50;
    static constexpr DWORD kHideDelayMs = 400;

    // pfnTick: the callback of the pump clock's timer (it finds the owner and
    // calls its FadeIfIdle).
    explicit CPivotIndicator(TIMERPROC pfnTick) noexcept : m_pfnTick(pfnTick) {}
    CPivotIndicator(const CPivotIndicator&) = delete;
    CPivotIndicator& operator=(const CPivotIndicator&) = delete;

    BOOL Enabled() const noexcept { return m_bEnabled; }
    // Switched off, a shown indicator hides at once.
    void SetEnabled(IOverlayAccess& overlay, LONG bEnabled);
    COLORREF Color() const noexcept { return m_dwColor; }
    void SetColor(COLORREF dwColor) noexcept { m_dwColor = dwColor; }
    // View pixels across; E_INVALIDARG (nothing kept) unless finite and > 0.
    float Size() const noexcept { return m_fSize; }
    HRESULT SetSize(float fPixels) noexcept;

    // Shows the indicator at the world point vPivot (nothing for a point that is
    // not finite), hiding it where the point has no place in the view, and
    // restarts the hide delay on clock. lWidth, lHeight: the view size (pixels)
    // assumed while the host reports none.
    void Show(IOverlayAccess& overlay, IViewAccess& view, IProjectionAccess& camera, const CComponentClock& clock, const Vec3& vPivot,
              LONG lWidth, LONG lHeight);
    // The same at the camera's target (an orbit about it).
    void ShowAtTarget(IOverlayAccess& overlay, IViewAccess& view, IProjectionAccess& camera, const CComponentClock& clock, LONG lWidth,
                      LONG lHeight);
    // Hides the elements and stops the timer.
    void Hide(IOverlayAccess& overlay);
    // Hides the indicator once the delay has passed since the last motion shown;
    // true when it was shown until now (the host must draw a frame to remove it).
    bool FadeIfIdle(IOverlayAccess& overlay, const CComponentClock& clock);
    // Final release: the elements leave the overlay (the timer is already gone).
    void Delete(IOverlayAccess& overlay);

    bool Shown() const noexcept { return m_bShown; }
    // Whether the indicator is going to fade by itself: a pump-clock indicator
    // whose timer could not be set stays until it is switched off.
    bool Fading(const CComponentClock& clock) const noexcept { return m_bShown && (clock.FrameDriven() || m_timer.Running()); }
    // A new clock: the delay restarts at dwNow on it.
    void RestartDelay(DWORD dwNow) noexcept { m_dwLastMotion = dwNow; }
    // The pump clock's timer, set while shown (never on the frame clock).
    void StartTimer(const CComponentClock& clock);
    void StopTimer() { m_timer.Stop(); }
    const CThreadTimer& Timer() const noexcept { return m_timer; }
    CThreadTimer& Timer() noexcept { return m_timer; }
    LONG ElementCount() const noexcept { return m_aElements.GetCount(); }

private:
    BOOL m_bEnabled = 0;
    COLORREF m_dwColor = 0x0000FFFFu;  // yellow
    float m_fSize = 16.0f;             // view pixels across
    CVantorArray<DWORD> m_aElements;
    bool m_bCreated = false;
    bool m_bShown = false;
    CThreadTimer m_timer;
    DWORD m_dwLastMotion = 0;  // the clock's milliseconds at the last motion shown
    TIMERPROC const m_pfnTick;
};
