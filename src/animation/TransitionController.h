// Animated camera changes, one path for both clocks: a start snapshot before
// the change, then a cosine-eased transition to the result. In the pump clock
// the transition runs inside the call, each frame drawn at once by the host; in
// the frame clock it is started and each IVantor5::Advance moves it on
// (animation/TransitionDriver.h), with the same poses and end pose. With
// avoidance and collision detection on, a path through a surface becomes an arc
// around it or a cut (animation/TransitionPath.h). The controller owns the
// settings, the start snapshot and the running transition, and reaches the
// host through the camera-state access it is lent.
#pragma once

#include "animation/AnimationState.h"
#include "animation/TransitionDriver.h"
#include "animation/TransitionPath.h"
#include "geometry/Vec3.h"
#include "object/CameraStateAccess.h"
#include "vantor/ComPtr.h"

// Longest transition (seconds): half the tick counter's range, so that the
// blocking loop's elapsed time cannot wrap past the end.
constexpr float kMaxInterpolateCameraTime = 2147483.0f;

// The view's camera and a new snapshot of its state (GetCamera, GetState, Clone);
// E_FAIL when there is no view or either cannot be had. What pSnapshot held is
// given up even then. With ppState, the camera's state object is kept there.
HRESULT SnapshotViewCamera(IHostView* pView, vantor::ComPtr<IHostCamera>& pCamera, CameraSnapshot& pSnapshot,
                           vantor::ComPtr<IHostCameraState>* ppState = nullptr);

class CTransitionController {
public:
    // ---- settings --------------------------------------------------------------
    // Whether changes are animated; kept as set.
    BOOL Enabled() const noexcept { return m_bEnabled; }
    void SetEnabled(LONG bEnabled) noexcept { m_bEnabled = bEnabled; }
    // Seconds a transition takes.
    float Time() const noexcept { return m_fTime; }
    // E_INVALIDARG for a time not finite, negative or above kMaxInterpolateCameraTime.
    HRESULT SetTime(float fTime) noexcept;
    // Whether transitions keep out of geometry (with collision detection on).
    BOOL AvoidanceEnabled() const noexcept { return m_bAvoidance; }
    void SetAvoidanceEnabled(LONG bEnabled) noexcept { m_bAvoidance = bEnabled ? 1 : 0; }

    // ---- the change ------------------------------------------------------------
    // Takes the start snapshot of a change (nothing while animation is off).
    HRESULT Setup(ICameraStateAccess& host);
    // The transition from the start snapshot to the camera as it is now (nothing
    // while animation is off); E_FAIL without a start snapshot.
    HRESULT Finish(ICameraStateAccess& host);
    // The transition from the start snapshot to a copy of pView, the closing frame
    // drawn at once; E_FAIL without a start snapshot.
    HRESULT AnimateToView(ICameraStateAccess& host, IHostCameraState* pView);
    // The camera takes pView at once and is drawn.
    static HRESULT ApplyView(ICameraStateAccess& host, IHostCameraState* pView);
    // Drops the start snapshot (a change given up half way, the object's release).
    void ForgetStart() noexcept { m_pStart.Reset(); }
    bool HasStart() const noexcept { return static_cast<bool>(m_pStart); }
    // The eased transition from pFrom to pTo: blocking in the pump clock, started in
    // the frame clock. The closing frame uses lCloseFlags.
    void Run(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, LONG lCloseFlags);

    // ---- the frame clock's running transition -------------------------------------
    bool Running() const noexcept { return m_driver.Running(); }
    // Started, but its start pose waits for the starting call to return.
    bool StartPending() const noexcept { return m_driver.StartPending(); }
    // The running transition jumps to its end pose and ends.
    void End(ICameraStateAccess& host);
    // The start pose of a transition just started.
    void ShowStart(ICameraStateAccess& host);
    // The frame after dMs more milliseconds. Host: whatever redraws the bound view
    // (HRESULT Redraw(LONG)), an ICameraStateAccess or the object's own redraw: a
    // frame runs at every Advance, so it is called without a virtual call.
    template <class Host>
    void Step(Host& host, double dMs);

private:
    // The planned path with avoidance on: its kind and the arc's lift.
    static int PlanAvoiding(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, Vec3* pvLift);
    // Moves the whole camera by a world offset (an arc's lift).
    static HRESULT LiftCamera(IHostCamera* pCamera, const Vec3& vOffset);
    // Sets the blend t of the running transition on its camera (its references lent out).
    void ShowPose(const CTransitionDriver::Refs& refs, float t) const {
        refs.pCamera->Interpolate(refs.pFrom.Get(), refs.pTo.Get(), t);
        if (m_driver.Path() == kTransitionArc) (void)LiftCamera(refs.pCamera.Get(), m_driver.Lift() * TransitionLiftAt(t));
    }
    // A transition in the frame clock; one already running first ends at its end pose.
    void StartFrames(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, int iPath,
                     const Vec3& vLift, float fDurationMs, LONG lCloseFlags);

    // The running transition first: every frame of the frame clock reads it.
    CTransitionDriver m_driver;
    CameraSnapshot m_pStart;  // the start of the change in progress
    BOOL m_bEnabled = FALSE;
    float m_fTime = kDefaultInterpolateCameraTime;  // seconds
    BOOL m_bAvoidance = 0;
};

// Forced inline: the frame clock's Advance runs it every frame of a transition.
template <class Host>
[[gnu::always_inline]] inline void CTransitionController::Step(Host& host, double dMs) {
    CTransitionDriver::Refs refs;
    // A start not shown yet (Advance called from inside the starting call) shows first.
    const bool bStart = m_driver.StartPending();
    const float t0 = bStart ? m_driver.StartBlend() : 0.0f;
    const CTransitionDriver::Frame frame = m_driver.Step(dMs);
    const LONG lFlags = frame.bLast ? m_driver.CloseFlags() : LONG{HOST_REDRAW_INTERIM};
    m_driver.Lend(refs);
    if (bStart) ShowPose(refs, t0);
    ShowPose(refs, frame.t);
    (void)host.Redraw(lFlags);
    if (frame.bLast) {
        if (!m_driver.Running()) m_driver.Reset();
    } else {
        m_driver.GiveBack(refs);
    }
}
