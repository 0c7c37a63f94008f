// The gestures of modern viewers: zoom toward the point under the cursor and
// the turntable orbit that keeps the world's up axis up and stops short of the
// poles.
#include "motion/Turntable.h"
#include "motion/ZoomToPixel.h"
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

namespace {

// Fixed gain and acceleration factor of the orbit, those of Examine.
constexpr double kDegreesPerUnit = 200.0;
constexpr double kOrbitAccel = 0.04;
// Vertical field of view assumed when the host gives none (degrees).
constexpr float kDefaultFieldOfView = 30.0f;

bool IsUpAxisCode(INT i) { return i >= 0 && i <= 5; }

// The transformation limit scales a factor zoom in proportion, so that in
// and out stay symmetric: the factor raised to the translation scale.
double ScaledFactor(const CMotionScales& s, float fFactor) {
    double d = fFactor;
    if (s.bTransformationLimit) d = std::pow(d, static_cast<double>(s.fTranslationScale));
    return d;
}

turntable::DVec D(const Vec3& v) { return turntable::DVec::From(v); }

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::ZoomToPixel(LONG x, LONG y, float fFactor) {
    VANTOR_RECORD(kRec_IVantor4_ZoomToPixel, x, y, fFactor);
    VANTOR_REQUIRE_FINITE(fFactor);
    if (!(fFactor > 0.0f)) return E_INVALIDARG;
    if (!m_pHostView || !m_pHostCamera) return E_FAIL;
    StopGestureMotion();

    ComPtr<IHostCameraFrame> pFrame;
    VANTOR_RETURN_IF_FAILED(ReadCameraFrame(m_pHostCamera.Get(), &pFrame));
    // Without eye and target the point could not be kept under the pixel: move nothing.
    Vec3 vEye, vTarget;
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(vEye.Data()));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(vTarget.Data()));
    const double dTarget = std::sqrt((vTarget - vEye).SquaredLength());

    ComPtr<IHostCameraState> pState;
    m_pHostCamera->GetState(&pState);
    ComPtr<IHostOrthoCamera> pOrtho;
    ComPtr<IHostPerspectiveCamera> pPerspective;
    if (pState && FAILED(pState.As(pOrtho))) (void)pState.As(pPerspective);
    const bool bOrtho = static_cast<bool>(pOrtho);

    // The view height at the target's depth.
    float fHeight = 0.0f;
    if (bOrtho) {
        VANTOR_RETURN_IF_FAILED(pOrtho->GetHeight(&fHeight));
    } else {
        float fFieldOfView = kDefaultFieldOfView;
        float f = 0.0f;
        if (pPerspective && SUCCEEDED(pPerspective->GetFieldOfView(&f))) fFieldOfView = f;
        if (!(fFieldOfView == m_gesture.fCachedFieldOfView)) {
            m_gesture.dCachedHalfTan = std::tan(0.5 * static_cast<double>(fFieldOfView) * turntable::kRadiansPerDegree);
            m_gesture.fCachedFieldOfView = fFieldOfView;
        }
        fHeight = ToFloat(2.0 * dTarget * m_gesture.dCachedHalfTan);
    }

    // The point's offset from the target in view space (x right, y up, z back).
    double ox = 0.0, oy = 0.0, oz = 0.0, dPoint = 0.0;
    const POINT pt = {x, y};
    Vec3 vPoint, vNormal;
    const bool bHit = SUCCEEDED(m_pHostView->Pick(&pt, vPoint.Data(), vNormal.Data()));
    if (bHit) {
        float m[16];
        VANTOR_RETURN_IF_FAILED(pFrame->GetMatrix(m));
        const turntable::DVec d = D(vPoint) - D(vTarget);
        ox = d.x * m[0] + d.y * m[4] + d.z * m[8];
        oy = d.x * m[1] + d.y * m[5] + d.z * m[9];
        oz = d.x * m[2] + d.y * m[6] + d.z * m[10];
        dPoint = std::sqrt((vPoint - vEye).SquaredLength());
        m_gesture.vLastZoomHit = vPoint;
        m_gesture.bLastZoomHit = true;
    } else {
        // Nothing hit: the point of the pixel's ray at the depth of the last
        // surface found under the pointer, else of the scene's box centre, else
        // of the target (a reference behind the eye does not count).
        const Vec3 vAxis = vTarget - vEye;
        double dDepth = dTarget;
        if (dTarget > 0.0) {
            Vec3 vRef;
            bool bRef = m_gesture.bLastZoomHit;
            if (bRef) vRef = m_gesture.vLastZoomHit;
            else bRef = SUCCEEDED(GetBBoxData(vRef.Data(), nullptr));
            const double d = bRef ? (vRef - vEye).Dot(vAxis) / dTarget : 0.0;
            if (d > 0.0 && std::isfinite(d)) dDepth = d;
        }
        LONG lWidth = kDefaultViewSize, lHeight = kDefaultViewSize;
        if (m_pHostViewport) (void)m_pHostViewport->GetWindowSize(&lWidth, &lHeight);
        float fAspect = 1.0f;
        float f = 0.0f;
        if (SUCCEEDED(pFrame->GetAspect(&f))) fAspect = f;
        double sx = 0.0, sy = 0.0;
        zoomstep::PixelToView(x, y, lWidth, lHeight, &sx, &sy);
        // The view height at that depth (orthographic: the same at every depth).
        const double dHeightThere = bOrtho || !(dTarget > 0.0) ? fHeight : fHeight * dDepth / dTarget;
        ox = sx * 0.5 * dHeightThere * fAspect;
        oy = sy * 0.5 * dHeightThere;
        oz = dTarget - dDepth;  // view z points back, toward the eye
        dPoint = std::sqrt(dDepth * dDepth + ox * ox + oy * oy);
    }

    double dWanted = ScaledFactor(m_scales, fFactor);
    // Out no further than a multiple of the scene's view-all distance (or height).
    if (dWanted < 1.0) {
        Vec3 vCenter;
        float fDiagonal = 0.0f;
        if (SUCCEEDED(GetBBoxData(vCenter.Data(), &fDiagonal)) && fDiagonal > 0.0f) {
            float fAspect = 1.0f;
            (void)pFrame->GetAspect(&fAspect);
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
    VANTOR_REQUIRE_FINITE(ToFloat(dFactor));
    if (!(dFactor > 0.0)) return S_OK;
    const Vec3 vMove = zoomstep::ZoomTranslation(ox, oy, oz, dFactor, bOrtho);
    const float fNew = ToFloat((bOrtho ? fHeight : dTarget) / dFactor);
    VANTOR_REQUIRE_FINITE(vMove.x, vMove.y, vMove.z, fNew);

    VANTOR_RETURN_IF_FAILED(m_pHostCamera->Translate(vMove.x, vMove.y, vMove.z));
    const HRESULT hr = bOrtho ? pOrtho->SetHeight(fNew) : m_pHostCamera->SetDistance(fNew);
    // The pivot indicator at the point zoomed about: the picked point, else the
    // ray's point at the target's depth (view offset from the old target).
    if (SUCCEEDED(hr) && m_pivot.Enabled()) {
        float m[16];
        if (bHit) {
            NotePivot(vPoint);
        } else if (SUCCEEDED(pFrame->GetMatrix(m))) {
            NotePivot(Vec3(ToFloat(vTarget.x + ox * m[0] + oy * m[1] + oz * m[2]), ToFloat(vTarget.y + ox * m[4] + oy * m[5] + oz * m[6]),
                           ToFloat(vTarget.z + ox * m[8] + oy * m[9] + oz * m[10])));
        }
    }
    // The next Zoom starts from the distance it finds, not from its old reference.
    (void)MotionStarting();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetOrbitStyle(INT iStyle) {
    VANTOR_RECORD(kRec_IVantor4_SetOrbitStyle, iStyle);
    if (iStyle != GestureState::kTrackball && iStyle != GestureState::kTurntable) return E_INVALIDARG;
    m_gesture.iOrbitStyle = iStyle;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetOrbitStyle(INT* pStyle) {
    if (!pStyle) return E_POINTER;
    *pStyle = m_gesture.iOrbitStyle;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetElevationLimits(float fMinDegrees, float fMaxDegrees) {
    VANTOR_RECORD(kRec_IVantor4_SetElevationLimits, fMinDegrees, fMaxDegrees);
    VANTOR_REQUIRE_FINITE(fMinDegrees, fMaxDegrees);
    if (!(-90.0f < fMinDegrees && fMinDegrees <= fMaxDegrees && fMaxDegrees < 90.0f)) return E_INVALIDARG;
    m_turntable.SetElevationLimits(fMinDegrees, fMaxDegrees);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetElevationLimits(float* pMinDegrees, float* pMaxDegrees) {
    if (!pMinDegrees || !pMaxDegrees) return E_POINTER;
    *pMinDegrees = m_turntable.MinElevation();
    *pMaxDegrees = m_turntable.MaxElevation();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetOrbitUpAxis(INT iUpAxis) {
    VANTOR_RECORD(kRec_IVantor4_SetOrbitUpAxis, iUpAxis);
    if (iUpAxis != -1 && !IsUpAxisCode(iUpAxis)) return E_INVALIDARG;
    m_turntable.SetUpAxis(iUpAxis);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetOrbitUpAxis(INT* pUpAxis) {
    if (!pUpAxis) return E_POINTER;
    *pUpAxis = m_turntable.UpAxis();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::Orbit(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor4_Orbit, fX, fY);
    VANTOR_REQUIRE_FINITE(fX, fY);
    if (!m_pHostCamera) return E_FAIL;
    if (!m_gesture.bGestureOpen) StopGestureMotion();
    if (m_gesture.iOrbitStyle == GestureState::kTrackball) return Examine(fX, fY, 0.0f);

    // The factor steps of Examine: acceleration, transformation limit, fixed gain.
    double k = 1.0;
    if (m_scales.bAccelEnabled) k *= static_cast<double>(m_scales.fAccelScale) * kOrbitAccel;
    if (m_scales.bTransformationLimit) k *= static_cast<double>(m_scales.fRotationScale);
    k *= kDegreesPerUnit;
    // A horizontal drag to the right turns the eye to the left, as Examine's does.
    const double dYaw = -static_cast<double>(fX) * k;
    const double dPitch = static_cast<double>(fY) * k;
    VANTOR_REQUIRE_FINITE(ToFloat(dYaw), ToFloat(dPitch));
    const HRESULT hr = TurntableStep(dYaw, dPitch);
    if (SUCCEEDED(hr)) RecordGestureMotion(inertia::Kind::Turntable, dYaw, dPitch, 0.0);
    if (SUCCEEDED(hr)) NotePivotAtTarget();
    return hr;
}

HRESULT CVantor::TurntableStep(double dYaw, double dPitch) {
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_turntable.Step(camera, dYaw, dPitch);
}
