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

    if (iAtType == kZoomAtNearestSurface) {
        const HRESULT hr = ZoomWindowToSurface(pCamera.Get(), pFrame.Get(), pState.Get(), fTop, fLeft, fBottom, fRight);
        if (hr != S_FALSE) {
            if (SUCCEEDED(hr)) {
                if (m_animation.bEnabled) (void)InterpolateCamera();
                m_zoom.KeepReference();
            }
            return hr;
        }
        // Nothing hit: as the target, below.
    }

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

namespace {

// The nearest depth (along the unit view direction vDir from vEye) of the
// samples of a rectangle that hit a surface; false when none does.
bool NearestSampledDepth(IHostView* pView, const Vec3& vEye, const Vec3& vDir, float fTop, float fLeft, float fBottom,
                         float fRight, LONG lWidth, LONG lHeight, double* pDepth) {
    bool bHit = false;
    for (int i = 0; i < kZoomWindowSampleCount; ++i) {
        POINT pt = {0, 0};
        ZoomWindowSamplePixel(fTop, fLeft, fBottom, fRight, i, lWidth, lHeight, &pt.x, &pt.y);
        Vec3 vPoint, vNormal;
        if (FAILED(pView->Pick(&pt, vPoint.Data(), vNormal.Data())) || !AllFinite(vPoint.x, vPoint.y, vPoint.z)) continue;
        const double d = (vPoint - vEye).Dot(vDir);
        if (d > 0.0 && (!bHit || d < *pDepth)) *pDepth = d, bHit = true;
    }
    return bHit;
}

}  // namespace

// The rectangle is fitted at the depth of the nearest surface it shows, not at
// the target's (which may lie behind that surface), and the target moves onto
// that depth, so the eye ends in front of what the rectangle showed and later
// orbits turn about it.
HRESULT CVantor::ZoomWindowToSurface(IHostCamera* pCamera, IHostCameraFrame* pFrame, IHostCameraState* pState, float fTop,
                                     float fLeft, float fBottom, float fRight) {
    LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
    if (m_pHostViewport) (void)m_pHostViewport->GetWindowSize(&lWidth, &lHeight);
    if (lWidth <= 0 || lHeight <= 0) return S_FALSE;
    Vec3 vEye, vTarget;
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(vEye.Data()));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(vTarget.Data()));
    Vec3 vDir = vTarget - vEye;
    const double dTarget = std::sqrt(vDir.SquaredLength());
    if (!(dTarget > 0.0)) return S_FALSE;
    vDir.Normalize();

    double dSurface = 0.0;
    if (!NearestSampledDepth(m_pHostView.Get(), vEye, vDir, fTop, fLeft, fBottom, fRight, lWidth, lHeight, &dSurface))
        return S_FALSE;

    ComPtr<IHostPerspectiveCamera> pPersp;
    ComPtr<IHostOrthoCamera> pOrtho;
    if (pState && FAILED(pState->QueryInterface(IID_IHostPerspectiveCamera, reinterpret_cast<void**>(&pPersp))))
        (void)pState->QueryInterface(IID_IHostOrthoCamera, reinterpret_cast<void**>(&pOrtho));
    float fHeight = g_fZoomWindowHeight.load();
    if (pOrtho) {
        (void)pOrtho->GetHeight(&fHeight);
    } else {
        float fFov = kZoomWindowDefaultFieldOfView;
        if (pPersp) (void)pPersp->GetFieldOfView(&fFov);
        fHeight = ZoomWindowPerspectiveHeight(fFov, ToFloat(dSurface));
    }
    float fAspect = 1.0f;
    (void)pFrame->GetAspect(&fAspect);
    const ZoomWindowMove move = ZoomWindowMoveFor(fTop, fLeft, fBottom, fRight, ToFloat(dSurface), fHeight, fAspect, true);

    // Perspective: the eye ends the rectangle's share of the surface depth in
    // front of it, at least the clearance. Orthographic: the height scales and
    // the eye keeps its depth (nothing stood in front of it).
    const double dClearance = std::max(kZoomWindowClearance * dSurface, 1e-4);
    double dEyeToSurface = pOrtho ? dSurface : std::max(static_cast<double>(move.fNewDist), dClearance);
    double dLateral = 1.0;
    // With collision detection, the eye's path to its new place must not cross
    // a surface: in perspective that path is one pixel's ray of the present view.
    if (m_collision.bEnabled && !pOrtho) {
        const double dAhead = dSurface - dEyeToSurface;  // depth the eye advances
        const double dHalfTan = 0.5 * fHeight / dSurface;
        if (dAhead > 0.0 && dHalfTan > 0.0) {
            const double sx = move.fDx / (dAhead * dHalfTan * fAspect), sy = move.fDy / (dAhead * dHalfTan);
            const double px = (0.5 + 0.5 * sx) * lWidth, py = (0.5 - 0.5 * sy) * lHeight;
            const double dPath = std::sqrt(static_cast<double>(move.fDx) * move.fDx + static_cast<double>(move.fDy) * move.fDy + dAhead * dAhead);
            Vec3 vPoint, vNormal;
            POINT pt = {static_cast<LONG>(std::floor(px)), static_cast<LONG>(std::floor(py))};
            const bool bInside = px >= 0.0 && py >= 0.0 && px < lWidth && py < lHeight;
            if (bInside && SUCCEEDED(m_pHostView->Pick(&pt, vPoint.Data(), vNormal.Data()))) {
                const double dHit = std::sqrt((vPoint - vEye).SquaredLength());
                const double dKeep = std::max(static_cast<double>(m_collision.fMinDistance), dClearance);
                if (dHit - dKeep < dPath) {
                    // Stop short along the same path: lateral move and advance scale together.
                    dLateral = std::max(0.0, dHit - dKeep) / dPath;
                    dEyeToSurface = dSurface - dLateral * dAhead;
                }
            }
        }
    }
    const float fDx = ToFloat(move.fDx * dLateral), fDy = ToFloat(move.fDy * dLateral);
    const float fDz = ToFloat(dTarget - dSurface);  // the target onto the surface's depth (z points back)
    const float fNewDist = ToFloat(dEyeToSurface);
    VANTOR_REQUIRE_FINITE(fDx, fDy, fDz, fNewDist, pOrtho ? move.fNewHeight : 0.0f);
    g_fZoomWindowHeight.store(fHeight);

    VANTOR_RETURN_IF_FAILED(pCamera->Translate(fDx, fDy, fDz));
    VANTOR_RETURN_IF_FAILED(pCamera->SetDistance(fNewDist));
    if (pOrtho) (void)pOrtho->SetHeight(move.fNewHeight);

    // A surface the samples missed may stand nearer in the new view: the eye
    // backs off until it is at least the clearance in front of it.
    if (!pOrtho) {
        const ComPtr<IHostCameraFrame> pNewFrame = CameraFrameOf(pCamera);
        Vec3 vNewEye;
        double dNearest = 0.0;
        if (pNewFrame && SUCCEEDED(pNewFrame->GetEye(vNewEye.Data())) &&
            NearestSampledDepth(m_pHostView.Get(), vNewEye, vDir, 0.0f, 0.0f, 1.0f, 1.0f, lWidth, lHeight, &dNearest) &&
            dNearest < dClearance) {
            VANTOR_RETURN_IF_FAILED(pCamera->SetDistance(ToFloat(dEyeToSurface + (dClearance - dNearest))));
        }
    }
    return S_OK;
}
