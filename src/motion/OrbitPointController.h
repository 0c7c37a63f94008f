// The orbit point: the remembered point the view turns about (set by
// SelectOrbitPoint, a Seek or the camera's target), the automatic point found
// under the view centre, and moving the camera's target to either. The
// controller owns both points and their settings and reaches the host only
// through the camera and view accesses it is lent.
#pragma once

#include "geometry/Vec3.h"
#include "object/CameraAccess.h"
#include "object/ViewAccess.h"

class COrbitPointController {
public:
    // A target that drifted further than this fraction from the orbit point moves back to it.
    static constexpr float kLargestDeviation = 0.05f;

    const Vec3& OrbitPoint() const noexcept { return m_vOrbitPoint; }
    void SetOrbitPoint(const Vec3& v) noexcept { m_vOrbitPoint = v; }
    const Vec3& AutoOrbitPoint() const noexcept { return m_vAutoOrbitPoint; }
    void SetAutoOrbitPoint(const Vec3& v) noexcept { m_vAutoOrbitPoint = v; }
    // A Seek's point becomes the orbit point while this is on (the default).
    BOOL SeekOrbitPointEnabled() const noexcept { return m_bSeekOrbitPointEnabled; }
    void SetSeekOrbitPointEnabled(BOOL b) noexcept { m_bSeekOrbitPointEnabled = b; }
    void NoteSeekPoint(const Vec3& v) noexcept {
        if (m_bSeekOrbitPointEnabled) m_vOrbitPoint = v;
    }
    // While on, SetRotatePoint(FALSE) moves a drifted target back to the orbit point.
    BOOL CenterRotatePointEnabled() const noexcept { return m_bCenterRotatePointEnabled; }
    void SetCenterRotatePointEnabled(BOOL b) noexcept { m_bCenterRotatePointEnabled = b; }

    // The surface point under the view centre (a pick at the window's middle
    // pixel, the window kDefaultViewSize square without a viewport); the pick's failure when nothing is there, with *pv untouched.
    static HRESULT FindAutoOrbitPoint(IViewAccess& view, Vec3* pv);
    // The automatic point found afresh; with nothing under the view centre the
    // target of the view's camera stands in (what the host writes on a failed
    // read stays).
    void UpdateAutoOrbitPoint(IViewAccess& view);
    // The orbit point becomes the camera's target (the frame read); the host's result.
    HRESULT TakeOrbitPointFromTarget(ICameraAccess& camera) { return camera.GetTarget(&m_vOrbitPoint); }

    // The largest relative distance, per coordinate, of vTarget from the orbit
    // point; coordinates of the orbit point near zero do not count.
    float Deviation(const Vec3& vTarget) const noexcept;
    // The same for the camera's target; a target that cannot be read counts as not drifted.
    float TargetDeviation(ICameraAccess& camera) const;
    // True when the centring is on and the camera's target drifted too far.
    bool TargetDrifted(ICameraAccess& camera) const {
        return m_bCenterRotatePointEnabled && TargetDeviation(camera) > kLargestDeviation;
    }

    // The camera looks at vPoint from where its eye is (the frame read): the
    // target moves there and the distance follows, unless it is beyond float
    // range (then the target alone has moved).
    static void LookAt(ICameraAccess& camera, const Vec3& vPoint);

private:
    Vec3 m_vOrbitPoint;      // the remembered point
    Vec3 m_vAutoOrbitPoint;  // the point under the view centre, found last
    BOOL m_bCenterRotatePointEnabled = FALSE;
    BOOL m_bSeekOrbitPointEnabled = TRUE;
};
