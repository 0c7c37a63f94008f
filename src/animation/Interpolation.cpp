// Animated camera changes: a start snapshot before the change, then a cosine-eased
// transition to the result: blocking, drawn frame by frame by the host, in the pump
// clock; moved on by the host's frames in the frame clock (TransitionFrames.cpp).
#include <cmath>
#include <memory>
#include <utility>

#include "animation/TransitionController.h"
#include "animation/TransitionPath.h"

namespace {
constexpr double kMillisecondsPerSecond = 1000.0;
// The frames of a transition are interim ones, drawn at once.
constexpr LONG kInterimImmediate = HOST_REDRAW_INTERIM | HOST_REDRAW_IMMEDIATE;

// The bound view's camera, for going to the view pView: E_POINTER without
// pView, E_FAIL without a bound view or its camera.
HRESULT CameraForView(ICameraStateAccess& host, IHostCameraState* pView, vantor::ComPtr<IHostCamera>& pCamera) {
    if (!pView) return E_POINTER;
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    pHostView->GetCamera(&pCamera);
    return pCamera ? S_OK : E_FAIL;
}
}  // namespace

HRESULT SnapshotViewCamera(IHostView* pView, vantor::ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot,
                           vantor::ComPtr<IHostCameraState>* ppState) {
    if (!pView) return E_FAIL;
    pView->GetCamera(pCamera.ReleaseAndGetAddressOf());
    if (!pCamera) return E_FAIL;
    vantor::ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    // What pSnapshot held is given up even if the new snapshot cannot be taken.
    pState->Clone(pSnapshot.ReleaseAndGetAddressOf());
    if (ppState) *ppState = std::move(pState);
    return pSnapshot ? S_OK : E_FAIL;
}

HRESULT CTransitionController::SetTime(float fTime) noexcept {
    if (!std::isfinite(fTime) || fTime < 0.0f) return E_INVALIDARG;
    // The transition measures its elapsed time with the 32-bit millisecond tick
    // count, which wraps after about 49.7 days: a longer duration would never end.
    if (fTime > kMaxInterpolateCameraTime) return E_INVALIDARG;
    m_fTime = fTime;
    return S_OK;
}

HRESULT CTransitionController::Setup(ICameraStateAccess& host) {
    if (!m_bEnabled) return S_OK;
    vantor::ComPtr<IHostCamera> pCamera;
    return SnapshotViewCamera(host.View(), pCamera, m_pStart);
}

HRESULT CTransitionController::Finish(ICameraStateAccess& host) {
    if (!m_bEnabled) return S_OK;
    // Declared in the reverse of their release order: the start and end snapshots,
    // then the state object and the camera, all held for the whole transition.
    vantor::ComPtr<IHostCamera> pCamera;
    vantor::ComPtr<IHostCameraState> pState;
    CameraSnapshot pEnd;
    const HRESULT hr = SnapshotViewCamera(host.View(), pCamera, pEnd, std::addressof(pState));
    if (FAILED(hr)) return hr;
    if (!m_pStart) return E_FAIL;
    // Taken out of the field for the transition, so a setup made by the host while
    // it draws a frame cannot release the start under the loop.
    CameraSnapshot pStart = std::move(m_pStart);
    Run(host, pCamera.Get(), pStart.Get(), pEnd.Get(), kInterimImmediate);
    return S_OK;
}

HRESULT CTransitionController::AnimateToView(ICameraStateAccess& host, IHostCameraState* pView) {
    vantor::ComPtr<IHostCamera> pCamera;
    const HRESULT hr = CameraForView(host, pView, pCamera);
    if (FAILED(hr)) return hr;
    // The saved view itself is never handed to the host's blending.
    CameraSnapshot pEnd;
    pView->Clone(&pEnd);
    if (!pEnd) return E_FAIL;
    if (!m_pStart) return E_FAIL;
    CameraSnapshot pStart = std::move(m_pStart);
    Run(host, pCamera.Get(), pStart.Get(), pEnd.Get(), HOST_REDRAW_IMMEDIATE);
    return S_OK;
}

HRESULT CTransitionController::ApplyView(ICameraStateAccess& host, IHostCameraState* pView) {
    vantor::ComPtr<IHostCamera> pCamera;
    const HRESULT hr = CameraForView(host, pView, pCamera);
    if (FAILED(hr)) return hr;
    vantor::ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    pState->CopyFrom(pView);
    (void)host.Redraw(HOST_REDRAW_IMMEDIATE);
    return S_OK;
}

void CTransitionController::Run(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo,
                                LONG lCloseFlags) {
    // Held for the loop: a host may bind another view while it draws a frame.
    const vantor::ComPtr<IHostView> pView(host.View());
    if (!pCamera || !pView) return;
    host.StopGestureMotion();
    // With avoidance and collision detection on, a path through a surface becomes
    // an arc around it, or no animation at all.
    Vec3 vLift;
    int iPath = kTransitionStraight;
    if (m_bAvoidance && host.CollisionDetection()) iPath = PlanAvoiding(host, pCamera, pFrom, pTo, &vLift);
    // Duration in milliseconds.
    const float fDuration = iPath == kTransitionCut ? 0.0f : static_cast<float>(m_fTime * kMillisecondsPerSecond);
    const CEase ease(fDuration);
    if (host.FrameDriven()) {
        if (ease.HasDuration()) {
            StartFrames(host, pCamera, pFrom, pTo, iPath, vLift, fDuration, lCloseFlags);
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
