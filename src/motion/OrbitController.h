// The trackball orbit and the turns about the eye: Examine turns the camera
// about its target, Pitch tilts it about the eye, Twist rolls it about the view
// direction, RotateViewpoint swings the view direction with the eye in place.
// Amounts are scaled in the order acceleration, transformation limit, fixed
// gain. The controller keeps nothing between calls and reaches the camera only
// through the access it is lent. The turns are defined here, so that a caller
// that lends a camera of a final class calls it directly (one Examine per
// pointer move).
#pragma once

#include <cmath>

#include "motion/MotionState.h"
#include "object/CameraAccess.h"

class COrbitController {
public:
    // Fixed gain of the rotation motions: degrees per unit of amount.
    static constexpr float kDegreesPerUnit = 200.0f;
    // Per-tick acceleration factors of the orbit and of the tilt and roll.
    static constexpr float kExamineAccel = 0.04f;
    static constexpr float kPitchTwistAccel = 0.01f;

    // A trackball turn as inertia replays it: the view-space rotation vector
    // (the turn's axis scaled to its angle, degrees).
    struct Turn {
        bool bTurned = false;  // false: no turn was computed (refused, or no amount)
        double adRotation[3] = {0.0, 0.0, 0.0};
    };

    // Turns about the target by the amounts fX (across the view), fY (up the
    // view) and fZ (about the view axis), all finite. A turn that overflows is
    // E_INVALIDARG before the camera is asked anything. *pTurn (optional) gets
    // the rotation vector of a non-zero turn, also when the host refuses it.
    HRESULT Examine(ICameraAccess& camera, const CMotionScales& scales, float fX, float fY, float fZ, Turn* pTurn = nullptr) const;
    // Tilts about the eye's horizontal axis by fX (finite; the sign is the
    // direction). E_INVALIDARG on overflow.
    HRESULT Pitch(ICameraAccess& camera, const CMotionScales& scales, float fX) const;
    // Rolls by fZAngle degrees (finite). E_INVALIDARG on overflow.
    HRESULT Twist(ICameraAccess& camera, const CMotionScales& scales, float fZAngle) const;
    // Moves the target by view fractions (fX of the width, fY of the height,
    // fZ of the distance) and then back to the eye's distance: the eye stays.
    // A frame that cannot be had is its failure; a target or eye that cannot be
    // read, or a direction of zero length, leaves the view as it is (the
    // frame's result); a target that overflows is E_INVALIDARG.
    HRESULT RotateViewpoint(ICameraAccess& camera, float fX, float fY, float fZ) const;
};

inline HRESULT COrbitController::Examine(ICameraAccess& camera, const CMotionScales& scales, float fX, float fY, float fZ,
                                         Turn* pTurn) const {
    float fLength = ToFloat(std::sqrt(Vec3(fX, fY, fZ).SquaredLength()));
    if (scales.bAccelEnabled) fLength *= scales.fAccelScale * kExamineAccel;
    if (scales.bTransformationLimit) fLength *= scales.fRotationScale;
    const float fDegrees = fLength * kDegreesPerUnit;
    // Finite amounts whose product overflows are refused like non-finite ones.
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    if (pTurn && fLength > 0.0f) {
        const double k = fDegrees / std::sqrt(Vec3(fX, fY, fZ).SquaredLength());
        pTurn->bTurned = true;
        pTurn->adRotation[0] = -fY * k;
        pTurn->adRotation[1] = -fX * k;
        pTurn->adRotation[2] = -fZ * k;
    }
    // A horizontal amount turns about the view's y axis, a vertical one about its x axis.
    return camera.RotateAboutTarget(-fY, -fX, -fZ, fDegrees);
}

inline HRESULT COrbitController::Pitch(ICameraAccess& camera, const CMotionScales& scales, float fX) const {
    float fDegrees = std::fabs(fX);
    if (scales.bAccelEnabled) fDegrees *= scales.fAccelScale * kPitchTwistAccel;
    if (scales.bTransformationLimit) fDegrees *= scales.fRotationScale;
    fDegrees *= kDegreesPerUnit;
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    // The sign travels in the axis; the angle is never negative.
    return camera.RotateAboutEye(fX, 0.0f, 0.0f, fDegrees);
}

inline HRESULT COrbitController::Twist(ICameraAccess& camera, const CMotionScales& scales, float fZAngle) const {
    // Already an angle in degrees: no fixed gain.
    float fDegrees = fZAngle;
    if (scales.bAccelEnabled) fDegrees = scales.fAccelScale * kPitchTwistAccel * fZAngle;
    if (scales.bTransformationLimit) fDegrees *= scales.fRotationScale;
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    return camera.Roll(fDegrees);
}
