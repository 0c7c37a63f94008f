// INavUtils view queries: picking, ray casts, scene bounds, view extents, up axis, units.
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Pick3DPoint(LONG x, LONG y, float* pWorldPoint) {
    if (!pWorldPoint || !m_pHostView) return E_FAIL;
    const POINT pt = {x, y};
    float normal[3];  // not wanted here
    return m_pHostView->Pick(&pt, pWorldPoint, normal);
}

HRESULT STDMETHODCALLTYPE CVantor::RayIntersect(LONG x, LONG y, float* pRay, float* pWorldPoint, float* pNormal, float* pDist) {
    VANTOR_RECORD(kRec_INavUtils_RayIntersect, x, y, RecVec{pRay}, RecOut{pWorldPoint}, RecOut{pNormal}, RecOut{pDist});
    if (!pRay || !pWorldPoint || !pNormal || !pDist || !m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;

    // Without the current target and eye the target could not be put back: move nothing.
    Vec3 vTarget, vEye;
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(vTarget.Data()));
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(vEye.Data()));
    Vec3 vRay = Vec3::From(pRay);
    VANTOR_RETURN_IF_FAILED(RotateVectorAboutViewMatrix(vRay.Data(), vRay.Data()));

    // Aim the camera along the ray for the length of one pick. A ray that is not
    // finite, or so long that the aim overflows, is refused before the camera moves.
    const Vec3 vAim = vEye + vRay;
    VANTOR_REQUIRE_FINITE(vAim.x, vAim.y, vAim.z);
    pFrame->SetTarget(vAim.x, vAim.y, vAim.z);
    const POINT pt = {x, y};
    const HRESULT hr = m_pHostView->Pick(&pt, pWorldPoint, pNormal);
    pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z);

    if (SUCCEEDED(hr)) {
        *pDist = ToFloat(std::sqrt((Vec3::From(pWorldPoint) - vEye).SquaredLength()));
    } else {
        *pDist = 0.0f;
        Vec3().To(pNormal);
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::GetBBoxData(float* pCenter, float* pRadius) {
    if (!m_pHostView) return E_FAIL;
    VANTOR_RETURN_IF_FAILED(m_pHostView->UpdateBBox());
    Vec3 vMin, vMax;
    VANTOR_RETURN_IF_FAILED(m_pHostView->GetBBox(vMin.Data(), vMax.Data()));
    // Written as "not (min <= max)" so that an undecidable comparison (NaN) also means empty.
    for (int i = 0; i < 3; ++i)
        if (!(vMin.Data()[i] <= vMax.Data()[i])) return E_FAIL;
    // In double: the mid-point of two floats is a float even where their sum is not.
    if (pCenter)
        for (int i = 0; i < 3; ++i) pCenter[i] = static_cast<float>((static_cast<double>(vMin.Data()[i]) + vMax.Data()[i]) * 0.5);
    // The whole diagonal, not half of it.
    if (pRadius) {
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double e = static_cast<double>(vMax.Data()[i]) - vMin.Data()[i];
            d2 += e * e;
        }
        *pRadius = ToFloat(std::sqrt(d2));
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetScreenExtents(float* pVExt) {
    if (!pVExt || !m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    m_pan.ScreenExtents(camera, pVExt);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCurrentUpAxis(INT* pUpAxis) {
    if (!pUpAxis) return E_INVALIDARG;
    constexpr INT kPlusY = 2;
    if (!m_pHostCamera) {
        *pUpAxis = kPlusY;
        return E_FAIL;
    }
    ComPtr<IHostCameraFrame> pFrame;
    HRESULT hr = m_pHostCamera->GetFrame(&pFrame);
    if (!pFrame) {
        *pUpAxis = kPlusY;
        return FAILED(hr) ? hr : E_FAIL;
    }
    // +Y unless the host reports the up vector.
    float u[3] = {0.0f, 1.0f, 0.0f};
    float fRead[3];
    if (SUCCEEDED(pFrame->GetUp(fRead))) Vec3::From(fRead).To(u);

    // Dominant component; ties go to x over y and to x or y over z.
    int i = std::fabs(u[0]) < std::fabs(u[1]) ? 1 : 0;
    if (std::fabs(u[i]) < std::fabs(u[2])) i = 2;
    *pUpAxis = u[i] >= 0.0f ? 2 * i : 2 * i + 1;
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::GetMeasurementUnits(INT* pUnits) {
    if (!pUnits || !m_pHostView) return E_INVALIDARG;
    // 0: the host gives no units.
    INT iUnits = 0;
    ComPtr<IHostUnitsSource> pSource;
    if (m_pHostViewport && SUCCEEDED(m_pHostViewport->GetUnitsSource(&pSource)) && pSource) {
        INT i = 0;
        if (SUCCEEDED(pSource->GetUnits(&i))) iUnits = i;
    }
    *pUnits = iUnits;
    return S_OK;
}
