// Animated camera changes: a start snapshot before the change, then a blocking,
// cosine-eased transition to the result, drawn frame by frame by the host.
#include <cmath>
#include <utility>

#include "animation/TransitionPath.h"
#include "object/Vantor.h"

HRESULT CVantor::SnapshotCamera(ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot) {
    if (!m_pHostView) return E_FAIL;
    m_pHostView->GetCamera(pCamera.ReleaseAndGetAddressOf());
    if (!pCamera) return E_FAIL;
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    // What pSnapshot held is given up even if the new snapshot cannot be taken.
    pState->Clone(pSnapshot.ReleaseAndGetAddressOf());
    return pSnapshot ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCameraSetup() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCameraSetup);
    if (!m_bInterpolateCameraEnabled) return S_OK;
    ComPtr<IHostCamera> pCamera;
    return SnapshotCamera(pCamera, m_pSavedCamera);
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCamera() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCamera);
    if (!m_bInterpolateCameraEnabled) return S_OK;
    ComPtr<IHostCamera> pCamera;
    CameraSnapshot pEnd;
    VANTOR_RETURN_IF_FAILED(SnapshotCamera(pCamera, pEnd));
    if (!m_pSavedCamera) return E_FAIL;
    // Taken out of the field for the transition, so a setup made by the host while
    // it draws a frame cannot release the start under the loop.
    CameraSnapshot pStart = std::move(m_pSavedCamera);
    RunAnimationLoop(pCamera.Get(), pStart.Get(), pEnd.Get(), 3);
    return S_OK;
}

void CVantor::RunAnimationLoop(IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, LONG lCloseFlags) {
    ComPtr<IHostView> pView = m_pHostView;
    if (!pCamera || !pView) return;
    StopGestureMotion();
    // With avoidance and collision detection on, a path through a surface becomes
    // an arc around it, or no animation at all.
    Vec3 vLift;
    int iPath = kTransitionStraight;
    if (m_bTransitionAvoidanceEnabled && m_bCollisionDetectionEnabled) iPath = PlanAvoidingTransition(pCamera, pFrom, pTo, &vLift);
    const DWORD dwStart = GetTickCount();
    // Duration in milliseconds.
    const float fDuration = iPath == kTransitionCut ? 0.0f : static_cast<float>(m_fInterpolateCameraTime * 1000.0);
    float t = 0.0f;
    // A duration so short that its ease rate overflows a float is no duration at all.
    if (fDuration > 0.0f && std::isfinite(3.1415927f / fDuration)) {
        const float k = 3.1415927f / fDuration;  // radians of the ease per millisecond
        const double dPi = 3.14159265358979323846;
        float e = 0.0f;  // elapsed milliseconds
        do {
            // 0.5 (1 - cos(pi e / D)): 0 at the start, 1 at the end, flat at both ends.
            t = static_cast<float>(0.5 * (std::cos(k * e + dPi) + 1.0));
            pCamera->Interpolate(pFrom, pTo, t);
            if (iPath == kTransitionArc) (void)LiftCamera(pCamera, vLift * TransitionLiftAt(t));
            pView->Redraw(3);
            // Unsigned 32-bit difference: a wrap of the tick counter does no harm.
            e = static_cast<float>(static_cast<DWORD>(GetTickCount() - dwStart));
        } while (e <= fDuration);
    }
    // A frame at e = D already showed the end state; a duration of 0 is this frame alone.
    if (t < 1.0f) {
        pCamera->Interpolate(pFrom, pTo, 1.0f);
        pView->Redraw(lCloseFlags);
    }
}
