// The view sequence: a history of saved camera views that the user steps through.
// The history is never cut; recording while standing inside it appends.
#include <utility>

#include "object/Vantor.h"

HRESULT CVantor::StepSequenceView(LONG lStep) {
    StopGestureMotion();
    if (!m_pHostView) return E_FAIL;
    // The camera is only required, not used.
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const LONG nCount = m_animation.aViews.GetCount();
    if (nCount < 2) return S_OK;
    if (m_animation.bEnabled) InterpolateCameraSetup();
    const LONG j = m_animation.iView + lStep;
    // No wrap-around; a start snapshot just taken stays held until the next setup.
    if (j < 0 || j >= nCount) return S_OK;
    IHostCameraState* pView = m_animation.aViews.Element(j);
    if (m_animation.bEnabled)
        AnimateToView(pView);
    else
        ApplyView(pView);
    m_animation.iView = j;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetSequenceView() {
    VANTOR_RECORD(kRec_IVantor3_SetSequenceView);
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCameraState> pState;
    m_pHostView->GetCameraState(&pState);
    if (!pState) return E_FAIL;
    CameraSnapshot pNew;
    pState->Clone(&pNew);
    if (!pNew) return E_FAIL;
    const LONG nCount = m_animation.aViews.GetCount();
    const LONG i = m_animation.iView;
    // Standing inside the history, the current view is recorded again at the end,
    // so that stepping back from the new view reaches it first.
    const bool bRepeat = 0 < i && i < nCount - 1;
    // Room for every append first: either the whole record is made or none of it.
    VANTOR_RETURN_IF_FAILED(m_animation.aViews.Reserve(static_cast<int64_t>(nCount) + (bRepeat ? 2 : 1)));
    if (bRepeat) m_animation.aViews.Append(m_animation.aViews.Element(i));
    m_animation.iView = m_animation.aViews.GetCount();
    m_animation.aViews.Append(pNew.Get());
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CVantor::NumSequenceViews(INT* nSeqViews) {
    if (!nSeqViews) return E_POINTER;
    *nSeqViews = m_animation.aViews.GetCount();
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CVantor::SequenceView(INT* seqView) {
    if (!seqView) return E_POINTER;
    *seqView = m_animation.iView;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CVantor::PreviousView() {
    VANTOR_RECORD(kRec_IVantor3_PreviousView);
    return StepSequenceView(-1);
}

HRESULT STDMETHODCALLTYPE CVantor::NextView() {
    VANTOR_RECORD(kRec_IVantor3_NextView);
    return StepSequenceView(+1);
}

HRESULT CVantor::ApplyView(IHostCameraState* pView) {
    if (!pView) return E_POINTER;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    pState->CopyFrom(pView);
    m_pHostView->Redraw(HOST_REDRAW_IMMEDIATE);
    return S_OK;
}

HRESULT CVantor::AnimateToView(IHostCameraState* pView) {
    if (!pView) return E_POINTER;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    // The saved view itself is never handed to the host's blending.
    CameraSnapshot pEnd;
    pView->Clone(&pEnd);
    if (!pEnd) return E_FAIL;
    if (!m_animation.pSavedCamera) return E_FAIL;
    CameraSnapshot pStart = std::move(m_animation.pSavedCamera);
    RunAnimationLoop(pCamera.Get(), pStart.Get(), pEnd.Get(), HOST_REDRAW_IMMEDIATE);
    return S_OK;
}
