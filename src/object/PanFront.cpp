// The COM side of the moves in the view plane and toward a pixel: each method
// checks its arguments and the binding, stops the gesture motions, then lends
// the pan controller the bound camera and view.
#include "object/HostCameraAccess.h"
#include "object/HostViewAccess.h"
#include "object/Vantor.h"

HRESULT STDMETHODCALLTYPE CVantor::Pan(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor_Pan, fX, fY);
    StopGestureMotion();
    if (!m_pHostCamera) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY);
    // The drag's samples, from which inertia carries the pan on.
    struct CDragSamples final : IPanListener {
        explicit CDragSamples(CVantor& v) : m_v(v) {}
        void PanStep(double dx, double dy) override { m_v.RecordGestureMotion(inertia::Kind::Pan, dx, dy, 0.0); }
        CVantor& m_v;
    } samples(*this);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    return m_pan.Pan(camera, m_scales, fX, fY, &samples);
}

HRESULT STDMETHODCALLTYPE CVantor::Slide(float fX, float fY) {
    VANTOR_RECORD(kRec_IVantor3_Slide, fX, fY);
    StopGestureMotion();
    if (!m_pHostCamera || !m_pHostViewport) return E_FAIL;
    VANTOR_REQUIRE_FINITE(fX, fY);
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    return m_pan.Slide(camera, view, m_scales, m_terrain.AboveHeight(), fX, fY);
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomToPixel(LONG x, LONG y, float fFactor) {
    VANTOR_RECORD(kRec_IVantor4_ZoomToPixel, x, y, fFactor);
    VANTOR_REQUIRE_FINITE(fFactor);
    if (!(fFactor > 0.0f)) return E_INVALIDARG;
    if (!m_pHostView || !m_pHostCamera) return E_FAIL;
    StopGestureMotion();

    // The host objects the zoom fetched are held until the method returns.
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    CHostViewAccess view(m_pHostView.Get(), m_pHostViewport.Get());
    CPanController::ZoomOutcome outcome;
    const HRESULT hr = m_pan.ZoomToPixel(camera, view, m_scales, x, y, fFactor, m_pivot.Enabled(), &outcome);
    if (outcome.bPivot) NotePivot(outcome.vPivot);
    // The next Zoom starts from the distance it finds, not from its old reference.
    if (outcome.bMoved) (void)MotionStarting();
    return hr;
}
