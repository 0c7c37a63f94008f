// State of the viewer gestures: the orbit style, the drag bracket,
// inertia and auto-rotate. Changed only by the gesture code
// (src/motion/Gesture*.cpp).
#pragma once

#include "geometry/Vec3.h"
#include "motion/Inertia.h"
#include "vantor/com.h"

struct GestureState {
    // Orbit styles of IVantor4::Orbit.
    static constexpr INT kTrackball = 0;
    static constexpr INT kTurntable = 1;
    static constexpr float kDefaultHalfLife = 0.25f;  // seconds

    INT iOrbitStyle = kTrackball;

    bool bGestureOpen = false;
    inertia::CDragVelocity drag;

    BOOL bInertiaEnabled = 0;
    float fInertiaHalfLife = kDefaultHalfLife;
    inertia::CInertia inertia;

    float fAutoRotateSpeed = 0.0f;  // degrees per second
    bool bAutoRotating = false;

    // Timer-driven motion: the clock at the last step, and the camera pose the
    // last step left (eye, target, up), to notice any other change of the camera.
    DWORD dwLastStep = 0;
    Vec3 avPose[3];

    bool Moving() const { return inertia.Active() || bAutoRotating; }
};
