// The home view: a stored view to go back to.
#include "animation/HomeView.h"

#include <utility>

HRESULT CHomeView::Set(ICameraStateAccess& host) {
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    vantor::ComPtr<IHostCameraState> pState;
    pHostView->GetCameraState(&pState);
    if (!pState) return E_FAIL;
    CameraSnapshot pHome;
    pState->Clone(&pHome);
    if (!pHome) return E_FAIL;
    m_pView = std::move(pHome);
    return S_OK;
}

HRESULT CHomeView::Go(ICameraStateAccess& host, CTransitionController& transition) {
    // Held for the call: a host drawing a transition frame may reset the home view.
    const CameraSnapshot pHome = m_pView;
    if (!transition.Enabled()) return CTransitionController::ApplyView(host, pHome.Get());
    const HRESULT hr = transition.Setup(host);
    if (FAILED(hr)) return hr;
    return transition.AnimateToView(host, pHome.Get());
}
