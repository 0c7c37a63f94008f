// Zoom to window: bring a rectangle of the view (fractions, 0 at the left and
// top) to the view centre and scale it until its larger side fills the view.
#include <algorithm>

#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::ZoomWindow(float fTop, float fLeft, float fBottom, float fRight) {
    VANTOR_RECORD(kRec_IVantor_ZoomWindow, fTop, fLeft, fBottom, fRight);
    StopGestureMotion();
    // Type 4: the host chooses the zoom point from the rectangle.
    return ZoomWindowExt(fTop, fLeft, fBottom, fRight, 4);
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomWindowExt(float fTop, float fLeft, float fBottom, float fRight, INT iAtType) {
    VANTOR_RECORD(kRec_IVantor_ZoomWindowExt, fTop, fLeft, fBottom, fRight, iAtType);
    StopGestureMotion();
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    VANTOR_REQUIRE_FINITE(fTop, fLeft, fBottom, fRight);
    if (!m_pHostView) return E_INVALIDARG;
    ComPtr<IHostCamera> pCamera;
    (void)m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;

    // Too thin to zoom to: not an error, nothing changes.
    if (std::fabs(static_cast<double>(fTop) - fBottom) < 0.0001 || std::fabs(static_cast<double>(fLeft) - fRight) < 0.0001)
        return S_OK;

    if (m_bInterpolateCameraEnabled) (void)InterpolateCameraSetup();
    ComPtr<IHostCameraState> pState;
    (void)pCamera->GetState(&pState);
    ComPtr<IHostCameraFrame> pFrame;
    (void)pCamera->GetFrame(&pFrame);
    if (!pFrame) return E_FAIL;

    // Zoom point P: its depth sets the scale of the move. Target mode keeps the
    // target and shortens the eye distance; point mode moves eye and target.
    Vec3 vPoint;
    bool bPointMode = true;
    switch (iAtType) {
    case 1:
        // The origin stands in when the scene has no box.
        (void)GetBBoxData(vPoint.Data(), nullptr);
        break;
    case 2:
        vPoint = m_vOrbitPoint;
        break;
    case 3:
        vPoint = m_vAutoOrbitPoint;
        break;
    case 4:
        if (!m_pHostViewport) return E_FAIL;
        VANTOR_RETURN_IF_FAILED(m_pHostViewport->PrepareZoomWindow(fTop, fLeft, fBottom, fRight));
        bPointMode = false;
        (void)pFrame->GetTarget(vPoint.Data());
        break;
    default:
        bPointMode = false;
        (void)pFrame->GetTarget(vPoint.Data());
        break;
    }

    Vec3 vEye;
    (void)pFrame->GetEye(vEye.Data());
    const float fDist = ToFloat(std::sqrt((vPoint - vEye).SquaredLength()));

    // Visible view height at the depth of P (world units).
    float fHeight = g_fZoomWindowHeight.load();
    ComPtr<IHostPerspectiveCamera> pPersp;
    ComPtr<IHostOrthoCamera> pOrtho;
    if (pState && SUCCEEDED(pState.As(pPersp)) && pPersp) {
        float fFov = 28.0f;
        (void)pPersp->GetFieldOfView(&fFov);
        float fHalf = fFov * 0.008726646f;  // half the field of view, radians
        if (fHalf < 0.0f) fHalf = fHalf + 3.1415927f;
        fHeight = ToFloat(2.0 * fDist * std::tan(static_cast<double>(fHalf)));
    } else if (pState && SUCCEEDED(pState.As(pOrtho)) && pOrtho) {
        (void)pOrtho->GetHeight(&fHeight);
    }

    float fAspect = 1.0f;  // width / height
    (void)pFrame->GetAspect(&fAspect);

    // Rectangle centre relative to the view centre, as fractions of the view
    // (y positive below the centre), and its larger side.
    const float fWidth = fRight - fLeft;
    const float fRectHeight = fBottom - fTop;
    const float fCenterX = std::min(fLeft, fRight) + std::fabs(fWidth) * 0.5f - 0.5f;
    const float fCenterY = std::min(fTop, fBottom) + std::fabs(fRectHeight) * 0.5f - 0.5f;
    const float fScale = std::fabs(fRectHeight) > std::fabs(fWidth) ? std::fabs(fRectHeight) : std::fabs(fWidth);
    const float fNewDist = fScale * fDist;
    const float fDx = fAspect * fHeight * fCenterX;
    const float fDy = -fHeight * fCenterY;
    const float fDz = bPointMode ? fNewDist - fDist : 0.0f;
    const float fNewHeight = fScale * fHeight;
    // A rectangle so large that the move overflows is refused before anything changes.
    VANTOR_REQUIRE_FINITE(fDx, fDy, fDz, fNewDist, pOrtho ? fNewHeight : 0.0f);
    g_fZoomWindowHeight.store(fHeight);

    (void)pCamera->Translate(fDx, fDy, fDz);
    if (!bPointMode) (void)pCamera->SetDistance(fNewDist);
    if (pOrtho) (void)pOrtho->SetHeight(fNewHeight);
    if (m_bInterpolateCameraEnabled) (void)InterpolateCamera();
    m_bZoomRebase = 0;
    return S_OK;
}
