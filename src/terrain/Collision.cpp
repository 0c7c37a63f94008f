// INavCollision::Update: is the eye closer to an obstacle along the view axis
// than the minimum distance, and by how much.
#include "object/Vantor.h"

namespace {

// View-space rays along the view axis, slightly right of and below its centre;
// not normalised.
const float kForwardRay[3] = {0.02f, -0.02f, -0.98f};
const float kBackwardRay[3] = {0.02f, -0.02f, 0.98f};

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Update(LONG x, LONG y, LONG* pCollision, float* pDistance) {
    VANTOR_RECORD(kRec_INavCollision_Update, x, y, RecOut{pCollision}, RecOut{pDistance});
    if (!pCollision || !pDistance || !m_pHostView) return E_FAIL;

    float ray[3];
    const float* pRay = m_collision.iDirection > 0 ? kForwardRay : kBackwardRay;
    for (int i = 0; i < 3; ++i) ray[i] = pRay[i];

    float point[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float fHit = 0.0f;
    const HRESULT hr = RayIntersect(x, y, ray, point, normal, &fHit);
    if (FAILED(hr)) {
        *pDistance = 0.0f;
        *pCollision = 0;
        return hr;
    }
    // Positive: how far the eye is inside the minimum distance; otherwise minus
    // the free way left before it is reached. Equal to the minimum is no collision.
    *pCollision = fHit < m_collision.fMinDistance ? 1 : 0;
    *pDistance = m_collision.fMinDistance - fHit;
    return hr;
}
