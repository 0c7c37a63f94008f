/*
 * Puts COM interfaces on the reference host's view, mostly as thin parts that reach shared data
 * through Root(). Camera and frame calls work on the view's one m_model, so a move made through
 * either shows at once in the matrix, the live state and GetRay. Camera states share CStateBase:
 * the live one reads and writes m_model, while a snapshot holds its own CameraData and returns to
 * a pool in the view. The view deletes itself once its live count, its owner and its outstanding
 * snapshots are all gone. Picking and overlay elements are handled in the view itself.
 */
#include "reference/HostObjects.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>

#include "vantor/InterfaceMap.h"

namespace refhost {
namespace {

bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Gives the caller a counted pointer, which the caller must release. pp is tested before AddRef,
// so a null out pointer leaves the count as it was. p itself must not be null.
template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return E_POINTER;
    p->AddRef();
    *pp = p;
    return S_OK;
}

// The host's own state data behind a state interface, or null for a foreign object.
ComPtr<IRefHostCameraState> OwnState(IHostCameraState* p) {
    ComPtr<IRefHostCameraState> own;
    // The result is dropped on purpose: callers test the returned pointer instead.
    if (p) (void)QueryTo(p, own);
    return own;
}

// Inclusive limit for one element. With three coordinates per point it allows 196608 floats, or
// 768 KiB.
constexpr DWORD kMaxOverlayPoints = 65536;
constexpr LONG kMaxAttributeValues = 4096;

}  // namespace

// ---- snapshots --------------------------------------------------------------------

void CHostSnapshot::OnRelease(ULONG cLeft) {
    CHostView* pRoot = Root();
    // The last release parks the snapshot in the view's pool instead of deleting it. This must
    // come before DropLive, which may find nothing left and delete the view, and with it the
    // pooled snapshots including this one. After DropLive neither this nor pRoot may be touched.
    if (cLeft == 0) pRoot->RecycleSnapshot(this);
    pRoot->DropLive();
}

// ---- camera states ----------------------------------------------------------------

template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::QueryInterface(REFIID riid, void** ppv) {
    // The answer depends on the projection at the time of the call: a perspective state offers
    // IHostPerspectiveCamera but not IHostOrthoCamera, and an orthographic one the reverse. For
    // the live state, later queries can therefore answer differently once the projection changes.
    const Projection projection = Data().projection;
    return vantor::InterfaceMap(riid, ppv)
        .Identity(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostPerspectiveCamera*>(this), projection == Projection::Perspective)
        .Entry(static_cast<IHostOrthoCamera*>(this), projection == Projection::Orthographic)
        .Entry(static_cast<IRefHostCameraState*>(this))
        .Answer();
}

// Takes over pose, projection and both projection values together. The source must be one of this
// host's own states, live or snapshot; a foreign implementation gives E_INVALIDARG because its
// data cannot be read through IRefHostCameraState.
template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::CopyFrom(IHostCameraState* pFrom) {
    if (!pFrom) return E_POINTER;
    ComPtr<IRefHostCameraState> from = OwnState(pFrom);
    if (!from) return E_INVALIDARG;
    // Copied by value, so Assign does not read from the storage it overwrites when source and
    // destination are the same state.
    const CameraData data = *from->StateData();
    Assign(data);
    return S_OK;
}

// The result is a snapshot even when called on the live state, so it keeps the present values
// while the camera moves on. NewSnapshot makes no AddRef call; HandOut adds the caller's
// reference. On E_OUTOFMEMORY the out pointer is null.
template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::Clone(IHostCameraState** ppClone) {
    if (!ppClone) return E_POINTER;
    *ppClone = nullptr;
    CHostSnapshot* p = this->Root()->NewSnapshot(Data());
    if (!p) return E_OUTOFMEMORY;
    return HandOut<IHostCameraState>(p, ppClone);
}

