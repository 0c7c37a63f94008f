// The view's extents at the target: the visible height of a perspective view,
// 2 d tan(fov / 2), with the tangent kept for its field of view (every pan step
// needs it, hosts rarely change the field of view, and the tangent was most of
// the step's own cost), and the width, height and distance a pan steps by.
#pragma once

#include <cmath>
#include <cstring>

#include "geometry/Narrow.h"

// Half of a full field of view in degrees, in radians: pi / 360.
constexpr double kViewHalfAngleRadiansPerDegree = 0.00872665;
// Vertical field of view assumed when the host does not give one (degrees).
constexpr float kViewDefaultFieldOfView = 30.0f;

class CPerspectiveHeight {
public:
    // World units at distance fDistance for the field of view fFieldOfView (degrees).
    // The field of view is compared bit for bit, so the result is exactly that of
    // computing the tangent anew.
    float At(float fDistance, float fFieldOfView) noexcept {
        if (std::memcmp(&fFieldOfView, &m_fFieldOfView, sizeof(float)) != 0) {
            m_dHalfAngleTan = std::tan(fFieldOfView * kViewHalfAngleRadiansPerDegree);
            m_fFieldOfView = fFieldOfView;
        }
        return ToFloat(2.0 * fDistance * m_dHalfAngleTan);
    }

private:
    // The initial pair is consistent: tan 0 = 0.
    float m_fFieldOfView = 0.0f;
    double m_dHalfAngleTan = 0.0;
};

// What the view's extents are computed from, as the host reported it; each
// value keeps its default when the host cannot tell it.
struct ViewSize {
    enum class Projection { Unknown, Perspective, Orthographic };
    Projection eProjection = Projection::Unknown;
    float fDistance = 1.0f;                         // eye to target, world units
    float fFieldOfView = kViewDefaultFieldOfView;  // vertical, degrees (perspective)
    float fHeight = 0.0f;                           // view height (orthographic), world units
    float fAspect = 1.0f;                           // width / height
};

// pExt[0]: the view's width at the target, negated (a pan follows the pointer);
// pExt[1]: its height; pExt[2]: the eye-to-target distance. An orthographic
// height does not depend on the distance; without a known projection the height
// is a perspective one, positive and growing with the distance.
inline void ScreenExtents(const ViewSize& size, CPerspectiveHeight& height, float* pExt) noexcept {
    const float fHeight =
        size.eProjection == ViewSize::Projection::Orthographic ? size.fHeight : height.At(size.fDistance, size.fFieldOfView);
    pExt[0] = -(size.fAspect * fHeight);
    pExt[1] = fHeight;
    pExt[2] = size.fDistance;
}
