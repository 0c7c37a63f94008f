// The COM side of the walk and fly motions: each method checks its arguments
// and the binding, then lends the walk controller the bound camera and view
// with the collision settings.
#include "motion/WalkSteps.h"
#include "object/HostCameraAccess.h"
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

// Runs one walk or fly step per COM call, in the same order in each of the three. A running
// gesture motion stops first, so a call then refused for a non-finite argument or for want of a
// camera (E_FAIL) has still ended it. The camera and view adapters are built on the stack for that
// one call and reach m_walk together in a WalkHost.
HRESULT STDMETHODCALLTYPE CVantor::Navigate(float fZoom, float fYaw) {
    VANTOR_RECORD(kRec_IVantor_Navigate, fZoom, fYaw);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZoom, fYaw);
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    return m_walk.Navigate(WalkHost(camera, view, m_collision, m_scales), fZoom, fYaw);
}

HRESULT STDMETHODCALLTYPE CVantor::Explore(float fZoom, float fYaw) {
    VANTOR_RECORD(kRec_IVantor3_Explore, fZoom, fYaw);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZoom, fYaw);
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    // The terrain's above-height is read afresh on each call, so a new setting applies from the
    // next step.
    return m_walk.Explore(WalkHost(camera, view, m_collision, m_scales), m_terrain.AboveHeight(), fZoom, fYaw);
}

HRESULT STDMETHODCALLTYPE CVantor::Fly(float fZTrans, float fYaw, float fPitch, float fRoll) {
    VANTOR_RECORD(kRec_IVantor_Fly, fZTrans, fYaw, fPitch, fRoll);
    StopGestureMotion();
    VANTOR_REQUIRE_FINITE(fZTrans, fYaw, fPitch, fRoll);
    if (!m_pHostCamera) return E_FAIL;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    return m_walk.Fly(WalkHost(camera, view, m_collision, m_scales), fZTrans, fYaw, fPitch, fRoll);
}

// Does nothing without a bound camera and cannot report that; it does not itself stop a gesture
// motion.
void CVantor::AdjustOrthoHeight(float fStep, BOOL bUseCameraDistance) {
    if (!m_pHostCamera) return;
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    FollowOrthoHeight(camera, fStep, bUseCameraDistance, m_fBBoxRadius);
}
