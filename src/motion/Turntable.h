// Turntable orbit arithmetic: the eye turns about a world up axis through the
// target (yaw) and rises or sinks over it (elevation), the camera's up vector
// stays in the vertical plane of the view, so the horizon stays level. Plain
// numbers in double; the COM side reads and writes the host camera.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Vec3.h"

namespace turntable {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

struct DVec {
    double x = 0.0, y = 0.0, z = 0.0;
    DVec() = default;
    DVec(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    static DVec From(const Vec3& v) { return DVec(v.x, v.y, v.z); }
    Vec3 ToVec3() const { return Vec3(ToFloat(x), ToFloat(y), ToFloat(z)); }
    double Dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    DVec Cross(const DVec& o) const { return DVec(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    double Length() const { return std::sqrt(Dot(*this)); }
    friend DVec operator+(const DVec& a, const DVec& b) { return DVec(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend DVec operator-(const DVec& a, const DVec& b) { return DVec(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend DVec operator*(const DVec& a, double s) { return DVec(a.x * s, a.y * s, a.z * s); }
};

// The unit vector of an up-axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
inline DVec AxisVector(int iCode) {
    double c[3] = {0.0, 0.0, 0.0};
    c[iCode / 2] = (iCode % 2 == 0) ? 1.0 : -1.0;
    return DVec(c[0], c[1], c[2]);
}

// The up-axis code of the world axis closest to v, with the tie rules of
// INavUtils::GetCurrentUpAxis (x over y, x or y over z).
inline int DominantAxisCode(const Vec3& v) {
    const float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    int i = a[0] < a[1] ? 1 : 0;
    if (a[i] < a[2]) i = 2;
    return v.Data()[i] >= 0.0f ? 2 * i : 2 * i + 1;
}

// Elevation of the eye over the target, degrees above the plane normal to up
// (unit): +90 straight above, -90 straight below.
inline double Elevation(const DVec& offset, const DVec& up) {
    const double r = offset.Length();
    if (!(r > 0.0)) return 0.0;
    const double s = std::max(-1.0, std::min(1.0, offset.Dot(up) / r));
    return std::asin(s) / kRadiansPerDegree;
}

// The next elevation after a pitch step: held within [min, max]; an elevation
// already outside them may only move toward them, never jumps into them.
inline double StepElevation(double dElevation, double dPitch, double dMin, double dMax) {
    const double e = dElevation + dPitch;
    if (dPitch > 0.0) return std::min(e, std::max(dElevation, dMax));
    if (dPitch < 0.0) return std::max(e, std::min(dElevation, dMin));
    return dElevation;
}

struct Pose {
    DVec eye;
    DVec up;  // unit, orthogonal to the view direction: the level up vector
};

// One turntable step of the camera (eye, target, present up vector camUp)
// about the unit world axis up: yaw degrees about it (right-handed), pitch
// degrees of elevation, held within [dMin, dMax] degrees. The distance to the
// target is kept. Straight above or below the target, the horizontal direction
// of the eye is taken opposite to the camera's up vector, as a small pitch
// would move it.
inline Pose Step(const DVec& eye, const DVec& target, const DVec& camUp, const DVec& up, double dYaw, double dPitch, double dMin,
                 double dMax) {
    const DVec offset = eye - target;
    const double r = offset.Length();
    const double e0 = Elevation(offset, up);
    // The horizontal unit direction from the target toward the eye.
    DVec a = offset - up * offset.Dot(up);
    if (!(a.Length() > 1e-9 * r)) {
        a = camUp - up * camUp.Dot(up);
        a = a * -1.0;
        // Up lying along the axis too: any horizontal direction will do.
        if (!(a.Length() > 1e-9)) a = std::fabs(up.x) < 0.9 ? up.Cross(DVec(1.0, 0.0, 0.0)) : up.Cross(DVec(0.0, 1.0, 0.0));
    }
    a = a * (1.0 / a.Length());
    const double yaw = dYaw * kRadiansPerDegree;
    // a is orthogonal to the axis, so the rotation is a turn in the horizontal plane.
    const DVec a1 = a * std::cos(yaw) + up.Cross(a) * std::sin(yaw);
    const double e1 = StepElevation(e0, dPitch, dMin, dMax) * kRadiansPerDegree;
    Pose p;
    p.eye = target + (a1 * std::cos(e1) + up * std::sin(e1)) * r;
    p.up = up * std::cos(e1) - a1 * std::sin(e1);
    return p;
}

}  // namespace turntable
