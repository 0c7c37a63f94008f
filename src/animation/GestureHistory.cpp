// Gestures folded into the view history: a bracketed drag (and each of Seek,
// zoom window, align, level, view all, home and bookmarks) records the view once
// at its end if it changed, and first the view it started from unless that is
// already the history's current entry, so that PreviousView undoes the whole
// gesture and NextView redoes it.
#include <cstring>

#include "object/Vantor.h"

bool GesturePose::operator==(const GesturePose& o) const noexcept { return std::memcmp(af, o.af, sizeof af) == 0; }

HRESULT STDMETHODCALLTYPE CVantor::SetGestureHistoryEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetGestureHistoryEnabled, bEnabled);
    m_gestureHistory.bEnabled = bEnabled ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetGestureHistoryEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_gestureHistory.bEnabled;
    return S_OK;
}

HRESULT CVantor::ReadGesturePose(GesturePose* pPose) {
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;
    GesturePose pose;
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(pose.af));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(pose.af + 3));
    VANTOR_RETURN_IF_FAILED(pFrame->GetUp(pose.af + 6));
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    ComPtr<IHostPerspectiveCamera> pPerspective;
    ComPtr<IHostOrthoCamera> pOrtho;
    // The projection's own number, negated for orthographic so the two never compare equal.
    if (pState && SUCCEEDED(pState.As(pPerspective)) && pPerspective) {
        (void)pPerspective->GetFieldOfView(&pose.af[9]);
    } else if (pState && SUCCEEDED(pState.As(pOrtho)) && pOrtho && SUCCEEDED(pOrtho->GetHeight(&pose.af[9]))) {
        pose.af[9] = -pose.af[9];
    }
    *pPose = pose;
    return S_OK;
}

void CVantor::GestureHistoryBegin() {
    GestureHistoryState& g = m_gestureHistory;
    if (!g.bEnabled) return;
    if (g.iDepth++ > 0) return;
    ComPtr<IHostCamera> pCamera;
    g.bHaveStart = SUCCEEDED(ReadGesturePose(&g.poseStart)) && SUCCEEDED(SnapshotCamera(pCamera, g.pStart));
    if (!g.bHaveStart) g.pStart.Reset();
}

void CVantor::GestureHistoryEnd() {
    GestureHistoryState& g = m_gestureHistory;
    // An end without a begin (or after the mode was switched on mid-gesture) is ignored.
    if (g.iDepth == 0) return;
    if (--g.iDepth > 0) return;
    CameraSnapshot pStart = std::move(g.pStart);
    const bool bHaveStart = g.bHaveStart;
    g.bHaveStart = false;
    if (!g.bEnabled || !bHaveStart || !pStart) return;
    GesturePose poseEnd;
    if (FAILED(ReadGesturePose(&poseEnd)) || poseEnd == g.poseStart) return;
    ComPtr<IHostCamera> pCamera;
    CameraSnapshot pEnd;
    if (FAILED(SnapshotCamera(pCamera, pEnd))) return;

    const LONG nCount = m_history.Count();
    // The start is in the history already when it is what this mode recorded last
    // and nobody has recorded or stepped since.
    const bool bStartRecorded = g.bHaveLast && g.poseLast == g.poseStart && g.nCountAfterLast == nCount &&
                                g.iIndexAfterLast == m_history.Index();
    if (FAILED(m_history.RecordGesture(bStartRecorded ? nullptr : pStart.Get(), pEnd.Get()))) return;
    g.bHaveLast = true;
    g.poseLast = poseEnd;
    g.nCountAfterLast = m_history.Count();
    g.iIndexAfterLast = m_history.Index();
}
