// The home view: a stored view to go back to, or, while none is stored, the
// pose that frames the whole scene.
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetHomeView() {
    VANTOR_RECORD(kRec_IVantor4_SetHomeView);
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCameraState> pState;
    m_pHostView->GetCameraState(&pState);
    if (!pState) return E_FAIL;
    CameraSnapshot pHome;
    pState->Clone(&pHome);
    if (!pHome) return E_FAIL;
    m_pHomeView = std::move(pHome);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::ResetHomeView() {
    VANTOR_RECORD(kRec_IVantor4_ResetHomeView);
    m_pHomeView.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GoHome() {
    VANTOR_RECORD(kRec_IVantor4_GoHome);
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    StopGestureMotion();
    if (!m_pHostView) return E_FAIL;
    if (!m_pHomeView) return ViewAll();
    // Held for the call: a host drawing a transition frame may reset the home view.
    const CameraSnapshot pHome = m_pHomeView;
    if (!m_animation.bEnabled) return ApplyView(pHome.Get());
    VANTOR_RETURN_IF_FAILED(InterpolateCameraSetup());
    return AnimateToView(pHome.Get());
}
