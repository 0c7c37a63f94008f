// Turntable orbit arithmetic: the eye turns about a world up axis through the
// target (yaw) and rises or sinks over it (elevation), the camera's up vector
// stays in the vertical plane of the view, so the horizon stays level. Plain
// numbers in double; the COM side reads and writes the host camera.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Angles.h"
#include "geometry/Vec3.h"

namespace turntable {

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

// sin and cos of x radians. Drag steps turn by small angles, where the series
// to x^9 and x^10 is exact to double precision (below 0.1 rad the first term
// left out is under 3e-19) at a fraction of the cost of the library calls.
inline void SinCos(double x, double* pSin, double* pCos) {
    if (std::fabs(x) <= 0.1) {
        const double x2 = x * x;
        // Horner form with the factorials' reciprocals: multiplications only.
        constexpr double s3 = -1.0 / 6.0, s5 = 1.0 / 120.0, s7 = -1.0 / 5040.0, s9 = 1.0 / 362880.0;
        constexpr double c2 = -1.0 / 2.0, c4 = 1.0 / 24.0, c6 = -1.0 / 720.0, c8 = 1.0 / 40320.0, c10 = -1.0 / 3628800.0;
        *pSin = x + x * x2 * (s3 + x2 * (s5 + x2 * (s7 + x2 * s9)));
        *pCos = 1.0 + x2 * (c2 + x2 * (c4 + x2 * (c6 + x2 * (c8 + x2 * c10))));
        return;
    }
    *pSin = std::sin(x);
    *pCos = std::cos(x);
}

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
// would move it. A step without pitch keeps the elevation's sine and cosine as
// they are, and one without yaw the azimuth: a drag step costs only the turns
// it makes (one sincos each).
inline Pose Step(const DVec& eye, const DVec& target, const DVec& camUp, const DVec& up, double dYaw, double dPitch, double dMin,
                 double dMax) {
    const DVec offset = eye - target;
    const double h = offset.Dot(up);
    // The horizontal part of the offset: from the target toward the eye.
    DVec a = offset - up * h;
    const double r2 = offset.Dot(offset);
    const double a2 = a.Dot(a);
    if (dPitch == 0.0 && a2 > 1e-18 * r2) {
        // A pure yaw turns the horizontal part and keeps the height. The level up
        // vector is up |a|^2 - a' h scaled to unit length: its length is |a| r.
        double s = 0.0, c = 1.0;
        SinCos(dYaw * kRadiansPerDegree, &s, &c);
        const DVec a1 = a * c + up.Cross(a) * s;
        Pose p;
        p.eye = target + up * h + a1;
        p.up = (up * a2 - a1 * h) * (1.0 / std::sqrt(a2 * r2));
        return p;
    }
    const double r = std::sqrt(r2);
    double aLen = std::sqrt(a2);
    if (!(aLen > 1e-9 * r)) {
        a = (camUp - up * camUp.Dot(up)) * -1.0;
        // Up lying along the axis too: any horizontal direction will do.
        if (!(a.Length() > 1e-9)) a = std::fabs(up.x) < 0.9 ? up.Cross(DVec(1.0, 0.0, 0.0)) : up.Cross(DVec(0.0, 1.0, 0.0));
        aLen = 0.0;
    }
    a = a * (1.0 / (aLen > 0.0 ? aLen : a.Length()));
    // Sine and cosine of the elevation.
    const double invR = r > 0.0 ? 1.0 / r : 0.0;
    double sinE = r > 0.0 ? h * invR : 0.0;
    double cosE = r > 0.0 ? aLen * invR : 1.0;
    if (dPitch != 0.0) {
        const double e0 = std::atan2(sinE, cosE) / kRadiansPerDegree;
        const double e1 = StepElevation(e0, dPitch, dMin, dMax) * kRadiansPerDegree;
        SinCos(e1, &sinE, &cosE);
    }
    if (dYaw != 0.0) {
        // a is orthogonal to the axis, so the rotation is a turn in the horizontal plane.
        double s = 0.0, c = 1.0;
        SinCos(dYaw * kRadiansPerDegree, &s, &c);
        a = a * c + up.Cross(a) * s;
    }
    Pose p;
    p.eye = target + (a * cosE + up * sinE) * r;
    p.up = up * cosE - a * sinE;
    return p;
}

}  // namespace turntable
