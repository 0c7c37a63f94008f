// The orthographic follow-up of a step along the view axis: the view height
// scales as a perspective picture would for the same step, from a reference
// height shared by all objects of the process.
#pragma once

#include <atomic>
#include <cmath>

#include "object/CameraAccess.h"

// The orthographic reference height; -FLT_MAX until the first follow-up.
extern std::atomic<float> g_fOrthoRefHeight;

namespace orthofollow {
// The nearest distance a follow-up scales by (world units).
constexpr float kNearestDistance = 0.0001f;
// How far (double) the orthographic height may drift before it becomes the new reference.
constexpr double kHeightTolerance = 0.0001;
// The largest orthographic height the follow-up sets.
constexpr float kLargestHeight = 1e6f;

// The camera's state asked afresh for one follow-up and let go at its end.
template <class Camera>
class CFreshState {
public:
    explicit CFreshState(Camera& camera) : m_camera(camera) { m_camera.ReleaseState(); }
    ~CFreshState() { m_camera.ReleaseState(); }
    CFreshState(const CFreshState&) = delete;
    CFreshState& operator=(const CFreshState&) = delete;

private:
    Camera& m_camera;
};
}  // namespace orthofollow

// After a step of fStep (view-space z, world units) on an orthographic camera:
// the height for the distance before the step, the camera's own distance or,
// with bUseCameraDistance false, fSceneSize. Nothing on a perspective camera,
// nor where no positive height results. Camera: ICameraAccess or the object's
// CHostCameraAccess (defined here so that over the object's own access the
// follow-up is part of the step that calls it).
template <class Camera>
[[gnu::always_inline]] inline void FollowOrthoHeight(Camera& camera, float fStep, bool bUseCameraDistance, float fSceneSize) {
    const orthofollow::CFreshState<Camera> state(camera);
    if (!camera.Orthographic()) return;

    float fHeight = 1.0f;
    camera.GetHeight(&fHeight);
    // The reference follows the camera only beyond a small tolerance, so a
    // height that drifts by rounding keeps the remembered one.
    if (std::fabs(static_cast<double>(g_fOrthoRefHeight.load()) - static_cast<double>(fHeight)) > orthofollow::kHeightTolerance) {
        g_fOrthoRefHeight = fHeight;
    }

    float fDistance = 1.0f;
    if (bUseCameraDistance) {
        if (FAILED(camera.GetDistance(&fDistance))) return;
    } else {
        fDistance = fSceneSize;
    }
    if (fDistance < orthofollow::kNearestDistance) fDistance = orthofollow::kNearestDistance;

    // New distance over old: D / (D - fStep), as a perspective picture would scale.
    const float fRef = g_fOrthoRefHeight;
    const float t = fStep - fDistance;
    float fNew = fRef;
    if (t != 0.0f) fNew = (1.0f - fStep / t) * fRef;
    if (fNew > orthofollow::kLargestHeight) fNew = orthofollow::kLargestHeight;
    // A step beyond the reference distance would give no visible height at all.
    if (!(fNew > 0.0f)) return;
    camera.SetHeight(fNew);
}
