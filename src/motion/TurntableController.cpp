/*
 * Each step reads the camera's eye, target and up, chooses the axis, computes the new pose and
 * writes back the eye, then the up; the target is only read. In automatic mode a successful step
 * also stores its axis and up vector, which the next step compares with the camera's.
 */
#include "motion/TurntableController.h"

#include <cmath>

#include "motion/Turntable.h"

namespace {

// Two up vectors closer than this per component are the same.
constexpr float kSameUp = 1e-4f;

turntable::DVec D(const Vec3& v) { return turntable::DVec::From(v); }

}  // namespace

HRESULT CTurntableController::Step(ICameraAccess& camera, double dYaw, double dPitch) {
    Vec3 vEye, vTarget, vUp;
    HRESULT hr = camera.GetEye(&vEye);
    if (SUCCEEDED(hr)) hr = camera.GetTarget(&vTarget);
    if (SUCCEEDED(hr)) hr = camera.GetUp(&vUp);
    if (FAILED(hr)) return hr;

    INT iAxis = m_iUpAxis;
    if (iAxis < 0) {
        const Vec3 d = vUp - m_vLastUpSet;
        const bool bOwnUp = std::fabs(d.x) <= kSameUp && std::fabs(d.y) <= kSameUp && std::fabs(d.z) <= kSameUp;
        // After a reset the latch is -1, so a matching but stale m_vLastUpSet cannot bring the old
        // axis back.
        iAxis = (m_iLatchedUpAxis >= 0 && bOwnUp) ? m_iLatchedUpAxis : turntable::DominantAxisCode(vUp);
    }
    const turntable::Pose p = turntable::Step(D(vEye), D(vTarget), D(vUp), turntable::AxisVector(iAxis), dYaw, dPitch,
                                              m_fMinElevation, m_fMaxElevation);
    const Vec3 vNewEye = p.eye.ToVec3();
    const Vec3 vNewUp = p.up.ToVec3();
    // A camera so far out that the new eye overflows is left alone.
    if (!std::isfinite(vNewEye.x) || !std::isfinite(vNewEye.y) || !std::isfinite(vNewEye.z)) return E_INVALIDARG;
    hr = camera.SetEye(vNewEye);
    if (SUCCEEDED(hr)) hr = camera.SetUp(vNewUp);
    if (FAILED(hr)) return hr;
    // Reached only once both writes succeeded, so a failed step keeps the previous latch and
    // comparison vector.
    if (m_iUpAxis < 0) {
        m_iLatchedUpAxis = iAxis;
        m_vLastUpSet = vNewUp;
    }
    return S_OK;
}