// Answers in orthographic projection too, because a state keeps both projection values whichever
// is active.
template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::GetFieldOfView(float* pDegrees) {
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
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::SetHeight(float fHeight) { return SetOrthoHeight(fHeight); }

// The member templates are defined in this source file, so both instantiations are made here for
// other translation units to link against.
template class CStateBase<CHostLiveState>;
template class CStateBase<CHostSnapshot>;

const CameraData& CHostLiveState::Data() const { return Root()->m_model.Data(); }
// Goes straight into the model without validation, so data must already be a valid state.
void CHostLiveState::Assign(const CameraData& data) { Root()->m_model.Assign(data); }
HRESULT CHostLiveState::SetOrthoHeight(float fHeight) { return Root()->m_model.SetOrthoHeight(fHeight); }

// Needs no upper test: a finite float is never above FLT_MAX, the model's own limit for the
// height.
HRESULT CHostSnapshot::SetOrthoHeight(float fHeight) {
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    m_data.orthoHeight = fHeight;
    return S_OK;
}

// ---- camera -----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutTarget(float x, float y, float z, float fDegrees) {
    return Root()->m_model.RotateAboutTarget(x, y, z, fDegrees);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetFrame(IHostCameraFrame** ppFrame) {
    return HandOut<IHostCameraFrame>(&Root()->m_frame, ppFrame);
}

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutEye(float x, float y, float z, float fDegrees) {
    return Root()->m_model.RotateAboutEye(x, y, z, fDegrees);
}

// Blends two states into the live camera. All arguments are checked before the model is touched,
// and the blend is formed in a local, so either input may be the live state itself. A finite t
// outside [0, 1] is clamped: 1.5 gives pTo exactly.
HRESULT STDMETHODCALLTYPE CHostCamera::Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) {
    if (!pFrom || !pTo) return E_POINTER;
    if (!std::isfinite(t)) return E_INVALIDARG;
    ComPtr<IRefHostCameraState> from = OwnState(pFrom);
    ComPtr<IRefHostCameraState> to = OwnState(pTo);
    if (!from || !to) return E_INVALIDARG;
    CameraData blend;
    CCameraModel::Interpolate(*from->StateData(), *to->StateData(), t, &blend);
    Root()->m_model.Assign(blend);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::Translate(float dx, float dy, float dz) {
    return Root()->m_model.Translate(dx, dy, dz);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetTargetDistance(float d) {
    return Root()->m_model.SetTargetDistance(d);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetDistance(float d) { return Root()->m_model.SetDistance(d); }

HRESULT STDMETHODCALLTYPE CHostCamera::Roll(float fDegrees) { return Root()->m_model.Roll(fDegrees); }

// An installed m_fitSphere callback replaces the model's fit entirely and its result is passed on.
// Otherwise the width is converted before dividing, so an 800 by 600 window gives 1.333 and not
// the integer 1.
HRESULT STDMETHODCALLTYPE CHostCamera::FitSphere(float x, float y, float z, float fRadius) {
    CHostView* pRoot = Root();
    if (pRoot->m_fitSphere) return pRoot->m_fitSphere(x, y, z, fRadius);
    return pRoot->m_model.FitSphere(x, y, z, fRadius, static_cast<double>(pRoot->m_lWidth) / pRoot->m_lHeight);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetViewDirection(float* pDir) {
    if (!pDir) return E_POINTER;
    Root()->m_model.ViewDirection().ToFloats(pDir);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetDistance(float* pDistance) {
    if (!pDistance) return E_POINTER;
    *pDistance = static_cast<float>(Root()->m_model.Distance());
    return S_OK;
}

// Hands out the live state, the same object as CHostView::GetCameraState, so its values follow the
// camera. Clone it to hold a pose.
HRESULT STDMETHODCALLTYPE CHostCamera::GetState(IHostCameraState** ppState) {
    return HandOut<IHostCameraState>(&Root()->m_state, ppState);
}

// ---- frame ------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostFrame::GetMatrix(float* pMatrix) {
    if (!pMatrix) return E_POINTER;
    Root()->m_model.GetMatrix(pMatrix);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetAspect(float* pAspect) {
    if (!pAspect) return E_POINTER;
    *pAspect = Root()->Aspect();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetTarget(float* pV) {
    if (!pV) return E_POINTER;
    Root()->m_model.Data().target.ToFloats(pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetTarget(float x, float y, float z) {
    return Root()->m_model.SetTarget(x, y, z);
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetEye(float* pV) {
    if (!pV) return E_POINTER;
    Root()->m_model.Data().eye.ToFloats(pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetEye(float x, float y, float z) {
    return Root()->m_model.SetEye(x, y, z);
}

// Reports the up axis of the view basis, not the stored up vector. With the eye at (0, 0, 10), the
// target at the origin and an up of (0, 1, 1) set, it gives (0, 1, 0).
HRESULT STDMETHODCALLTYPE CHostFrame::GetUp(float* pV) {
    if (!pV) return E_POINTER;
    Root()->m_model.Basis().up.ToFloats(pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetUp(float x, float y, float z) { return Root()->m_model.SetUp(x, y, z); }

// ---- units and overlay graphics -------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostUnits::GetUnits(INT* pUnits) {
    if (!pUnits) return E_POINTER;
    *pUnits = Root()->m_iUnits;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostGraphics::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    return Root()->CreateElement(pDesc, pElement);
}

HRESULT STDMETHODCALLTYPE CHostGraphics::DeleteElement(DWORD dwElement) {
    return Root()->DeleteElement(dwElement);
}

// Stored as an array of one, which replaces a longer array held under the same attribute.
HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) {
    return Root()->SetElementFloats(dwElement, dwAttribute, 1, &fValue);
}

HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount,
                                                          const float* pValues) {
    return Root()->SetElementFloats(dwElement, dwAttribute, nCount, pValues);
}

// ---- view: lifetime ---------------------------------------------------------------

CHostView::CHostView(CReferenceHost* pOwner)
    : CPart(this),
      m_pOwner(pOwner),
      m_camera(this),
      m_frame(this),
      m_state(this),
      m_units(this),
      m_graphics(this) {
    m_scene.ComputeBounds(m_bboxMin, m_bboxMax);
    // Lets the first eight listeners be added without growing the vector.
    m_listeners.reserve(8);
}

CHostView::~CHostView() {
    // Frees the pooled snapshots only. None can still be in a caller's hands, because
    // DestroyIfUnused waits for m_cSnapshots to reach 0. The next link is read before its node is
    // deleted.
    while (CHostSnapshot* p = m_pFreeSnapshots) {
        m_pFreeSnapshots = p->m_pNextFree;
        delete p;
    }
}

// Any of the three holds keeps the view alive: live references, the owner, or snapshots handed
// out. This may delete the view, so callers must not use a member afterwards.
void CHostView::DestroyIfUnused() {
    if (m_cLive == 0 && !m_bOwned && m_cSnapshots == 0) delete this;
}

void CHostView::DropLive() {
    --m_cLive;
    DestroyIfUnused();
}

void CHostView::Shutdown() {
    // Listeners are released first: a listener's release may call back into the view.
    std::vector<ComPtr<IHostFrameListener>> listeners;
    // After the swap a call back into AddListener or RemoveListener works on the empty member
    // list, not on the vector being cleared. m_bOwned is still set during the releases, so a live
    // count falling to 0 there cannot delete the view midway.
    listeners.swap(m_listeners);
    listeners.clear();
    // Outside references may keep the view alive after its host, so the callbacks are dropped
    // here. Redraw and FitSphere test them before calling.
    m_render = nullptr;
    m_onFrame = nullptr;
    m_fitSphere = nullptr;
    m_pOwner = nullptr;
    m_bOwned = false;
    DestroyIfUnused();
}

// Takes the head of the free list, or allocates when the list is empty; null means out of memory.
// A reused snapshot has its old camera data overwritten in full. m_cSnapshots counts those handed
// out, not those in the pool.
CHostSnapshot* CHostView::NewSnapshot(const CameraData& data) {
    CHostSnapshot* p = m_pFreeSnapshots;
    if (p) {
        m_pFreeSnapshots = p->m_pNextFree;
        p->m_pNextFree = nullptr;
    } else {
        p = new (std::nothrow) CHostSnapshot(this);
        if (!p) return nullptr;
    }
    p->m_data = data;
    ++m_cSnapshots;
    return p;
}

void CHostView::RecycleSnapshot(CHostSnapshot* pSnapshot) {
    pSnapshot->m_pNextFree = m_pFreeSnapshots;
    m_pFreeSnapshots = pSnapshot;
    --m_cSnapshots;
    // The snapshot's reference still counts as live here; DropLive follows.
}

// ---- view: IHostView --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetCameraState(IHostCameraState** ppState) {
    return HandOut<IHostCameraState>(&m_state, ppState);
}

// Returns the stored box without computing it; UpdateBBox recomputes it from the scene.
HRESULT STDMETHODCALLTYPE CHostView::GetBBox(float* pMin, float* pMax) {
    if (!pMin || !pMax) return E_POINTER;
    for (int a = 0; a < 3; ++a) {
        pMin[a] = m_bboxMin[a];
        pMax[a] = m_bboxMax[a];
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetCamera(IHostCamera** ppCamera) { return HandOut<IHostCamera>(&m_camera, ppCamera); }

HRESULT STDMETHODCALLTYPE CHostView::UpdateBBox() {
    m_scene.ComputeBounds(m_bboxMin, m_bboxMax);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Redraw(LONG lFlags) {
    ++m_nFrames;
    m_lLastRedrawFlags = lFlags;
    // The steady clock does not jump when the system time is adjusted.
    const auto start = std::chrono::steady_clock::now();
    if (m_render) m_render(lFlags);
    if (m_onFrame) m_onFrame(lFlags);
    // The time is in seconds and covers the render and frame callbacks, but not the listeners
    // called below. With measuring off, the earlier values stay in place.
    if (m_bMeasureFrameTimes) {
        m_dFrameTime1 = 0.0;
        m_dFrameTime2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_bNoSample = FALSE;
    }

    // Can report E_OUTOFMEMORY when more than 16 listeners need a heap copy; the callbacks have
    // already run by then.
    return CallFrameListeners(m_listeners);
}

// Turns a window position in pixels, measured from the top left corner, into a world ray with a
// unit direction. Perspective rays all start at the eye and fan out; orthographic rays share one
// direction and start at shifted points on the plane through the eye. Width and height must not be
// 0.
void CHostView::GetRay(double dX, double dY, float* pOrigin, float* pDir) const {
    const CameraData& d = m_model.Data();
    const ViewBasis b = m_model.Basis();
    const double aspect = static_cast<double>(m_lWidth) / m_lHeight;
    const double sx = 2.0 * dX / m_lWidth - 1.0;   // -1 left edge, +1 right edge
    const double sy = 1.0 - 2.0 * dY / m_lHeight;  // +1 top edge, -1 bottom edge
    DVec3 origin;
    DVec3 dir;
    if (d.projection == Projection::Perspective) {
        // Half the view height at distance 1 from the eye. For 45 degrees, 800 by 600 and position
        // (600, 150), sx and sy are both 0.5 and th is 0.414, so the direction before normalising
        // is one forward, 0.276 right and 0.207 up.
        const double th = std::tan(0.5 * d.fov * kDegToRad);
        origin = d.eye;
        dir = Normalized(-b.back + b.right * (sx * th * aspect) + b.up * (sy * th));
    } else {
        // With a height of 10 and an aspect of 4/3, the top edge lies 5 units above the eye and
        // the right edge 6.67 units to its right.
        const double halfH = 0.5 * d.orthoHeight;
        origin = d.eye + b.right * (sx * halfH * aspect) + b.up * (sy * halfH);
        dir = -b.back;
    }
    origin.ToFloats(pOrigin);
    dir.ToFloats(pDir);
}

HRESULT CHostView::PickAt(LONG x, LONG y, float* pPoint, float* pNormal) {
    if (!pPoint || !pNormal) return E_POINTER;
    // Runs before each cast so that the scene has its hierarchy. Any failure is reported as
    // E_OUTOFMEMORY.
    if (FAILED(m_scene.Build())) return E_OUTOFMEMORY;
    float origin[3];
    float dir[3];
    // The half steps aim through the pixel's centre: in an 800 wide window, column 0 gives sx =
    // -0.99875 rather than the edge at -1.
    GetRay(x + 0.5, y + 0.5, origin, dir);
    RayHit hit;
    // There is no far limit. A miss gives E_FAIL and leaves both outputs unwritten.
    if (!m_scene.Intersect(origin, dir, std::numeric_limits<float>::infinity(), &hit)) return E_FAIL;
    for (int a = 0; a < 3; ++a) {
        pPoint[a] = hit.point[a];
        pNormal[a] = hit.normal[a];
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Pick(const POINT* pPixel, float* pPoint, float* pNormal) {
    if (!pPixel) return E_POINTER;
    return PickAt(pPixel->x, pPixel->y, pPoint, pNormal);
}

// ---- view: IHostViewport ----------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetRenderSetting(float* pValue) {
    if (!pValue) return E_POINTER;
    *pValue = m_fRenderSetting;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetUnitsSource(IHostUnitsSource** ppSource) {
    if (!ppSource) return E_POINTER;
    if (!m_bUnitsAvailable) {
        *ppSource = nullptr;
        return E_FAIL;
    }
    return HandOut<IHostUnitsSource>(&m_units, ppSource);
}

HRESULT STDMETHODCALLTYPE CHostView::GetWindowSize(LONG* pWidth, LONG* pHeight) {
    if (!pWidth || !pHeight) return E_POINTER;
    *pWidth = m_lWidth;
    *pHeight = m_lHeight;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) {
    if (!pTime1 || !pTime2 || !pNoSample) return E_POINTER;
    *pTime1 = m_dFrameTime1;
    *pTime2 = m_dFrameTime2;
    *pNoSample = m_bNoSample;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::SetNotifyDMSinks(LONG bNotify) {
    m_lNotifyDMSinks = bNotify;
    ++m_nNotifyDMSinksCalls;
    return S_OK;
}

// Records the window and counts the call without moving the camera, then answers with the preset
// m_hrPrepareZoomWindow. Non-finite input is refused before anything is recorded.
HRESULT STDMETHODCALLTYPE CHostView::PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) {
    if (!AllFinite(fTop, fLeft, fBottom) || !std::isfinite(fRight)) return E_INVALIDARG;
    ++m_nPrepareZoomWindowCalls;
    m_fZoomWindow[0] = fTop;
    m_fZoomWindow[1] = fLeft;
    m_fZoomWindow[2] = fBottom;
    m_fZoomWindow[3] = fRight;
    return m_hrPrepareZoomWindow;
}

// ---- view: IHostListenerList ----------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::AddListener(IHostFrameListener* pListener) {
    return AddFrameListener(m_listeners, pListener);
}

HRESULT STDMETHODCALLTYPE CHostView::RemoveListener(IHostFrameListener* pListener) {
    return RemoveFrameListener(m_listeners, pListener);
}

// ---- view: IHostOverlay and the element store -----------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetGraphics(IHostOverlayGraphics** ppGraphics) {
    return HandOut<IHostOverlayGraphics>(&m_graphics, ppGraphics);
}

HRESULT STDMETHODCALLTYPE CHostView::SetElementVisible(DWORD dwElement, LONG bVisible) {
    OverlayRecord* pRecord = FindElement(dwElement);
    if (!pRecord) return E_INVALIDARG;
    pRecord->element.bVisible = bVisible != 0;
    return S_OK;
}

// Linear search by handle; null when no element has it. Do not keep the pointer across
// CreateElement or DeleteElement, which change the container.
OverlayRecord* CHostView::FindElement(DWORD dwElement) {
    for (auto& r : m_elements)
        if (r.dwId == dwElement) return &r;
    return nullptr;
}

const OverlayRecord* CHostView::FindElement(DWORD dwElement) const {
    for (const auto& r : m_elements)
        if (r.dwId == dwElement) return &r;
    return nullptr;
}

HRESULT CHostView::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    if (!pDesc || !pElement) return E_POINTER;
    if (pDesc->dwKind != HOST_OVERLAY_KIND_LINES) return E_INVALIDARG;
    if (pDesc->nCoordinates < 2 || pDesc->nCoordinates > 3) return E_INVALIDARG;
    if (pDesc->nPoints < 2 || pDesc->nPoints > kMaxOverlayPoints) return E_INVALIDARG;
    if (!pDesc->pPoints) return E_POINTER;
    // Widened before multiplying; the checks above bound it to 196608.
    const size_t nValues = size_t(pDesc->nPoints) * pDesc->nCoordinates;
    for (size_t i = 0; i < nValues; ++i)
        if (!std::isfinite(pDesc->pPoints[i])) return E_INVALIDARG;
    // Handles are never 0 and not reused while an element holds them.
    while (m_dwNextElement == 0 || FindElement(m_dwNextElement)) ++m_dwNextElement;
    // The record is completed before it is appended and the counter advances only after success,
    // so a failed allocation uses up no handle. When the counter wraps past its largest value to
    // 0, the loop above steps over 0 at the next call.
    try {
        OverlayRecord r;
        r.dwId = m_dwNextElement;
        r.element.dwKind = pDesc->dwKind;
        r.element.nCoordinates = pDesc->nCoordinates;
        r.element.points.assign(pDesc->pPoints, pDesc->pPoints + nValues);
        m_elements.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *pElement = m_dwNextElement++;
    return S_OK;
}

HRESULT CHostView::DeleteElement(DWORD dwElement) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->dwId == dwElement) {
            m_elements.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// Replaces all values of one attribute, adding the attribute on first use. A count of 0 is allowed
// with a null pValues and leaves the attribute present but empty. Attribute ids are not checked
// against a list.
HRESULT CHostView::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) {
    if (nCount < 0 || nCount > kMaxAttributeValues) return E_INVALIDARG;
    if (nCount > 0 && !pValues) return E_POINTER;
    OverlayRecord* pRecord = FindElement(dwElement);
    if (!pRecord) return E_INVALIDARG;
    try {
        OverlayAttribute* pAttr = nullptr;
        for (auto& a : pRecord->attributes)
            if (a.dwId == dwAttribute) pAttr = &a;
        if (!pAttr) {
            pRecord->attributes.emplace_back();
            pAttr = &pRecord->attributes.back();
            pAttr->dwId = dwAttribute;
        }
        // Same-sized updates reuse the storage.
        pAttr->values.assign(pValues, pValues + nCount);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace refhost
