// The settings and remembered values of the motions, one struct per subsystem.
// Each is changed only by its own subsystem's code (named with each); the object
// holds them as private members.
#pragma once

#include "geometry/Vec3.h"
#include "vantor/com.h"

// Factors that scale every motion: acceleration (refreshed by each timer tick,
// src/frame/Timer.cpp) and the transformation limit (settings).
struct CMotionScales {
    BOOL bAccelEnabled = FALSE;
    float fAccelMultiplier = 1.0f;
    float fAccelScale = 0.0f;      // multiplier x frame time x 10, from the last tick
    float fFrameTimeScale = 0.0f;  // frame time x 10, from the last tick
    BOOL bTransformationLimit = FALSE;
    float fTranslationScale = 1.0f;  // translation percentage / 100
    float fRotationScale = 1.0f;     // rotation percentage / 100
};
