// The turntable orbit: the eye turns about a world up axis through the target
// and rises or sinks over it within elevation limits (motion/Turntable.h has
// the arithmetic). It owns its settings and the up axis it latched, and
// reaches the camera only through the access it is lent.
#pragma once

#include "geometry/Vec3.h"
#include "object/CameraAccess.h"

class CTurntableController {
public:
    // Default elevation limits, degrees: a degree short of the poles, where the
    // view direction would meet the up axis and the azimuth be lost.
    static constexpr float kDefaultMaxElevation = 89.0f;

    // Degrees above the horizon, -90 < fMin <= fMax < 90 (the caller checks).
    void SetElevationLimits(float fMinDegrees, float fMaxDegrees) noexcept {
        m_fMinElevation = fMinDegrees;
        m_fMaxElevation = fMaxDegrees;
    }
    float MinElevation() const noexcept { return m_fMinElevation; }
    float MaxElevation() const noexcept { return m_fMaxElevation; }
    // An axis code 0..5 (+x, -x, +y, -y, +z, -z), or -1: the camera's own up.
    void SetUpAxis(INT iUpAxis) noexcept {
        m_iUpAxis = iUpAxis;
        m_iLatchedUpAxis = -1;
    }
    INT UpAxis() const noexcept { return m_iUpAxis; }
    // The camera is another one now: the automatic up axis is taken afresh.
    void ForgetLatchedAxis() noexcept { m_iLatchedUpAxis = -1; }

    // Turns by dYaw degrees about the up axis and dPitch degrees of elevation.
    // A failed read or write is returned; an eye that would overflow is
    // E_INVALIDARG with the camera left alone.
    HRESULT Step(ICameraAccess& camera, double dYaw, double dPitch);

private:
    float m_fMinElevation = -kDefaultMaxElevation;
    float m_fMaxElevation = kDefaultMaxElevation;
    INT m_iUpAxis = -1;
    // The automatic up axis is taken from the camera once and kept while the
    // camera's up vector is still the one the turntable set: far above the
    // horizon the camera's up leans toward a horizontal axis, which must not
    // become the axis of the next turn.
    INT m_iLatchedUpAxis = -1;
    Vec3 m_vLastUpSet;
};
