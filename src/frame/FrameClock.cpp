// The frame clock's transitions (IVantor5): started by an animated operation,
// moved on by each Advance (object/FrameFront.cpp). Redraws are asked without
// HOST_REDRAW_IMMEDIATE: the host draws after Advance returns.
#include <utility>

#include "object/Vantor.h"

void CVantor::StartFrameTransition(IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo, int iPath, const Vec3& vLift,
                                   float fDurationMs, LONG lCloseFlags) {
    if (m_transition.Running()) EndTransition();
    m_transition.Start(pCamera, pFrom, pTo, iPath, vLift, fDurationMs, lCloseFlags);
}

void CVantor::ShowTransitionPose(CVantor& v, const CTransitionDriver& transition, const CTransitionDriver::Refs& refs, float t) {
    refs.pCamera->Interpolate(refs.pFrom.Get(), refs.pTo.Get(), t);
    if (transition.Path() == kTransitionArc) (void)v.LiftCamera(refs.pCamera.Get(), transition.Lift() * TransitionLiftAt(t));
}

// Each step lends the transition's references out for its host calls: a host that
// calls in while it blends or redraws (and so starts another transition) cannot
// release the poses under the call.
void CVantor::EndTransition() {
    if (!m_transition.Running()) return;
    CTransitionDriver::Refs refs;
    m_transition.Lend(refs);
    const LONG lFlags = m_transition.CloseFlags();
    ShowTransitionPose(*this, m_transition, refs, 1.0f);
    if (m_pHostView) (void)m_pHostView->Redraw(lFlags);
    if (!m_transition.Running()) m_transition.Reset();
}

void CVantor::ShowTransitionStart() {
    CTransitionDriver::Refs refs;
    const float t = m_transition.StartBlend();
    m_transition.Lend(refs);
    ShowTransitionPose(*this, m_transition, refs, t);
    if (m_pHostView) (void)m_pHostView->Redraw(HOST_REDRAW_INTERIM);
    m_transition.GiveBack(refs);
}

void CVantor::StepTransition(double dMs) {
    CTransitionDriver::Refs refs;
    // A start not shown yet (Advance called from inside the starting call) shows first.
    const bool bStart = m_transition.StartPending();
    const float t0 = bStart ? m_transition.StartBlend() : 0.0f;
    const CTransitionDriver::Frame frame = m_transition.Step(dMs);
    const LONG lFlags = frame.bLast ? m_transition.CloseFlags() : LONG{HOST_REDRAW_INTERIM};
    m_transition.Lend(refs);
    if (bStart) ShowTransitionPose(*this, m_transition, refs, t0);
    ShowTransitionPose(*this, m_transition, refs, frame.t);
    if (m_pHostView) (void)m_pHostView->Redraw(lFlags);
    if (frame.bLast) {
        if (!m_transition.Running()) m_transition.Reset();
    } else {
        m_transition.GiveBack(refs);
    }
}
