// Collision along the view axis: the settings of INavCollision and of the
// walk's step limit, and the test itself (is the eye closer to an obstacle
// than the minimum distance, and by how much), picking through the view
// access it is lent. The test is defined here, so that over the object's own
// access it is part of the walk step that calls it.
#pragma once

#include "object/ViewAccess.h"
#include "vantor/com.h"

class CCollisionController {
public:
    // World units: the closest the eye may come to an obstacle.
    void SetMinDistance(float fMinDistance) noexcept { m_fMinDistance = fMinDistance; }
    float MinDistance() const noexcept { return m_fMinDistance; }
    // The walk's steps are limited only while detection is on. The setting
    // itself, so that an access lent for a call follows a change made in it.
    void SetEnabled(BOOL bEnabled) noexcept { m_bEnabled = bEnabled; }
    const BOOL& Enabled() const noexcept { return m_bEnabled; }
    // Off: a backward step is not tested.
    void SetCheckBackwards(BOOL bCheck) noexcept { m_bCheckBackwards = bCheck; }
    BOOL CheckBackwards() const noexcept { return m_bCheckBackwards; }
    // > 0: the test looks forward; otherwise backward.
    void SetDirection(INT iDirection) noexcept { m_iDirection = iDirection; }
    INT Direction() const noexcept { return m_iDirection; }

    // The test from pixel (x, y) in the set direction: *pbCollision 1 when the
    // obstacle is nearer than the minimum distance; *pfDistance how far the eye
    // is inside it (positive) or minus the free way left. A failed pick is
    // returned with both 0. View: IViewAccess or CHostViewAccess.
    template <class View>
    HRESULT Update(View& view, LONG x, LONG y, LONG* pbCollision, float* pfDistance) const;

private:
    float m_fMinDistance = 0.0f;
    BOOL m_bEnabled = FALSE;
    BOOL m_bCheckBackwards = TRUE;
    INT m_iDirection = 0;
};

template <class View>
inline HRESULT CCollisionController::Update(View& view, LONG x, LONG y, LONG* pbCollision, float* pfDistance) const {
    // A view-space ray along the view axis, slightly right of and below its
    // centre; not normalised.
    const Vec3 vRay = m_iDirection > 0 ? Vec3(0.02f, -0.02f, -0.98f) : Vec3(0.02f, -0.02f, 0.98f);
    Vec3 vPoint, vNormal;
    float fHit = 0.0f;
    const HRESULT hr = view.RayIntersect(x, y, vRay, &vPoint, &vNormal, &fHit);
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
