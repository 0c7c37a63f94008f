// The visible height of a perspective view, 2 d tan(fov / 2), with the tangent
// kept for its field of view: every pan step needs it, hosts rarely change the
// field of view, and the tangent was most of the step's own cost.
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
