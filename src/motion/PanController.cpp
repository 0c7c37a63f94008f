// Sideways and up-down translations of the host camera in the view plane, and
// the zoom toward the point under a pixel.
#include "motion/PanController.h"

#include <algorithm>
#include <cmath>

#include "frame/CrosshairState.h"
#include "motion/Turntable.h"
#include "motion/ZoomToPixel.h"

namespace {

// Slide speed at full deflection: eye heights per second of frame time.
constexpr double kSlideEyeHeightsPerSecond = 100.0;
// Vertical field of view assumed when the host gives none (degrees).
constexpr float kDefaultFieldOfView = 30.0f;

bool Finite(float f) { return std::isfinite(f); }

// The transformation limit scales a factor zoom in proportion, so that in
// and out stay symmetric: the factor raised to the translation scale.
double ScaledFactor(const CMotionScales& s, float fFactor) {
    double d = fFactor;
    if (s.bTransformationLimit) d = std::pow(d, static_cast<double>(s.fTranslationScale));
    return d;
}

turntable::DVec D(const Vec3& v) { return turntable::DVec::From(v); }

}  // namespace

HRESULT CPanController::Slide(ICameraAccess& camera, IViewAccess& view, const CMotionScales& scales, float fAboveHeight, float fX,
                              float fY) {
    // The last frame's duration, seconds; no motion when the host cannot tell it.
    double dTime = 0.0;
    double d = 0.0;
    if (SUCCEEDED(view.GetFrameTime(&d))) dTime = d;
    // Quadratic in the deflection, sign kept.
    float x = ToFloat(fX * std::fabs(fX) * fAboveHeight * kSlideEyeHeightsPerSecond * dTime);
    float y = ToFloat(fY * std::fabs(fY) * fAboveHeight * kSlideEyeHeightsPerSecond * dTime);
    if (scales.bTransformationLimit) {
        x *= scales.fTranslationScale;
        y *= scales.fTranslationScale;
    }
    if (!Finite(x) || !Finite(y)) return E_INVALIDARG;
    return camera.Translate(x, y, 0.0f);
}

