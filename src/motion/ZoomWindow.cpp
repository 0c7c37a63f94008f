// Zoom to window: bring a rectangle of the view (fractions, 0 at the left and
// top) to the view centre and scale it until its larger side fills the view.
#include "motion/ZoomWindowMath.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::ZoomWindow(float fTop, float fLeft, float fBottom, float fRight) {
    VANTOR_RECORD(kRec_IVantor_ZoomWindow, fTop, fLeft, fBottom, fRight);
    StopGestureMotion();
    return ZoomWindowExt(fTop, fLeft, fBottom, fRight, kZoomAtHostPoint);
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
    if (IsZoomWindowTooThin(fTop, fLeft, fBottom, fRight)) return S_OK;

    if (m_animation.bEnabled) (void)InterpolateCameraSetup();
    ComPtr<IHostCameraState> pState;
    (void)pCamera->GetState(&pState);
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;

    // Zoom point P: its depth sets the scale of the move. Target mode keeps the
    // target and shortens the eye distance; point mode moves eye and target.
    Vec3 vPoint;
    bool bPointMode = true;
    switch (iAtType) {
    case kZoomAtSceneCentre:
        // The origin stands in when the scene has no box.
        (void)GetBBoxData(vPoint.Data(), nullptr);
        break;
    case kZoomAtOrbitPoint:
        vPoint = m_orbit.vOrbitPoint;
        break;
    case kZoomAtAutoOrbitPoint:
        vPoint = m_orbit.vAutoOrbitPoint;
        break;
    case kZoomAtHostPoint:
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
        float fFov = kZoomWindowDefaultFieldOfView;
        (void)pPersp->GetFieldOfView(&fFov);
        fHeight = ZoomWindowPerspectiveHeight(fFov, fDist);
    } else if (pState && SUCCEEDED(pState.As(pOrtho)) && pOrtho) {
        (void)pOrtho->GetHeight(&fHeight);
    }

    float fAspect = 1.0f;  // width / height
    (void)pFrame->GetAspect(&fAspect);

    const ZoomWindowMove move = ZoomWindowMoveFor(fTop, fLeft, fBottom, fRight, fDist, fHeight, fAspect, bPointMode);
    // A rectangle so large that the move overflows is refused before anything changes.
    VANTOR_REQUIRE_FINITE(move.fDx, move.fDy, move.fDz, move.fNewDist, pOrtho ? move.fNewHeight : 0.0f);
    g_fZoomWindowHeight.store(fHeight);

    (void)pCamera->Translate(move.fDx, move.fDy, move.fDz);
    if (!bPointMode) (void)pCamera->SetDistance(move.fNewDist);
    if (pOrtho) (void)pOrtho->SetHeight(move.fNewHeight);
    if (m_animation.bEnabled) (void)InterpolateCamera();
    m_zoom.KeepReference();
    return S_OK;
}
