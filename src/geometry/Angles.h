// The angle constants the component computes with.
#pragma once

// pi in double precision, and as the float 3.1415927 where the arithmetic is in float.
constexpr double kPi = 3.14159265358979323846;
constexpr float kPiFloat = 3.1415927f;
// Radians per degree of half an angle (double): half a field of view in degrees to radians.
constexpr double kHalfAngleRadiansPerDegree = kPi / 360.0;
