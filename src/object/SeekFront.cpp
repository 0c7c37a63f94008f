// The COM side of seek, zoom to window and the rubber band: each method checks
// its arguments and the binding, brackets the move as one animated camera
// change and one view of the history, and lends the controller the bound host.
#include "motion/SeekController.h"
#include "motion/ZoomWindowController.h"
#include "object/HostCameraAccess.h"
#include "object/HostViewAccess.h"
#include "object/HostWindowOverlay.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Seek(LONG x, LONG y, float fZoomPercent, LONG bAlignNormal, float* pWorldPoint) {
    VANTOR_RECORD(kRec_IVantor_Seek, x, y, fZoomPercent, bAlignNormal, RecOut{pWorldPoint});
    CGestureHistoryScope history(*this);  // one view in the history, when that mode is on
    VANTOR_REQUIRE_FINITE(fZoomPercent);
    if (!m_pHostView) return E_FAIL;
    StopGestureMotion();

    Vec3 vPoint, vNormal;
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    VANTOR_RETURN_IF_FAILED(view.Pick(x, y, &vPoint, &vNormal));
    if (pWorldPoint) vPoint.To(pWorldPoint);
    m_orbitPoint.NoteSeekPoint(vPoint);

    ComPtr<IHostCamera> pCamera;
    (void)m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    (void)InterpolateCameraSetup();
    CHostCameraAccess camera(pCamera.Get(), this, &m_fBBoxRadius);
    SeekMove move;
    const HRESULT hr = CSeekController().Seek(camera, vPoint, vNormal, fZoomPercent, bAlignNormal != 0, &move);
    if (FAILED(hr)) return hr;
    m_zoom.KeepReference();
    if (move.bApproached) AdjustOrthoHeight(move.fStep, TRUE);
    (void)InterpolateCamera();
    return hr;
}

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

    if (m_transition.Enabled()) (void)InterpolateCameraSetup();
    CHostCameraAccess camera(pCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    ZoomWindowContext context;
    context.vOrbitPoint = m_orbitPoint.OrbitPoint();
    context.vAutoOrbitPoint = m_orbitPoint.AutoOrbitPoint();
    context.bCollision = m_collision.Enabled() != 0;
    context.fCollisionMinDistance = m_collision.MinDistance();
    const HRESULT hr =
        CZoomWindowController().ZoomWindow(camera, view, ZoomWindowRect{fTop, fLeft, fBottom, fRight}, iAtType, context);
    if (SUCCEEDED(hr)) {
        if (m_transition.Enabled()) (void)InterpolateCamera();
        m_zoom.KeepReference();
    }
    // The projection's interfaces go back before the frame and the state.
    camera.ReleaseProjection();
    return hr;
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomArea(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY, LONG iNewX,
                                            LONG iNewY) {
    VANTOR_RECORD(kRec_IVantor_ZoomArea, RecWindow{hWnd}, iOrigX, iOrigY, iPrevX, iPrevY, iNewX, iNewY);
    StopGestureMotion();
    CHostWindowOverlay overlay;
    return m_rubberBand.Drag(overlay, hWnd, iOrigX, iOrigY, iPrevX, iPrevY, iNewX, iNewY);
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomAreaErase(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY) {
    VANTOR_RECORD(kRec_IVantor_ZoomAreaErase, RecWindow{hWnd}, iOrigX, iOrigY, iPrevX, iPrevY);
    CHostWindowOverlay overlay;
    return m_rubberBand.Erase(overlay, hWnd, iOrigX, iOrigY, iPrevX, iPrevY);
}
