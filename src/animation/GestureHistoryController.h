// Gestures folded into the view history: a bracketed drag (and each of Seek,
// zoom window, align, level, view all, home and bookmarks) records the view once
// at its end if it changed, and first the view it started from unless that is
// already the history's current entry, so that PreviousView undoes the whole
// gesture and NextView redoes it. The controller keeps the view before the
// outermost bracket and what it recorded last; the camera is lent by the object.
#pragma once

#include "animation/SequenceViewArray.h"
#include "animation/ViewHistory.h"
#include "object/GestureHistoryAccess.h"
#include "vantor/com.h"

class CGestureHistoryController {
public:
    void SetEnabled(bool bEnabled) noexcept { m_bEnabled = bEnabled ? 1 : 0; }
    BOOL Enabled() const noexcept { return m_bEnabled; }

    // A bracket opens; only the outermost reads the start (a Seek inside a drag
    // is one gesture).
    void Begin(IGestureHistoryAccess& camera);
    // A bracket closes; at the outermost, a changed view is recorded in the
    // view history, with the start first unless it is the history's present
    // entry already. An end without a begin (or after the mode was switched on
    // mid-gesture) is ignored; a failure records nothing.
    void End(IGestureHistoryAccess& camera, CViewHistory& history);
    // Gives up the start's snapshot (the object is going away).
    void ForgetStart() noexcept {
        m_pStart.Reset();
        m_bHaveStart = false;
    }

private:
    BOOL m_bEnabled = 0;
    int m_iDepth = 0;  // open brackets
    bool m_bHaveStart = false;
    GesturePose m_poseStart;
    CameraSnapshot m_pStart;
    // The last view recorded here, and the history's count and index just after.
    bool m_bHaveLast = false;
    GesturePose m_poseLast;
    LONG m_nCountAfterLast = 0;
    INT m_iIndexAfterLast = 0;
};
