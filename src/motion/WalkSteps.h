// The walk motions' bodies: one step along the view axis and a yaw about the
// eye per call, and the collision limit of the step. Included where they are
// instantiated: the object's walk front (over its own accesses) and Walk.cpp
// and StepLimit.cpp (over the access interfaces, for the controller's tests).
// Navigate and Explore are forced inline into the front's COM methods, so that
// each is one function with its host calls made directly and the accesses'
// set-up in view: an explore step on the null host took 500 instructions as a
// call and 463 inlined, against 373 before the controller.
#pragma once

#include <cmath>

#include "frame/CrosshairState.h"
#include "motion/OrthoFollow.h"
#include "motion/WalkController.h"
#include "motion/WalkMath.h"

namespace walkstep {

// Finite amounts whose products overflow are refused before anything moves.
inline bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// What every walk step starts from: the eye's distance, then the scene size.
template <class Camera>
[[gnu::always_inline]] inline HRESULT ReadDistanceAndSceneSize(Camera& camera, float* pDistance, float* pSceneSize) {
    const HRESULT hr = camera.GetDistance(pDistance);
    if (FAILED(hr)) return hr;
    return camera.FetchSceneSize(pSceneSize);
}

}  // namespace walkstep

// A step shortened by collision detection, or cancelled with the eye pushed
// out of the minimum distance.
template <class Camera, class View>
inline float CWalkController::LimitStepByCollision(const CWalkHost<Camera, View>& host, float fStep, float fRefDistance, float fSceneSize) {
    if (fStep == 0.0f || std::isnan(fStep)) return fStep;
    CCollisionController& collision = host.collision;
    const bool bForward = fStep < 0.0f;
    if (!bForward && !collision.CheckBackwards()) return fStep;

    LONG lWidth = kDefaultViewSize;
    LONG lHeight = kDefaultViewSize;
    host.view.GetWindowSize(&lWidth, &lHeight);

    collision.SetDirection(bForward ? 1 : 0);
    LONG bCollision = 0;
    float fInside = 0.0f;
    // The centre pixel, so that the pick follows the collision ray itself.
    const LONG x = static_cast<LONG>(lWidth * 0.5);
    const LONG y = static_cast<LONG>(lHeight * 0.5);
    if (FAILED(collision.Update(host.view, x, y, &bCollision, &fInside))) return fStep;

    if (bCollision) {
        // Already inside the minimum distance: move the eye out by fInside, away
        // from the obstacle (backward after a forward test, forward after a
        // backward one), and cancel the step.
        const float fPush = bForward ? fInside : -fInside;
        const float fDistance = fRefDistance + fPush;
        if (m_bNavYawEnabled) {
            // After a forward test only a negative distance is replaced;
            // forward pushes keep at least the nearest distance.
            const float fFloor = bForward ? 0.0f : kWalkNearestDistance;
            host.camera.SetDistance(fDistance < fFloor ? kWalkNearestDistance : fDistance);
        } else {
            host.camera.Translate(0.0f, 0.0f, fPush);
        }
        if (fDistance > 0.0f) FollowOrthoHeight(host.camera, fPush, m_bNavYawEnabled, fSceneSize);
        return 0.0f;
    }

    // fInside <= 0: -fInside is the free way left before the minimum distance.
    if (bForward) return fStep > fInside ? fStep : fInside;
    return fStep < -fInside ? fStep : -fInside;
}

// The collision limit and the transformation limit, in that order. Above 100
// percent, scaling after the limit would carry the eye past the minimum
// distance, so there the scaled step is the one limited. The push out of a
// collision is measured from the scene size.
template <class Camera, class View>
float CWalkController::LimitAndScaleStep(const CWalkHost<Camera, View>& host, float fStep, float fSceneSize) {
    const CMotionScales& scales = host.scales;
    const BOOL bCollision = host.collision.Enabled();
    if (bCollision && scales.bTransformationLimit && scales.fTranslationScale > 1.0f) {
        return LimitStepByCollision(host, fStep * scales.fTranslationScale, fSceneSize, fSceneSize);
    }
    if (bCollision) fStep = LimitStepByCollision(host, fStep, fSceneSize, fSceneSize);
    if (scales.bTransformationLimit) fStep = fStep * scales.fTranslationScale;
    return fStep;
}

// The eye alone along the view line, or eye and target together.
template <class Camera>
void CWalkController::ApplyWalkStep(Camera& camera, float fDistance, float fStep, float fSceneSize) {
    const float fSum = fDistance + fStep;
    if (m_bNavYawEnabled) {
        camera.SetDistance(fSum < 0.0f ? kWalkNearestDistance : fSum);
    } else {
        camera.Translate(0.0f, 0.0f, fStep);
    }
    if (fSum > 0.0f) FollowOrthoHeight(camera, fStep, m_bNavYawEnabled, fSceneSize);
}

