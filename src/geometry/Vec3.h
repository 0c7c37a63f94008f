// Vec3: three floats with the layout of the interfaces' float[3] arrays.
#pragma once

#include <cfloat>
#include <cmath>

#include "geometry/Narrow.h"

// Callers load a vector with From, or let a host call fill it through Data, combine it with the
// operators and write it out with To. Component arithmetic stays in float and may overflow to
// infinity, while squared lengths and dot products are summed in double.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
    static Vec3 From(const float* p) { return Vec3(p[0], p[1], p[2]); }
    void To(float* p) const {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
    // Indexing from x reaches y and z only while the three stay declared in this order without
    // padding.
    float* Data() { return &x; }
    const float* Data() const { return &x; }

    Vec3& Scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    double SquaredLength() const {
        // Widening one factor makes each product double: 1e30 squared is 1e60, where a float would
        // overflow.
        return static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
    }
    // The caller guarantees a non-zero vector. Divided in double: the reciprocal
    // of a tiny length would overflow a float.
    Vec3& Normalize() {
        // Taken before x is overwritten, since all three divisions need the old length; a zero
        // vector would become NaN.
        const double d = std::sqrt(SquaredLength());
        x = static_cast<float>(x / d);
        y = static_cast<float>(y / d);
        z = static_cast<float>(z / d);
        return *this;
    }
    double Dot(const Vec3& o) const {
        return static_cast<double>(x) * o.x + static_cast<double>(y) * o.y + static_cast<double>(z) * o.z;
    }

    friend Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend Vec3 operator*(const Vec3& a, float s) { return Vec3(a.x * s, a.y * s, a.z * s); }
    friend Vec3 operator-(const Vec3& a) { return Vec3(-a.x, -a.y, -a.z); }
    // Exact, without tolerance: a NaN component makes a vector unequal even to itself, so SamePose
    // then reports a changed pose.
    friend bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 has the layout of float[3]");
