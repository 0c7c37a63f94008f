// INavUtils vector arithmetic, the cursor's turning angle and the view-to-world rotation.
// Sums of squares and roots run in double; results are stored as float.
#include "object/Vantor.h"

namespace {

constexpr double kDegreesPerRadian = 57.29578;
// The accelerated cursor angle keeps only the turn's direction, at this fixed size (radians).
constexpr double kAccelCursorTurn = 3.14;

// Input vectors holding a NaN or an infinity are refused, as non-finite amounts are.
bool Finite3(const float* p) { return AllFinite(p[0], p[1], p[2]); }

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::VectorSubtract(float* pV1, float* pV2, float* pOut) {
    if (!pV1 || !pV2 || !pOut) return E_INVALIDARG;
    if (!Finite3(pV1) || !Finite3(pV2)) return E_INVALIDARG;
    // Inputs are read before the output is written, so pOut may alias either input.
    const Vec3 v = Vec3::From(pV1) - Vec3::From(pV2);
    v.To(pOut);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorDistance(float* pV1, float* pV2, float* pDist) {
    if (!pV1 || !pV2 || !pDist) return E_INVALIDARG;
    if (!Finite3(pV1) || !Finite3(pV2)) return E_INVALIDARG;
    // In double, so that the distance between far-apart finite points is not lost.
    const double d[3] = {static_cast<double>(pV1[0]) - pV2[0], static_cast<double>(pV1[1]) - pV2[1],
                         static_cast<double>(pV1[2]) - pV2[2]};
    *pDist = ToFloat(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorMagnitude(float* pV1, float* pMag) {
    if (!pV1 || !pMag) return E_INVALIDARG;
    if (!Finite3(pV1)) return E_INVALIDARG;
    *pMag = ToFloat(std::sqrt(Vec3::From(pV1).SquaredLength()));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorInit(float* pV1) {
    if (!pV1) return E_INVALIDARG;
    Vec3().To(pV1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorNormalize(float* pVIn, float* pVOut) {
    if (!pVIn || !pVOut) return E_INVALIDARG;
    if (!Finite3(pVIn)) return E_INVALIDARG;
    Vec3 v = Vec3::From(pVIn);
    const double dLength = std::sqrt(v.SquaredLength());
    // A zero vector is handed back unchanged, and that is not an error.
    if (dLength > 0.0) v.Normalize();
    v.To(pVOut);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, float* pAngle) {
    if (!pAngle) return E_INVALIDARG;
    VANTOR_REQUIRE_FINITE(fX, fY, fPrevX, fPrevY);
    // Angles about the view centre (0.5, 0.5) of normalised cursor coordinates, radians.
    const double dPrev = std::atan2(fPrevY - 0.5, fPrevX - 0.5);
    const double dCur = std::atan2(fY - 0.5, fX - 0.5);
    double d = dPrev - dCur;
    if (m_scales.bAccelEnabled) {
        // Beyond half a turn the shorter way round has the other sign.
        if (d > kAccelCursorTurn || d < -kAccelCursorTurn) d = -d;
        d = d > 0.0 ? kAccelCursorTurn : -kAccelCursorTurn;
    }
    *pAngle = static_cast<float>(d * kDegreesPerRadian);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::RotateVectorAboutViewMatrix(float* pVIn, float* pVOut) {
    if (!pVIn || !pVOut || !m_pHostView) return E_FAIL;
    if (!Finite3(pVIn)) return E_INVALIDARG;
    // Taken from the view each time rather than from the bound camera.
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;

    // Identity until the host fills it, so a failing read never leaves the matrix undefined.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    pFrame->GetMatrix(m);

    // m[4i + k] is world component i of view axis k; the input is read whole first (in-place use).
    const double vx = pVIn[0], vy = pVIn[1], vz = pVIn[2];
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = ToFloat(m[4 * i] * vx + m[4 * i + 1] * vy + m[4 * i + 2] * vz);
    for (int i = 0; i < 3; ++i) pVOut[i] = out[i];
    return S_OK;
}
