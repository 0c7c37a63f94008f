// The zoom along the view axis: the classic Zoom (an accumulated amount on a
// reference distance, motion/ZoomState.h) and the wheel's Dolly by a factor
// (motion/ZoomToPixel.h's CDollyLength). It owns what both remember between
// calls and reaches the camera only through the access it is lent.
#pragma once

#include "motion/MotionState.h"
#include "motion/ZoomState.h"
#include "motion/ZoomToPixel.h"
#include "object/CameraAccess.h"

class CZoomController {
public:
    // Zoom by the amount fZoom (finite; positive moves closer). E_INVALIDARG
    // when an accelerated or scaled result overflows, before anything is kept.
    HRESULT Zoom(ICameraAccess& camera, const CMotionScales& scales, float fZoom);
    // Divides the distance (orthographic: the view height) by fFactor (finite,
    // > 0), with the transformation limit's scale as its exponent. A failed
    // read moves nothing; a failed write keeps nothing and is returned.
    HRESULT Dolly(ICameraAccess& camera, const CMotionScales& scales, float fFactor);

    // The next Zoom compares the camera's distance with the last one it set.
    void MotionStarting() noexcept { m_zoom.MotionStarting(); }
    // A motion moved the camera on purpose (seek, zoom to window): the next
    // Zoom keeps its reference (see CZoomState::KeepReference).
    void KeepReference() noexcept { m_zoom.KeepReference(); }
    // The dolly starts again from what the host reports (a new binding).
    void ForgetDollyLengths() noexcept {
        m_dollyDistance.Forget();
        m_dollyHeight.Forget();
    }

private:
    CZoomState m_zoom;
    zoomstep::CDollyLength m_dollyDistance;
    zoomstep::CDollyLength m_dollyHeight;
};
