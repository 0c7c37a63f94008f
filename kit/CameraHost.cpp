// The host objects of the kit. One core per CameraHost holds the engine's
// callbacks, the camera, the listeners and the overlay; every COM object holds
// the core, so whatever the component keeps stays usable (answering E_FAIL once
// the CameraHost is gone) until it is released. The core keeps the view and its
// parts so that each query hands out the same objects without allocating.
#include "vantor/kit/CameraHost.h"

#include <atomic>
#include <cstdint>
#include <cfloat>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "vantor/InterfaceMap.h"
#include "vantor/RefCounted.h"
#include "vantor/vantor.h"

// How the kit recognises its own camera-state objects (CopyFrom, Interpolate).
VANTOR_DECLARE_IID(IKitCameraState, 0x0C8F3D51, 0x6A2E, 0x4F7B, 0x9E, 0x14, 0x5B, 0x7C, 0x21, 0xD0, 0x93, 0x6A);
// A foreign IHostCameraState does not answer a query for this interface, which is how the kit
// avoids reading a camera out of an object it did not make.
struct IKitCameraState : IUnknown {
    // The state, valid while the caller holds this interface; null once the host is gone.
    virtual const vantor::kit::Camera* STDMETHODCALLTYPE KitCamera() = 0;
};

namespace vantor {
namespace kit {
namespace {

// One count shared by all hosts, so it stays right even when hosts live on different threads.
std::atomic<LONG> g_cLive{0};

// Counts a host object of the kit for as long as it lives.
struct LiveObject {
    LiveObject() { ++g_cLive; }
    ~LiveObject() { --g_cLive; }
    // A copy would lower the count on destruction without having raised it.
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
};

// p must not be null. The caller receives its own reference and must release it. T is named at the
// call so that an object converts to the wanted interface first.
template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return E_POINTER;
    p->AddRef();
    *pp = p;
    return S_OK;
}

// The state behind a state interface when it is one of the kit's, else null.
const Camera* KitStateOf(IHostCameraState* p, ComPtr<IKitCameraState>& own) {
    // own carries the reference that keeps the state alive, so the caller must hold it as long as
    // it uses the returned pointer.
    if (!p || FAILED(QueryTo(p, own)) || !own) return nullptr;
    return own->KitCamera();
}

// The limit applies per element; with three coordinates a point list stays within 196608 floats.
constexpr DWORD kMaxOverlayPoints = 65536;
// Used twice: as the capacity reserved for the listener list and as the size of NotifyFrame's
// stack array.
constexpr size_t kListenersReserved = 16;

// One line figure of the overlay. It starts hidden and is drawn once SetElementVisible turns it
// on.
struct Element {
    DWORD dwId = 0;
    DWORD nCoordinates = 2;
    // Coordinates lie flat, nCoordinates per point, so the point count is size() / nCoordinates.
    std::vector<float> points;
    bool bVisible = false;
    // pos + point * scale is a fraction of the window; PublishOverlay multiplies it by the window
    // size to get pixels.
    float pos[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float color[3] = {1.0f, 1.0f, 1.0f};
    float fWidth = 1.0f;
};

class CView;
class CCameraObject;
class CLiveState;
class CUnits;
class CGraphics;

}  // namespace

// The shared part of one CameraHost.
class CameraHost::Impl : public LiveObject {
public:
    // With a camera pointer the copy starts filled; with a read callback it is filled by the first
    // Read().
    explicit Impl(Engine engine) : m_engine(std::move(engine)) {
        if (m_engine.pCamera) m_copy = *m_engine.pCamera;
        m_listeners.reserve(kListenersReserved);
    }

    // A plain count, not an atomic one: objects of one host must not be referenced or released
    // from several threads at once.
    void AddRef() { ++m_cRef; }
    void Release() {
        if (--m_cRef == 0) delete this;
    }

    bool Attached() const { return m_bAttached; }
    // The camera, fresh from the engine.
    Camera& Read() {
        // After Detach the last known camera still answers, without touching the engine.
        if (!m_bAttached) return m_copy;
        // Here the caller gets the engine's own camera, so a change through the reference takes
        // effect at once.
        if (m_engine.pCamera) return *m_engine.pCamera;
        // Each call refreshes the one shared copy, so references from earlier calls see the new
        // values. Code that needs two states at once must copy them first.
        if (m_engine.read) m_engine.read(&m_copy);
        return m_copy;
    }
    // Hands a change of Read()'s camera back to the engine.
    void Wrote() {
        // An engine that gave a pointer needs no write: Read() handed out its own camera.
        if (m_bAttached && !m_engine.pCamera && m_engine.write) m_engine.write(m_copy);
    }
    // Runs a verb on the camera; the engine hears of it when it succeeded.
    template <class Fn>
    HRESULT Change(Fn&& fn) {
        if (!m_bAttached) return E_FAIL;
        // The verb works on a freshly read camera, so a change the engine made since the last call
        // is not lost. S_FALSE counts as success and is written back too.
        const HRESULT hr = fn(Read());
        if (SUCCEEDED(hr)) Wrote();
        return hr;
    }

