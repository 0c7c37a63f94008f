// The vector arithmetic of the navigation utilities (geometry/VectorUtils.h).
#include "geometry/VectorUtils.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29578;
// The accelerated cursor angle keeps only the turn's direction, at this fixed size (radians).
constexpr double kAccelCursorTurn = 3.14;

}  // namespace

namespace vectorutil {

float Distance(const float* a, const float* b) noexcept {
    const double d[3] = {static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1], static_cast<double>(a[2]) - b[2]};
    return ToFloat(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
}

float Magnitude(const float* p) noexcept { return ToFloat(std::sqrt(Vec3::From(p).SquaredLength())); }

Vec3 Normalized(const float* p) noexcept {
    Vec3 v = Vec3::From(p);
    const double dLength = std::sqrt(v.SquaredLength());
    if (dLength > 0.0) v.Normalize();
    return v;
}

float CursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, bool bAccelerated) noexcept {
    const double dPrev = std::atan2(fPrevY - 0.5, fPrevX - 0.5);
    const double dCur = std::atan2(fY - 0.5, fX - 0.5);
    double d = dPrev - dCur;
    if (bAccelerated) {
        // Beyond half a turn the shorter way round has the other sign.
        if (d > kAccelCursorTurn || d < -kAccelCursorTurn) d = -d;
        d = d > 0.0 ? kAccelCursorTurn : -kAccelCursorTurn;
    }
    return static_cast<float>(d * kDegreesPerRadian);
}

}  // namespace vectorutil
