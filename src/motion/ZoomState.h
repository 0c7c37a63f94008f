// Zoom state and arithmetic. A zoom sets the eye-to-target distance f x B, with B
// the reference distance and f = 1 / (2z + 1) for the accumulated amount z:
// z = 0 is the reference itself, positive z closer, z toward -0.5 farther.
#pragma once

#include <cfloat>
#include <cmath>

#include "vantor/com.h"

// Two distances closer than this are the same (world units).
constexpr float kZoomSameDistance = 0.0001f;
// Closest distance a zoom sets (world units).
constexpr float kZoomNearestDistance = 0.0001f;
// Farthest factor; past it the amount is held just inside z = -0.5.
constexpr float kZoomFarthestFactor = 500.0f;
constexpr float kZoomFarthestAmount = -0.499f;
// Upper bound of the distance on a zoom out past the far limit, and of the orthographic height.
constexpr float kZoomLargestDistance = 1e6f;
// Accelerated step: scene sizes per current distance and tick factor.
constexpr float kZoomAccel = 0.05f;

// One zoom step from the amount z0 by fZoom on the reference distance B.
struct ZoomStepResult {
    float fAmount;    // the new accumulated amount
    float fFactor;    // f, which also scales the orthographic reference height
    float fDistance;  // the eye-to-target distance to set (world units), before any scale
};
inline ZoomStepResult ZoomStep(float fZoom, float fAmount, float fRefDistance) {
    float z = fZoom + fAmount;
    // Rounded to float before it is compared and reused.
    float f = static_cast<float>(1.0 / (2.0 * z + 1.0));
    float fDistance;
    if (f >= 0.0f && f <= kZoomFarthestFactor) {
        fDistance = f * fRefDistance;
    } else {
        // Past the far limit, or z below -0.5.
        f = kZoomFarthestFactor;
        z = kZoomFarthestAmount;
        fDistance = kZoomFarthestFactor * fRefDistance;
        if (fDistance > kZoomLargestDistance && fZoom < 0.0f) fDistance = kZoomLargestDistance;
    }
    if (fDistance < kZoomNearestDistance && fZoom > 0.0f) {
        // The amount that gives the nearest distance; f stays as computed.
        fDistance = kZoomNearestDistance;
        z = (fRefDistance / kZoomNearestDistance - 1.0f) * 0.5f;
    }
    return {z, f, fDistance};
}

// The amount whose step by fZoom lands exactly on the distance s (floored to the
// nearest distance) from the reference distance B.
inline float ZoomAmountFor(float fRefDistance, float s, float fZoom) {
    if (s < kZoomNearestDistance) s = kZoomNearestDistance;
    return fRefDistance / (2.0f * s) - 0.5f - fZoom;
}

// The accelerated amount: the step grows with the scene size over the current distance s.
inline float AcceleratedZoom(float fZoom, float fAccelScale, float s, float fSceneSize) {
    if (s < kZoomNearestDistance) s = kZoomNearestDistance;
    return fAccelScale / s * fSceneSize * kZoomAccel * fZoom;
}

// What the zoom remembers between calls. Written by Zoom; other motions only ask
// for a re-sync (MotionStarting) or keep the reference (KeepReference).
class CZoomState {
public:
    // The next zoom compares the camera's distance with the last one it set.
    void MotionStarting() noexcept { m_bResync = TRUE; }
    // A motion that moved the camera on purpose (seek, zoom to window): the next
    // re-sync keeps the reference and picks the amount that matches the camera.
    void KeepReference() noexcept { m_bRebase = FALSE; }

    bool NeedsResync() const noexcept { return m_bResync != FALSE; }
    float Amount() const noexcept { return m_fAmount; }
    float RefDistance() const noexcept { return m_fRefDistance; }
    float RefHeight() const noexcept { return m_fRefHeight; }

    // Re-sync with the camera's distance s (and, for an orthographic camera, its
    // view height *pfHeight): a distance that something else changed becomes the
    // new reference, or, after KeepReference, gets the amount that lands on it.
    // fSceneSize: the scene diagonal, negative when unknown.
    void Resync(float s, float fZoom, float fSceneSize, const float* pfHeight) noexcept {
        m_bResync = FALSE;
        if (std::fabs(s - m_fDistance) > kZoomSameDistance) {
            if (m_bRebase) {
                m_fRefDistance = s;
                m_fAmount = 0.0f;
            } else {
                // Keep the reference (the scene size if there never was one). An
                // unknown or empty scene size would give a distance of 0 or below,
                // so the current distance stands in for it.
                if (m_bRefUnset) m_fRefDistance = fSceneSize > 0.0f ? fSceneSize : s;
                // The floored distance is also the orthographic reference below.
                if (s < kZoomNearestDistance) s = kZoomNearestDistance;
                m_fAmount = ZoomAmountFor(m_fRefDistance, s, fZoom);
            }
            m_bRefUnset = FALSE;
        }
        m_bRebase = TRUE;
        if (pfHeight) {
            m_fRefDistance = s;
            // A changed view height restarts the amount.
            if (std::fabs(m_fRefHeight - *pfHeight) > kZoomSameDistance) {
                m_fAmount = 0.0f;
                m_fRefHeight = *pfHeight;
            }
        }
    }

    // Keeps the result of a step that is about to be sent to the host.
    void Commit(float fAmount, float fDistance) noexcept {
        m_fAmount = fAmount;
        m_fDistance = fDistance;
    }

private:
    BOOL m_bResync = TRUE;
    BOOL m_bRebase = TRUE;
    BOOL m_bRefUnset = TRUE;
    float m_fDistance = -FLT_MAX;  // the distance the last zoom set, scale included
    float m_fRefDistance = 1.0f;
    float m_fRefHeight = -FLT_MAX;
    float m_fAmount = 0.0f;
};
