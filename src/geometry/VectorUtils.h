// The vector arithmetic of the navigation utilities, the cursor's turning
// angle and the view-to-world rotation: plain numbers on the interfaces'
// float[3] arrays. Sums of squares and roots run in double; results are float.
#pragma once

#include <cmath>

#include "geometry/Vec3.h"

namespace vectorutil {

// True when none of the three components is a NaN or an infinity.
inline bool Finite3(const float* p) noexcept { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }
// |a - b|, computed in double, so that the distance between far-apart finite
// points is not lost.
float Distance(const float* a, const float* b) noexcept;
float Magnitude(const float* p) noexcept;
// The unit vector along p; a zero vector comes back unchanged.
Vec3 Normalized(const float* p) noexcept;
// The turn, degrees, from the previous cursor position to the present one
// about the view centre (0.5, 0.5) of normalised cursor coordinates. With
// acceleration only its direction is kept, at a fixed size (3.14 radians).
float CursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, bool bAccelerated) noexcept;
// The view-space vector pIn in world coordinates through the view matrix m
// (m[4i + k] is world component i of view axis k); pOut may be pIn. Inline,
// with Finite3: every collision test's ray cast runs both.
inline void RotateByViewMatrix(const float* m, const float* pIn, float* pOut) noexcept {
    // The input is read whole first (in-place use).
    const double vx = pIn[0], vy = pIn[1], vz = pIn[2];
    float out[3];
    for (int i = 0; i < 3; ++i) out[i] = ToFloat(m[4 * i] * vx + m[4 * i + 1] * vy + m[4 * i + 2] * vz);
    for (int i = 0; i < 3; ++i) pOut[i] = out[i];
}

}  // namespace vectorutil
