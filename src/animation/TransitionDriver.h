// A transition that the host's frames move along (the frame clock): the same
// poses and ease as the blocking loop of the pump clock, cut into frames by the
// time each IVantor5::Advance hands over. Plain state; the transition controller
// (animation/TransitionController.h) applies the poses it gives.
#pragma once

#include <utility>

#include "animation/AnimationState.h"
#include "animation/TransitionPath.h"
#include "geometry/Vec3.h"
#include "record/RecordLog.h"

class CTransitionDriver {
public:
    // What the next frame shows: the blend t, and whether it is the last frame.
    struct Frame {
        float t;
        bool bLast;
    };

    bool Running() const noexcept { return m_pCamera != nullptr; }
    // Started, but the start pose not set yet (that waits for the starting call to return).
    bool StartPending() const noexcept { return m_bStartPending; }

    IHostCamera* Camera() const noexcept { return m_pCamera.Get(); }
    IHostCameraState* From() const noexcept { return m_pFrom.Get(); }
    IHostCameraState* To() const noexcept { return m_pTo.Get(); }
    int Path() const noexcept { return m_iPath; }
    const Vec3& Lift() const noexcept { return m_vLift; }
    // The flags of the last frame's redraw (never immediate: the host draws after Advance).
    LONG CloseFlags() const noexcept { return m_lCloseFlags; }

    // A transition of fDurationMs (with a duration: CEase::HasDuration) from pFrom to
    // pTo on pCamera, along the path iPath (an arc lifts by vLift).
    void Start(IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, int iPath, const Vec3& vLift, float fDurationMs,
               LONG lCloseFlags) noexcept {
        m_pCamera = vantor::ComPtr<IHostCamera>(pCamera);
        m_pFrom = CameraSnapshot(pFrom);
        m_pTo = CameraSnapshot(pTo);
        m_iPath = iPath;
        m_vLift = vLift;
        m_ease = CEase(fDurationMs);
        m_fDurationMs = fDurationMs;
        m_dElapsedMs = 0.0;
        m_lCloseFlags = lCloseFlags & ~static_cast<LONG>(HOST_REDRAW_IMMEDIATE);
        m_bStartPending = true;
    }

    // The start pose (elapsed 0), shown once the starting call has returned.
    float StartBlend() noexcept {
        m_bStartPending = false;
        return m_ease.At(0.0f);
    }

    // The frame after dMs more milliseconds: as the blocking loop, a pose on the ease
    // while the elapsed time is within the duration, then the end pose (t = 1).
    Frame Step(double dMs) noexcept {
        m_dElapsedMs += dMs;
        const float e = static_cast<float>(m_dElapsedMs);
        if (e <= m_fDurationMs) {
            const float t = m_ease.At(e);
            return {t, !(t < 1.0f)};
        }
        return {1.0f, true};
    }

    // The camera and poses, lent out for the host calls of a frame (the driver is
    // not running meanwhile) and given back after them unless another transition
    // was started in between.
    struct Refs {
        vantor::ComPtr<IHostCamera> pCamera;
        CameraSnapshot pFrom;
        CameraSnapshot pTo;
    };
    void Lend(Refs& refs) noexcept {
        refs.pCamera = std::move(m_pCamera);
        refs.pFrom = std::move(m_pFrom);
        refs.pTo = std::move(m_pTo);
    }
    void GiveBack(Refs& refs) noexcept {
        if (Running()) return;
        m_pCamera = std::move(refs.pCamera);
        m_pFrom = std::move(refs.pFrom);
        m_pTo = std::move(refs.pTo);
    }

    // Gives up every reference.
    void Reset() noexcept {
        m_pCamera.Reset();
        m_pFrom.Reset();
        m_pTo.Reset();
        m_bStartPending = false;
    }

private:
    vantor::ComPtr<IHostCamera> m_pCamera;
    CameraSnapshot m_pFrom;
    CameraSnapshot m_pTo;
    int m_iPath = kTransitionStraight;
    Vec3 m_vLift;
    CEase m_ease{0.0f};
    float m_fDurationMs = 0.0f;
    double m_dElapsedMs = 0.0;
    LONG m_lCloseFlags = 0;
    bool m_bStartPending = false;
};

// Whether an input method, called while a frame-clock transition runs, first ends
// it at its end pose: every input that moves or reads the camera does; the
// settings, Draw, the rubber band, the picks, the collision check, the terrain's
// height query and the timer registrations leave it running.
constexpr bool InputEndsTransition(RecordMethod eMethod) noexcept {
    switch (eMethod) {
        case kRec_IVantor_SetInterpolateCameraTime:
        case kRec_IVantor_SetInterpolateCameraEnabled:
        case kRec_IVantor_SetAccelEnabled:
        case kRec_IVantor_SetAccelMultiplier:
        case kRec_IVantor_SetNavYawEnabled:
        case kRec_IVantor_SetCollisionMinDistance:
        case kRec_IVantor_SetCollisionCheckBackwardsEnabled:
        case kRec_IVantor_SetCollisionDetectionEnabled:
        case kRec_IVantor_ZoomArea:
        case kRec_IVantor_ZoomAreaErase:
        case kRec_IVantor_SetCrosshairsEnabled:
        case kRec_IVantor_SetCrosshairColor:
        case kRec_IVantor_SetCrosshairLineWidth:
        case kRec_IVantor_SetCrosshairPos:
        case kRec_IVantor_SetSeekOrbitPointEnabled:
        case kRec_IVantor_SetCenterRotatePointEnabled:
        case kRec_IVantor_ForceFramerateSampleEnabled:
        case kRec_IVantor_Draw:
        case kRec_IVantor_SetFramerateSampleSize:
        case kRec_IVantor_GetAutoOrbitPoint:
        case kRec_IVantor2_SetTranslationPercentage:
        case kRec_IVantor2_SetRotationPercentage:
        case kRec_IVantor2_SetEnableTransformationLimit:
        case kRec_INavUtils_RegisterInterestInTimer:
        case kRec_INavUtils_UnregisterInterestInTimer:
        case kRec_INavUtils_RayIntersect:
        case kRec_INavTerrain_Update:
        case kRec_INavTerrain_SetAboveHeight:
        case kRec_INavTerrain_SetFollowNormalEnabled:
        case kRec_INavCollision_Update:
        case kRec_INavCollision_SetMinimumDistance:
        case kRec_INavCollision_SetDirection:
        case kRec_IVantor4_SetOrbitStyle:
        case kRec_IVantor4_SetElevationLimits:
        case kRec_IVantor4_SetOrbitUpAxis:
        case kRec_IVantor4_SetInertiaEnabled:
        case kRec_IVantor4_SetInertiaHalfLife:
        case kRec_IVantor4_ResetHomeView:
        case kRec_IVantor4_SetPivotIndicatorEnabled:
        case kRec_IVantor4_SetPivotIndicatorColor:
        case kRec_IVantor4_SetPivotIndicatorSize:
        case kRec_IVantor4_SetGestureHistoryEnabled:
        case kRec_IVantor4_SetTransitionAvoidanceEnabled:
        case kRec_IVantor5_Advance:
        case kRec_Vantor_Timer:
            return false;
        default:
            return true;
        }
}
