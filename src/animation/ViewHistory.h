// The view history: saved camera views that the user steps through with
// PreviousView and NextView, and the position in it. The history is never cut;
// recording while standing inside it appends. It owns its snapshots and reaches
// the host through the camera-state access it is lent; a step is animated by the
// transitions while they are on.
#pragma once

#include "animation/SequenceViewArray.h"
#include "animation/TransitionController.h"
#include "object/CameraStateAccess.h"

class CViewHistory {
public:
    LONG Count() const noexcept { return m_aViews.GetCount(); }
    // Position in the history: the view last recorded or stepped to.
    INT Index() const noexcept { return m_iView; }
    IHostCameraState* View(LONG i) const noexcept { return m_aViews.Element(i); }

    // Records the view's camera state (S_FALSE, as the history has always
    // answered); E_FAIL without a view or a snapshot, E_OUTOFMEMORY when the
    // history cannot grow (nothing recorded then).
    HRESULT Record(ICameraStateAccess& host);
    // A gesture's record: pStart (unless null: already the last view recorded),
    // then pEnd, standing on pEnd; all or nothing (E_OUTOFMEMORY).
    HRESULT RecordGesture(IHostCameraState* pStart, IHostCameraState* pEnd);
    // Steps lStep views (-1 back, +1 on) without wrapping round; S_OK when there is
    // nowhere to go. E_FAIL without a view or camera.
    HRESULT Step(ICameraStateAccess& host, CTransitionController& transition, LONG lStep);

private:
    CSequenceViewArray m_aViews;
    INT m_iView = 0;
};
