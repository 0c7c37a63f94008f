// Animated camera changes: a start snapshot before the change, then a cosine-eased
// transition to the result: blocking, drawn frame by frame by the host, in the pump
// clock; moved on by the host's frames in the frame clock (src/frame/FrameClock.cpp).
#include <cmath>
#include <memory>
#include <utility>

#include "animation/TransitionPath.h"
#include "object/Vantor.h"

namespace {
constexpr double kMillisecondsPerSecond = 1000.0;
// The frames of a transition are interim ones, drawn at once.
constexpr LONG kInterimImmediate = HOST_REDRAW_INTERIM | HOST_REDRAW_IMMEDIATE;
}  // namespace

HRESULT CVantor::SnapshotCamera(ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot, ComPtr<IHostCameraState>* ppState) {
    if (!m_pHostView) return E_FAIL;
    m_pHostView->GetCamera(pCamera.ReleaseAndGetAddressOf());
    if (!pCamera) return E_FAIL;
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    // What pSnapshot held is given up even if the new snapshot cannot be taken.
    pState->Clone(pSnapshot.ReleaseAndGetAddressOf());
    if (ppState) *ppState = std::move(pState);
    return pSnapshot ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCameraSetup() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCameraSetup);
    if (!m_animation.bEnabled) return S_OK;
    ComPtr<IHostCamera> pCamera;
    return SnapshotCamera(pCamera, m_animation.pSavedCamera);
}

HRESULT STDMETHODCALLTYPE CVantor::InterpolateCamera() {
    VANTOR_RECORD(kRec_IVantor_InterpolateCamera);
    if (!m_animation.bEnabled) return S_OK;
    // Declared in the reverse of their release order: the start and end snapshots,
    // then the state object and the camera, all held for the whole transition.
    ComPtr<IHostCamera> pCamera;
    ComPtr<IHostCameraState> pState;
    CameraSnapshot pEnd;
    VANTOR_RETURN_IF_FAILED(SnapshotCamera(pCamera, pEnd, std::addressof(pState)));
    if (!m_animation.pSavedCamera) return E_FAIL;
    // Taken out of the field for the transition, so a setup made by the host while
    // it draws a frame cannot release the start under the loop.
    CameraSnapshot pStart = std::move(m_animation.pSavedCamera);
    RunAnimationLoop(pCamera.Get(), pStart.Get(), pEnd.Get(), kInterimImmediate);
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
    if (m_bTransitionAvoidanceEnabled && m_collision.bEnabled) iPath = PlanAvoidingTransition(pCamera, pFrom, pTo, &vLift);
    // Duration in milliseconds.
    const float fDuration = iPath == kTransitionCut ? 0.0f : static_cast<float>(m_animation.fTime * kMillisecondsPerSecond);
    const CEase ease(fDuration);
    if (m_clock.FrameDriven()) {
        if (ease.HasDuration()) {
            StartFrameTransition(pCamera, pFrom, pTo, iPath, vLift, fDuration, lCloseFlags);
        } else {
            pCamera->Interpolate(pFrom, pTo, 1.0f);
            pView->Redraw(lCloseFlags & ~static_cast<LONG>(HOST_REDRAW_IMMEDIATE));
        }
        return;
    }
    const DWORD dwStart = GetTickCount();
    float t = 0.0f;
    if (ease.HasDuration()) {
        float e = 0.0f;  // elapsed milliseconds
        do {
            t = ease.At(e);
            pCamera->Interpolate(pFrom, pTo, t);
            if (iPath == kTransitionArc) (void)LiftCamera(pCamera, vLift * TransitionLiftAt(t));
            pView->Redraw(kInterimImmediate);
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
