// Orbit point: the remembered point, the automatic point under the view centre,
// and moving the camera's target to either.
#include "animation/AnimatedChange.h"
#include "object/Vantor.h"

namespace {
// Orbit-point coordinates closer to zero than this (double) are left out of the
// relative deviation, whose ratio they would blow up.
constexpr double kDeviationSmallestCoordinate = 0.0001;
// A target that drifted further than this fraction from the orbit point moves back to it.
constexpr float kLargestOrbitPointDeviation = 0.05f;
}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::GetAutoOrbitPoint(float* pV) {
    VANTOR_RECORD(kRec_IVantor_GetAutoOrbitPoint, RecOut{pV});
    LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
    if (m_pHostViewport) (void)m_pHostViewport->GetWindowSize(&lWidth, &lHeight);
    Vec3 vPoint;
    const HRESULT hr = Pick3DPoint(static_cast<LONG>(lWidth * 0.5), static_cast<LONG>(lHeight * 0.5), vPoint.Data());
    if (SUCCEEDED(hr) && pV) vPoint.To(pV);
    return hr;
}

void CVantor::UpdateAutoOrbitPoint() {
    if (SUCCEEDED(GetAutoOrbitPoint(m_orbit.vAutoOrbitPoint.Data()))) return;
    // Nothing under the centre: the camera's present target stands in.
    if (!m_pHostView) return;
    ComPtr<IHostCamera> pCamera;
    (void)m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return;
    (void)pFrame->GetTarget(m_orbit.vAutoOrbitPoint.Data());
}

float CVantor::GetOrbitPointDeviation(IHostCameraFrame* pFrame) {
    Vec3 vTarget;
    // A frame that cannot report its target counts as not drifted.
    if (!pFrame || FAILED(pFrame->GetTarget(vTarget.Data()))) return 0.0f;
    const float* pOrbit = m_orbit.vOrbitPoint.Data();
    const float* pCur = vTarget.Data();
    double dMax = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Coordinates near zero would blow the ratio up; they do not count.
        if (std::fabs(pOrbit[i]) > kDeviationSmallestCoordinate) {
            const double q = std::fabs((static_cast<double>(pCur[i]) - pOrbit[i]) / pOrbit[i]);
            if (q > dMax) dMax = q;
        }
    }
    return ToFloat(dMax);
}

HRESULT STDMETHODCALLTYPE CVantor::SelectOrbitPoint(LONG x, LONG y, float* pV) {
    VANTOR_RECORD(kRec_IVantor_SelectOrbitPoint, x, y, RecOut{pV});
    StopGestureMotion();
    Vec3 vPoint;
    VANTOR_RETURN_IF_FAILED(Pick3DPoint(x, y, vPoint.Data()));
    ComPtr<IHostCameraFrame> pFrame;
    HRESULT hr = m_pHostCamera ? ReadCameraFrame(m_pHostCamera.Get(), &pFrame) : E_FAIL;
    if (pV) vPoint.To(pV);
    m_orbit.vOrbitPoint = vPoint;
    (void)InterpolateCameraSetup();
    if (FAILED(hr)) return hr;
    (void)pFrame->SetTarget(vPoint.x, vPoint.y, vPoint.z);
    // The eye stays where it is; the distance follows the new target.
    Vec3 vEye;
    (void)pFrame->GetEye(vEye.Data());
    // A distance beyond float range is not sent: the target alone has moved.
    const float fDistance = ToFloat(std::sqrt((vPoint - vEye).SquaredLength()));
    if (std::isfinite(fDistance)) (void)m_pHostCamera->SetDistance(fDistance);
    (void)InterpolateCamera();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SetRotatePoint(LONG bUseAutoRotatePoint) {
    VANTOR_RECORD(kRec_IVantor_SetRotatePoint, bUseAutoRotatePoint);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = ReadCameraFrame(m_pHostCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;
    if (bUseAutoRotatePoint) {
        UpdateAutoOrbitPoint();
        (void)pFrame->SetTarget(m_orbit.vAutoOrbitPoint.x, m_orbit.vAutoOrbitPoint.y, m_orbit.vAutoOrbitPoint.z);
    } else if (m_orbit.bCenterRotatePointEnabled && GetOrbitPointDeviation(pFrame.Get()) > kLargestOrbitPointDeviation) {
        AnimatedChange(*this, true,
                       [&] { (void)pFrame->SetTarget(m_orbit.vOrbitPoint.x, m_orbit.vOrbitPoint.y, m_orbit.vOrbitPoint.z); });
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::SetInitialRotatePoint() {
    VANTOR_RECORD(kRec_IVantor_SetInitialRotatePoint);
    if (!m_pHostCamera) return E_FAIL;
    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = ReadCameraFrame(m_pHostCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;
    (void)pFrame->GetTarget(m_orbit.vOrbitPoint.Data());
    return hr;
}
