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

// Walk and terrain following (src/motion/Walk.cpp, src/terrain/Terrain.cpp).
struct CWalkState {
    // On: the walk moves the eye alone and a yaw is not applied; off: eye and target move together.
    BOOL bNavYawEnabled = TRUE;
    float fAboveHeight = 0.0f;  // eye height above the ground (world units); 0: no walking height
    BOOL bFollowNormalEnabled = FALSE;
};

// Collision along the view axis (src/terrain/Collision.cpp, src/motion/StepLimit.cpp).
struct CCollisionSettings {
    float fMinDistance = 0.0f;  // world units
    BOOL bEnabled = FALSE;
    BOOL bCheckBackwards = TRUE;
    INT iDirection = 0;  // > 0: forward ray; otherwise backward
};
