#include "motion/StandardPoseController.h"

#include <cmath>

namespace {

// Level's nudges off a view straight along the up axis: the target's horizontal
// coordinates scaled by kLevelTargetNudge (double), or, when both are 0, one moved
// by kLevelTargetStep of the distance; the up vector tilted by kLevelUpTilt.
constexpr double kLevelTargetNudge = 1.001;
constexpr float kLevelTargetStep = 0.001f;
constexpr float kLevelUpTilt = 0.0001f;

// In double, so that far-apart points give an infinity (refused) rather than lose it.
float Distance(const Vec3& a, const Vec3& b) {
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double e = static_cast<double>(a.Data()[i]) - b.Data()[i];
        d2 += e * e;
    }
    return ToFloat(std::sqrt(d2));
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Vec3 CStandardPoseController::UpAxisVector(INT iUpAxis) noexcept {
    Vec3 v;
    v.Data()[iUpAxis / 2] = (iUpAxis % 2 == 0) ? 1.0f : -1.0f;
    return v;
}

HRESULT CStandardPoseController::Level(ICameraAccess& camera, INT iUpAxis, bool bUndoPitch, bool bUndoRoll) const {
    // u: coordinate of the up axis; v, w: the two horizontal ones.
    const int u = iUpAxis / 2, v = (u + 1) % 3, w = (u + 2) % 3;
    if (bUndoPitch) {
        Vec3 vTarget, vEye;
        (void)camera.GetTarget(&vTarget);
        (void)camera.GetEye(&vEye);
        const float fDistance = Distance(vTarget, vEye);
        float* pT = vTarget.Data();
        const float* pE = vEye.Data();
        // The target at the eye's height makes the view direction horizontal.
        pT[u] = pE[u];
        if (pT[v] == pE[v] && pT[w] == pE[w]) {
            // The camera looked straight along the up axis: nudge the target off the eye.
            pT[v] = ToFloat(pT[v] * kLevelTargetNudge);
            pT[w] = ToFloat(pT[w] * kLevelTargetNudge);
            if (pT[v] == pE[v] && pT[w] == pE[w]) {
                // Both coordinates were 0, which the nudge cannot move. Only the
                // direction of the step counts: SetTargetDistance restores the distance.
                pT[v] += kLevelTargetStep * (fDistance > 0.0f ? fDistance : 1.0f);
            }
        }
        // A camera so far out that the distance or the nudged target overflow is left alone.
        if (!std::isfinite(fDistance) || !Finite(vTarget)) return E_INVALIDARG;
        (void)camera.SetTarget(vTarget);
        (void)camera.SetTargetDistance(fDistance);
    }
    if (bUndoRoll) {
        // Read after the pitch step, which may have changed it.
        Vec3 vDir;
        (void)camera.GetViewDirection(&vDir);
        Vec3 vUp = UpAxisVector(iUpAxis);
        const float* pD = vDir.Data();
        if (pD[v] == 0.0f && pD[w] == 0.0f) {
            // Looking straight along the up axis: keep the up vector off the view direction.
            vUp.Data()[v] = kLevelUpTilt;
            vUp.Data()[w] = kLevelUpTilt;
        }
        (void)camera.SetUp(vUp);
    }
    return S_OK;
}

HRESULT CStandardPoseController::UndoRoll(ICameraAccess& camera, INT iUpAxis) const {
    return camera.SetUp(UpAxisVector(iUpAxis));
}

HRESULT CStandardPoseController::AlignView(ICameraAccess& camera, INT iAxis) const {
    Vec3 vTarget, vEye;
    (void)camera.GetTarget(&vTarget);
    (void)camera.GetEye(&vEye);
    const float fDistance = Distance(vTarget, vEye);
    Vec3 vNewEye = vTarget;
    vNewEye.Data()[iAxis % 3] += (iAxis < 3) ? fDistance : -fDistance;
    const Vec3 vUp = (iAxis == 1 || iAxis == 4) ? Vec3(0.0f, 0.0f, -1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    // A camera so far out that the new eye overflows is left alone.
    if (!Finite(vNewEye)) return E_INVALIDARG;
    (void)camera.SetEye(vNewEye);
    (void)camera.SetUp(vUp);
    return S_OK;
}

HRESULT CStandardPoseController::ViewAll(ICameraAccess& camera, const Vec3& vCenter, float fDiagonal) const {
    // Half the diagonal: the sphere about the centre that encloses the whole box.
    return camera.FitSphere(vCenter, fDiagonal * 0.5f);
}
