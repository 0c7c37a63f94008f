// The timer service's constants, and the motion factors each tick derives from
// the mean frame time (the service itself: frame/TimerController.h).
#pragma once

#include <cfloat>

#include "geometry/Narrow.h"
#include "vantor/com.h"

// Period of the timer (milliseconds).
constexpr UINT kNavTimerPeriodMs = 20;
// Mean frame times below this (seconds) are taken as unknown: kDefaultFramerate.
constexpr double kMinMeanFrameTime = 0.0001;
constexpr double kDefaultFramerate = 10.0;
// The motion factors are 1 at this frame rate (frames per second).
constexpr double kMotionFactorFramerate = 10.0;

// What one tick hands out: the rate for the clients and the factors of the motions.
struct MotionFactors {
    double dRate;            // frames per second, never below FLT_MIN
    float fAccelScale;       // accelerated steps: multiplier x frame time x 10
    float fFrameTimeScale;   // frame time x 10
};

// The factors for a mean frame time dMean (seconds) and an acceleration multiplier.
// Frames reported as absurdly long (or a mean that overflows) give neither a rate
// of 0 nor an infinite factor.
inline MotionFactors MotionFactorsFor(double dMean, float fAccelMultiplier) {
    double dRate = dMean < kMinMeanFrameTime ? kDefaultFramerate : 1.0 / dMean;
    if (!(dRate >= FLT_MIN)) dRate = FLT_MIN;
    const double dFrame = 1.0 / dRate;
    return {dRate, NarrowSaturated(fAccelMultiplier * kMotionFactorFramerate * dFrame),
            NarrowSaturated(dFrame * kMotionFactorFramerate)};
}