    void Detach();
    void NotifyFrame();
    void PublishOverlay();
    void Redraw(LONG lFlags);

    Engine m_engine;
    // The working copy for engines with callbacks, and the final camera after Detach for both
    // kinds.
    Camera m_copy;
    bool m_bAttached = true;
    // Set by Redraw and cleared when Frame starts; Animating reports it so that a requested frame
    // gets drawn.
    bool m_bRedrawWanted = false;
    // The last positive frame time, in seconds; one sixtieth until the first such frame.
    double m_dLastFrame = 1.0 / 60.0;
    // Minimum above maximum marks an empty box, the state before UpdateBBox finds bounds.
    float m_bboxMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_bboxMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<ComPtr<IHostFrameListener>> m_listeners;
    uint64_t m_nFrames = 0;  // frames the listeners heard of
    std::vector<Element> m_elements;
    // Ids start at 1, and the counter skips 0 when it wraps.
    DWORD m_dwNextElement = 1;
    // Set by changes that affect what is visible; PublishOverlay does nothing without it.
    bool m_bOverlayDirty = false;
    bool m_bBand = false;
    float m_band[4] = {0, 0, 0, 0};
    // Kept between publishes to reuse the memory. The shapes point into this buffer, so they hold
    // good until the next publish rebuilds it.
    std::vector<float> m_shapePoints;
    std::vector<OverlayShape> m_shapes;

