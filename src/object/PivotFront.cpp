// The COM side of the pivot indicator (frame/PivotIndicator.h): the settings,
// the motions' notes of their pivot, the fade and its pump-clock timer, whose
// tick finds its owner among the live objects.
#include "object/HostOverlayAccess.h"
#include "object/HostProjectionAccess.h"
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorEnabled, bEnabled);
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_pivot.SetEnabled(overlay, bEnabled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_pivot.Enabled();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorColor(DWORD dwColorRef) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorColor, dwColorRef);
    m_pivot.SetColor(dwColorRef);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorColor(DWORD* pColorRef) {
    if (!pColorRef) return E_POINTER;
    *pColorRef = m_pivot.Color();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorSize(float fPixels) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorSize, fPixels);
    return m_pivot.SetSize(fPixels);
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorSize(float* pPixels) {
    if (!pPixels) return E_POINTER;
    *pPixels = m_pivot.Size();
    return S_OK;
}

// The view size assumed while the host reports none is the crosshair's last one.
void CVantor::ShowPivotIndicator(const Vec3& vPivot) {
    if (!m_pHostCamera) return;
    CHostOverlayAccess overlay(m_pHostView.Get());
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    CHostProjectionAccess camera(m_pHostCamera.Get());
    m_pivot.Show(overlay, view, camera, m_clock, vPivot, m_crosshair.ViewWidth(), m_crosshair.ViewHeight());
}

void CVantor::ShowPivotIndicatorAtTarget() {
    if (!m_pHostCamera) return;
    CHostOverlayAccess overlay(m_pHostView.Get());
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    CHostProjectionAccess camera(m_pHostCamera.Get());
    m_pivot.ShowAtTarget(overlay, view, camera, m_clock, m_crosshair.ViewWidth(), m_crosshair.ViewHeight());
}

void CVantor::HidePivotIndicator() {
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_pivot.Hide(overlay);
}

void CVantor::OnPivotTimer() {
    VANTOR_RECORD_TIMER();
    FadePivotIndicatorIfIdle();
}

void CVantor::FadePivotIndicatorIfIdle() {
    CHostOverlayAccess overlay(m_pHostView.Get());
    // The marker leaves the picture with the next frame, which nothing else may ask for.
    if (m_pivot.FadeIfIdle(overlay, m_clock) && m_pHostView) (void)m_pHostView->Redraw(0);
}

void CALLBACK CVantor::PivotTimerProc(HWND, UINT, UINT_PTR idEvent, DWORD) {
    if (idEvent == 0) return;
    ComPtr<IUnknown> pKeepAlive;
    CVantor* pOwner = nullptr;
    const std::thread::id thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        for (LONG i = 0; i < g_aVantorInstances.GetCount(); ++i) {
            CVantor* p = g_aVantorInstances[i];
            if (p->m_pivot.Timer().Is(idEvent, thread)) {
                pOwner = p;
                pKeepAlive = ComPtr<IUnknown>(p->GetControllingUnknown());
                break;
            }
        }
    }
    if (pOwner) pOwner->OnPivotTimer();
}

// Final release (after the timer is gone): the elements leave the overlay.
void CVantor::DeletePivotIndicator() {
    CHostOverlayAccess overlay(m_pHostView.Get());
    m_pivot.Delete(overlay);
}
