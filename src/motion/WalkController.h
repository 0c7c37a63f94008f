// The walk and fly motions: a step along the view axis per call, limited by
// collision detection and scaled by the transformation limit, and a turn about
// the eye. It owns the walk mode and reaches the host only through the camera
// and view accesses it is lent.
#pragma once

#include "motion/MotionState.h"
#include "object/CameraAccess.h"
#include "object/ViewAccess.h"
#include "terrain/CollisionController.h"

// What one walk call is lent: the camera, the view (its viewport and picks),
// the collision settings and test (whose direction follows each step), and the
// motions' scales. Camera is ICameraAccess or the object's CHostCameraAccess,
// View IViewAccess or CHostViewAccess (the bodies are in motion/WalkSteps.h):
// over the object's own accesses a walk step is one function with its host
// calls made directly, since it is a dozen of them and a virtual hop for each
// measured 13 to 38 percent slower.
template <class Camera, class View>
struct CWalkHost {
    Camera& camera;
    View& view;
    CCollisionController& collision;
    const CMotionScales& scales;
};
template <class Camera, class View>
CWalkHost<Camera, View> WalkHost(Camera& camera, View& view, CCollisionController& collision, const CMotionScales& scales) {
    return {camera, view, collision, scales};
}

class CWalkController {
public:
    // On: a step moves the eye alone (the distance changes) and a yaw is not
    // applied; off: eye and target move together and turn.
    void SetNavYawEnabled(BOOL bEnabled) noexcept { m_bNavYawEnabled = bEnabled; }
    BOOL NavYawEnabled() const noexcept { return m_bNavYawEnabled; }

    // Amounts are finite (the caller checks). A failed distance or scene-size
    // read is returned before anything moves; a step or turn that overflows is
    // E_INVALIDARG with the camera left alone.
    // A step of the scene size's zoom fraction and a yaw of 200 degrees per unit.
    template <class Camera, class View>
    HRESULT Navigate(const CWalkHost<Camera, View>& host, float fZoom, float fYaw);
    // With an eye height (fEyeHeight, 0 for none) the step and turn follow the
    // frame time, quadratic in the deflection; E_FAIL without a viewport.
    template <class Camera, class View>
    HRESULT Explore(const CWalkHost<Camera, View>& host, float fEyeHeight, float fZoom, float fYaw);
    // A Navigate step of fZTrans, then one turn about the axis (pitch, -yaw,
    // -roll) by the axis's length; the turn's result is returned.
    template <class Camera, class View>
    HRESULT Fly(const CWalkHost<Camera, View>& host, float fZTrans, float fYaw, float fPitch, float fRoll);

    // A step (view-space z: negative forward) shortened to stop at the minimum
    // distance, or 0 with the eye pushed out when it is already inside it.
    // fRefDistance: the distance the push is measured from.
    template <class Camera, class View>
    float LimitStepByCollision(const CWalkHost<Camera, View>& host, float fStep, float fRefDistance, float fSceneSize);

private:
    // The collision limit and the transformation limit of a walk step.
    template <class Camera, class View>
    float LimitAndScaleStep(const CWalkHost<Camera, View>& host, float fStep, float fSceneSize);
    // Moves by a walk step in the current walk mode (fDistance: the
    // eye-to-target distance read at the start of the walk).
    template <class Camera>
    void ApplyWalkStep(Camera& camera, float fDistance, float fStep, float fSceneSize);
    // The step, then the yaw about the eye when bTurn (Navigate's and Explore's end).
    template <class Camera>
    HRESULT StepAndTurn(Camera& camera, float fDistance, float fStep, float fSceneSize, bool bTurn, float fYaw, float fDegrees);

    BOOL m_bNavYawEnabled = TRUE;
};