// Navigate's and Explore's end: the step, then the turn unless it is left out;
// nothing moves when an amount is not finite.
template <class Camera>
[[gnu::always_inline]] inline HRESULT CWalkController::StepAndTurn(Camera& camera, float fDistance, float fStep,
                                                                   float fSceneSize, bool bTurn, float fYaw, float fDegrees) {
    if (!walkstep::AllFinite(fStep, fDistance + fStep, bTurn ? fDegrees : 0.0f)) return E_INVALIDARG;
    ApplyWalkStep(camera, fDistance, fStep, fSceneSize);
    if (!bTurn) return S_OK;
    camera.RotateAboutEye(0.0f, -fYaw, 0.0f, fDegrees);
    return S_OK;
}

template <class Camera, class View>
[[gnu::always_inline]] inline HRESULT CWalkController::Navigate(const CWalkHost<Camera, View>& host, float fZoom, float fYaw) {
    Camera& camera = host.camera;
    const CMotionScales& scales = host.scales;
    float fDistance = 0.0f;
    float fSceneSize = 0.0f;
    const HRESULT hr = walkstep::ReadDistanceAndSceneSize(camera, &fDistance, &fSceneSize);
    if (FAILED(hr)) return hr;

    float s = SceneStep(fZoom, fSceneSize);
    if (fZoom < 0.0f) s = -s;
    if (scales.bAccelEnabled) s = (scales.fAccelScale * kWalkAccel) * s;
    s = LimitAndScaleStep(host, s, fSceneSize);

    // In the eye-only walk mode a yaw is not applied; a zero yaw still sends
    // its zero-angle turn.
    const bool bTurn = !(m_bNavYawEnabled && fYaw != 0.0f);
    const float a = WalkTurnDegrees(fYaw, scales);
    return StepAndTurn(camera, fDistance, s, fSceneSize, bTurn, fYaw, a);
}

template <class Camera, class View>
[[gnu::always_inline]] inline HRESULT CWalkController::Explore(const CWalkHost<Camera, View>& host, float fEyeHeight, float fZoom, float fYaw) {
    Camera& camera = host.camera;
    const CMotionScales& scales = host.scales;
    float fDistance = 0.0f;
    float fSceneSize = 0.0f;
    const HRESULT hr = walkstep::ReadDistanceAndSceneSize(camera, &fDistance, &fSceneSize);
    if (FAILED(hr)) return hr;

    double dFrame = 0.0;
    float s = 0.0f;
    if (fEyeHeight == 0.0f) {
        s = SceneStep(fZoom, fSceneSize);
    } else {
        if (!host.view.HasViewport()) return E_FAIL;
        // A turn more than ten times stronger than the walk suppresses the walk.
        if (std::fabs(fZoom) * kExploreTurnDominance < std::fabs(fYaw)) fZoom = 0.0f;
        // The last frame's duration; 0 when the host cannot tell it.
        (void)host.view.GetFrameTime(&dFrame);
        // Quadratic in the deflection: 100 eye heights per second at full speed.
        s = ExploreStep(fZoom, fEyeHeight, dFrame);
    }
    if (fZoom < 0.0f) s = -s;
    s = LimitAndScaleStep(host, s, fSceneSize);

    const bool bTurn = !(m_bNavYawEnabled && fYaw != 0.0f);
    // Degrees as given without an eye height; else 1250 degrees per second at
    // full deflection, quadratic.
    float a = fEyeHeight == 0.0f ? std::fabs(fYaw) : ExploreTurnDegrees(fYaw, dFrame);
    if (scales.bTransformationLimit) a = a * scales.fRotationScale;
    if (a > 0.0f && a < kExploreMinTurn) a = kExploreMinTurn;
    return StepAndTurn(camera, fDistance, s, fSceneSize, bTurn, fYaw, a);
}

template <class Camera, class View>
HRESULT CWalkController::Fly(const CWalkHost<Camera, View>& host, float fZTrans, float fYaw, float fPitch, float fRoll) {
    // The turn is worked out first, so that an overflowing one refuses the whole flight.
    float L = ToFloat(std::sqrt(static_cast<double>(fYaw) * fYaw + static_cast<double>(fPitch) * fPitch +
                                static_cast<double>(fRoll) * fRoll));
    L = FlyTurnDegrees(L, host.scales);
    if (!std::isfinite(L)) return E_INVALIDARG;
    // The step's own failure does not stop the turn.
    (void)Navigate(host, fZTrans, 0.0f);
    return host.camera.RotateAboutEye(fPitch, -fYaw, -fRoll, L);
}

