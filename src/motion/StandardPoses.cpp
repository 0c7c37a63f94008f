// One-step standard poses: level the horizon, undo the roll, look along a world
// axis, frame the whole scene. Each is animated when animation is on.
#include <cmath>

#include "animation/AnimatedChange.h"
#include "object/Vantor.h"

namespace {

// Level's nudges off a view straight along the up axis: the target's horizontal
// coordinates scaled by kLevelTargetNudge (double), or, when both are 0, one moved
// by kLevelTargetStep of the distance; the up vector tilted by kLevelUpTilt.
constexpr double kLevelTargetNudge = 1.001;
constexpr float kLevelTargetStep = 0.001f;
constexpr float kLevelUpTilt = 0.0001f;

bool IsAxisCode(INT iCode) { return iCode >= 0 && iCode <= 5; }

// The unit up vector of an up-axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
Vec3 UpAxisVector(INT iUpAxis) {
    Vec3 v;
    v.Data()[iUpAxis / 2] = (iUpAxis % 2 == 0) ? 1.0f : -1.0f;
    return v;
}

// In double, so that far-apart points give an infinity (refused) rather than lose it.
float Distance(const Vec3& a, const Vec3& b) {
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double e = static_cast<double>(a.Data()[i]) - b.Data()[i];
        d2 += e * e;
    }
    return ToFloat(std::sqrt(d2));
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Level(INT iUpAxis, LONG bUndoPitch, LONG bUndoRoll) {
    VANTOR_RECORD(kRec_IVantor_Level, iUpAxis, bUndoPitch, bUndoRoll);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!bUndoPitch && !bUndoRoll) return S_OK;
    if (!IsAxisCode(iUpAxis)) return E_INVALIDARG;
    if (!m_pHostCamera) return E_FAIL;
    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = ReadCameraFrame(m_pHostCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;
    InterpolateCameraSetup();

    // u: coordinate of the up axis; v, w: the two horizontal ones.
    const int u = iUpAxis / 2, v = (u + 1) % 3, w = (u + 2) % 3;
    if (bUndoPitch) {
        Vec3 vTarget, vEye;
        pFrame->GetTarget(vTarget.Data());
        pFrame->GetEye(vEye.Data());
        const float fDistance = Distance(vTarget, vEye);
        float* pT = vTarget.Data();
        const float* pE = vEye.Data();
        // The target at the eye's height makes the view direction horizontal.
        pT[u] = pE[u];
        if (pT[v] == pE[v] && pT[w] == pE[w]) {
            // The camera looked straight along the up axis: nudge the target off the eye.
            pT[v] = ToFloat(pT[v] * kLevelTargetNudge);
            pT[w] = ToFloat(pT[w] * kLevelTargetNudge);
            if (pT[v] == pE[v] && pT[w] == pE[w]) {
                // Both coordinates were 0, which the nudge cannot move. Only the
                // direction of the step counts: SetTargetDistance restores the distance.
                pT[v] += kLevelTargetStep * (fDistance > 0.0f ? fDistance : 1.0f);
            }
        }
        // A camera so far out that the distance or the nudged target overflow is left alone.
        VANTOR_REQUIRE_FINITE(fDistance, vTarget.x, vTarget.y, vTarget.z);
        pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z);
        m_pHostCamera->SetTargetDistance(fDistance);
    }
    if (bUndoRoll) {
        // Read after the pitch step, which may have changed it.
        Vec3 vDir;
        m_pHostCamera->GetViewDirection(vDir.Data());
        Vec3 vUp = UpAxisVector(iUpAxis);
        const float* pD = vDir.Data();
        if (pD[v] == 0.0f && pD[w] == 0.0f) {
            // Looking straight along the up axis: keep the up vector off the view direction.
            vUp.Data()[v] = kLevelUpTilt;
            vUp.Data()[w] = kLevelUpTilt;
        }
        pFrame->SetUp(vUp.x, vUp.y, vUp.z);
    }

    InterpolateCamera();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::UndoRoll(INT iUpAxis) {
    VANTOR_RECORD(kRec_IVantor_UndoRoll, iUpAxis);
    StopGestureMotion();
    if (!IsAxisCode(iUpAxis)) return E_INVALIDARG;
    if (!m_pHostCamera) return E_FAIL;
    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = ReadCameraFrame(m_pHostCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;
    AnimatedChange(*this, true, [&] {
        const Vec3 vUp = UpAxisVector(iUpAxis);
        pFrame->SetUp(vUp.x, vUp.y, vUp.z);
    });
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::AlignView(INT iAxis) {
    VANTOR_RECORD(kRec_IVantor_AlignView, iAxis);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!IsAxisCode(iAxis)) return E_INVALIDARG;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    if (m_animation.bEnabled) InterpolateCameraSetup();
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;

    Vec3 vTarget, vEye;
    pFrame->GetTarget(vTarget.Data());
    pFrame->GetEye(vEye.Data());
    const float fDistance = Distance(vTarget, vEye);
    // Codes 0, 1, 2 put the eye on the +X, +Y, +Z side of the target; 3, 4, 5 on the - side.
    Vec3 vNewEye = vTarget;
    vNewEye.Data()[iAxis % 3] += (iAxis < 3) ? fDistance : -fDistance;
    // The world is taken as Y-up; looking along Y, -Z is up on the screen.
    const Vec3 vUp = (iAxis == 1 || iAxis == 4) ? Vec3(0.0f, 0.0f, -1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    // A camera so far out that the new eye overflows is left alone.
    VANTOR_REQUIRE_FINITE(vNewEye.x, vNewEye.y, vNewEye.z);
    pFrame->SetEye(vNewEye.x, vNewEye.y, vNewEye.z);
    pFrame->SetUp(vUp.x, vUp.y, vUp.z);

    if (m_animation.bEnabled) InterpolateCamera();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::ViewAll() {
    VANTOR_RECORD(kRec_IVantor_ViewAll);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    // The box diagonal becomes the scene size of the zoom and walk motions.
    Vec3 vCenter;
    VANTOR_RETURN_IF_FAILED(GetBBoxData(vCenter.Data(), &m_fBBoxRadius));
    // A scene whose diagonal overflows a float cannot be framed.
    VANTOR_REQUIRE_FINITE(m_fBBoxRadius);
    // Half the diagonal: the sphere about the centre that encloses the whole box.
    return AnimatedChange(*this, m_animation.bEnabled,
                          [&] { return pCamera->FitSphere(vCenter.x, vCenter.y, vCenter.z, m_fBBoxRadius * 0.5f); });
}
