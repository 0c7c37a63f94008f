// The COM side of the view history, the home view and the bookmarks: each
// method records and checks its arguments, does the object's own steps (the
// gesture motions stop, one gesture for the gesture history) and forwards to the
// controller with the object's camera-state access.
#include "object/HostCameraStateAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::SetSequenceView() {
    VANTOR_RECORD(kRec_IVantor3_SetSequenceView);
    CHostCameraStateAccess host = StateAccess();
    return m_history.Record(host);
}

HRESULT STDMETHODCALLTYPE CVantor::NumSequenceViews(INT* nSeqViews) {
    if (!nSeqViews) return E_POINTER;
    *nSeqViews = m_history.Count();
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE CVantor::SequenceView(INT* seqView) {
    if (!seqView) return E_POINTER;
    *seqView = m_history.Index();
    return S_FALSE;
}

HRESULT CVantor::StepSequenceView(LONG lStep) {
    StopGestureMotion();
    CHostCameraStateAccess host = StateAccess();
    return m_history.Step(host, m_transition, lStep);
}

HRESULT STDMETHODCALLTYPE CVantor::PreviousView() {
    VANTOR_RECORD(kRec_IVantor3_PreviousView);
    return StepSequenceView(-1);
}

HRESULT STDMETHODCALLTYPE CVantor::NextView() {
    VANTOR_RECORD(kRec_IVantor3_NextView);
    return StepSequenceView(+1);
}

HRESULT STDMETHODCALLTYPE CVantor::SetHomeView() {
    VANTOR_RECORD(kRec_IVantor4_SetHomeView);
    CHostCameraStateAccess host = StateAccess();
    return m_home.Set(host);
}

HRESULT STDMETHODCALLTYPE CVantor::ResetHomeView() {
    VANTOR_RECORD(kRec_IVantor4_ResetHomeView);
    m_home.Reset();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GoHome() {
    VANTOR_RECORD(kRec_IVantor4_GoHome);
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    StopGestureMotion();
    if (!m_pHostView) return E_FAIL;
    if (!m_home.Stored()) return ViewAll();
    CHostCameraStateAccess host = StateAccess();
    return m_home.Go(host, m_transition);
}

HRESULT STDMETHODCALLTYPE CVantor::GetBookmark(LONG cchBuffer, char* pszBookmark, LONG* pcchRequired) {
    if (!pcchRequired) return E_POINTER;
    if (cchBuffer < 0) return E_INVALIDARG;
    CHostCameraStateAccess host = StateAccess();
    return CBookmarkController::Get(host, cchBuffer, pszBookmark, pcchRequired);
}

HRESULT STDMETHODCALLTYPE CVantor::GoToBookmark(const char* pszBookmark, LONG bAnimate) {
    VANTOR_RECORD(kRec_IVantor4_GoToBookmark, RecStr{pszBookmark}, bAnimate);
    if (!pszBookmark) return E_POINTER;
    BookmarkView view;
    if (!ParseBookmark(pszBookmark, &view, nullptr)) return E_INVALIDARG;
    CHostCameraStateAccess host = StateAccess();
    // What the move holds is released after the gesture's bracket has closed.
    CBookmarkController::Move move;
    VANTOR_RETURN_IF_FAILED(CBookmarkController::Prepare(host, view, &move));
    CGestureHistoryScope history(*this);
    return CBookmarkController::Apply(host, m_transition, move, bAnimate);
}
