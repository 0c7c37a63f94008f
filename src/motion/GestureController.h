// The gestures of modern viewers that outlast a call: the orbit style, the
// drag bracketed by BeginGesture and EndGesture, whose velocity at the release
// carries the view on (inertia), and the spin about the up axis (auto-rotate).
// The motion moves by the time the component's clock says has passed, so that
// it looks the same at any frame rate; the object's timer or frame clock calls
// Step, and any other input stops it. The controller owns the settings and the
// motion's state and reaches the camera only through the access it is lent.
#pragma once

#include "frame/Clock.h"
#include "geometry/Vec3.h"
#include "motion/Inertia.h"
#include "motion/MotionState.h"
#include "object/GestureMotionAccess.h"
#include "vantor/com.h"

class CGestureController {
public:
    // Orbit styles of IVantor4::Orbit.
    static constexpr INT kTrackball = 0;
    static constexpr INT kTurntable = 1;
    static constexpr float kDefaultHalfLife = 0.25f;  // seconds

    // What a step did, for the caller's redraw and timer.
    enum class StepResult {
        Idle,     // nothing was moving
        Stopped,  // the camera was changed by other input, or refused a step: the motion ended unshown
        Moved,    // one more frame of a motion that goes on
        Ended,    // the last frame
    };

    static bool IsOrbitStyle(INT iStyle) noexcept { return iStyle == kTrackball || iStyle == kTurntable; }
    void SetOrbitStyle(INT iStyle) noexcept { m_iOrbitStyle = iStyle; }
    INT OrbitStyle() const noexcept { return m_iOrbitStyle; }
    // The turntable's degrees of yaw and pitch for an orbit drag of (fX, fY):
    // Examine's factors (acceleration, transformation limit, fixed gain).
    static void TurntableAngles(const CMotionScales& scales, float fX, float fY, double* pdYaw, double* pdPitch) noexcept;

    // ---- the drag ---------------------------------------------------------------
    // A drag begins at dwNow (milliseconds of the component's clock); a second
    // begin restarts its samples.
    void BeginGesture(DWORD dwNow) noexcept {
        m_bGestureOpen = true;
        m_drag.Begin(dwNow);
    }
    // Closes the drag; false when none was open.
    bool EndGesture() noexcept {
        const bool bOpen = m_bGestureOpen;
        m_bGestureOpen = false;
        return bOpen;
    }
    bool GestureOpen() const noexcept { return m_bGestureOpen; }
    // A motion of the open drag (nothing outside one), in the amounts of its kind (motion/Inertia.h).
    void AddDragSample(DWORD dwNow, inertia::Kind kind, double a0, double a1, double a2) noexcept {
        if (!m_bGestureOpen) return;
        const double a[3] = {a0, a1, a2};
        m_drag.Add(dwNow, kind, a);
    }
    // After the release at dwNow with inertia on: the drag's last velocity
    // carries on. True when the motion started (the caller's timer must run);
    // false when the drag ended at rest or the camera's pose cannot be read.
    bool Fling(IGestureMotionAccess& camera, DWORD dwNow);

    // ---- settings ----------------------------------------------------------------
    // True when switching inertia off stopped a running one.
    bool SetInertiaEnabled(bool bEnabled) noexcept;
    BOOL InertiaEnabled() const noexcept { return m_bInertiaEnabled; }
    // Seconds, > 0 (the caller checks); the next fling decays by it.
    void SetInertiaHalfLife(float fSeconds) noexcept { m_fInertiaHalfLife = fSeconds; }
    float InertiaHalfLife() const noexcept { return m_fInertiaHalfLife; }
    // Degrees per second about the up axis; 0 stops the spin.
    void SetAutoRotateSpeed(float fDegreesPerSecond) noexcept {
        m_fAutoRotateSpeed = fDegreesPerSecond;
        if (fDegreesPerSecond == 0.0f) m_bAutoRotating = false;
    }
    float AutoRotateSpeed() const noexcept { return m_fAutoRotateSpeed; }
    bool AutoRotating() const noexcept { return m_bAutoRotating; }
    // Starts the spin at the present speed (not 0), timed from the clock's
    // present unless inertia runs: the pose's read failure is returned, and
    // nothing starts.
    HRESULT StartAutoRotate(IGestureMotionAccess& camera, const CComponentClock& clock);

    // ---- the motion --------------------------------------------------------------
    bool Moving() const noexcept { return m_inertia.Active() || m_bAutoRotating; }
    // Stops inertia and auto-rotate; true when something was moving.
    bool Stop() noexcept {
        if (!Moving()) return false;
        m_inertia.Stop();
        m_bAutoRotating = false;
        return true;
    }
    // The camera is another one now: the motion stops and the drag is dropped.
    // True when something was moving.
    bool Unbind() noexcept {
        m_bGestureOpen = false;
        return Stop();
    }
    // The clock is another one from dwNow on: times of the old one are not compared with it.
    void RestartClock(DWORD dwNow) noexcept {
        m_dwLastStep = dwNow;
        if (m_bGestureOpen) m_drag.Begin(dwNow);
    }
    // Moves inertia and auto-rotate on by dSeconds.
    StepResult Step(IGestureMotionAccess& camera, double dSeconds);
    // A tick of the timer at dwNow: a step by the time since the last one (a
    // wrap of the tick counter does no harm).
    StepResult Tick(IGestureMotionAccess& camera, DWORD dwNow) {
        if (!Moving()) return StepResult::Idle;
        const double dSeconds = static_cast<DWORD>(dwNow - m_dwLastStep) * inertia::kSecondsPerMs;
        m_dwLastStep = dwNow;
        return Step(camera, dSeconds);
    }

private:
    INT m_iOrbitStyle = kTrackball;
    bool m_bGestureOpen = false;
    inertia::CDragVelocity m_drag;
    BOOL m_bInertiaEnabled = 0;
    float m_fInertiaHalfLife = kDefaultHalfLife;
    inertia::CInertia m_inertia;
    float m_fAutoRotateSpeed = 0.0f;  // degrees per second
    bool m_bAutoRotating = false;
    // The clock at the last step, and the camera pose the last step left (eye,
    // target, up), to notice any other change of the camera.
    DWORD m_dwLastStep = 0;
    Vec3 m_avPose[3];
};
