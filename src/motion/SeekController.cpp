// Seek: the move toward a picked surface point.
#include "motion/SeekController.h"

#include <cmath>

#include "geometry/Narrow.h"

namespace {
// The largest fraction of the way to the point the eye moves, so it never lands on it.
constexpr float kSeekLargestPercent = 0.99f;
}  // namespace

HRESULT CSeekController::Seek(ICameraAccess& camera, const Vec3& vPoint, Vec3 vNormal, float fZoomPercent, bool bAlignNormal,
                              SeekMove* pMove) {
    *pMove = SeekMove();
    const HRESULT hr = camera.ReadFrame();
    if (FAILED(hr)) return hr;

    Vec3 vEye;
    (void)camera.GetEye(&vEye);
    const float fDist = ToFloat(std::sqrt((vEye - vPoint).SquaredLength()));
    // An eye so far from the point that the distance overflows is left alone.
    if (!std::isfinite(fDist)) return E_INVALIDARG;

    // The eye never reaches the point.
    float fPercent = fZoomPercent;
    if (fPercent >= 1.0f)
        fPercent = kSeekLargestPercent;
    else if (fPercent < 0.0f)
        fPercent = 0.0f;

    if (bAlignNormal && vNormal.SquaredLength() > 0.0) {
        Vec3 vTarget;
        (void)camera.GetTarget(&vTarget);
        Vec3 vDir = vTarget - vEye;
        // Keep the eye on the side the surface was seen from. With the target on
        // the eye there is no view direction, and the normal stays as given.
        if (vDir.SquaredLength() > 0.0) {
            vDir.Normalize();
            if (vDir.Dot(vNormal) > 0.0) vNormal = -vNormal;
        }
        // The host's normal keeps its length: a unit normal keeps the distance.
        vNormal.Scale(fDist);
        const Vec3 vNewEye = vPoint + vNormal;
        if (!(std::isfinite(vNewEye.x) && std::isfinite(vNewEye.y) && std::isfinite(vNewEye.z))) return E_INVALIDARG;
        (void)camera.SetEye(vNewEye);
    }

    (void)camera.SetTarget(vPoint);
    // View space looks along -z: a negative step approaches the point.
    const float fStep = -(fDist * fPercent);
    (void)camera.Translate(0.0f, 0.0f, fStep);
    pMove->fStep = fStep;
    if (fPercent > 0.0f) {
        // The translation moved the target along with the eye, beyond the point.
        (void)camera.SetTarget(vPoint);
        pMove->bApproached = true;
    }
    return hr;
}
