#include "motion/GestureController.h"

#include <cmath>

#include "geometry/Narrow.h"

namespace {

// Fixed gain and acceleration factor of the orbit, those of Examine.
constexpr double kDegreesPerUnit = 200.0;
constexpr double kOrbitAccel = 0.04;

// The pose the last step left, bit for bit: the host reports what was set.
bool SamePose(const Vec3* a, const Vec3* b) {
    for (int i = 0; i < 3; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

void CGestureController::TurntableAngles(const CMotionScales& scales, float fX, float fY, double* pdYaw, double* pdPitch) noexcept {
    double k = 1.0;
    if (scales.bAccelEnabled) k *= static_cast<double>(scales.fAccelScale) * kOrbitAccel;
    if (scales.bTransformationLimit) k *= static_cast<double>(scales.fRotationScale);
    k *= kDegreesPerUnit;
    // A horizontal drag to the right turns the eye to the left, as Examine's does.
    *pdYaw = -static_cast<double>(fX) * k;
    *pdPitch = static_cast<double>(fY) * k;
}

bool CGestureController::Fling(IGestureMotionAccess& camera, DWORD dwNow) {
    inertia::Kind kind = inertia::Kind::None;
    double v[3] = {0.0, 0.0, 0.0};
    if (!m_drag.Velocity(dwNow, &kind, v)) return false;
    // Without the pose, a later change by other input could not be told apart.
    if (FAILED(camera.ReadPose(m_avPose))) return false;
    m_inertia.Start(kind, v, m_fInertiaHalfLife);
    m_dwLastStep = dwNow;
    return true;
}

bool CGestureController::SetInertiaEnabled(bool bEnabled) noexcept {
    m_bInertiaEnabled = bEnabled ? 1 : 0;
    if (bEnabled || !m_inertia.Active()) return false;
    m_inertia.Stop();
    return true;
}

HRESULT CGestureController::StartAutoRotate(IGestureMotionAccess& camera, const CComponentClock& clock) {
    const HRESULT hr = camera.ReadPose(m_avPose);
    if (FAILED(hr)) return hr;
    // A running inertia keeps its own time; the spin joins it.
    if (!m_inertia.Active()) m_dwLastStep = clock.NowMs();
    m_bAutoRotating = true;
    return S_OK;
}

CGestureController::StepResult CGestureController::Step(IGestureMotionAccess& camera, double dSeconds) {
    if (!Moving()) return StepResult::Idle;

    // Any other change of the camera since the last step is input: it stops the motion.
    Vec3 avPose[3];
    if (FAILED(camera.ReadPose(avPose)) || !SamePose(avPose, m_avPose)) {
        Stop();
        return StepResult::Stopped;
    }
    HRESULT hr = S_OK;
    if (m_inertia.Active()) {
        const inertia::Kind kind = m_inertia.GetKind();
        double a[3];
        m_inertia.Step(dSeconds, a);
        const float f[3] = {ToFloat(a[0]), ToFloat(a[1]), ToFloat(a[2])};
        switch (kind) {
            case inertia::Kind::Trackball:
                // The rotation vector: its direction is the axis, its length the angle.
                hr = camera.RotateAboutTarget(f, ToFloat(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])));
                break;
            case inertia::Kind::Turntable:
                hr = camera.TurntableStep(a[0], a[1]);
                break;
            case inertia::Kind::Pan:
                hr = camera.Translate(f[0], f[1]);
                break;
            case inertia::Kind::None:
                break;
        }
    }
    if (SUCCEEDED(hr) && m_inertia.Active() && m_inertia.GetKind() != inertia::Kind::Pan) camera.NotePivotAtTarget();
    if (SUCCEEDED(hr) && m_bAutoRotating) hr = camera.TurntableStep(static_cast<double>(m_fAutoRotateSpeed) * dSeconds, 0.0);
    // A host that refuses a step ends the motion rather than be asked again and again.
    if (FAILED(hr) || FAILED(camera.ReadPose(m_avPose))) return Stop() ? StepResult::Stopped : StepResult::Idle;
    return Moving() ? StepResult::Moved : StepResult::Ended;
}
