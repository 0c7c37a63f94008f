#include "motion/OrbitController.h"

#include <cmath>

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

HRESULT COrbitController::RotateViewpoint(ICameraAccess& camera, float fX, float fY, float fZ) const {
    // (-view width, view height, eye-to-target distance) turn view fractions into world lengths.
    float ext[3] = {0.0f, 0.0f, 0.0f};
    (void)camera.GetScreenExtents(ext);
    float fDistance = 1.0f;
    float f = 0.0f;
    if (SUCCEEDED(camera.GetDistance(&f))) fDistance = f;

    Vec3 vShift(ext[0] * fX, ext[1] * fY, ext[2] * fZ);
    (void)camera.ViewToWorld(&vShift);

    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;
    // A target or eye that cannot be read is not overwritten with a guess.
    Vec3 vTarget, vEye;
    if (FAILED(camera.GetTarget(&vTarget)) || FAILED(camera.GetEye(&vEye))) return hr;

    Vec3 vDir = (vTarget + vShift) - vEye;
    // A displaced target on the eye gives no direction: the view stays as it is.
    if (vDir.SquaredLength() == 0.0) return hr;
    // A direction that is not finite stays as it is, and its target is refused below.
    if (Finite(vDir)) vDir.Normalize();
    // The new target lies in the displaced direction at the unchanged distance; the eye stays.
    const Vec3 vNewTarget = vEye + vDir * fDistance;
    if (!Finite(vNewTarget)) return E_INVALIDARG;
    (void)camera.SetTarget(vNewTarget);
    return hr;
}
