// Zoom to window: the camera move about the zoom point, and the nearest-surface
// zoom that samples the rectangle with picks.
#include "motion/ZoomWindowController.h"

#include <algorithm>
#include <cmath>

#include "frame/CrosshairState.h"
#include "geometry/Narrow.h"

std::atomic<float> CZoomWindowController::s_fLastHeight{0.0f};

namespace {

bool AllFinite() { return true; }
template <class... R>
bool AllFinite(float f, R... rest) {
    return std::isfinite(f) && AllFinite(rest...);
}

// The nearest depth (along the unit view direction vDir from vEye) of the
// samples of a rectangle that hit a surface; false when none does.
bool NearestSampledDepth(IViewAccess& view, const Vec3& vEye, const Vec3& vDir, const ZoomWindowRect& rc, LONG lWidth,
                         LONG lHeight, double* pDepth) {
    bool bHit = false;
    for (int i = 0; i < kZoomWindowSampleCount; ++i) {
        LONG x = 0, y = 0;
        ZoomWindowSamplePixel(rc.fTop, rc.fLeft, rc.fBottom, rc.fRight, i, lWidth, lHeight, &x, &y);
        Vec3 vPoint, vNormal;
        if (FAILED(view.Pick(x, y, &vPoint, &vNormal)) || !AllFinite(vPoint.x, vPoint.y, vPoint.z)) continue;
        const double d = (vPoint - vEye).Dot(vDir);
        if (d > 0.0 && (!bHit || d < *pDepth)) *pDepth = d, bHit = true;
    }
    return bHit;
}

}  // namespace

HRESULT CZoomWindowController::ZoomWindow(ICameraAccess& camera, IViewAccess& view, const ZoomWindowRect& rc, INT iAtType,
                                          const ZoomWindowContext& context) {
    // The camera's state, then its frame, before anything else is asked.
    camera.ReadState();
    if (FAILED(camera.ReadFrame())) return E_FAIL;

    if (iAtType == kZoomAtNearestSurface) {
        const HRESULT hr = ZoomToSurface(camera, view, rc, context);
        if (hr != S_FALSE) return hr;
        // Nothing hit: as the target, below.
    }

    // Zoom point P: its depth sets the scale of the move. Target mode keeps the
    // target and shortens the eye distance; point mode moves eye and target.
    Vec3 vPoint;
    bool bPointMode = true;
    switch (iAtType) {
    case kZoomAtSceneCentre:
        // The origin stands in when the scene has no box.
        (void)camera.GetSceneCentre(&vPoint);
        break;
    case kZoomAtOrbitPoint:
        vPoint = context.vOrbitPoint;
        break;
    case kZoomAtAutoOrbitPoint:
        vPoint = context.vAutoOrbitPoint;
        break;
    case kZoomAtHostPoint: {
        const HRESULT hr = view.PrepareZoomWindow(rc.fTop, rc.fLeft, rc.fBottom, rc.fRight);
        if (FAILED(hr)) return hr;
        bPointMode = false;
        (void)camera.GetTarget(&vPoint);
        break;
    }
    default:
        bPointMode = false;
        (void)camera.GetTarget(&vPoint);
        break;
    }

    Vec3 vEye;
    (void)camera.GetEye(&vEye);
    const float fDist = ToFloat(std::sqrt((vPoint - vEye).SquaredLength()));

    // Visible view height at the depth of P (world units).
    float fHeight = s_fLastHeight.load();
    bool bOrtho = false;
    if (camera.Perspective()) {
        float fFov = kZoomWindowDefaultFieldOfView;
        (void)camera.GetFieldOfView(&fFov);
        fHeight = ZoomWindowPerspectiveHeight(fFov, fDist);
    } else if (camera.Orthographic()) {
        bOrtho = true;
        (void)camera.GetHeight(&fHeight);
    }

    float fAspect = 1.0f;  // width / height
    (void)camera.GetAspect(&fAspect);

    const ZoomWindowMove move =
        ZoomWindowMoveFor(rc.fTop, rc.fLeft, rc.fBottom, rc.fRight, fDist, fHeight, fAspect, bPointMode);
    // A rectangle so large that the move overflows is refused before anything changes.
    if (!AllFinite(move.fDx, move.fDy, move.fDz, move.fNewDist, bOrtho ? move.fNewHeight : 0.0f)) return E_INVALIDARG;
    s_fLastHeight.store(fHeight);

    (void)camera.Translate(move.fDx, move.fDy, move.fDz);
    if (!bPointMode) (void)camera.SetDistance(move.fNewDist);
    if (bOrtho) (void)camera.SetHeight(move.fNewHeight);
    return S_OK;
}

