// The view history: a list of saved camera views that the user steps through.
// The history is never cut; recording while standing inside it appends.
#include "animation/ViewHistory.h"

#include <cstdint>
#include <utility>

HRESULT CViewHistory::Step(ICameraStateAccess& host, CTransitionController& transition, LONG lStep) {
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    // The camera is only required, not used.
    vantor::ComPtr<IHostCamera> pCamera;
    pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const LONG nCount = m_aViews.GetCount();
    if (nCount < 2) return S_OK;
    if (transition.Enabled()) (void)transition.Setup(host);
    const LONG j = m_iView + lStep;
    // No wrap-around; a start snapshot just taken stays held until the next setup.
    if (j < 0 || j >= nCount) return S_OK;
    IHostCameraState* pView = m_aViews.Element(j);
    if (transition.Enabled())
        (void)transition.AnimateToView(host, pView);
    else
        (void)CTransitionController::ApplyView(host, pView);
    m_iView = j;
    return S_OK;
}

HRESULT CViewHistory::Record(ICameraStateAccess& host) {
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    vantor::ComPtr<IHostCameraState> pState;
    pHostView->GetCameraState(&pState);
    if (!pState) return E_FAIL;
    CameraSnapshot pNew;
    pState->Clone(&pNew);
    if (!pNew) return E_FAIL;
    const LONG nCount = m_aViews.GetCount();
    const LONG i = m_iView;
    // Standing inside the history, the current view is recorded again at the end,
    // so that stepping back from the new view reaches it first.
    const bool bRepeat = 0 < i && i < nCount - 1;
    // Room for every append first: either the whole record is made or none of it.
    const HRESULT hr = m_aViews.Reserve(static_cast<int64_t>(nCount) + (bRepeat ? 2 : 1));
    if (FAILED(hr)) return hr;
    if (bRepeat) m_aViews.Append(m_aViews.Element(i));
    m_iView = m_aViews.GetCount();
    m_aViews.Append(pNew.Get());
    return S_FALSE;
}

HRESULT CViewHistory::RecordGesture(IHostCameraState* pStart, IHostCameraState* pEnd) {
    const LONG nCount = m_aViews.GetCount();
    const HRESULT hr = m_aViews.Reserve(static_cast<int64_t>(nCount) + (pStart ? 2 : 1));
    if (FAILED(hr)) return hr;
    if (pStart) (void)m_aViews.Append(pStart);
    (void)m_aViews.Append(pEnd);
    m_iView = m_aViews.GetCount() - 1;
    return S_OK;
}
