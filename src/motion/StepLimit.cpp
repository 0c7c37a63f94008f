// Steps along the view axis: the collision limit and the orthographic height
// follow-up. Steps are view-space z in world units: positive moves the eye
// backward, negative forward.
#include <cfloat>
#include <cmath>

#include "frame/CrosshairState.h"
#include "motion/OrthoFollow.h"
#include "motion/WalkController.h"
#include "object/HostCameraAccess.h"
#include "object/HostViewAccess.h"

std::atomic<float> g_fOrthoRefHeight{-FLT_MAX};

namespace {
// The nearest the eye may come to its target after a push or an ortho follow-up (world units).
constexpr float kStepNearestDistance = 0.0001f;
// How far (double) the orthographic height may drift before it becomes the new reference.
constexpr double kOrthoHeightTolerance = 0.0001;
// The largest orthographic height the follow-up sets.
constexpr float kOrthoLargestHeight = 1e6f;
}  // namespace

template <class Camera, class View>
float CWalkController::LimitStepByCollision(const CWalkHost<Camera, View>& host, float fStep, float fRefDistance, float fSceneSize) {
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
            const float fFloor = bForward ? 0.0f : kStepNearestDistance;
            host.camera.SetDistance(fDistance < fFloor ? kStepNearestDistance : fDistance);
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

namespace {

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

}  // namespace

template <class Camera>
void FollowOrthoHeight(Camera& camera, float fStep, bool bUseCameraDistance, float fSceneSize) {
    const CFreshState<Camera> state(camera);
    if (!camera.Orthographic()) return;

    float fHeight = 1.0f;
    camera.GetHeight(&fHeight);
    // The reference follows the camera only beyond a small tolerance, so a
    // height that drifts by rounding keeps the remembered one.
    if (std::fabs(static_cast<double>(g_fOrthoRefHeight.load()) - static_cast<double>(fHeight)) > kOrthoHeightTolerance) {
        g_fOrthoRefHeight = fHeight;
    }

    float fDistance = 1.0f;
    if (bUseCameraDistance) {
        if (FAILED(camera.GetDistance(&fDistance))) return;
    } else {
        fDistance = fSceneSize;
    }
    if (fDistance < kStepNearestDistance) fDistance = kStepNearestDistance;

    // New distance over old: D / (D - fStep), as a perspective picture would scale.
    const float fRef = g_fOrthoRefHeight;
    const float t = fStep - fDistance;
    float fNew = fRef;
    if (t != 0.0f) fNew = (1.0f - fStep / t) * fRef;
    if (fNew > kOrthoLargestHeight) fNew = kOrthoLargestHeight;
    // A step beyond the reference distance would give no visible height at all.
    if (!(fNew > 0.0f)) return;
    camera.SetHeight(fNew);
}

template float CWalkController::LimitStepByCollision(const CWalkHost<CHostCameraAccess, CHostViewAccess>&, float, float, float);
template float CWalkController::LimitStepByCollision(const CWalkHost<ICameraAccess, IViewAccess>&, float, float, float);
template void FollowOrthoHeight(CHostCameraAccess&, float, bool, float);
template void FollowOrthoHeight(ICameraAccess&, float, bool, float);