// The rectangle is fitted at the depth of the nearest surface it shows, not at
// the target's (which may lie behind that surface), and the target moves onto
// that depth, so the eye ends in front of what the rectangle showed and later
// orbits turn about it.
HRESULT CZoomWindowController::ZoomToSurface(ICameraAccess& camera, IViewAccess& view, const ZoomWindowRect& rc,
                                             const ZoomWindowContext& context) {
    LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
    (void)view.GetWindowSize(&lWidth, &lHeight);
    if (lWidth <= 0 || lHeight <= 0) return S_FALSE;
    Vec3 vEye, vTarget;
    HRESULT hr = camera.GetEye(&vEye);
    if (SUCCEEDED(hr)) hr = camera.GetTarget(&vTarget);
    if (FAILED(hr)) return hr;
    Vec3 vDir = vTarget - vEye;
    const double dTarget = std::sqrt(vDir.SquaredLength());
    if (!(dTarget > 0.0)) return S_FALSE;
    vDir.Normalize();

    double dSurface = 0.0;
    if (!NearestSampledDepth(view, vEye, vDir, rc, lWidth, lHeight, &dSurface)) return S_FALSE;

    // The projection's interfaces are given back as this returns, before the
    // caller's next host call.
    struct ReleaseAtReturn {
        ICameraAccess& camera;
        ~ReleaseAtReturn() { camera.ReleaseProjection(); }
    } releaseAtReturn{camera};
    const bool bPersp = camera.Perspective();
    const bool bOrtho = !bPersp && camera.Orthographic();
    float fHeight = s_fLastHeight.load();
    if (bOrtho) {
        (void)camera.GetHeight(&fHeight);
    } else {
        float fFov = kZoomWindowDefaultFieldOfView;
        if (bPersp) (void)camera.GetFieldOfView(&fFov);
        fHeight = ZoomWindowPerspectiveHeight(fFov, ToFloat(dSurface));
    }
    float fAspect = 1.0f;
    (void)camera.GetAspect(&fAspect);
    const ZoomWindowMove move =
        ZoomWindowMoveFor(rc.fTop, rc.fLeft, rc.fBottom, rc.fRight, ToFloat(dSurface), fHeight, fAspect, true);

    // Perspective: the eye ends the rectangle's share of the surface depth in
    // front of it, at least the clearance. Orthographic: the height scales and
    // the eye keeps its depth (nothing stood in front of it).
    const double dClearance = std::max(kZoomWindowClearance * dSurface, 1e-4);
    double dEyeToSurface = bOrtho ? dSurface : std::max(static_cast<double>(move.fNewDist), dClearance);
    double dLateral = 1.0;
    // With collision detection, the eye's path to its new place must not cross
    // a surface: in perspective that path is one pixel's ray of the present view.
    if (context.bCollision && !bOrtho) {
        const double dAhead = dSurface - dEyeToSurface;  // depth the eye advances
        const double dHalfTan = 0.5 * fHeight / dSurface;
        if (dAhead > 0.0 && dHalfTan > 0.0) {
            const double sx = move.fDx / (dAhead * dHalfTan * fAspect), sy = move.fDy / (dAhead * dHalfTan);
            const double px = (0.5 + 0.5 * sx) * lWidth, py = (0.5 - 0.5 * sy) * lHeight;
            const double dPath = std::sqrt(static_cast<double>(move.fDx) * move.fDx + static_cast<double>(move.fDy) * move.fDy + dAhead * dAhead);
            Vec3 vPoint, vNormal;
            const bool bInside = px >= 0.0 && py >= 0.0 && px < lWidth && py < lHeight;
            if (bInside && SUCCEEDED(view.Pick(static_cast<LONG>(std::floor(px)), static_cast<LONG>(std::floor(py)), &vPoint, &vNormal))) {
                const double dHit = std::sqrt((vPoint - vEye).SquaredLength());
                const double dKeep = std::max(static_cast<double>(context.fCollisionMinDistance), dClearance);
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
    if (!AllFinite(fDx, fDy, fDz, fNewDist, bOrtho ? move.fNewHeight : 0.0f)) return E_INVALIDARG;
    s_fLastHeight.store(fHeight);

    hr = camera.Translate(fDx, fDy, fDz);
    if (SUCCEEDED(hr)) hr = camera.SetDistance(fNewDist);
    if (FAILED(hr)) return hr;
    if (bOrtho) (void)camera.SetHeight(move.fNewHeight);

    // A surface the samples missed may stand nearer in the new view: the eye
    // backs off until it is at least the clearance in front of it.
    if (!bOrtho) {
        Vec3 vNewEye;
        double dNearest = 0.0;
        if (SUCCEEDED(camera.ReadFrameAgain()) && SUCCEEDED(camera.GetEye(&vNewEye)) &&
            NearestSampledDepth(view, vNewEye, vDir, ZoomWindowRect{0.0f, 0.0f, 1.0f, 1.0f}, lWidth, lHeight, &dNearest) &&
            dNearest < dClearance) {
            hr = camera.SetDistance(ToFloat(dEyeToSurface + (dClearance - dNearest)));
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}
