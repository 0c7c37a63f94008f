// The vector arithmetic of the navigation utilities (geometry/VectorUtils.h).
#include "geometry/VectorUtils.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29578;
// The accelerated cursor angle keeps only the turn's direction, at this fixed size (radians).
constexpr double kAccelCursorTurn = 3.14;

}  // namespace

namespace vectorutil {

bool Finite3(const float* p) noexcept { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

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

void RotateByViewMatrix(const float* m, const float* pIn, float* pOut) noexcept {
    // The input is read whole first (in-place use).
    const double vx = pIn[0], vy = pIn[1], vz = pIn[2];
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = ToFloat(m[4 * i] * vx + m[4 * i + 1] * vy + m[4 * i + 2] * vz);
    for (int i = 0; i < 3; ++i) pOut[i] = out[i];
}

}  // namespace vectorutil
