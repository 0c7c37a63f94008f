// The standard poses reached in one step: level the horizon, undo the roll,
// look along a world axis, frame the whole scene. The controller computes each
// pose and sets it on the camera it is lent; the object brackets the change
// with its animated transition. It keeps nothing between calls.
#pragma once

#include "geometry/Vec3.h"
#include "object/CameraAccess.h"

class CStandardPoseController {
public:
    // Up-axis and view-axis codes are 0..5.
    static bool IsAxisCode(INT iCode) noexcept { return iCode >= 0 && iCode <= 5; }
    // The unit vector of an up-axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
    static Vec3 UpAxisVector(INT iUpAxis) noexcept;

    // The camera's frame is read (ReadFrame) and iUpAxis is an axis code.
    // bUndoPitch: the view direction made horizontal with the distance kept;
    // bUndoRoll: the up vector put on the up axis. A camera so far out that
    // the levelled target overflows is E_INVALIDARG with nothing set.
    HRESULT Level(ICameraAccess& camera, INT iUpAxis, bool bUndoPitch, bool bUndoRoll) const;
    // The up vector put on the up axis (the frame read, a valid code); the host's result.
    HRESULT UndoRoll(ICameraAccess& camera, INT iUpAxis) const;
    // The eye put on the world axis iAxis through the target at the same
    // distance: 0, 1, 2 on the +X, +Y, +Z side, 3, 4, 5 on the - side; the
    // world taken as Y-up (looking along Y, -Z is up on the screen). The frame
    // read, a valid code. E_INVALIDARG with nothing set when the eye overflows.
    HRESULT AlignView(ICameraAccess& camera, INT iAxis) const;
    // The camera fitted to the sphere about the scene box's centre that
    // encloses the box (fDiagonal: the box diagonal); the host's result.
    HRESULT ViewAll(ICameraAccess& camera, const Vec3& vCenter, float fDiagonal) const;
};
