// The camera as the overlay's markers see it: where its target is, and what
// places a world point in the view. The object implements it over the bound
// host camera (object/HostProjectionAccess.h); a controller's tests give it
// values in memory.
#pragma once

#include "geometry/Vec3.h"
#include "vantor/com.h"

// What the view's projection is made of, read in one go.
struct ViewProjection {
    float afMatrix[16] = {};  // the view matrix: the view axes are its columns
    Vec3 vEye;                // world coordinates
    float fAspect = 1.0f;     // width / height, positive
    bool bPerspective = true;
    // Perspective: the vertical field of view (degrees); orthographic: the view height (world units).
    float fFovOrHeight = 0.0f;
};

class IProjectionAccess {
public:
    // The camera's target, world coordinates; E_FAIL when the camera has no frame.
    virtual HRESULT GetTarget(Vec3* pv) = 0;
    // E_FAIL when a part cannot be read (an aspect that is not positive reads as 1).
    virtual HRESULT GetProjection(ViewProjection* p) = 0;

protected:
    ~IProjectionAccess() = default;
};
