// Steps along the view axis: the collision limit and the orthographic height
// follow-up. Steps are view-space z in world units: positive moves the eye
// backward, negative forward.
#include "object/Vantor.h"

namespace {
// The nearest the eye may come to its target after a push or an ortho follow-up (world units).
constexpr float kStepNearestDistance = 0.0001f;
// How far (double) the orthographic height may drift before it becomes the new reference.
constexpr double kOrthoHeightTolerance = 0.0001;
// The largest orthographic height the follow-up sets.
constexpr float kOrthoLargestHeight = 1e6f;
}  // namespace

float CVantor::LimitStepByCollision(float fStep, float fRefDistance) {
    if (fStep == 0.0f || std::isnan(fStep)) return fStep;
    const bool bForward = fStep < 0.0f;
    if (!bForward && !m_collision.bCheckBackwards) return fStep;

    LONG lWidth = kDefaultViewSize;
    LONG lHeight = kDefaultViewSize;
    if (m_pHostViewport) m_pHostViewport->GetWindowSize(&lWidth, &lHeight);

    SetDirection(bForward ? 1 : 0);
    LONG bCollision = 0;
    float fInside = 0.0f;
    // The centre pixel, so that the pick follows the collision ray itself.
    const LONG x = static_cast<LONG>(lWidth * 0.5);
    const LONG y = static_cast<LONG>(lHeight * 0.5);
    if (FAILED(Update(x, y, &bCollision, &fInside))) return fStep;

    if (bCollision) {
        // Already inside the minimum distance: move the eye out by fInside, away
        // from the obstacle (backward after a forward test, forward after a
        // backward one), and cancel the step.
        const float fPush = bForward ? fInside : -fInside;
        const float fDistance = fRefDistance + fPush;
        if (m_walk.bNavYawEnabled) {
            // After a forward test only a negative distance is replaced;
            // forward pushes keep at least the nearest distance.
            const float fFloor = bForward ? 0.0f : kStepNearestDistance;
            m_pHostCamera->SetDistance(fDistance < fFloor ? kStepNearestDistance : fDistance);
        } else {
            m_pHostCamera->Translate(0.0f, 0.0f, fPush);
        }
        if (fDistance > 0.0f) AdjustOrthoHeight(fPush, m_walk.bNavYawEnabled);
        return 0.0f;
    }

    // fInside <= 0: -fInside is the free way left before the minimum distance.
    if (bForward) return fStep > fInside ? fStep : fInside;
    return fStep < -fInside ? fStep : -fInside;
}

void CVantor::AdjustOrthoHeight(float fStep, BOOL bUseCameraDistance) {
    if (!m_pHostCamera) return;
    ComPtr<IHostCameraState> state;
    if (FAILED(m_pHostCamera->GetState(&state)) || !state) return;
    ComPtr<IHostOrthoCamera> ortho;
    if (FAILED(state.As(ortho)) || !ortho) return;

    float fHeight = 1.0f;
    ortho->GetHeight(&fHeight);
    // The reference follows the camera only beyond a small tolerance, so a
    // height that drifts by rounding keeps the remembered one.
    if (std::fabs(static_cast<double>(g_fOrthoRefHeight.load()) - static_cast<double>(fHeight)) > kOrthoHeightTolerance) {
        g_fOrthoRefHeight = fHeight;
    }

    float fDistance = 1.0f;
    if (bUseCameraDistance) {
        if (FAILED(m_pHostCamera->GetDistance(&fDistance))) return;
    } else {
        fDistance = m_fBBoxRadius;
    }
    if (fDistance < kStepNearestDistance) fDistance = kStepNearestDistance;

    // New distance over old: D / (D - fStep), as a perspective picture would scale.
    const float fRef = g_fOrthoRefHeight;
    const float t = fStep - fDistance;
    float fNew = fRef;
    if (t != 0.0f) fNew = (1.0f - fStep / t) * fRef;
    if (fNew > kOrthoLargestHeight) fNew = kOrthoLargestHeight;
    // A step beyond the reference distance would give no visible height at all.
    if (!(fNew > 0.0f)) return;
    ortho->SetHeight(fNew);
}
