// Zoom to window: bring a rectangle of the view (fractions, 0 at the left and
// top) to the view centre and scale it until its larger side fills the view,
// about a zoom point chosen by type (motion/ZoomWindowMath.h). The object
// checks the rectangle and brackets the move as one animated camera change;
// the controller moves the camera it is lent and picks through the view.
#pragma once

#include <atomic>

#include "geometry/Vec3.h"
#include "motion/ZoomWindowMath.h"
#include "object/CameraAccess.h"
#include "object/ViewAccess.h"

// The rectangle, view fractions (0 at the left and top).
struct ZoomWindowRect {
    float fTop, fLeft, fBottom, fRight;
};

// What the zoom point types and the nearest-surface zoom need from the other motions.
struct ZoomWindowContext {
    Vec3 vOrbitPoint;      // kZoomAtOrbitPoint
    Vec3 vAutoOrbitPoint;  // kZoomAtAutoOrbitPoint
    // With collision detection the eye's path to the nearest surface stops short
    // of what it would cross, at least fCollisionMinDistance away.
    bool bCollision = false;
    float fCollisionMinDistance = 0.0f;
};

class CZoomWindowController {
public:
    // Zooms to rc (finite and not too thin: IsZoomWindowTooThin) about the point
    // of type iAtType. E_FAIL when the camera has no frame or the host point
    // needs a viewport there is not; the host's refusal of the rectangle as it
    // came; E_INVALIDARG before anything moves when the move overflows.
    HRESULT ZoomWindow(ICameraAccess& camera, IViewAccess& view, const ZoomWindowRect& rc, INT iAtType,
                       const ZoomWindowContext& context);

private:
    // At the nearest surface the rectangle shows; S_FALSE (nothing moved) when
    // no pick in it hits.
    HRESULT ZoomToSurface(ICameraAccess& camera, IViewAccess& view, const ZoomWindowRect& rc, const ZoomWindowContext& context);

    // The view height of the last zoom to window, shared by every object of
    // the process: a camera that is neither perspective nor orthographic keeps it.
    static std::atomic<float> s_fLastHeight;
};
