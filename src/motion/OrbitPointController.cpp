/*
 * Picks the point under the window's middle pixel, measures how far a camera's target has strayed
 * from the remembered point, and re-aims a camera. The automatic and remembered points stay
 * separate: the update writes only the former, the deviation reads only the latter, and LookAt
 * takes its point from the caller.
 */
#include "motion/OrbitPointController.h"

#include <cmath>

#include "frame/CrosshairState.h"

namespace {
// Orbit-point coordinates closer to zero than this (double) are left out of the
// relative deviation, whose ratio they would blow up.
constexpr double kDeviationSmallestCoordinate = 0.0001;
}  // namespace

HRESULT COrbitPointController::FindAutoOrbitPoint(IViewAccess& view, Vec3* pv) {
    LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
    (void)view.GetWindowSize(&lWidth, &lHeight);
    Vec3 vPoint, vNormal;
    // The casts drop the fraction: a window 801 wide is picked at x = 400.
    const HRESULT hr = view.Pick(static_cast<LONG>(lWidth * 0.5), static_cast<LONG>(lHeight * 0.5), &vPoint, &vNormal);
    if (SUCCEEDED(hr)) *pv = vPoint;
    return hr;
}

void COrbitPointController::UpdateAutoOrbitPoint(IViewAccess& view) {
    if (SUCCEEDED(FindAutoOrbitPoint(view, &m_vAutoOrbitPoint))) return;
    (void)view.GetViewCameraTarget(&m_vAutoOrbitPoint);
}

float COrbitPointController::Deviation(const Vec3& vTarget) const noexcept {
    const float* pOrbit = m_vOrbitPoint.Data();
    const float* pCur = vTarget.Data();
    double dMax = 0.0;
    for (int i = 0; i < 3; ++i) {
        // An orbit point at the origin has every coordinate skipped, so its deviation is 0
        // wherever the target lies.
        if (std::fabs(pOrbit[i]) > kDeviationSmallestCoordinate) {
            // Orbit (10, 0, -4) against target (11, 3, -5) gives 0.1 and 0.25 with y skipped, so
            // the result is 0.25.
            const double q = std::fabs((static_cast<double>(pCur[i]) - pOrbit[i]) / pOrbit[i]);
            if (q > dMax) dMax = q;
        }
    }
    return ToFloat(dMax);
}

float COrbitPointController::TargetDeviation(ICameraAccess& camera) const {
    Vec3 vTarget;
    if (FAILED(camera.GetTarget(&vTarget))) return 0.0f;
    return Deviation(vTarget);
}

void COrbitPointController::LookAt(ICameraAccess& camera, const Vec3& vPoint) {
    (void)camera.SetTarget(vPoint);
    Vec3 vEye;
    (void)camera.GetEye(&vEye);
    // Measured from the eye as read after the target was set.
    const float fDistance = ToFloat(std::sqrt((vPoint - vEye).SquaredLength()));
    if (std::isfinite(fDistance)) (void)camera.SetDistance(fDistance);
}
