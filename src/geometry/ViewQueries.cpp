// The view queries of the navigation utilities (geometry/ViewQueries.h).
#include "geometry/ViewQueries.h"

#include <cmath>

#include "geometry/VectorUtils.h"
#include "object/CameraFrame.h"
#include "vantor/ComPtr.h"

using vantor::ComPtr;

namespace {

// The rotation of RotateAboutViewMatrix, inlined into the ray cast that every
// collision test runs.
inline HRESULT RotateThroughViewCamera(IHostView* pView, const float* pIn, float* pOut) {
    if (!vectorutil::Finite3(pIn)) return E_INVALIDARG;
    // Taken from the view each time rather than from the bound camera.
    ComPtr<IHostCamera> pCamera;
    pView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;
    // Identity until the host fills it, so a failing read never leaves the matrix undefined.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    pFrame->GetMatrix(m);
    vectorutil::RotateByViewMatrix(m, pIn, pOut);
    return S_OK;
}

}  // namespace

namespace viewquery {

HRESULT PickPoint(IHostView* pView, LONG x, LONG y, float* pWorldPoint) {
    const POINT pt = {x, y};
    float normal[3];  // not wanted here
    return pView->Pick(&pt, pWorldPoint, normal);
}

HRESULT RotateAboutViewMatrix(IHostView* pView, const float* pIn, float* pOut) { return RotateThroughViewCamera(pView, pIn, pOut); }

HRESULT RayIntersect(IHostView* pView, LONG x, LONG y, const float* pRay, float* pWorldPoint, float* pNormal, float* pDist) {
    ComPtr<IHostCamera> pCamera;
    pView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;

    // Without the current target and eye the target could not be put back: move nothing.
    Vec3 vTarget, vEye;
    HRESULT hr = pFrame->GetTarget(vTarget.Data());
    if (FAILED(hr)) return hr;
    hr = pFrame->GetEye(vEye.Data());
    if (FAILED(hr)) return hr;
    Vec3 vRay = Vec3::From(pRay);
    hr = RotateThroughViewCamera(pView, vRay.Data(), vRay.Data());
    if (FAILED(hr)) return hr;

    // Aim the camera along the ray for the length of one pick.
    const Vec3 vAim = vEye + vRay;
    if (!vectorutil::Finite3(vAim.Data())) return E_INVALIDARG;
    pFrame->SetTarget(vAim.x, vAim.y, vAim.z);
    const POINT pt = {x, y};
    hr = pView->Pick(&pt, pWorldPoint, pNormal);
    pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z);

    if (SUCCEEDED(hr)) {
        *pDist = ToFloat(std::sqrt((Vec3::From(pWorldPoint) - vEye).SquaredLength()));
    } else {
        *pDist = 0.0f;
        Vec3().To(pNormal);
    }
    return hr;
}

HRESULT SceneBounds(IHostView* pView, float* pCenter, float* pDiagonal) {
    HRESULT hr = pView->UpdateBBox();
    if (FAILED(hr)) return hr;
    Vec3 vMin, vMax;
    hr = pView->GetBBox(vMin.Data(), vMax.Data());
    if (FAILED(hr)) return hr;
    return BoxCentreAndDiagonal(vMin.Data(), vMax.Data(), pCenter, pDiagonal);
}

HRESULT BoxCentreAndDiagonal(const float* pMin, const float* pMax, float* pCenter, float* pDiagonal) {
    // Written as "not (min <= max)" so that an undecidable comparison (NaN) also means empty.
    for (int i = 0; i < 3; ++i)
        if (!(pMin[i] <= pMax[i])) return E_FAIL;
    // In double: the mid-point of two floats is a float even where their sum is not.
    if (pCenter)
        for (int i = 0; i < 3; ++i) pCenter[i] = static_cast<float>((static_cast<double>(pMin[i]) + pMax[i]) * 0.5);
    if (pDiagonal) {
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double e = static_cast<double>(pMax[i]) - pMin[i];
            d2 += e * e;
        }
        *pDiagonal = ToFloat(std::sqrt(d2));
    }
    return S_OK;
}

INT UpAxisCode(const float* pUp) {
    int i = std::fabs(pUp[0]) < std::fabs(pUp[1]) ? 1 : 0;
    if (std::fabs(pUp[i]) < std::fabs(pUp[2])) i = 2;
    return pUp[i] >= 0.0f ? 2 * i : 2 * i + 1;
}

HRESULT CurrentUpAxis(IHostCamera* pCamera, INT* pUpAxis) {
    constexpr INT kPlusY = 2;
    ComPtr<IHostCameraFrame> pFrame;
    const HRESULT hr = pCamera->GetFrame(&pFrame);
    if (!pFrame) {
        *pUpAxis = kPlusY;
        return FAILED(hr) ? hr : E_FAIL;
    }
    // +Y unless the host reports the up vector.
    float u[3] = {0.0f, 1.0f, 0.0f};
    float fRead[3];
    if (SUCCEEDED(pFrame->GetUp(fRead))) Vec3::From(fRead).To(u);
    *pUpAxis = UpAxisCode(u);
    return hr;
}

INT MeasurementUnits(IHostViewport* pViewport) {
    INT iUnits = 0;
    ComPtr<IHostUnitsSource> pSource;
    if (pViewport && SUCCEEDED(pViewport->GetUnitsSource(&pSource)) && pSource) {
        INT i = 0;
        if (SUCCEEDED(pSource->GetUnits(&i))) iUnits = i;
    }
    return iUnits;
}

}  // namespace viewquery
