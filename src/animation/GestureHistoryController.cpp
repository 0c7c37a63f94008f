/*
 * Pairs nested brackets by a depth count, compares poses to see whether the outermost changed the
 * view, and gives the history camera snapshots.
 */
#include "animation/GestureHistoryController.h"

#include <cstring>
#include <utility>

// Bitwise, so 0.0 and -0.0 count as different poses.
bool GesturePose::operator==(const GesturePose& o) const noexcept { return std::memcmp(af, o.af, sizeof af) == 0; }

void CGestureHistoryController::Begin(IGestureHistoryAccess& camera) {
    if (!m_bEnabled) return;
    if (m_iDepth++ > 0) return;
    // If either read fails the bracket stays counted, so its End still pairs up.
    m_bHaveStart = SUCCEEDED(camera.ReadPose(&m_poseStart)) && SUCCEEDED(camera.Snapshot(m_pStart));
    if (!m_bHaveStart) m_pStart.Reset();
}

void CGestureHistoryController::End(IGestureHistoryAccess& camera, CViewHistory& history) {
    if (m_iDepth == 0) return;
    if (--m_iDepth > 0) return;
    CameraSnapshot pStart = std::move(m_pStart);
    const bool bHaveStart = m_bHaveStart;
    m_bHaveStart = false;
    if (!m_bEnabled || !bHaveStart || !pStart) return;
    GesturePose poseEnd;
    if (FAILED(camera.ReadPose(&poseEnd)) || poseEnd == m_poseStart) return;
    CameraSnapshot pEnd;
    if (FAILED(camera.Snapshot(pEnd))) return;

    // The start is in the history already when it is what this mode recorded last
    // and nobody has recorded or stepped since.
    const bool bStartRecorded = m_bHaveLast && m_poseLast == m_poseStart && m_nCountAfterLast == history.Count() &&
                                m_iIndexAfterLast == history.Index();
    // After a drag from A to B, one from B to C passes null here if the history has not moved.
    if (FAILED(history.RecordGesture(bStartRecorded ? nullptr : pStart.Get(), pEnd.Get()))) return;
    m_bHaveLast = true;
    m_poseLast = poseEnd;
    // Taken after recording, so the new entries themselves do not look like someone else's change.
    m_nCountAfterLast = history.Count();
    m_iIndexAfterLast = history.Index();
}
