// The COM side of INavCollision::Update and INavTerrain::Update: each checks
// its out-parameters and the binding, then lends its controller the bound view.
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Update(LONG x, LONG y, LONG* pCollision, float* pDistance) {
    VANTOR_RECORD(kRec_INavCollision_Update, x, y, RecOut{pCollision}, RecOut{pDistance});
    if (!pCollision || !pDistance || !m_pHostView) return E_FAIL;
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    return m_collision.Update(view, x, y, pCollision, pDistance);
}

HRESULT STDMETHODCALLTYPE CVantor::Update(LONG x, LONG y, float* pHeightAdjust) {
    VANTOR_RECORD(kRec_INavTerrain_Update, x, y, RecOut{pHeightAdjust});
    if (!pHeightAdjust || !m_pHostView) return E_FAIL;
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    return m_terrain.Update(view, x, y, pHeightAdjust);
}
