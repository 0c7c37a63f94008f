// The host's parts: camera states, the camera, its frame, units and overlay graphics.
#include "osg/OsgHostObjects.h"

namespace osghost {

// ---- snapshots --------------------------------------------------------------------

void CHostSnapshot::OnRelease(ULONG cLeft) {
    // The view is fetched before the snapshot goes back on its free list, and DropLive is the last
    // call, so nothing touches the snapshot or the view after it. A count of zero parks the
    // snapshot for reuse by NewSnapshot instead of deleting it.
    CHostView* pRoot = Root();
    if (cLeft == 0) pRoot->RecycleSnapshot(this);
    pRoot->DropLive();
}

// ---- camera states ----------------------------------------------------------------

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::QueryInterface(REFIID riid, void** ppv) {
    // The projection interfaces follow the state's projection.
    return vantor::InterfaceMap(riid, ppv)
        .Identity(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostCameraState*>(this))
        .EntryIf(static_cast<IHostPerspectiveCamera*>(this), [this] { return !Data().bOrtho; })
        .EntryIf(static_cast<IHostOrthoCamera*>(this), [this] { return Data().bOrtho; })
        .Entry(static_cast<IOsgHostCameraState*>(this))
        .Answer();
}

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::CopyFrom(IHostCameraState* pFrom) {
    if (!pFrom) return E_POINTER;
    // The pose can only be read through IOsgHostCameraState, so a state for which OwnState finds
    // none is refused with E_INVALIDARG, apart from the E_POINTER for null.
    ComPtr<IOsgHostCameraState> from = OwnState(pFrom);
    if (!from) return E_INVALIDARG;
    // The pose is copied by value before Assign runs, so copying a state onto itself, or from the
    // live state, never reads a pose that is being overwritten.
    const CameraPose pose = *from->PoseData();
    return Assign(pose);
}

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::Clone(IHostCameraState** ppClone) {
    if (!ppClone) return E_POINTER;
    *ppClone = nullptr;
    // The clone takes a copy of the pose as it is now, so later camera moves don't reach it. The
    // out pointer is already null here, which is what the caller sees if the allocation fails.
    CHostSnapshot* p = this->Root()->NewSnapshot(Data());
    if (!p) return E_OUTOFMEMORY;
    return HandOut<IHostCameraState>(p, ppClone);
}

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::GetFieldOfView(float* pDegrees) {
    // No projection check is made: QueryInterface alone ties this interface to a perspective pose.
    // A pointer obtained earlier keeps answering after a switch to orthographic, with the angle
    // stored in the pose.
    if (!pDegrees) return E_POINTER;
    *pDegrees = static_cast<float>(Data().fov);
    return S_OK;
}

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::GetHeight(float* pHeight) {
    if (!pHeight) return E_POINTER;
    *pHeight = static_cast<float>(Data().orthoHeight);
    return S_OK;
}

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::SetHeight(float fHeight) {
    // Zero, negative, infinite and NaN heights are all refused before the pose is touched.
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    // The whole pose is copied and one field changed, so Assign receives a complete pose. For the
    // live state that leads to Commit, which validates it and updates the OSG camera.
    CameraPose next = Data();
    next.orthoHeight = fHeight;
    return Assign(next);
}

// The member bodies live in this source file, so they are instantiated here for the two state
// classes. Another class derived from CStateBase would need its own line, or its methods would not
// link.
template class CStateBase<CHostLiveState>;
template class CStateBase<CHostSnapshot>;

// Reading through Pose, not a stored copy, means the live state also reflects changes made
// directly to the OSG camera. Writing through Commit gives it the same validation as the camera
// methods.
const CameraPose& CHostLiveState::Data() { return Root()->Pose(); }
HRESULT CHostLiveState::Assign(const CameraPose& pose) { return Root()->Commit(pose); }

// ---- camera -----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutTarget(float x, float y, float z, float fDegrees) {
    // Pattern of the camera's moves: read the current pose, let a camera helper build a new one in
    // next, and commit only if the helper succeeded. On failure the helper's code is returned and
    // next is dropped.
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::Rotate(r->Pose(), x, y, z, fDegrees, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutEye(float x, float y, float z, float fDegrees) {
    CHostView* r = Root();
    CameraPose next;
    // The same helper as RotateAboutTarget; the false flag selects the eye as the pivot.
    const HRESULT hr = camera::Rotate(r->Pose(), x, y, z, fDegrees, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetFrame(IHostCameraFrame** ppFrame) {
    // The frame is a member of the view, so each call hands out the same object, and its answers
    // follow the camera instead of freezing at the time of the call.
    return HandOut<IHostCameraFrame>(&Root()->m_frame, ppFrame);
}

HRESULT STDMETHODCALLTYPE CHostCamera::Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) {
    if (!pFrom || !pTo) return E_POINTER;
    // Only NaN and infinity are refused here. A t outside 0 to 1 is passed on to
    // camera::Interpolate unchanged.
    if (!std::isfinite(t)) return E_INVALIDARG;
    ComPtr<IOsgHostCameraState> from = OwnState(pFrom);
    ComPtr<IOsgHostCameraState> to = OwnState(pTo);
    if (!from || !to) return E_INVALIDARG;
    // The blended pose is complete before Commit starts, so either end may be the live state
    // itself.
    return Root()->Commit(camera::Interpolate(*from->PoseData(), *to->PoseData(), t));
}

HRESULT STDMETHODCALLTYPE CHostCamera::Translate(float dx, float dy, float dz) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::Translate(r->Pose(), dx, dy, dz, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetTargetDistance(float d) {
    CHostView* r = Root();
    CameraPose next;
    // This and SetDistance share one helper and differ only in the flag, so a change to the helper
    // affects both.
    const HRESULT hr = camera::SetDistance(r->Pose(), d, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetDistance(float d) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::SetDistance(r->Pose(), d, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::Roll(float fDegrees) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::Roll(r->Pose(), fDegrees, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::FitSphere(float x, float y, float z, float fRadius) {
    CHostView* r = Root();
    CameraPose next;
    // The margin scales the radius before the fit: with a margin of 1.5, a sphere of radius 10 is
    // fitted as if its radius were 15.
    const HRESULT hr = camera::FitSphere(r->Pose(), x, y, z, fRadius * r->m_fFitMargin, r->Aspect(), &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetViewDirection(float* pDir) {
    if (!pDir) return E_POINTER;
    const CameraPose& p = Root()->Pose();
    // Subtracting and normalizing in double, then narrowing, keeps precision when eye and target
    // are close together but far from the origin. An eye at (0, 0, 10) looking at the origin gives
    // (0, 0, -1).
    osg::Vec3d d = p.target - p.eye;
    d.normalize();
    for (int i = 0; i < 3; ++i) pDir[i] = static_cast<float>(d[i]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetDistance(float* pDistance) {
    if (!pDistance) return E_POINTER;
    const CameraPose& p = Root()->Pose();
    *pDistance = static_cast<float>((p.target - p.eye).length());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetState(IHostCameraState** ppState) {
    return HandOut<IHostCameraState>(&Root()->m_state, ppState);
}

// ---- frame ------------------------------------------------------------------------


HRESULT STDMETHODCALLTYPE CHostFrame::GetMatrix(float* pMatrix) {
    // The discarded Pose() call below is needed: it notices a camera changed outside the host and
    // rewrites m_lastView. Without it the matrix could lag behind the pose that GetEye and
    // GetTarget report.
    if (!pMatrix) return E_POINTER;
    (void)Root()->Pose();
    // OSG keeps the world-to-view transform for row vectors: element (i, k) is
    // world component i of view axis k, the layout the component reads.
    const double* m = Root()->m_lastView.ptr();
    // The caller's buffer must hold 16 floats. With this row-vector layout the translation sits in
    // elements 12 to 14.
    for (int i = 0; i < 16; ++i) pMatrix[i] = static_cast<float>(m[i]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetAspect(float* pAspect) {
    if (!pAspect) return E_POINTER;
    *pAspect = static_cast<float>(Root()->Aspect());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetTarget(float* pV) {
    if (!pV) return E_POINTER;
    ToFloats(Root()->Pose().target, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetEye(float* pV) {
    if (!pV) return E_POINTER;
    ToFloats(Root()->Pose().eye, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetUp(float* pV) {
    if (!pV) return E_POINTER;
    // The up vector is taken from camera::Axes, the axes GetRay also uses, so it agrees with the
    // rays cast for picks.
    ToFloats(camera::Axes(Root()->Pose()).up, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetTarget(float x, float y, float z) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::SetPoint(r->Pose(), x, y, z, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetEye(float x, float y, float z) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::SetPoint(r->Pose(), x, y, z, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetUp(float x, float y, float z) {
    CHostView* r = Root();
    CameraPose next;
    const HRESULT hr = camera::SetUp(r->Pose(), x, y, z, &next);
    // Stricter than the other setters: any code but S_OK, including a success code such as
    // S_FALSE, returns without a commit and reaches the caller.
    if (hr != S_OK) return hr;
    return r->Commit(next);
}

// ---- units and overlay graphics -----------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostUnits::GetUnits(INT* pUnits) {
    if (!pUnits) return E_POINTER;
    *pUnits = Root()->m_iUnits;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostGraphics::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    return Root()->CreateElement(pDesc, pElement);
}
HRESULT STDMETHODCALLTYPE CHostGraphics::DeleteElement(DWORD dwElement) { return Root()->DeleteElement(dwElement); }
HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) {
    // A single value travels as an array of one, so it gets the same checks. For a two-value
    // attribute such as scale, only the first component changes.
    return Root()->SetElementFloats(dwElement, dwAttribute, 1, &fValue);
}
HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount,
                                                          const float* pValues) {
    // The overlay elements are stored in the view; this part only forwards to it, and the view
    // does the checking.
    return Root()->SetElementFloats(dwElement, dwAttribute, nCount, pValues);
}

}  // namespace osghost
