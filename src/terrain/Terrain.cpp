// Terrain following: one pick down the screen, and the up vector from the
// ground's normal.
#include "terrain/TerrainController.h"

#include "object/HostViewAccess.h"

namespace {

// View-space ray: down the screen, slightly right and back toward the viewer;
// not normalised.
const Vec3 kDownRay{0.02f, -0.98f, 0.02f};

}  // namespace

template <class View>
HRESULT CTerrainController::Update(View& view, LONG x, LONG y, float* pfHeightAdjust) const {
    Vec3 vPoint, vNormal;
    float fGround = 0.0f;
    const HRESULT hr = view.RayIntersect(x, y, kDownRay, &vPoint, &vNormal, &fGround);
    if (FAILED(hr)) {
        // Nothing below: a client that ignores the result does not move the eye.
        *pfHeightAdjust = 0.0f;
        return hr;
    }
    // Positive: the eye is too low and is to rise by this much.
    *pfHeightAdjust = m_fAboveHeight - fGround;
    if (!m_bFollowNormal) return hr;

    if (FAILED(view.OpenViewCameraFrame())) return E_FAIL;
    Vec3 vUp;
    (void)view.GetViewCameraUp(&vUp);
    // The negated normal becomes the up vector only when its world y keeps the
    // sign of the current up vector's y; a y of 0 on either side changes nothing.
    if ((vUp.y > 0.0f && vNormal.y < 0.0f) || (vUp.y < 0.0f && vNormal.y > 0.0f)) (void)view.SetViewCameraUp(-vNormal);
    return hr;
}

template HRESULT CTerrainController::Update(CHostViewAccess&, LONG, LONG, float*) const;
template HRESULT CTerrainController::Update(IViewAccess&, LONG, LONG, float*) const;