HRESULT CPanController::ZoomToPixel(ICameraAccess& camera, IViewAccess& view, const CMotionScales& scales, LONG x, LONG y,
                                    float fFactor, bool bPivot, ZoomOutcome* pOutcome) {
    // Without eye and target the point could not be kept under the pixel: move nothing.
    Vec3 vEye, vTarget;
    HRESULT hr = camera.GetEye(&vEye);
    if (SUCCEEDED(hr)) hr = camera.GetTarget(&vTarget);
    if (FAILED(hr)) return hr;
    const double dTarget = std::sqrt((vTarget - vEye).SquaredLength());
    const bool bOrtho = camera.Orthographic();

    // The view height at the target's depth.
    float fHeight = 0.0f;
    if (bOrtho) {
        hr = camera.GetHeight(&fHeight);
        if (FAILED(hr)) return hr;
    } else {
        float fFieldOfView = kDefaultFieldOfView;
        float f = 0.0f;
        if (SUCCEEDED(camera.GetFieldOfView(&f))) fFieldOfView = f;
        if (!(fFieldOfView == m_fZoomFieldOfView)) {
            m_dZoomHalfTan = std::tan(0.5 * static_cast<double>(fFieldOfView) * turntable::kRadiansPerDegree);
            m_fZoomFieldOfView = fFieldOfView;
        }
        fHeight = ToFloat(2.0 * dTarget * m_dZoomHalfTan);
    }

    // The point's offset from the target in view space (x right, y up, z back).
    double ox = 0.0, oy = 0.0, oz = 0.0, dPoint = 0.0;
    Vec3 vPoint, vNormal;
    const bool bHit = SUCCEEDED(view.Pick(x, y, &vPoint, &vNormal));
    if (bHit) {
        float m[16];
        hr = camera.GetMatrix(m);
        if (FAILED(hr)) return hr;
        const turntable::DVec d = D(vPoint) - D(vTarget);
        ox = d.x * m[0] + d.y * m[4] + d.z * m[8];
        oy = d.x * m[1] + d.y * m[5] + d.z * m[9];
        oz = d.x * m[2] + d.y * m[6] + d.z * m[10];
        dPoint = std::sqrt((vPoint - vEye).SquaredLength());
        m_vLastZoomHit = vPoint;
        m_bLastZoomHit = true;
    } else {
        // Nothing hit: the point of the pixel's ray at the depth of the last
        // surface found under the pointer, else of the scene's box centre, else
        // of the target (a reference behind the eye does not count).
        const Vec3 vAxis = vTarget - vEye;
        double dDepth = dTarget;
        if (dTarget > 0.0) {
            Vec3 vRef;
            bool bRef = m_bLastZoomHit;
            if (bRef) vRef = m_vLastZoomHit;
            else bRef = SUCCEEDED(camera.GetSceneCentre(&vRef));
            const double d = bRef ? (vRef - vEye).Dot(vAxis) / dTarget : 0.0;
            if (d > 0.0 && std::isfinite(d)) dDepth = d;
        }
        LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
        (void)view.GetWindowSize(&lWidth, &lHeight);
        float fAspect = 1.0f;
        float f = 0.0f;
        if (SUCCEEDED(camera.GetAspect(&f))) fAspect = f;
        double sx = 0.0, sy = 0.0;
        zoomstep::PixelToView(x, y, lWidth, lHeight, &sx, &sy);
        // The view height at that depth (orthographic: the same at every depth).
        const double dHeightThere = bOrtho || !(dTarget > 0.0) ? fHeight : fHeight * dDepth / dTarget;
        ox = sx * 0.5 * dHeightThere * fAspect;
        oy = sy * 0.5 * dHeightThere;
        oz = dTarget - dDepth;  // view z points back, toward the eye
        dPoint = std::sqrt(dDepth * dDepth + ox * ox + oy * oy);
    }

    double dWanted = ScaledFactor(scales, fFactor);
    // Out no further than a multiple of the scene's view-all distance (or height).
    if (dWanted < 1.0) {
        Vec3 vCenter;
        float fDiagonal = 0.0f;
        if (SUCCEEDED(camera.GetSceneBox(&vCenter, &fDiagonal)) && fDiagonal > 0.0f) {
            float fAspect = 1.0f;
            (void)camera.GetAspect(&fAspect);
            const double dAspect = fAspect > 0.0f ? static_cast<double>(fAspect) : 1.0;
            const double dRadius = 0.5 * static_cast<double>(fDiagonal);
            const double dLimit = zoomstep::kOutLimitPerViewAll *
                                  (bOrtho ? zoomstep::ViewAllHeight(dRadius, dAspect)
                                          : zoomstep::ViewAllDistance(dRadius, fHeight * 0.5 / std::max(dTarget, 1e-30), dAspect));
            dWanted = zoomstep::OutLimitedFactor(dWanted, bOrtho ? static_cast<double>(fHeight) : dTarget, dLimit);
            if (dWanted == 1.0) return S_OK;  // at the limit already: nothing moves
        }
    }
    const double dFactor = bOrtho ? fHeight / zoomstep::LimitedQuotient(fHeight, dWanted) : zoomstep::LimitedFactor(dWanted, dTarget, dPoint);
    if (!Finite(ToFloat(dFactor))) return E_INVALIDARG;
    if (!(dFactor > 0.0)) return S_OK;
    const Vec3 vMove = zoomstep::ZoomTranslation(ox, oy, oz, dFactor, bOrtho);
    const float fNew = ToFloat((bOrtho ? fHeight : dTarget) / dFactor);
    if (!Finite(vMove.x) || !Finite(vMove.y) || !Finite(vMove.z) || !Finite(fNew)) return E_INVALIDARG;

    hr = camera.Translate(vMove.x, vMove.y, vMove.z);
    if (FAILED(hr)) return hr;
    pOutcome->bMoved = true;
    hr = bOrtho ? camera.SetHeight(fNew) : camera.SetDistance(fNew);
    // The point zoomed about: the picked point, else the ray's point at the
    // target's depth (view offset from the old target).
    if (SUCCEEDED(hr) && bPivot) {
        float m[16];
        if (bHit) {
            pOutcome->vPivot = vPoint;
            pOutcome->bPivot = true;
        } else if (SUCCEEDED(camera.GetMatrix(m))) {
            pOutcome->vPivot = Vec3(ToFloat(vTarget.x + ox * m[0] + oy * m[1] + oz * m[2]), ToFloat(vTarget.y + ox * m[4] + oy * m[5] + oz * m[6]),
                                    ToFloat(vTarget.z + ox * m[8] + oy * m[9] + oz * m[10]));
            pOutcome->bPivot = true;
        }
    }
    return FAILED(hr) ? hr : S_OK;
}
