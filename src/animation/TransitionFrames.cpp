// The frame clock's transitions: started by a change as the blocking loop would
// run it, then moved on by each IVantor5::Advance. Redraws are asked without
// HOST_REDRAW_IMMEDIATE: the host draws after Advance returns.
#include "animation/TransitionController.h"
#include "animation/TransitionPath.h"

void CTransitionController::StartFrames(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo,
                                        int iPath, const Vec3& vLift, float fDurationMs, LONG lCloseFlags) {
    if (m_driver.Running()) End(host);
    m_driver.Start(pCamera, pFrom, pTo, iPath, vLift, fDurationMs, lCloseFlags);
}

void CTransitionController::ShowPose(const CTransitionDriver::Refs& refs, float t) const {
    refs.pCamera->Interpolate(refs.pFrom.Get(), refs.pTo.Get(), t);
    if (m_driver.Path() == kTransitionArc) (void)LiftCamera(refs.pCamera.Get(), m_driver.Lift() * TransitionLiftAt(t));
}

// Each step lends the transition's references out for its host calls: a host that
// calls in while it blends or redraws (and so starts another transition) cannot
// release the poses under the call.
void CTransitionController::End(ICameraStateAccess& host) {
    if (!m_driver.Running()) return;
    CTransitionDriver::Refs refs;
    m_driver.Lend(refs);
    const LONG lFlags = m_driver.CloseFlags();
    ShowPose(refs, 1.0f);
    (void)host.Redraw(lFlags);
    if (!m_driver.Running()) m_driver.Reset();
}

void CTransitionController::ShowStart(ICameraStateAccess& host) {
    CTransitionDriver::Refs refs;
    const float t = m_driver.StartBlend();
    m_driver.Lend(refs);
    ShowPose(refs, t);
    (void)host.Redraw(HOST_REDRAW_INTERIM);
    m_driver.GiveBack(refs);
}

void CTransitionController::Step(ICameraStateAccess& host, double dMs) {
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
