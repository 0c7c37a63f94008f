// Walk and fly arithmetic: the step along the view axis and the turn about the eye.
#pragma once

#include <cmath>

#include "geometry/Narrow.h"
#include "motion/MotionState.h"

// Fixed gain of the walk and fly turns: degrees per unit of amount.
constexpr float kWalkDegreesPerUnit = 200.0f;
// Per-tick acceleration factors of the walk step and of the fly turn.
constexpr float kWalkAccel = 0.05f;
constexpr float kFlyAccel = 0.03f;
// Closest eye-to-target distance a walk step sets (world units).
constexpr float kWalkNearestDistance = 0.0001f;
// With an eye height, a turn this many times stronger than the walk suppresses the walk.
constexpr float kExploreTurnDominance = 10.0f;
// With an eye height: eye heights per second, and degrees per second, at full deflection.
constexpr double kExploreEyeHeightsPerSecond = 100.0;
constexpr double kExploreDegreesPerSecond = 1250.0;
// Smallest non-zero explore turn (degrees).
constexpr float kExploreMinTurn = 0.1f;

// (1 - 1 / (2|a| + 1)) x R: what a zoom of amount |a| takes off a distance R;
// about 2|a|R for small amounts and always below R.
inline float SceneStep(float fAmount, float fRadius) {
    const float f = 1.0f / (2.0f * std::fabs(fAmount) + 1.0f);
    return (1.0f - f) * fRadius;
}

// The walk's turn (degrees) for a yaw amount: acceleration, limit, gain.
inline float WalkTurnDegrees(float fYaw, const CMotionScales& s) {
    float a = std::fabs(fYaw);
    if (s.bAccelEnabled) a = a * s.fFrameTimeScale;
    if (s.bTransformationLimit) a = a * s.fRotationScale;
    return a * kWalkDegreesPerUnit;
}

// The fly's turn (degrees) for the length of its yaw, pitch and roll amounts.
inline float FlyTurnDegrees(float fLength, const CMotionScales& s) {
    if (s.bAccelEnabled) fLength = fLength * (s.fFrameTimeScale * kFlyAccel);
    if (s.bTransformationLimit) fLength = fLength * s.fRotationScale;
    return fLength * kWalkDegreesPerUnit;
}

// Explore with an eye height h: quadratic in the deflection over the frame time
// dFrame (seconds), sign not yet applied.
inline float ExploreStep(float fZoom, float fEyeHeight, double dFrame) {
    return ToFloat(static_cast<double>(fZoom) * fEyeHeight * fZoom * kExploreEyeHeightsPerSecond * dFrame);
}
inline float ExploreTurnDegrees(float fYaw, double dFrame) {
    return ToFloat(static_cast<double>(fYaw) * fYaw * dFrame * kExploreDegreesPerSecond);
}
