// The COM side of the crosshair (frame/CrosshairController.h): each method
// records its call and lends the controller the bound view's overlay.
#include "object/HostOverlayAccess.h"
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

// The controller's own result goes back to the caller here, whereas the colour, width and position
// setters answer S_OK whatever happens at the overlay.
HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairsEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairsEnabled, bEnabled);
    CHostOverlayAccess overlay(m_pHostView.Get());
    return m_crosshair.SetEnabled(overlay, bEnabled);
}

HRESULT STDMETHODCALLTYPE CVantor::GetCrosshairsEnabled(LONG* pEnabled) {
    // Null gives E_INVALIDARG in the crosshair getters, while the transition and gesture getters
    // give E_POINTER.
    if (!pEnabled) return E_INVALIDARG;
    *pEnabled = m_crosshair.Enabled();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairColor(DWORD dwColorRef) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairColor, dwColorRef);
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_crosshair.SetColor(overlay, dwColorRef);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCrosshairColor(DWORD* pColorRef) {
    if (!pColorRef) return E_INVALIDARG;
    *pColorRef = m_crosshair.Color();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairLineWidth(INT iLineWidth) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairLineWidth, iLineWidth);
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_crosshair.SetLineWidth(overlay, iLineWidth);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCrosshairLineWidth(INT* pLineWidth) {
    if (!pLineWidth) return E_INVALIDARG;
    *pLineWidth = m_crosshair.LineWidth();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairPos(LONG x, LONG y) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairPos, x, y);
    CHostOverlayAccess overlay(m_pHostView.Get());
    // The position needs the view and viewport as well as the overlay; both accesses are locals,
    // lent for this call only.
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    m_crosshair.SetPos(overlay, view, x, y);
    return S_OK;
}

// Final release: the elements leave the overlay when it can still be reached.
void CVantor::DeleteCrosshair() {
    // The overlay is reached through m_pHostView, so this has to run before that reference is let
    // go.
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_crosshair.Delete(overlay);
}
