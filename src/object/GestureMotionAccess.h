// What the gestures' timed motion (inertia, auto-rotate) is lent by the object
// for one step: the camera's pose and the three moves a drag can carry on,
// each the host call (or the turntable step) the drag itself made. The object
// implements it over the bound camera (object/GestureFront.cpp); the
// controller's tests give it a camera in memory.
#pragma once

#include "geometry/Vec3.h"
#include "vantor/com.h"

class IGestureMotionAccess {
public:
    // Eye, target and up, read afresh from the camera.
    virtual HRESULT ReadPose(Vec3 avPose[3]) = 0;
    // A trackball turn about the target: view-space axis, degrees.
    virtual HRESULT RotateAboutTarget(const float afAxis[3], float fDegrees) = 0;
    // A turntable step: degrees of yaw about the up axis and of elevation.
    virtual HRESULT TurntableStep(double dYaw, double dPitch) = 0;
    // A pan: view-space translation, world units.
    virtual HRESULT Translate(float dx, float dy) = 0;
    // The orbit's inertia turns about the target: the pivot indicator shows there.
    virtual void NotePivotAtTarget() = 0;

protected:
    ~IGestureMotionAccess() = default;
};
