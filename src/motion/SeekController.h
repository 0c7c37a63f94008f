// Seek: turn toward a picked surface point, optionally face it along its normal,
// and move a fraction of the way toward it. The object picks the point and
// brackets the move as one animated camera change; the controller moves the
// camera it is lent.
#pragma once

#include "geometry/Vec3.h"
#include "object/CameraAccess.h"

// What a seek did: the view-space step toward the point (negative: closer) and
// whether the eye moved toward it at all (a zero fraction only turns).
struct SeekMove {
    float fStep = 0.0f;
    bool bApproached = false;
};

class CSeekController {
public:
    // Turns the camera toward vPoint (vNormal: the surface's normal there, as
    // the host gave it) and moves the eye the fraction fZoomPercent (finite;
    // clamped to [0, 0.99]) of the way. Returns the host's result of reading the
    // frame (nothing moves when it fails), or E_INVALIDARG before anything moves
    // when the distance or the new eye overflows.
    HRESULT Seek(ICameraAccess& camera, const Vec3& vPoint, Vec3 vNormal, float fZoomPercent, bool bAlignNormal,
                 SeekMove* pMove);
};
