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
