// Factor zooms: the wheel's dolly toward the target and the zoom toward the
// point under a pixel. Plain numbers; the COM side reads and writes the host.
// Over the background the zoom toward a pixel aims at the pixel's ray at the
// depth of the last surface it found under the pointer, else of the scene's
// box centre, and moving out stops at a multiple of the view-all distance, so
// the orbit point stays within reach of the scene.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Vec3.h"

namespace zoomstep {

// Limits of the eye-to-target distance and of the orthographic view height a
// factor zoom sets (world units), those of Zoom.
constexpr double kNearest = 0.0001;
constexpr double kLargest = 1e6;

// A length divided by a factor, held within the limits in the direction it
// moves: a length already beyond a limit is never pulled back across it.
inline double LimitedQuotient(double dLength, double dFactor) {
    const double d = dLength / dFactor;
    if (dFactor > 1.0) return std::max(d, std::min(dLength, kNearest));
    if (dFactor < 1.0) return std::min(d, std::max(dLength, kLargest));
    return dLength;
}

// A dollied length (the eye-to-target distance, or the orthographic view
// height) kept in double between calls, so that n steps by a factor and n by
// its reciprocal return exactly: a float factor below 1 that is the float
// reciprocal of the last factor above 1 (or the other way round) counts as
// its exact reciprocal, and the length is carried in double while the host
// still reports what was set last.
class CDollyLength {
public:
    // The length to set: the present length fNow divided by fFactor (> 0, finite)
    // raised to dExponent (the transformation limit's scale; 1 without it).
    double Step(float fNow, float fFactor, double dExponent) {
        const double dNow = fNow;
        const bool bSame = m_bValid && std::fabs(dNow - static_cast<double>(m_fLastSet)) <= 1e-6 * std::fabs(dNow);
        double dLength = bSame ? m_dLength : dNow;
        double dDivisor = fFactor;
        if (m_fReference > 0.0f && fFactor != m_fReference && 1.0f / m_fReference == fFactor) dDivisor = 1.0 / m_fReference;
        else m_fReference = fFactor;
        if (dExponent != 1.0) dDivisor = std::pow(dDivisor, dExponent);
        dLength = LimitedQuotient(dLength, dDivisor);
        return dLength;
    }
    // Remembers the length the host was given (rounded to float as the host got it).
    void Commit(double dLength) {
        m_dLength = dLength;
        m_fLastSet = ToFloat(dLength);
        m_bValid = true;
    }
    void Forget() { m_bValid = false; }

private:
    double m_dLength = 0.0;
    float m_fLastSet = 0.0f;
    float m_fReference = 0.0f;  // the factor of the last step that was not a reciprocal
    bool m_bValid = false;
};

// Zooming out stops where the eye-to-target distance (or the orthographic
// height) reaches this multiple of its view-all value.
constexpr double kOutLimitPerViewAll = 10.0;

// The factor below 1 (moving out) that a length dLength may use without
// passing dLimit: never past it, and never back in from beyond it.
inline double OutLimitedFactor(double dFactor, double dLength, double dLimit) {
    if (!(dFactor < 1.0) || !(dLimit > 0.0) || !(dLength > 0.0)) return dFactor;
    // Within float rounding of the limit counts as at it.
    if (dLength >= dLimit * (1.0 - 1e-6)) return 1.0;
    return std::max(dFactor, dLength / dLimit);
}

// The eye-to-centre distance at which a sphere of radius dRadius fills a
// perspective view whose vertical half angle has the tangent dHalfTan (aspect
// width / height), and the orthographic height that holds it.
inline double ViewAllDistance(double dRadius, double dHalfTan, double dAspect) {
    const double t = dAspect < 1.0 ? dHalfTan * dAspect : dHalfTan;
    return dRadius * std::sqrt(1.0 + t * t) / t;  // r / sin(atan t)
}
inline double ViewAllHeight(double dRadius, double dAspect) { return 2.0 * dRadius / std::min(1.0, dAspect); }

// Screen position of a window pixel's centre in view fractions: -1 at the left
// and bottom edges, +1 at the right and top (pixel (x, y) counts from the top
// left; its centre is (x + 0.5, y + 0.5), as for the host's pick).
inline void PixelToView(long x, long y, long lWidth, long lHeight, double* pSx, double* pSy) {
    const double w = lWidth > 0 ? static_cast<double>(lWidth) : 1.0;
    const double h = lHeight > 0 ? static_cast<double>(lHeight) : 1.0;
    *pSx = 2.0 * (static_cast<double>(x) + 0.5) / w - 1.0;
    *pSy = 1.0 - 2.0 * (static_cast<double>(y) + 0.5) / h;
}

// The factor a zoom toward a point may use: dFactor held so that the eye-to-
// target distance dTarget stays within the limits, and, moving in, so that the
// eye stays at least the nearest distance from the point (dPoint away).
inline double LimitedFactor(double dFactor, double dTarget, double dPoint) {
    if (!(dTarget > 0.0)) return 1.0;
    double f = dTarget / LimitedQuotient(dTarget, dFactor);
    if (f > 1.0 && dPoint > 0.0) f = std::min(f, std::max(1.0, dPoint / kNearest));
    return f;
}

// The view-space translation of a zoom by dFactor toward a point whose offset
// from the target, in view space, is (dx, dy, dz): a scaling about the point
// by 1 / dFactor moves the target by (1 - 1 / dFactor) of that offset.
// Orthographic views move in the view plane only (depth changes nothing there).
inline Vec3 ZoomTranslation(double dx, double dy, double dz, double dFactor, bool bOrthographic) {
    const double k = 1.0 - 1.0 / dFactor;
    return Vec3(ToFloat(dx * k), ToFloat(dy * k), bOrthographic ? 0.0f : ToFloat(dz * k));
}

}  // namespace zoomstep
