// The COM side of the navigation utilities (INavUtils): each method checks its
// arguments and the binding, then forwards to the vector arithmetic
// (geometry/VectorUtils.h), the view queries (geometry/ViewQueries.h) or, for
// the view's extents, the pan controller that keeps their cache.
#include "geometry/VectorUtils.h"
#include "geometry/ViewQueries.h"
#include "object/HostCameraAccess.h"
#include "object/Vantor.h"

using vectorutil::Finite3;

// ---- vector arithmetic ------------------------------------------------------

HRESULT STDMETHODCALLTYPE CVantor::VectorSubtract(float* pV1, float* pV2, float* pOut) {
    // The null test has to come first, since Finite3 reads three floats through each pointer.
    // Either failure leaves pOut unwritten.
    if (!pV1 || !pV2 || !pOut) return E_INVALIDARG;
    if (!Finite3(pV1) || !Finite3(pV2)) return E_INVALIDARG;
    // Inputs are read before the output is written, so pOut may alias either input.
    const Vec3 v = Vec3::From(pV1) - Vec3::From(pV2);
    v.To(pOut);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorDistance(float* pV1, float* pV2, float* pDist) {
    if (!pV1 || !pV2 || !pDist) return E_INVALIDARG;
    // One NaN or infinite component among the six is enough to refuse the call, and pDist then
    // keeps its old value.
    if (!Finite3(pV1) || !Finite3(pV2)) return E_INVALIDARG;
    *pDist = vectorutil::Distance(pV1, pV2);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorMagnitude(float* pV1, float* pMag) {
    if (!pV1 || !pMag) return E_INVALIDARG;
    if (!Finite3(pV1)) return E_INVALIDARG;
    *pMag = vectorutil::Magnitude(pV1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorInit(float* pV1) {
    if (!pV1) return E_INVALIDARG;
    // The array is only written, so it may be uninitialised on entry; that is why no Finite3 test
    // stands here.
    Vec3().To(pV1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::VectorNormalize(float* pVIn, float* pVOut) {
    if (!pVIn || !pVOut) return E_INVALIDARG;
    // A refused input leaves pVOut as it was. Otherwise the result is complete before To writes
    // it, so both pointers may name the same array.
    if (!Finite3(pVIn)) return E_INVALIDARG;
    // A zero vector is handed back unchanged, and that is not an error.
    vectorutil::Normalized(pVIn).To(pVOut);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, float* pAngle) {
    if (!pAngle) return E_INVALIDARG;
    // The four coordinates are checked together, before the angle is computed. The result also
    // depends on the object: the same coordinates can give another angle once SetAccelEnabled has
    // changed the flag.
    VANTOR_REQUIRE_FINITE(fX, fY, fPrevX, fPrevY);
    *pAngle = vectorutil::CursorDeltaAngle(fX, fY, fPrevX, fPrevY, m_scales.bAccelEnabled != 0);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::RotateVectorAboutViewMatrix(float* pVIn, float* pVOut) {
    // From here on a missing binding matters, and a null pointer shares its E_FAIL, so the caller
    // cannot tell the two apart by the code.
    if (!pVIn || !pVOut || !m_pHostView) return E_FAIL;
    return viewquery::RotateAboutViewMatrix(m_pHostView.Get(), pVIn, pVOut);
}

// ---- view queries -------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CVantor::Pick3DPoint(LONG x, LONG y, float* pWorldPoint) {
    if (!pWorldPoint || !m_pHostView) return E_FAIL;
    return viewquery::PickPoint(m_pHostView.Get(), x, y, pWorldPoint);
}

HRESULT STDMETHODCALLTYPE CVantor::RayIntersect(LONG x, LONG y, float* pRay, float* pWorldPoint, float* pNormal, float* pDist) {
    // The recorder gets the pointers before they are tested, so its wrappers have to cope with
    // null. The ray is wrapped as RecVec because it is an input, the other three as outputs.
    VANTOR_RECORD(kRec_INavUtils_RayIntersect, x, y, RecVec{pRay}, RecOut{pWorldPoint}, RecOut{pNormal}, RecOut{pDist});
    // All three outputs are required, unlike Seek's pWorldPoint, which may be null.
    if (!pRay || !pWorldPoint || !pNormal || !pDist || !m_pHostView) return E_FAIL;
    return viewquery::RayIntersect(m_pHostView.Get(), x, y, pRay, pWorldPoint, pNormal, pDist);
}

HRESULT STDMETHODCALLTYPE CVantor::GetBBoxData(float* pCenter, float* pRadius) {
    if (!m_pHostView) return E_FAIL;
    return viewquery::SceneBounds(m_pHostView.Get(), pCenter, pRadius);
}

HRESULT STDMETHODCALLTYPE CVantor::GetScreenExtents(float* pVExt) {
    if (!pVExt || !m_pHostCamera) return E_FAIL;
    // The extents need the bound camera, not the view. The access object lives just for this call,
    // while m_fBBoxRadius belongs to the object and is shared with the other camera methods.
    CHostCameraAccess camera(m_pHostCamera.Get(), this, &m_fBBoxRadius);
    m_pan.ScreenExtents(camera, pVExt);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetCurrentUpAxis(INT* pUpAxis) {
    if (!pUpAxis) return E_INVALIDARG;
    // Without a camera the call fails but still writes an axis, so a caller that ignores the
    // HRESULT reads a defined value.
    if (!m_pHostCamera) {
        *pUpAxis = 2;  // +y
        return E_FAIL;
    }
    return viewquery::CurrentUpAxis(m_pHostCamera.Get(), pUpAxis);
}

HRESULT STDMETHODCALLTYPE CVantor::GetMeasurementUnits(INT* pUnits) {
    // An unbound view answers E_INVALIDARG here, not the E_FAIL of the queries above.
    if (!pUnits || !m_pHostView) return E_INVALIDARG;
    *pUnits = viewquery::MeasurementUnits(m_pHostViewport.Get());
    return S_OK;
}
