// The COM side of the gesture history: its setting, and the brackets that
// Seek, the zoom window, the standard views, home, bookmarks and the drags
// open (CGestureHistoryScope, BeginGesture), each lending the controller the
// bound camera and the view history.
#include "object/Vantor.h"

// The camera as the gesture history reads it: through the view's own camera,
// which a snapshot keeps until the bracket's step ends.
class CHostGestureHistoryAccess final : public IGestureHistoryAccess {
public:
    explicit CHostGestureHistoryAccess(CVantor& v) noexcept : m_v(v) {}
    CHostGestureHistoryAccess(const CHostGestureHistoryAccess&) = delete;
    CHostGestureHistoryAccess& operator=(const CHostGestureHistoryAccess&) = delete;

    HRESULT ReadPose(GesturePose* pPose) override {
        if (!m_v.m_pHostView) return E_FAIL;
        ComPtr<IHostCamera> pCamera;
        m_v.m_pHostView->GetCamera(&pCamera);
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
    HRESULT Snapshot(CameraSnapshot& pSnapshot) override { return m_v.SnapshotCamera(m_pCamera, pSnapshot); }

private:
    CVantor& m_v;
    ComPtr<IHostCamera> m_pCamera;
};

HRESULT STDMETHODCALLTYPE CVantor::SetGestureHistoryEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetGestureHistoryEnabled, bEnabled);
    m_gestureHistory.SetEnabled(bEnabled != 0);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetGestureHistoryEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_gestureHistory.Enabled();
    return S_OK;
}

void CVantor::GestureHistoryBegin() {
    CHostGestureHistoryAccess camera(*this);
    m_gestureHistory.Begin(camera);
}

void CVantor::GestureHistoryEnd() {
    CHostGestureHistoryAccess camera(*this);
    m_gestureHistory.End(camera, m_history);
}
