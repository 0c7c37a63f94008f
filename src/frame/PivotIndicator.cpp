// The pivot indicator: an outer circle of the indicator's size and an inner
// ring, both unit shapes that the elements' scale turns into view fractions.
#include "frame/PivotIndicator.h"

#include <cmath>

#include "frame/OverlayLook.h"
#include "geometry/Angles.h"
#include "geometry/Narrow.h"

namespace {

constexpr float kLineWidth = 2.0f;
// Outer circle (radius 1: half the size) and inner dot ring (radius 0.2).
constexpr int kOuterSegments = 24;
constexpr int kInnerSegments = 8;
constexpr float kInnerRadius = 0.2f;

// Writes nSegments + 1 points as x, y pairs: the last repeats the first angle plus a full turn,
// which closes the line. The buffer needs 2 * (nSegments + 1) floats, so 18 for 8 segments.
void FillCircle(int nSegments, float fRadius, float* p) {
    for (int i = 0; i <= nSegments; ++i) {
        const double a = 2.0 * kPi * i / nSegments;
        p[2 * i] = static_cast<float>(fRadius * std::cos(a));
        p[2 * i + 1] = static_cast<float>(fRadius * std::sin(a));
    }
}

bool AllFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Gives the point as view fractions, with 0.5, 0.5 at the centre and y growing downwards. The last
// check runs after the outputs are written, so they count only when the result is true.
bool ProjectToView(const ViewProjection& view, const Vec3& p, float* pfX, float* pfY) {
    const float* m = view.afMatrix;
    const Vec3 d = p - view.vEye;
    double v[3];
    // The eye is subtracted first, so only the rotation part of the matrix is needed here.
    for (int k = 0; k < 3; ++k) v[k] = static_cast<double>(d.x) * m[k] + static_cast<double>(d.y) * m[4 + k] + static_cast<double>(d.z) * m[8 + k];
    double dHalfHeight;  // half the view height at the point's depth, world units
    if (view.bPerspective) {
        // The view looks along negative z: a point level with the eye or behind it has no
        // projection, and the negated test also rejects NaN.
        if (!(v[2] < 0.0)) return false;
        dHalfHeight = -v[2] * std::tan(view.fFovOrHeight * kHalfAngleRadiansPerDegree);
    } else {
        dHalfHeight = 0.5 * view.fFovOrHeight;
    }
    if (!(dHalfHeight > 0.0)) return false;
    // The aspect here is width / height, the inverse of the crosshair's. With a half height of 5
    // and an aspect of 2, the view point (5, 2.5) lands at 0.75, 0.25. A zero aspect is caught by
    // the finite check below.
    const double dX = 0.5 + 0.5 * v[0] / (dHalfHeight * view.fAspect);
    const double dY = 0.5 - 0.5 * v[1] / dHalfHeight;
    if (!std::isfinite(dX) || !std::isfinite(dY)) return false;
    *pfX = ToFloat(dX);
    *pfY = ToFloat(dY);
    return std::isfinite(*pfX) && std::isfinite(*pfY);
}

void CPivotIndicator::SetEnabled(IOverlayAccess& overlay, LONG bEnabled) {
    m_bEnabled = bEnabled ? 1 : 0;
    if (!m_bEnabled) Hide(overlay);
}

HRESULT CPivotIndicator::SetSize(float fPixels) noexcept {
    if (!std::isfinite(fPixels) || !(fPixels > 0.0f)) return E_INVALIDARG;
    m_fSize = fPixels;
    return S_OK;
}

void CPivotIndicator::Show(IOverlayAccess& overlay, IViewAccess& view, IProjectionAccess& camera, const CComponentClock& clock,
                           const Vec3& vPivot, LONG lWidth, LONG lHeight) {
    // A pivot that is not finite leaves the marker as it stands, while one that cannot be
    // projected hides it.
    if (!AllFinite(vPivot)) return;
    ViewProjection projection;
    float aPos[2];
    if (FAILED(camera.GetProjection(&projection)) || !ProjectToView(projection, vPivot, &aPos[0], &aPos[1])) {
        Hide(overlay);
        return;
    }
    if (FAILED(overlay.OpenGraphics())) return;
    if (!m_bCreated) {
        // Sized for the larger circle and used for both shapes in turn.
        float aPoints[2 * (kOuterSegments + 1)];
        const struct {
            int nSegments;
            float fRadius;
        } shapes[2] = {{kOuterSegments, 1.0f}, {kInnerSegments, kInnerRadius}};
        for (const auto& shape : shapes) {
            FillCircle(shape.nSegments, shape.fRadius, aPoints);
            const HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, static_cast<DWORD>(shape.nSegments + 1), 2, aPoints, {0, 0, 0}};
            DWORD dwElement = 0;
            if (FAILED(overlay.CreateElement(desc, &dwElement))) continue;  // a shape the host refuses is left out
            if (FAILED(m_aElements.Add(dwElement))) {
                (void)overlay.DeleteElement(dwElement);
                // m_bCreated stays false on this path, so the next call builds both shapes again
                // from an empty list.
                for (LONG j = 0; j < m_aElements.GetCount(); ++j) (void)overlay.DeleteElement(m_aElements[j]);
                m_aElements.RemoveAll();
                return;
            }
        }
        m_bCreated = true;
    }
    // Half the size in view fractions across and down.
    LONG w = 0, h = 0;
    // The caller's size is only the fallback, and it must not be zero because the scale divides by
    // it.
    if (SUCCEEDED(view.GetWindowSize(&w, &h)) && w > 0 && h > 0) {
        lWidth = w;
        lHeight = h;
    }
    // The outer radius is 1, so half the size is the scale: 40 pixels in an 800 by 400 view give
    // 0.025 and 0.05, and the inner ring gets a radius of 4 pixels.
    const float fHalf = 0.5f * m_fSize;
    const float aScale[2] = {fHalf / static_cast<float>(lWidth), fHalf / static_cast<float>(lHeight)};
    const overlaylook::Rgb color = overlaylook::ColorOf(m_dwColor);
    for (LONG i = 0; i < m_aElements.GetCount(); ++i) {
        const DWORD dwElement = m_aElements[i];
        overlaylook::SetPlacedLook(overlay, dwElement, aScale, aPos, color, kLineWidth);
        if (!m_bShown) (void)overlay.SetElementVisible(dwElement, 1);
    }
    m_bShown = m_aElements.GetCount() > 0;
    // Each successful showing restarts the idle delay that FadeIfIdle measures.
    m_dwLastMotion = clock.NowMs();
    StartTimer(clock);
}