    // The parts, kept so that every query answers the same objects.
    CView* m_pView = nullptr;
    // Each of these raw pointers owns the reference its object was created with; Detach gives it
    // back.
    CCameraObject* m_pCamera = nullptr;
    CLiveState* m_pState = nullptr;
    CUnits* m_pUnits = nullptr;
    CGraphics* m_pGraphics = nullptr;
    ComPtr<IVantor> m_pVantor;
    ComPtr<IVantor5> m_pClock;  // the component's frame clock, when it has one

private:
    // Private, so the core can live only on the heap and end through Release.
    ~Impl() = default;
    // The first reference belongs to the CameraHost, whose destructor drops it.
    ULONG m_cRef = 1;
};

namespace {

using Core = CameraHost::Impl;

// A reference to the core, held by every host object.
class CoreRef {
public:
    // p must not be null. The core holds its parts while they hold the core through this, a cycle
    // that lasts until Detach releases the parts.
    explicit CoreRef(Core* p) : m_p(p) { m_p->AddRef(); }
    ~CoreRef() { m_p->Release(); }
    CoreRef(const CoreRef&) = delete;
    CoreRef& operator=(const CoreRef&) = delete;
    Core* operator->() const { return m_p; }
    Core* Get() const { return m_p; }

private:
    Core* m_p;
};

// IHostCameraState with its projection interfaces, over some camera value.
template <class Derived>
class CStateBase : public RefCounted<Derived, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera, IKitCameraState>,
                   public LiveObject {
public:
    explicit CStateBase(Core* pCore) : m_core(pCore) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        const Camera* p = Data();
        // The answer follows the camera's current projection: a state that gave out the
        // perspective interface refuses it once the camera is orthographic. With the host gone,
        // the live state gives neither.
        const bool bPerspective = p && p->projection == Projection::Perspective;
        const bool bOrtho = p && p->projection == Projection::Orthographic;
        return InterfaceMap(riid, ppv)
            .Identity(static_cast<IHostCameraState*>(this))
            .Entry(static_cast<IHostCameraState*>(this))
            .Entry(static_cast<IHostPerspectiveCamera*>(this), bPerspective)
            .Entry(static_cast<IHostOrthoCamera*>(this), bOrtho)
            .Entry(static_cast<IKitCameraState*>(this))
            .Answer();
    }
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override {
        if (!pFrom) return E_POINTER;
        ComPtr<IKitCameraState> own;
        const Camera* from = KitStateOf(pFrom, own);
        // Reached for a state of another implementation and for a live state whose host is gone.
        if (!from) return E_INVALIDARG;
        const Camera copy = *from;  // from may be this state's own camera
        // Derived decides where the value goes: a snapshot stores it, the live state passes it to
        // the engine.
        return static_cast<Derived*>(this)->Assign(copy);
    }
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override;
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override {
        if (!pDegrees) return E_POINTER;
        const Camera* p = Data();
        if (!p) return E_FAIL;
        *pDegrees = p->fFieldOfView;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override {
        if (!pHeight) return E_POINTER;
        const Camera* p = Data();
        if (!p) return E_FAIL;
        *pHeight = p->fHeight;
        return S_OK;
    }
    const Camera* STDMETHODCALLTYPE KitCamera() override { return Data(); }

protected:
    // Null means that the host is gone. Snapshots own their camera and do not return null, so they
    // outlast it.
    const Camera* Data() { return static_cast<Derived*>(this)->Value(); }
    CoreRef m_core;
};

// An independent copy of a camera state.
class CSnapshot final : public CStateBase<CSnapshot> {
public:
    CSnapshot(Core* pCore, const Camera& camera) : CStateBase(pCore), m_camera(camera) {}
    const Camera* Value() const { return &m_camera; }
    HRESULT Assign(const Camera& from) {
        // CopyState leaves the window size this snapshot was made with.
        CopyState(from, m_camera);
        return S_OK;
    }
    // Does not go through the core, so it works after the host is gone, unlike the live state's
    // version.
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override { return kit::SetHeight(m_camera, fHeight); }

private:
    Camera m_camera;
};

// The live camera's state: reads and writes the engine's camera.
class CLiveState final : public CStateBase<CLiveState> {
public:
    using CStateBase::CStateBase;
    // The pointer leads to the camera that Read() returns, which a later read may overwrite;
    // CopyFrom and Interpolate copy the value for that reason.
    const Camera* Value() const { return m_core->Attached() ? &m_core->Read() : nullptr; }
    HRESULT Assign(const Camera& from) {
        return m_core->Change([&](Camera& c) {
            // The live window size survives, so restoring a snapshot taken at another size does
            // not disturb the viewport.
            CopyState(from, c);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override {
        return m_core->Change([&](Camera& c) { return kit::SetHeight(c, fHeight); });
    }
};

// Defined after CSnapshot because it creates one. Cloning a live state freezes the camera as it is
// now; cloning a snapshot gives a second independent copy.
template <class Derived>
HRESULT STDMETHODCALLTYPE CStateBase<Derived>::Clone(IHostCameraState** ppClone) {
    if (!ppClone) return E_POINTER;
    *ppClone = nullptr;
    const Camera* p = Data();
    if (!p) return E_FAIL;
    // The non-throwing new turns lack of memory into an error code, so no exception crosses the
    // COM call.
    CSnapshot* pNew = new (std::nothrow) CSnapshot(m_core.Get(), *p);
    if (!pNew) return E_OUTOFMEMORY;
    *ppClone = pNew;  // its first reference
    return S_OK;
}

// The camera and its frame: one object, so either leads to the other.
class CCameraObject final : public RefCounted<CCameraObject, IHostCamera, IHostCameraFrame>, public LiveObject {
public:
    explicit CCameraObject(Core* pCore) : m_core(pCore) {}

    HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float fDegrees) override {
        // Like the other verbs here, this runs inside Change, which covers the attachment test,
        // the fresh read and the write back.
        return m_core->Change([&](Camera& c) { return kit::RotateAboutTarget(c, x, y, z, fDegrees); });
    }
    HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** ppFrame) override {
        // Clears the caller's pointer before failing, so that it does not keep a stale value.
        if (!m_core->Attached()) return ppFrame ? (*ppFrame = nullptr, E_FAIL) : E_POINTER;
        return HandOut<IHostCameraFrame>(this, ppFrame);
    }
    HRESULT STDMETHODCALLTYPE RotateAboutEye(float x, float y, float z, float fDegrees) override {
        return m_core->Change([&](Camera& c) { return kit::RotateAboutEye(c, x, y, z, fDegrees); });
    }
    HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) override {
        if (!pFrom || !pTo) return E_POINTER;
        // Refused here because the blend itself would take NaN as 0 and infinity as an end point.
        if (!std::isfinite(t)) return E_INVALIDARG;
        ComPtr<IKitCameraState> ownFrom, ownTo;
        const Camera* a = KitStateOf(pFrom, ownFrom);
        const Camera* b = KitStateOf(pTo, ownTo);
        if (!a || !b) return E_INVALIDARG;
        const Camera ca = *a, cb = *b;  // either may be the live camera
        return m_core->Change([&](Camera& c) {
            kit::Interpolate(ca, cb, t, c);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Translate(float dx, float dy, float dz) override {
        return m_core->Change([&](Camera& c) { return kit::Translate(c, dx, dy, dz); });
    }
    HRESULT STDMETHODCALLTYPE SetTargetDistance(float d) override {
        return m_core->Change([&](Camera& c) { return kit::SetTargetDistance(c, d); });
    }
    HRESULT STDMETHODCALLTYPE SetDistance(float d) override {
        return m_core->Change([&](Camera& c) { return kit::SetDistance(c, d); });
    }
    HRESULT STDMETHODCALLTYPE Roll(float fDegrees) override {
        return m_core->Change([&](Camera& c) { return kit::Roll(c, fDegrees); });
    }
    HRESULT STDMETHODCALLTYPE FitSphere(float x, float y, float z, float fRadius) override {
        return m_core->Change([&](Camera& c) { return kit::FitSphere(c, x, y, z, fRadius); });
    }
    HRESULT STDMETHODCALLTYPE GetViewDirection(float* pDir) override {
        return Get(pDir, [&](const Camera& c) { kit::GetViewDirection(c, pDir); });
    }
    HRESULT STDMETHODCALLTYPE GetDistance(float* pDistance) override {
        return Get(pDistance, [&](const Camera& c) { *pDistance = kit::GetDistance(c); });
    }
    HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** ppState) override;

    // IHostCameraFrame
    HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) override {
        return Get(pMatrix, [&](const Camera& c) { kit::GetMatrix(c, pMatrix); });
    }
    HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) override {
        return Get(pAspect, [&](const Camera& c) { *pAspect = kit::GetAspect(c); });
    }
    HRESULT STDMETHODCALLTYPE GetTarget(float* pV) override {
        return Get(pV, [&](const Camera& c) { Copy3(c.target, pV); });
    }
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override {
        return m_core->Change([&](Camera& c) { return kit::SetTarget(c, x, y, z); });
    }
    HRESULT STDMETHODCALLTYPE GetEye(float* pV) override {
        return Get(pV, [&](const Camera& c) { Copy3(c.eye, pV); });
    }
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override {
        return m_core->Change([&](Camera& c) { return kit::SetEye(c, x, y, z); });
    }
    HRESULT STDMETHODCALLTYPE GetUp(float* pV) override {
        // Gives the up squared to the view, not the stored one. Looking along -z, SetUp(0, 1, 1)
        // is followed by GetUp answering (0, 1, 0).
        return Get(pV, [&](const Camera& c) { kit::GetAxes(c, nullptr, pV, nullptr); });
    }
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override {
        return m_core->Change([&](Camera& c) { return kit::SetUp(c, x, y, z); });
    }

private:
    static void Copy3(const float* from, float* to) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    // The shared path of the getters: a null pointer is reported before a missing host, and fn
    // runs with a valid output and a fresh camera.
    template <class T, class Fn>
    HRESULT Get(T* pOut, Fn&& fn) {
        if (!pOut) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        fn(m_core->Read());
        return S_OK;
    }
    CoreRef m_core;
};

class CUnits final : public RefCounted<CUnits, IHostUnitsSource>, public LiveObject {
public:
    explicit CUnits(Core* pCore) : m_core(pCore) {}
    HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) override {
        if (!pUnits) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        *pUnits = m_core->m_engine.iUnits;
        return S_OK;
    }

private:
    CoreRef m_core;
};

// Holds no overlay data itself: the elements live in the core, where CView switches their
// visibility and PublishOverlay draws them.
class CGraphics final : public RefCounted<CGraphics, IHostOverlayGraphics>, public LiveObject {
public:
    explicit CGraphics(Core* pCore) : m_core(pCore) {}

    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override {
        if (!pDesc || !pElement) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        // A line needs two points. The count is checked before the caller's array is read.
        if (pDesc->dwKind != HOST_OVERLAY_KIND_LINES || pDesc->nPoints < 2 || pDesc->nPoints > kMaxOverlayPoints ||
            (pDesc->nCoordinates != 2 && pDesc->nCoordinates != 3) || !pDesc->pPoints)
            return E_INVALIDARG;
        try {
            Element e;
            // The id is taken here but the counter advances after the element is stored, so a
            // failed allocation uses up no id.
            e.dwId = m_core->m_dwNextElement;
            e.nCoordinates = pDesc->nCoordinates;
            // The points are copied, so the caller may free its array after the call.
            e.points.assign(pDesc->pPoints, pDesc->pPoints + static_cast<size_t>(pDesc->nPoints) * pDesc->nCoordinates);
            m_core->m_elements.push_back(std::move(e));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *pElement = m_core->m_dwNextElement++;
        // On wrap-around 0 is skipped, keeping it free from ever naming an element.
        if (m_core->m_dwNextElement == 0) m_core->m_dwNextElement = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override {
        if (!m_core->Attached()) return E_FAIL;
        auto& elements = m_core->m_elements;
        for (auto it = elements.begin(); it != elements.end(); ++it) {
            if (it->dwId != dwElement) continue;
            // Removing a hidden element changes nothing on screen. The engine hears of a visible
            // one at the next publish, not here.
            if (it->bVisible) m_core->m_bOverlayDirty = true;
            elements.erase(it);
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override {
        // A single value sets the first component: for a position that is x, and y keeps its
        // value.
        return SetElementFloats(dwElement, dwAttribute, 1, &fValue);
    }
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override {
        if (!pValues) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        if (nCount < 1) return E_INVALIDARG;
        // The values are checked before the first is stored, so a bad one cannot leave an
        // attribute half changed.
        for (LONG i = 0; i < nCount; ++i)
            if (!std::isfinite(pValues[i])) return E_INVALIDARG;
        Element* e = Find(dwElement);
        if (!e) return E_INVALIDARG;
        // Copies the smaller of the two counts: two values for a colour leave its third component
        // alone, and a fourth is ignored.
        const auto take = [&](float* pTo, LONG n) {
            for (LONG i = 0; i < n && i < nCount; ++i) pTo[i] = pValues[i];
        };
        switch (dwAttribute) {
        case HOST_OVERLAY_ATTR_POSITION: take(e->pos, 2); break;
        case HOST_OVERLAY_ATTR_SCALE: take(e->scale, 2); break;
        case HOST_OVERLAY_ATTR_COLOR: take(e->color, 3); break;
        case HOST_OVERLAY_ATTR_LINE_WIDTH: take(&e->fWidth, 1); break;
        default: return S_OK;  // kept by nobody: the shapes do not use it
        }
        if (e->bVisible) m_core->m_bOverlayDirty = true;
        return S_OK;
    }

    // The pointer holds until an element is added or removed, since either can move the vector's
    // contents.
    Element* Find(DWORD dwElement) {
        for (Element& e : m_core->m_elements)
            if (e.dwId == dwElement) return &e;
        return nullptr;
    }

private:
    CoreRef m_core;
};

// One object carries the view, viewport, listener and overlay interfaces, so a component given the
// view can query it for the rest.
class CView final : public RefCounted<CView, IHostView, IHostViewport, IHostListenerList, IHostOverlay>,
                    public LiveObject {
public:
    explicit CView(Core* pCore) : m_core(pCore) {}

    // IHostView
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) override;
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override {
        if (!pMin || !pMax) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        // Answers what the last UpdateBBox stored and does not ask the engine again; the box may
        // be the empty, inverted one.
        for (int i = 0; i < 3; ++i) pMin[i] = m_core->m_bboxMin[i], pMax[i] = m_core->m_bboxMax[i];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) override;
    HRESULT STDMETHODCALLTYPE UpdateBBox() override {
        Core* c = m_core.Get();
        if (!c->Attached()) return E_FAIL;
        float mn[3], mx[3];
        // mn and mx start out unset and are read only after the callback has reported success.
        if (c->m_engine.bounds && c->m_engine.bounds(mn, mx)) {
            for (int i = 0; i < 3; ++i) c->m_bboxMin[i] = mn[i], c->m_bboxMax[i] = mx[i];
        } else {
            // No bounds resets the box to empty instead of keeping an outdated one, and still
            // counts as success.
            for (int i = 0; i < 3; ++i) c->m_bboxMin[i] = FLT_MAX, c->m_bboxMax[i] = -FLT_MAX;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override {
        if (!m_core->Attached()) return E_FAIL;
        m_core->Redraw(lFlags);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override {
        if (!pPixel || !pPoint || !pNormal) return E_POINTER;
        Core* c = m_core.Get();
        // An engine without a pick callback and a pick that hits nothing give the same E_FAIL,
        // with the outputs untouched.
        if (!c->Attached() || !c->m_engine.pick) return E_FAIL;
        Hit hit{};
        if (!c->m_engine.pick(c->Read(), pPixel->x, pPixel->y, &hit)) return E_FAIL;
        for (int i = 0; i < 3; ++i) pPoint[i] = hit.point[i], pNormal[i] = hit.normal[i];
        return S_OK;
    }

    // IHostViewport
    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) override {
        if (!pValue) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        *pValue = m_core->m_engine.fRenderSetting;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) override;
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) override {
        if (!pWidth || !pHeight) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        // The window size travels in the camera value, so a resize shows as soon as the engine's
        // camera carries it.
        const Camera& c = m_core->Read();
        *pWidth = c.lWidth;
        *pHeight = c.lHeight;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) override {
        if (!pTime1 || !pTime2 || !pNoSample) return E_POINTER;
        Core* c = m_core.Get();
        if (!c->Attached()) return E_FAIL;
        *pTime1 = 0.0;
        *pTime2 = c->m_dLastFrame;
        // Without this callback the pair is 0 and the last frame's length, so their difference is
        // the frame time: about 0.0167 before the first frame.
        if (c->m_engine.frameTimes) c->m_engine.frameTimes(pTime1, pTime2);
        *pNoSample = FALSE;
        return S_OK;
    }
    // Accepted without effect, so a caller that insists on success can go on.
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG) override { return m_core->Attached() ? S_OK : E_FAIL; }
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float, float, float, float) override {
        return m_core->Attached() ? S_OK : E_FAIL;
    }

    // IHostListenerList
    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) override {
        if (!pListener) return E_POINTER;
        if (!m_core->Attached()) return E_FAIL;
        try {
            // The same listener may be added twice; it is then called twice per frame and must be
            // removed twice.
            m_core->m_listeners.emplace_back(pListener);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) override {
        if (!pListener) return E_POINTER;
        // No attachment test: after Detach the list is empty, so a late removal ends in
        // E_INVALIDARG.
        auto& list = m_core->m_listeners;
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Compares interface pointers, so the listener must be removed through the same
            // pointer it was added with.
            if (it->Get() != pListener) continue;
            list.erase(it);
            return S_OK;
        }
        return E_INVALIDARG;
    }

    // IHostOverlay
    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) override;
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) override {
        if (!m_core->Attached()) return E_FAIL;
        for (Element& e : m_core->m_elements) {
            if (e.dwId != dwElement) continue;
            // Setting the state an element already has does not trigger another publish.
            if (e.bVisible != (bVisible != 0)) m_core->m_bOverlayDirty = true;
            e.bVisible = bVisible != 0;
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    CoreRef m_core;
};

HRESULT STDMETHODCALLTYPE CCameraObject::GetState(IHostCameraState** ppState) {
    if (!ppState) return E_POINTER;
    *ppState = nullptr;
    if (!m_core->Attached()) return E_FAIL;
    // Hands out the live state, the same object on each call, which follows the camera. Clone it
    // to keep a moment.
    return HandOut<IHostCameraState>(m_core->m_pState, ppState);
}

HRESULT STDMETHODCALLTYPE CView::GetCameraState(IHostCameraState** ppState) {
    if (!ppState) return E_POINTER;
    *ppState = nullptr;
    if (!m_core->Attached()) return E_FAIL;
    return HandOut<IHostCameraState>(m_core->m_pState, ppState);
}

HRESULT STDMETHODCALLTYPE CView::GetCamera(IHostCamera** ppCamera) {
    if (!ppCamera) return E_POINTER;
    *ppCamera = nullptr;
    if (!m_core->Attached()) return E_FAIL;
    return HandOut<IHostCamera>(m_core->m_pCamera, ppCamera);
}

HRESULT STDMETHODCALLTYPE CView::GetUnitsSource(IHostUnitsSource** ppSource) {
    if (!ppSource) return E_POINTER;
    *ppSource = nullptr;
    if (!m_core->Attached()) return E_FAIL;
    return HandOut<IHostUnitsSource>(m_core->m_pUnits, ppSource);
}

HRESULT STDMETHODCALLTYPE CView::GetGraphics(IHostOverlayGraphics** ppGraphics) {
    if (!ppGraphics) return E_POINTER;
    *ppGraphics = nullptr;
    if (!m_core->Attached()) return E_FAIL;
    return HandOut<IHostOverlayGraphics>(m_core->m_pGraphics, ppGraphics);
}

}  // namespace

void CameraHost::Impl::Detach() {
    // Makes a second call harmless: the parts must not be released twice.
    if (!m_bAttached) return;
    // The last chance to take the engine's camera, since the pointer is dropped below;
    // CurrentCamera and Read() answer from this copy later.
    if (m_engine.pCamera) m_copy = *m_engine.pCamera;
    // Set before anything is released, because a release can run code that calls back into the
    // kit's objects; those calls then get E_FAIL.
    m_bAttached = false;
    m_engine = Engine();
    m_pClock.Reset();
    m_pVantor.Reset();
    // Listeners hold the component, which holds the view: dropping them breaks the cycle.
    std::vector<ComPtr<IHostFrameListener>> listeners;
    // Moved out first: a listener that removes itself while being released finds an empty list,
    // not one that is being cleared.
    listeners.swap(m_listeners);
    listeners.clear();
    m_elements.clear();
    // The parts go with the last reference the component holds.
    if (m_pView) m_pView->Release();
    // The tests cover a constructor that failed part way. Destroying a part drops its reference to
    // the core, so whoever calls Detach must still hold one of its own.
    if (m_pCamera) m_pCamera->Release();
    if (m_pState) m_pState->Release();
    if (m_pUnits) m_pUnits->Release();
    if (m_pGraphics) m_pGraphics->Release();
    m_pView = nullptr;
    m_pCamera = nullptr;
    m_pState = nullptr;
    m_pUnits = nullptr;
    m_pGraphics = nullptr;
}

void CameraHost::Impl::NotifyFrame() {
    // Counted before the calls, since Redraw compares this number to learn whether the listeners
    // were told.
    ++m_nFrames;
    // A copy, so that a listener may remove itself; one removed by another is not
    // called. On the stack, so that a frame drawn inside a listener's call (an
    // immediate Redraw) has its own; the heap only past kListenersReserved.
    ComPtr<IHostFrameListener> local[kListenersReserved];
    std::vector<ComPtr<IHostFrameListener>> more;
    const size_t n = m_listeners.size();
    ComPtr<IHostFrameListener>* calling = local;
    if (n > kListenersReserved) {
        try {
            more.resize(n);
        } catch (const std::bad_alloc&) {
            // Without memory for the copy, this frame goes by without the listeners hearing of it.
            return;
        }
        calling = more.data();
    }
    // Each copied pointer holds a reference, so a listener outlives its own call even when it
    // removes itself. One added during these calls first hears of the next frame.
    for (size_t i = 0; i < n; ++i) calling[i] = m_listeners[i];
    for (size_t i = 0; i < n && m_bAttached; ++i) {
        bool bListed = false;
        for (const ComPtr<IHostFrameListener>& q : m_listeners) bListed = bListed || q.Get() == calling[i].Get();
        if (bListed) (void)calling[i]->FrameEnd(0, 0);
    }
}

void CameraHost::Impl::PublishOverlay() {
    if (!m_bOverlayDirty) return;
    // Cleared before the engine is called, so a change made inside its callback is marked for the
    // next publish.
    m_bOverlayDirty = false;
    if (!m_engine.overlay) return;
    const Camera& camera = Read();
    const float w = static_cast<float>(camera.lWidth), h = static_cast<float>(camera.lHeight);
    // Two passes: first the points (the buffer may grow), then the shapes that point into it.
    m_shapePoints.clear();
    m_shapes.clear();
    for (const Element& e : m_elements) {
        if (!e.bVisible) continue;
        // Of three coordinates the third is skipped: the shapes are flat.
        const size_t n = e.points.size() / e.nCoordinates;
        for (size_t i = 0; i < n; ++i) {
            const float* p = &e.points[i * e.nCoordinates];
            // For example pos 0.5, point 0.1 and scale 1 in a window 800 wide give x = 480.
            m_shapePoints.push_back((e.pos[0] + p[0] * e.scale[0]) * w);
            m_shapePoints.push_back((e.pos[1] + p[1] * e.scale[1]) * h);
        }
    }
    if (m_bBand) {
        const float x0 = m_band[0], y0 = m_band[1], x1 = m_band[2], y1 = m_band[3];
        // Five points, the first repeated to close the rectangle. They are in pixels already, so
        // they are not scaled by the window.
        const float band[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        m_shapePoints.insert(m_shapePoints.end(), band, band + 10);
    }
    // Walks the buffer in the order the first pass filled it; both loops must skip the same
    // elements, or shapes would point at the wrong coordinates.
    size_t at = 0;
    for (const Element& e : m_elements) {
        if (!e.bVisible) continue;
        const int n = static_cast<int>(e.points.size() / e.nCoordinates);
        // The kind follows from the point count: two points make a Crosshair, more make a Pivot.
        OverlayShape s{n == 2 ? OverlayShape::Kind::Crosshair : OverlayShape::Kind::Pivot, &m_shapePoints[at], n,
                       {e.color[0], e.color[1], e.color[2]}, e.fWidth};
        m_shapes.push_back(s);
        at += 2 * static_cast<size_t>(n);
    }
    if (m_bBand) m_shapes.push_back(OverlayShape{OverlayShape::Kind::Band, &m_shapePoints[at], 5, {1.0f, 1.0f, 1.0f}, 1.0f});
    // Also called with a count of 0, which is how the engine learns that the last shape has gone.
    m_engine.overlay(m_shapes.data(), static_cast<int>(m_shapes.size()));
}

void CameraHost::Impl::Redraw(LONG lFlags) {
    // Published first, so that a frame drawn inside the redraw callback shows the current overlay.
    PublishOverlay();
    // Set before the callback: an engine that draws at once calls Frame, which clears it again.
    // Setting it afterwards would leave a request that is already served.
    m_bRedrawWanted = true;
    const bool bImmediate = (lFlags & HOST_REDRAW_IMMEDIATE) != 0;
    const uint64_t nBefore = m_nFrames;
    if (m_engine.redraw) m_engine.redraw((lFlags & HOST_REDRAW_INTERIM) != 0, bImmediate);
    // An engine that drew and called Frame inside its callback has told the listeners already.
    if (bImmediate && m_bAttached && m_nFrames == nBefore) NotifyFrame();
}

CameraHost::CameraHost(Engine engine) {
    // A camera pointer or a read callback is required. The write callback is optional; without it,
    // changes to a callback camera do not reach the engine.
    if (!engine.pCamera && !engine.read) throw std::invalid_argument("vantor::kit::CameraHost: the engine gives no camera");
    m_pImpl = new Impl(std::move(engine));
    try {
        m_pImpl->m_pView = new CView(m_pImpl);
        m_pImpl->m_pCamera = new CCameraObject(m_pImpl);
        m_pImpl->m_pState = new CLiveState(m_pImpl);
        m_pImpl->m_pUnits = new CUnits(m_pImpl);
        m_pImpl->m_pGraphics = new CGraphics(m_pImpl);
    } catch (...) {
        // The destructor does not run when a constructor throws. Detach releases the parts made so
        // far, which hold the core, and Release then drops the host's own reference.
        m_pImpl->Detach();
        m_pImpl->Release();
        throw;
    }
}

CameraHost::~CameraHost() {
    // Objects that the component still holds live on and keep the core; calls that need the engine
    // answer E_FAIL from here on.
    m_pImpl->Detach();
    m_pImpl->Release();
}

// No reference is added: a caller that keeps the view beyond the host must take its own.
IHostView* CameraHost::View() const { return m_pImpl->m_pView; }

HRESULT CameraHost::Bind(IUnknown* pVantor) {
    if (!pVantor) return E_POINTER;
    if (!m_pImpl->Attached()) return E_FAIL;
    ComPtr<IVantor> pNav;
    HRESULT hr = QueryTo(pVantor, pNav);
    if (FAILED(hr)) return hr;
    // The component may query the view and add listeners during this call, so the parts must exist
    // already.
    hr = pNav->SetView3DObjectInterface(static_cast<IHostView*>(m_pImpl->m_pView));
    if (FAILED(hr)) return hr;
    // The engine's frames drive the component's clock (transitions, inertia, auto-rotate).
    ComPtr<IVantor5> pClock;
    // The clock is optional: a component without this interface, or one that refuses the mode, is
    // still bound, and Frame then advances nothing.
    if (SUCCEEDED(QueryTo(pVantor, pClock)) && pClock && FAILED(pClock->SetClockMode(1))) pClock.Reset();
    // Stored after the required steps have succeeded, so a failed Bind keeps the previous
    // binding's pointers.
    m_pImpl->m_pVantor = pNav;
    m_pImpl->m_pClock = pClock;
    return S_OK;
}

HRESULT CameraHost::Unbind() {
    // Drops the host's own references and nothing else: Frame stops advancing the clock, while
    // registered listeners stay on the list.
    m_pImpl->m_pClock.Reset();
    m_pImpl->m_pVantor.Reset();
    return S_OK;
}

void CameraHost::Frame(double dSeconds) {
    Impl* c = m_pImpl;
    if (!c->Attached()) return;
    // A zero, negative or non-finite time still makes a frame, but one in which the clock does not
    // move; m_dLastFrame keeps the last good value.
    if (!(dSeconds > 0.0) || !std::isfinite(dSeconds)) dSeconds = 0.0;
    if (dSeconds > 0.0) c->m_dLastFrame = dSeconds;
    // Cleared before the clock runs, so a redraw requested during this frame survives it and
    // Animating asks for another.
    c->m_bRedrawWanted = false;
    // The clock first: what moves by itself takes its step for this frame.
    if (c->m_pClock) (void)c->m_pClock->Advance(dSeconds);
    if (!c->Attached()) return;
    // Comes after the clock and before the listeners: overlay changes made during the step go out
    // with this frame, those made by a listener with a later publish.
    c->PublishOverlay();
    c->NotifyFrame();
}

bool CameraHost::Animating() const {
    LONG b = 0;
    // Either reason is enough to keep drawing: movement in the component or an open redraw
    // request. Without a clock, or when it fails to answer, the request alone decides.
    if (m_pImpl->m_pClock && SUCCEEDED(m_pImpl->m_pClock->IsAnimating(&b))) return b != 0 || m_pImpl->m_bRedrawWanted;
    return m_pImpl->m_bRedrawWanted;
}

// With a read callback the reference leads to the core's shared copy, which later reads overwrite;
// copy it to keep a state.
const Camera& CameraHost::CurrentCamera() const { return m_pImpl->Read(); }

// Corners are in window pixels, in either order. The shapes go to the engine at once, without
// waiting for Frame, but no redraw is requested.
void CameraHost::SetBand(float x0, float y0, float x1, float y1) {
    Impl* c = m_pImpl;
    c->m_bBand = true;
    c->m_band[0] = x0;
    c->m_band[1] = y0;
    c->m_band[2] = x1;
    c->m_band[3] = y1;
    c->m_bOverlayDirty = true;
    c->PublishOverlay();
}

void CameraHost::ClearBand() {
    Impl* c = m_pImpl;
    // Without a band there is nothing to take away, so repeated calls do not reach the engine.
    if (!c->m_bBand) return;
    c->m_bBand = false;
    c->m_bOverlayDirty = true;
    c->PublishOverlay();
}

// The cores count as well as the COM objects, so 0 means that the hosts are gone and what they
// handed out has been released.
LONG CameraHost::LiveObjects() { return g_cLive.load(); }

}  // namespace kit
}  // namespace vantor
