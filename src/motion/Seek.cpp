// Seek: turn toward a picked surface point, optionally face it along its normal,
// and move a fraction of the way toward it, as one animated camera change.
#include "object/Vantor.h"

namespace {
// The largest fraction of the way to the point the eye moves, so it never lands on it.
constexpr float kSeekLargestPercent = 0.99f;
}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Seek(LONG x, LONG y, float fZoomPercent, LONG bAlignNormal, float* pWorldPoint) {
    VANTOR_RECORD(kRec_IVantor_Seek, x, y, fZoomPercent, bAlignNormal, RecOut{pWorldPoint});
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    VANTOR_REQUIRE_FINITE(fZoomPercent);
    if (!m_pHostView) return E_FAIL;
    StopGestureMotion();

    Vec3 vPoint, vNormal;
    const POINT ptPixel = {x, y};
    VANTOR_RETURN_IF_FAILED(m_pHostView->Pick(&ptPixel, vPoint.Data(), vNormal.Data()));
    if (pWorldPoint) vPoint.To(pWorldPoint);
    if (m_orbit.bSeekOrbitPointEnabled) m_orbit.vOrbitPoint = vPoint;

    ComPtr<IHostCamera> pCamera;
    (void)m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    (void)InterpolateCameraSetup();
    ComPtr<IHostCameraFrame> pFrame;
    HRESULT hr = ReadCameraFrame(pCamera.Get(), &pFrame);
    if (FAILED(hr)) return hr;

    Vec3 vEye;
    (void)pFrame->GetEye(vEye.Data());
    const float fDist = ToFloat(std::sqrt((vEye - vPoint).SquaredLength()));
    // An eye so far from the point that the distance overflows is left alone.
    VANTOR_REQUIRE_FINITE(fDist);

    // The eye never reaches the point.
    float fPercent = fZoomPercent;
    if (fPercent >= 1.0f)
        fPercent = kSeekLargestPercent;
    else if (fPercent < 0.0f)
        fPercent = 0.0f;

    if (bAlignNormal && vNormal.SquaredLength() > 0.0) {
        Vec3 vTarget;
        (void)pFrame->GetTarget(vTarget.Data());
        Vec3 vDir = vTarget - vEye;
        // Keep the eye on the side the surface was seen from. With the target on
        // the eye there is no view direction, and the normal stays as given.
        if (vDir.SquaredLength() > 0.0) {
            vDir.Normalize();
            if (vDir.Dot(vNormal) > 0.0) vNormal = -vNormal;
        }
        // The host's normal keeps its length: a unit normal keeps the distance.
        vNormal.Scale(fDist);
        const Vec3 vNewEye = vPoint + vNormal;
        VANTOR_REQUIRE_FINITE(vNewEye.x, vNewEye.y, vNewEye.z);
        (void)pFrame->SetEye(vNewEye.x, vNewEye.y, vNewEye.z);
    }

    (void)pFrame->SetTarget(vPoint.x, vPoint.y, vPoint.z);
    // View space looks along -z: a negative step approaches the point.
    const float fStep = -(fDist * fPercent);
    (void)pCamera->Translate(0.0f, 0.0f, fStep);
    m_zoom.KeepReference();
    if (fPercent > 0.0f) {
        // The translation moved the target along with the eye, beyond the point.
        (void)pFrame->SetTarget(vPoint.x, vPoint.y, vPoint.z);
        AdjustOrthoHeight(fStep, TRUE);
    }
    (void)InterpolateCamera();
    return hr;
}