void CPivotIndicator::ShowAtTarget(IOverlayAccess& overlay, IViewAccess& view, IProjectionAccess& camera, const CComponentClock& clock,
                                   LONG lWidth, LONG lHeight) {
    Vec3 vTarget;
    if (SUCCEEDED(camera.GetTarget(&vTarget))) Show(overlay, view, camera, clock, vTarget, lWidth, lHeight);
}

void CPivotIndicator::StartTimer(const CComponentClock& clock) {
    // A failed SetTimer gives 0: the marker then stays until the indicator is switched off.
    if (m_bShown && !m_timer.Running() && !clock.FrameDriven()) m_timer.Start(kTickMs, m_pfnTick);
}

void CPivotIndicator::Hide(IOverlayAccess& overlay) {
    // Stopped before the shown test, so no tick stays pending even when nothing is visible.
    m_timer.Stop();
    if (!m_bShown) return;
    m_bShown = false;
    if (FAILED(overlay.OpenOverlay())) return;
    for (LONG i = 0; i < m_aElements.GetCount(); ++i) (void)overlay.SetElementVisible(m_aElements[i], 0);
}

bool CPivotIndicator::FadeIfIdle(IOverlayAccess& overlay, const CComponentClock& clock) {
    // The unsigned difference survives a wrap of the millisecond count: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    if (static_cast<DWORD>(clock.NowMs() - m_dwLastMotion) < kHideDelayMs) return false;
    // Read before Hide clears it, so true means that this call took the marker away.
    const bool bWasShown = m_bShown;
    Hide(overlay);
    return bWasShown;
}

// The list and flags are cleared even when the overlay cannot be opened, so a later Show starts
// with new elements.
void CPivotIndicator::Delete(IOverlayAccess& overlay) {
    if (m_aElements.GetCount() > 0 && SUCCEEDED(overlay.OpenGraphics()))
        for (LONG i = 0; i < m_aElements.GetCount(); ++i) (void)overlay.DeleteElement(m_aElements[i]);
    m_aElements.RemoveAll();
    m_bCreated = false;
    m_bShown = false;
}
