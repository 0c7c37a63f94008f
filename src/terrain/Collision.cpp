// The collision test: one pick along the view axis, compared with the minimum distance.
#include "terrain/CollisionController.h"

#include "object/HostViewAccess.h"

namespace {

// View-space rays along the view axis, slightly right of and below its centre;
// not normalised.
const Vec3 kForwardRay{0.02f, -0.02f, -0.98f};
const Vec3 kBackwardRay{0.02f, -0.02f, 0.98f};

}  // namespace

template <class View>
HRESULT CCollisionController::Update(View& view, LONG x, LONG y, LONG* pbCollision, float* pfDistance) const {
    Vec3 vPoint, vNormal;
    float fHit = 0.0f;
    const HRESULT hr = view.RayIntersect(x, y, m_iDirection > 0 ? kForwardRay : kBackwardRay, &vPoint, &vNormal, &fHit);
    if (FAILED(hr)) {
        *pfDistance = 0.0f;
        *pbCollision = 0;
        return hr;
    }
    // Positive: how far the eye is inside the minimum distance; otherwise minus
    // the free way left before it is reached. Equal to the minimum is no collision.
    *pbCollision = fHit < m_fMinDistance ? 1 : 0;
    *pfDistance = m_fMinDistance - fHit;
    return hr;
}

template HRESULT CCollisionController::Update(CHostViewAccess&, LONG, LONG, LONG*, float*) const;
template HRESULT CCollisionController::Update(IViewAccess&, LONG, LONG, LONG*, float*) const;
