// Double arithmetic of the host kit (internal): the camera value keeps floats,
// every verb computes in double and rounds once when it stores.
#pragma once

#include <algorithm>
#include <cmath>

namespace vantor {
namespace kit {
namespace detail {

struct D3 {
    double x = 0.0, y = 0.0, z = 0.0;
    constexpr D3() = default;
    constexpr D3(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    template <class T>
    static D3 From(const T* p) {
        return D3(p[0], p[1], p[2]);
    }
    template <class T>
    void To(T* p) const {
        p[0] = static_cast<T>(x);
        p[1] = static_cast<T>(y);
        p[2] = static_cast<T>(z);
    }
    friend D3 operator+(const D3& a, const D3& b) { return D3(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend D3 operator-(const D3& a, const D3& b) { return D3(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend D3 operator-(const D3& a) { return D3(-a.x, -a.y, -a.z); }
    friend D3 operator*(const D3& a, double s) { return D3(a.x * s, a.y * s, a.z * s); }
};

inline double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3 Cross(const D3& a, const D3& b) { return D3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
inline double Length(const D3& a) { return std::sqrt(Dot(a, a)); }
inline double MaxAbs(const D3& a) { return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}); }
inline bool IsFinite(const D3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline D3 Normalized(const D3& a) {
    const double len = Length(a);
    return len > 0.0 ? a * (1.0 / len) : D3();
}
inline D3 Lerp(const D3& a, const D3& b, double t) { return a + (b - a) * t; }

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Rotation of v by dAngle radians about the unit axis n, right-handed (Rodrigues).
inline D3 RotateAbout(const D3& v, const D3& n, double dAngle) {
    const double c = std::cos(dAngle), s = std::sin(dAngle);
    return v * c + Cross(n, v) * s + n * (Dot(n, v) * (1.0 - c));
}

struct Quat {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

// The rotation whose matrix has the columns c0, c1, c2 (orthonormal, right-handed).
inline Quat QuatFromBasis(const D3& c0, const D3& c1, const D3& c2) {
    Quat q;
    const double trace = c0.x + c1.y + c2.z;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {0.25 * s, (c1.z - c2.y) / s, (c2.x - c0.z) / s, (c0.y - c1.x) / s};
    } else if (c0.x > c1.y && c0.x > c2.z) {
        const double s = 2.0 * std::sqrt(1.0 + c0.x - c1.y - c2.z);
        q = {(c1.z - c2.y) / s, 0.25 * s, (c1.x + c0.y) / s, (c2.x + c0.z) / s};
    } else if (c1.y > c2.z) {
        const double s = 2.0 * std::sqrt(1.0 + c1.y - c0.x - c2.z);
        q = {(c2.x - c0.z) / s, (c1.x + c0.y) / s, 0.25 * s, (c2.y + c1.z) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + c2.z - c0.x - c1.y);
        q = {(c0.y - c1.x) / s, (c2.x + c0.z) / s, (c2.y + c1.z) / s, 0.25 * s};
    }
    return q;
}

inline D3 QuatRotate(const Quat& q, const D3& v) {
    const D3 u(q.x, q.y, q.z);
    const D3 t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}

// Along the shorter arc; nearly equal rotations blend linearly.
inline Quat QuatSlerp(const Quat& a, Quat b, double t) {
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0.0) {
        b = Quat{-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    double ka = 1.0 - t, kb = t;
    if (!(d > 0.9999995)) {
        const double theta = std::acos(std::min(d, 1.0));
        const double s = std::sin(theta);
        ka = std::sin((1.0 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    const Quat q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return Quat{q.w / n, q.x / n, q.y / n, q.z / n};
}

}  // namespace detail
}  // namespace kit
}  // namespace vantor
