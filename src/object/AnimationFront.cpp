// The COM side of the animated transitions: each method records, then lends the
// transition controller (animation/TransitionController.h) the object's
// camera-state access.
#include "object/HostCameraStateAccess.h"
#include "object/Vantor.h"

// Builds a new access for one call, so it must not outlive the object whose references it is lent.
// The lambda captures nothing and gets the object back through the void pointer passed beside it,
// which lets a transition stop inertia and auto-rotate without knowing CVantor.
CHostCameraStateAccess CVantor::StateAccess() {
    return CHostCameraStateAccess(m_pHostView, m_pHostViewport, m_crosshair, m_clock, m_collision.Enabled(),
                                  [](void* p) { static_cast<CVantor*>(p)->StopGestureMotion(); }, this);
}

HRESULT CVantor::SnapshotCamera(ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot, ComPtr<IHostCameraState>* ppState) {
    return SnapshotViewCamera(m_pHostView.Get(), pCamera, pSnapshot, ppState);
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCameraSetup() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCameraSetup);
    CHostCameraStateAccess host = StateAccess();
    return m_transition.Setup(host);
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCamera() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCamera);
    CHostCameraStateAccess host = StateAccess();
    return m_transition.Finish(host);
}

// The flag goes on as the raw LONG. It matters only while collision detection is on, since a
// transition avoids geometry only then.
HRESULT STDMETHODCALLTYPE CVantor::SetTransitionAvoidanceEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetTransitionAvoidanceEnabled, bEnabled);
    m_transition.SetAvoidanceEnabled(bEnabled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetTransitionAvoidanceEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_transition.AvoidanceEnabled();
    return S_OK;
}

void CVantor::EndTransition() {
    // With no transition running this does nothing, so callers need not ask first;
    // ShowTransitionStart has no such test.
    if (!m_transition.Running()) return;
    CHostCameraStateAccess host = StateAccess();
    m_transition.End(host);
}

void CVantor::ShowTransitionStart() {
    CHostCameraStateAccess host = StateAccess();
    m_transition.ShowStart(host);
}
