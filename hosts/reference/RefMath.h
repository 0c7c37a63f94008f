// Double-precision vector and quaternion arithmetic of the reference host.
//
// The camera keeps its pose in double so that long chains of small motions
// (an orbit in many steps) do not drift; values cross the host interfaces as
// floats.
#pragma once

#include <algorithm>
#include <cmath>

namespace refhost {

struct DVec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr DVec3() = default;
    constexpr DVec3(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    static DVec3 FromFloats(const float* p) { return DVec3(p[0], p[1], p[2]); }
    void ToFloats(float* p) const {
        p[0] = static_cast<float>(x);
        p[1] = static_cast<float>(y);
        p[2] = static_cast<float>(z);
    }

    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    friend DVec3 operator+(const DVec3& a, const DVec3& b) { return DVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend DVec3 operator-(const DVec3& a, const DVec3& b) { return DVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend DVec3 operator-(const DVec3& a) { return DVec3(-a.x, -a.y, -a.z); }
    friend DVec3 operator*(const DVec3& a, double s) { return DVec3(a.x * s, a.y * s, a.z * s); }
    friend DVec3 operator*(double s, const DVec3& a) { return a * s; }
    friend bool operator==(const DVec3& a, const DVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend bool operator!=(const DVec3& a, const DVec3& b) { return !(a == b); }
};

inline double Dot(const DVec3& a, const DVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline DVec3 Cross(const DVec3& a, const DVec3& b) {
    return DVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double Length(const DVec3& a) { return std::sqrt(Dot(a, a)); }
// The largest absolute component: the scale at which float rounding happens.
inline double MaxAbs(const DVec3& a) { return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}); }
inline bool IsFinite(const DVec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// Zero stays zero: callers test lengths before relying on a direction.
inline DVec3 Normalized(const DVec3& a) {
    const double len = Length(a);
    return len > 0.0 ? a * (1.0 / len) : DVec3();
}
inline DVec3 Lerp(const DVec3& a, const DVec3& b, double t) { return a + (b - a) * t; }

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// Rotation of v by dAngle radians about the unit axis n, right-handed (Rodrigues).
inline DVec3 RotateAboutAxis(const DVec3& v, const DVec3& n, double dAngle) {
    const double c = std::cos(dAngle);
    const double s = std::sin(dAngle);
    return v * c + Cross(n, v) * s + n * (Dot(n, v) * (1.0 - c));
}

// Unit quaternion (w; x, y, z).
struct DQuat {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The rotation whose matrix has the columns c0, c1, c2 (an orthonormal, right-handed basis).
inline DQuat QuatFromBasis(const DVec3& c0, const DVec3& c1, const DVec3& c2) {
    // Matrix element m[r][c] is component r of column c.
    const double m00 = c0.x, m11 = c1.y, m22 = c2.z;
    DQuat q;
    const double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q.w = 0.25 * s;
        q.x = (c1.z - c2.y) / s;
        q.y = (c2.x - c0.z) / s;
        q.z = (c0.y - c1.x) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q.w = (c1.z - c2.y) / s;
        q.x = 0.25 * s;
        q.y = (c1.x + c0.y) / s;
        q.z = (c2.x + c0.z) / s;
    } else if (m11 > m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q.w = (c2.x - c0.z) / s;
        q.x = (c1.x + c0.y) / s;
        q.y = 0.25 * s;
        q.z = (c2.y + c1.z) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q.w = (c0.y - c1.x) / s;
        q.x = (c2.x + c0.z) / s;
        q.y = (c2.y + c1.z) / s;
        q.z = 0.25 * s;
    }
    return q;
}

inline DVec3 QuatRotate(const DQuat& q, const DVec3& v) {
    const DVec3 u(q.x, q.y, q.z);
    const DVec3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}

// Spherical interpolation along the shorter arc; nearly equal rotations blend linearly.
inline DQuat QuatSlerp(const DQuat& a, DQuat b, double t) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0.0) {
        b = DQuat{-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    double ka;
    double kb;
    if (d > 0.9999995) {
        ka = 1.0 - t;
        kb = t;
    } else {
        const double theta = std::acos(std::min(d, 1.0));
        const double s = std::sin(theta);
        ka = std::sin((1.0 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    DQuat q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return DQuat{q.w / n, q.x / n, q.y / n, q.z / n};
}

}  // namespace refhost
