// Zoom to window arithmetic: the move that brings a rectangle of the view
// (fractions, 0 at the left and top) to the view centre and scales it until its
// larger side fills the view.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Angles.h"
#include "geometry/Narrow.h"
#include "vantor/com.h"

// Zoom point types of ZoomWindowExt; any other type behaves as the target.
constexpr INT kZoomAtSceneCentre = 1;
constexpr INT kZoomAtOrbitPoint = 2;
constexpr INT kZoomAtAutoOrbitPoint = 3;
constexpr INT kZoomAtHostPoint = 4;  // the host chooses the point from the rectangle
// The nearest surface seen in the rectangle (picks over a grid); where nothing
// is hit, as the target.
constexpr INT kZoomAtNearestSurface = 5;

// The nearest-surface zoom samples the rectangle with an n x n grid of cell
// centres plus its centre.
constexpr int kZoomWindowGrid = 5;
constexpr int kZoomWindowSampleCount = kZoomWindowGrid * kZoomWindowGrid + 1;
// The eye stops at least this fraction of the surface's depth in front of it
// (never nearer than the hosts' near clipping, which scales with the distance),
// however small the rectangle.
constexpr double kZoomWindowClearance = 0.01;

// Rectangles thinner than this (view fractions) are not zoomed to.
constexpr double kZoomWindowThinnest = 0.0001;
// Field of view assumed when the host gives none (degrees). Not the 30 degrees of
// the view extents: zoom to window has always assumed 28.
constexpr float kZoomWindowDefaultFieldOfView = 28.0f;
// pi / 360 in float: half of a field of view in degrees, in radians.
constexpr float kZoomWindowHalfAngleRadiansPerDegree = 0.008726646f;

inline bool IsZoomWindowTooThin(float fTop, float fLeft, float fBottom, float fRight) {
    return std::fabs(static_cast<double>(fTop) - fBottom) < kZoomWindowThinnest ||
           std::fabs(static_cast<double>(fLeft) - fRight) < kZoomWindowThinnest;
}

// Visible view height (world units) at distance fDist of a perspective view
// with the field of view fFov (degrees).
inline float ZoomWindowPerspectiveHeight(float fFov, float fDist) {
    float fHalf = fFov * kZoomWindowHalfAngleRadiansPerDegree;
    if (fHalf < 0.0f) fHalf = fHalf + kPiFloat;
    return ToFloat(2.0 * fDist * std::tan(static_cast<double>(fHalf)));
}

// The camera move: a translation in view space and the new distances.
struct ZoomWindowMove {
    float fDx, fDy, fDz;  // view-space translation (world units)
    float fNewDist;       // the zoom point's new distance
    float fNewHeight;     // the new orthographic height
};

// fDist: distance from the eye to the zoom point; fHeight: visible view height at
// its depth; fAspect: width / height; bPointMode: eye and target move along the
// view axis (else the target stays and the distance shortens).
inline ZoomWindowMove ZoomWindowMoveFor(float fTop, float fLeft, float fBottom, float fRight, float fDist, float fHeight,
                                        float fAspect, bool bPointMode) {
    // Rectangle centre relative to the view centre, as fractions of the view
    // (y positive below the centre), and its larger side.
    const float fWidth = fRight - fLeft;
    const float fRectHeight = fBottom - fTop;
    const float fCenterX = std::min(fLeft, fRight) + std::fabs(fWidth) * 0.5f - 0.5f;
    const float fCenterY = std::min(fTop, fBottom) + std::fabs(fRectHeight) * 0.5f - 0.5f;
    const float fScale = std::fabs(fRectHeight) > std::fabs(fWidth) ? std::fabs(fRectHeight) : std::fabs(fWidth);
    const float fNewDist = fScale * fDist;
    return {fAspect * fHeight * fCenterX, -fHeight * fCenterY, bPointMode ? fNewDist - fDist : 0.0f, fNewDist,
            fScale * fHeight};
}

// Pixel of sample i (0 .. kZoomWindowSampleCount - 1) of a rectangle in a
// window lWidth x lHeight pixels: the grid cells' centres, the last the centre.
inline void ZoomWindowSamplePixel(float fTop, float fLeft, float fBottom, float fRight, int i, LONG lWidth, LONG lHeight,
                                  LONG* pX, LONG* pY) {
    double fx = 0.5, fy = 0.5;
    if (i < kZoomWindowGrid * kZoomWindowGrid) {
        fx = (i % kZoomWindowGrid + 0.5) / kZoomWindowGrid;
        fy = (i / kZoomWindowGrid + 0.5) / kZoomWindowGrid;
    }
    const double x = (fLeft + fx * (static_cast<double>(fRight) - fLeft)) * lWidth;
    const double y = (fTop + fy * (static_cast<double>(fBottom) - fTop)) * lHeight;
    *pX = static_cast<LONG>(std::clamp(std::floor(x), 0.0, std::max(0.0, lWidth - 1.0)));
    *pY = static_cast<LONG>(std::clamp(std::floor(y), 0.0, std::max(0.0, lHeight - 1.0)));
}
