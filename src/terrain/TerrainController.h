// Terrain following: the eye height kept above the ground (the walk's explore
// and slide steps scale with it too) and the up vector turned to the ground's
// normal, measured through the view access it is lent.
#pragma once

#include "object/ViewAccess.h"
#include "vantor/com.h"

class CTerrainController {
public:
    // World units above the ground; 0: no walking height.
    void SetAboveHeight(float fHeight) noexcept { m_fAboveHeight = fHeight; }
    float AboveHeight() const noexcept { return m_fAboveHeight; }
    void SetFollowNormal(BOOL bFollow) noexcept { m_bFollowNormal = bFollow; }
    BOOL FollowNormal() const noexcept { return m_bFollowNormal; }

    // How far the eye must rise (positive) or sink to stand at the eye height
    // over the ground below pixel (x, y); 0 with the pick's failure when nothing
    // is below. With the normal followed, the view camera's up vector turns to
    // the ground's normal; E_FAIL when the view has no camera frame for it.
    // View: IViewAccess or CHostViewAccess (instantiated in Terrain.cpp).
    template <class View>
    HRESULT Update(View& view, LONG x, LONG y, float* pfHeightAdjust) const;

private:
    float m_fAboveHeight = 0.0f;
    BOOL m_bFollowNormal = FALSE;
};
