#include "osg/OsgHost.h"

#include <osg/BlendFunc>
#include <osg/ComputeBoundsVisitor>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/LineWidth>
#include <osg/Texture2D>
#include <osg/Timer>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/Viewer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/InterfaceMap.h"
#include "vantor_platform.h"

// Private interface by which the host recognises its own camera-state objects.
VANTOR_DECLARE_IID(IOsgHostCameraState, 0x6C1E52B0, 0x2F43, 0x4B7A, 0x9E, 0x0D, 0x51, 0x8A, 0x37, 0xC2, 0x94, 0x6B);
struct IOsgHostCameraState : IUnknown {
    virtual const osghost::CameraPose* STDMETHODCALLTYPE PoseData() = 0;
};

using vantor::ComPtr;
using vantor::QueryTo;

namespace osghost {
namespace {

bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return E_POINTER;
    p->AddRef();
    *pp = p;
    return S_OK;
}

template <class I>
HRESULT QuerySingle(I* self, REFIID riid, void** ppv) {
    return vantor::InterfaceMap(riid, ppv).Identity(self).Entry(self).Answer();
}

ComPtr<IOsgHostCameraState> OwnState(IHostCameraState* p) {
    ComPtr<IOsgHostCameraState> own;
    if (p) (void)QueryTo(p, own);
    return own;
}

constexpr DWORD kMaxOverlayPoints = 65536;
constexpr LONG kMaxAttributeValues = 4096;
// A pause longer than this between two frames is not a frame time.
constexpr double kMaxFrameGap = 0.25;

}  // namespace

class CHostView;

class CRefCount {
public:
    explicit CRefCount(CHostView* pRoot) : m_pRoot(pRoot) {}
    ULONG Add();
    ULONG Drop(bool* pbLast);
    CHostView* Root() const { return m_pRoot; }

private:
    CHostView* m_pRoot;
    ULONG m_cRef = 0;
};

class CStateBase : public IHostCameraState, public IHostPerspectiveCamera, public IHostOrthoCamera, public IOsgHostCameraState {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override;
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override;
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override;
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override;
    const CameraPose* STDMETHODCALLTYPE PoseData() override { return &Data(); }

protected:
    explicit CStateBase(CHostView* pRoot) : m_pRoot(pRoot) {}
    ~CStateBase() = default;
    virtual const CameraPose& Data() = 0;
    virtual HRESULT Assign(const CameraPose& pose) = 0;
    CHostView* m_pRoot;
};

class CHostLiveState final : public CStateBase {
public:
    explicit CHostLiveState(CHostView* pRoot) : CStateBase(pRoot), m_count(pRoot) {}
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;

private:
    const CameraPose& Data() override;
    HRESULT Assign(const CameraPose& pose) override;
    CRefCount m_count;
};

class CHostSnapshot final : public CStateBase {
public:
    explicit CHostSnapshot(CHostView* pRoot) : CStateBase(pRoot), m_count(pRoot) {}
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;
    CameraPose m_pose;
    CHostSnapshot* m_pNextFree = nullptr;

private:
    const CameraPose& Data() override { return m_pose; }
    HRESULT Assign(const CameraPose& pose) override {
        m_pose = pose;
        return S_OK;
    }
    CRefCount m_count;
};

class CHostCamera final : public IHostCamera {
public:
    explicit CHostCamera(CHostView* pRoot) : m_count(pRoot) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return QuerySingle<IHostCamera>(this, riid, ppv); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float fDegrees) override;
    HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** ppFrame) override;
    HRESULT STDMETHODCALLTYPE RotateAboutEye(float x, float y, float z, float fDegrees) override;
    HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) override;
    HRESULT STDMETHODCALLTYPE Translate(float dx, float dy, float dz) override;
    HRESULT STDMETHODCALLTYPE SetTargetDistance(float d) override;
    HRESULT STDMETHODCALLTYPE SetDistance(float d) override;
    HRESULT STDMETHODCALLTYPE Roll(float fDegrees) override;
    HRESULT STDMETHODCALLTYPE FitSphere(float x, float y, float z, float fRadius) override;
    HRESULT STDMETHODCALLTYPE GetViewDirection(float* pDir) override;
    HRESULT STDMETHODCALLTYPE GetDistance(float* pDistance) override;
    HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** ppState) override;

private:
    CRefCount m_count;
};

class CHostFrame final : public IHostCameraFrame {
public:
    explicit CHostFrame(CHostView* pRoot) : m_count(pRoot) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return QuerySingle<IHostCameraFrame>(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) override;
    HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) override;
    HRESULT STDMETHODCALLTYPE GetTarget(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetEye(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetUp(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override;

private:
    CRefCount m_count;
};

class CHostUnits final : public IHostUnitsSource {
public:
    explicit CHostUnits(CHostView* pRoot) : m_count(pRoot) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return QuerySingle<IHostUnitsSource>(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) override;

private:
    CRefCount m_count;
};

class CHostGraphics final : public IHostOverlayGraphics {
public:
    explicit CHostGraphics(CHostView* pRoot) : m_count(pRoot) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return QuerySingle<IHostOverlayGraphics>(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override;
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override;
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override;
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override;

private:
    CRefCount m_count;
};

struct OverlayRecord {
    DWORD dwId = 0;
    DWORD nCoordinates = 0;
    std::vector<float> points;
    bool bVisible = false;
    float pos[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float color[3] = {1.0f, 1.0f, 1.0f};
    float fWidth = 1.0f;
};

class CHostView final : public IHostView, public IHostViewport, public IHostListenerList, public IHostOverlay {
public:
    explicit CHostView(osgViewer::View* pView);
    CHostView(const CHostView&) = delete;
    CHostView& operator=(const CHostView&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) override {
        return HandOut<IHostCameraState>(&m_state, ppState);
    }
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override;
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) override { return HandOut<IHostCamera>(&m_camera, ppCamera); }
    HRESULT STDMETHODCALLTYPE UpdateBBox() override;
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override;
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override;

    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) override;
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) override {
        return HandOut<IHostUnitsSource>(&m_units, ppSource);
    }
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) override;
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) override;
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG bNotify) override {
        m_lNotifyDMSinks = bNotify;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override;

    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) override;

    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) override {
        return HandOut<IHostOverlayGraphics>(&m_graphics, ppGraphics);
    }
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) override;

    // ---- inside the host -------------------------------------------------------
    void AddLive() { ++m_cLive; }
    void DropLive() {
        --m_cLive;
        DestroyIfUnused();
    }
    void NoteOverRelease() { ++m_cOverRelease; }
    void Shutdown();
    CHostSnapshot* NewSnapshot(const CameraPose& pose);
    void RecycleSnapshot(CHostSnapshot* p);

    // The pose, read back from the OSG camera if someone else changed it.
    const CameraPose& Pose();
    // Validates next and writes it to the OSG camera; E_INVALIDARG changes nothing.
    HRESULT Commit(CameraPose next);
    LONG Width() const;
    LONG Height() const;
    double Aspect() const { return static_cast<double>(Width()) / static_cast<double>(Height()); }
    void GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir);
    HRESULT PickAt(LONG x, LONG y, float* pPoint, float* pNormal);
    void Frame();
    HRESULT CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement);
    HRESULT DeleteElement(DWORD dwElement);
    HRESULT SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues);
    OverlayRecord* FindElement(DWORD dwElement);
    void ComputeBounds();
    // Writes the pose and the projection (this view's aspect and depth range) to the OSG camera.
    void WriteCamera();

    osg::ref_ptr<osgViewer::View> m_view;
    CHostCamera m_camera;
    CHostFrame m_frame;
    CHostLiveState m_state;
    CHostUnits m_units;
    CHostGraphics m_graphics;

    CameraPose m_pose;
    osg::Matrixd m_lastView;
    osg::Matrixd m_lastProjection;
    float m_bboxMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_bboxMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    LONG m_lWidth = 640;
    LONG m_lHeight = 480;
    INT m_iUnits = 0;
    LONG m_lNotifyDMSinks = 0;
    float m_fZoomWindow[4] = {0, 0, 0, 0};
    float m_fFitMargin = 1.0f;  // FitSphere grows the sphere by this factor
    double m_dFrameTime = 1.0 / 60.0;
    double m_dLastStamp = -1.0;
    uint64_t m_nFrames = 0;
    bool m_bInFrame = false;
    bool m_bRedrawAsked = false;
    std::function<void()> m_frameFunction;
    std::function<void()> m_observer;
    std::vector<ComPtr<IHostFrameListener>> m_listeners;
    std::vector<OverlayRecord> m_elements;
    DWORD m_dwNextElement = 1;
    bool m_bOverlayDirty = true;

    // HUD: overlay lines and the band, over the scene.
    osg::ref_ptr<osg::Camera> m_hud;
    osg::ref_ptr<osg::Group> m_overlayGroup;
    osg::ref_ptr<osg::Geode> m_bandGeode;
    osg::ref_ptr<osg::Image> m_bandImage;
    HWND m_hBand = nullptr;

    LONG m_cLive = 0;
    LONG m_cOverRelease = 0;
    LONG m_cSnapshots = 0;

private:
    ~CHostView();
    void DestroyIfUnused() {
        if (m_cLive == 0 && !m_bOwned && m_cSnapshots == 0) delete this;
    }
    void SetDepthRange(osg::Matrixd* pProjection);
    void BuildHud();
    void UpdateHud();
    void UpdateBand();
    void CallListeners();

    CRefCount m_count;
    bool m_bOwned = true;
    CHostSnapshot* m_pFreeSnapshots = nullptr;
};

// ---- reference counts -------------------------------------------------------------

ULONG CRefCount::Add() {
    m_pRoot->AddLive();
    return ++m_cRef;
}

ULONG CRefCount::Drop(bool* pbLast) {
    *pbLast = false;
    if (m_cRef == 0) {
        m_pRoot->NoteOverRelease();
        return 0;
    }
    const ULONG c = --m_cRef;
    *pbLast = c == 0;
    return c;
}

// Dropping a reference may end the view, so nothing is touched after it.
#define OSGHOST_PART_RELEASE(Class)                       \
    ULONG STDMETHODCALLTYPE Class::Release() {            \
        bool bLast;                                       \
        const ULONG c = m_count.Drop(&bLast);             \
        if (c != 0 || bLast) m_count.Root()->DropLive();  \
        return c;                                         \
    }
OSGHOST_PART_RELEASE(CHostLiveState)
OSGHOST_PART_RELEASE(CHostCamera)
OSGHOST_PART_RELEASE(CHostFrame)
OSGHOST_PART_RELEASE(CHostUnits)
OSGHOST_PART_RELEASE(CHostGraphics)
#undef OSGHOST_PART_RELEASE

ULONG STDMETHODCALLTYPE CHostView::Release() {
    bool bLast;
    const ULONG c = m_count.Drop(&bLast);
    if (c != 0 || bLast) DropLive();
    return c;
}

ULONG STDMETHODCALLTYPE CHostSnapshot::Release() {
    bool bLast;
    const ULONG c = m_count.Drop(&bLast);
    if (c == 0 && !bLast) return 0;
    CHostView* pRoot = m_pRoot;
    if (bLast) pRoot->RecycleSnapshot(this);
    pRoot->DropLive();
    return c;
}

// ---- camera states ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CStateBase::QueryInterface(REFIID riid, void** ppv) {
    // The projection interfaces follow the state's projection.
    return vantor::InterfaceMap(riid, ppv)
        .Identity(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostCameraState*>(this))
        .EntryIf(static_cast<IHostPerspectiveCamera*>(this), [this] { return !Data().bOrtho; })
        .EntryIf(static_cast<IHostOrthoCamera*>(this), [this] { return Data().bOrtho; })
        .Entry(static_cast<IOsgHostCameraState*>(this))
        .Answer();
}

HRESULT STDMETHODCALLTYPE CStateBase::CopyFrom(IHostCameraState* pFrom) {
    if (!pFrom) return E_POINTER;
    ComPtr<IOsgHostCameraState> from = OwnState(pFrom);
    if (!from) return E_INVALIDARG;
    const CameraPose pose = *from->PoseData();
    return Assign(pose);
}

HRESULT STDMETHODCALLTYPE CStateBase::Clone(IHostCameraState** ppClone) {
    if (!ppClone) return E_POINTER;
    *ppClone = nullptr;
    CHostSnapshot* p = m_pRoot->NewSnapshot(Data());
    if (!p) return E_OUTOFMEMORY;
    return HandOut<IHostCameraState>(p, ppClone);
}

HRESULT STDMETHODCALLTYPE CStateBase::GetFieldOfView(float* pDegrees) {
    if (!pDegrees) return E_POINTER;
    *pDegrees = static_cast<float>(Data().fov);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CStateBase::GetHeight(float* pHeight) {
    if (!pHeight) return E_POINTER;
    *pHeight = static_cast<float>(Data().orthoHeight);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CStateBase::SetHeight(float fHeight) {
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    CameraPose next = Data();
    next.orthoHeight = fHeight;
    return Assign(next);
}

const CameraPose& CHostLiveState::Data() { return m_pRoot->Pose(); }
HRESULT CHostLiveState::Assign(const CameraPose& pose) { return m_pRoot->Commit(pose); }

// ---- camera -----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutTarget(float x, float y, float z, float fDegrees) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::Rotate(r->Pose(), x, y, z, fDegrees, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::RotateAboutEye(float x, float y, float z, float fDegrees) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::Rotate(r->Pose(), x, y, z, fDegrees, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetFrame(IHostCameraFrame** ppFrame) {
    return HandOut<IHostCameraFrame>(&m_count.Root()->m_frame, ppFrame);
}

HRESULT STDMETHODCALLTYPE CHostCamera::Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) {
    if (!pFrom || !pTo) return E_POINTER;
    if (!std::isfinite(t)) return E_INVALIDARG;
    ComPtr<IOsgHostCameraState> from = OwnState(pFrom);
    ComPtr<IOsgHostCameraState> to = OwnState(pTo);
    if (!from || !to) return E_INVALIDARG;
    return m_count.Root()->Commit(camera::Interpolate(*from->PoseData(), *to->PoseData(), t));
}

HRESULT STDMETHODCALLTYPE CHostCamera::Translate(float dx, float dy, float dz) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::Translate(r->Pose(), dx, dy, dz, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetTargetDistance(float d) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::SetDistance(r->Pose(), d, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::SetDistance(float d) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::SetDistance(r->Pose(), d, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::Roll(float fDegrees) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::Roll(r->Pose(), fDegrees, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::FitSphere(float x, float y, float z, float fRadius) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::FitSphere(r->Pose(), x, y, z, fRadius * r->m_fFitMargin, r->Aspect(), &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetViewDirection(float* pDir) {
    if (!pDir) return E_POINTER;
    const CameraPose& p = m_count.Root()->Pose();
    osg::Vec3d d = p.target - p.eye;
    d.normalize();
    for (int i = 0; i < 3; ++i) pDir[i] = static_cast<float>(d[i]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetDistance(float* pDistance) {
    if (!pDistance) return E_POINTER;
    const CameraPose& p = m_count.Root()->Pose();
    *pDistance = static_cast<float>((p.target - p.eye).length());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostCamera::GetState(IHostCameraState** ppState) {
    return HandOut<IHostCameraState>(&m_count.Root()->m_state, ppState);
}

// ---- frame ------------------------------------------------------------------------

namespace {
void ToFloats(const osg::Vec3d& v, float* p) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(v[i]);
}
}  // namespace

HRESULT STDMETHODCALLTYPE CHostFrame::GetMatrix(float* pMatrix) {
    if (!pMatrix) return E_POINTER;
    (void)m_count.Root()->Pose();
    // OSG keeps the world-to-view transform for row vectors: element (i, k) is
    // world component i of view axis k, the layout the component reads.
    const double* m = m_count.Root()->m_lastView.ptr();
    for (int i = 0; i < 16; ++i) pMatrix[i] = static_cast<float>(m[i]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetAspect(float* pAspect) {
    if (!pAspect) return E_POINTER;
    *pAspect = static_cast<float>(m_count.Root()->Aspect());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetTarget(float* pV) {
    if (!pV) return E_POINTER;
    ToFloats(m_count.Root()->Pose().target, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetEye(float* pV) {
    if (!pV) return E_POINTER;
    ToFloats(m_count.Root()->Pose().eye, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::GetUp(float* pV) {
    if (!pV) return E_POINTER;
    ToFloats(camera::Axes(m_count.Root()->Pose()).up, pV);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetTarget(float x, float y, float z) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::SetPoint(r->Pose(), x, y, z, false, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetEye(float x, float y, float z) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::SetPoint(r->Pose(), x, y, z, true, &next);
    return FAILED(hr) ? hr : r->Commit(next);
}

HRESULT STDMETHODCALLTYPE CHostFrame::SetUp(float x, float y, float z) {
    CHostView* r = m_count.Root();
    CameraPose next;
    const HRESULT hr = camera::SetUp(r->Pose(), x, y, z, &next);
    if (hr != S_OK) return hr;
    return r->Commit(next);
}

// ---- units and overlay graphics -----------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostUnits::GetUnits(INT* pUnits) {
    if (!pUnits) return E_POINTER;
    *pUnits = m_count.Root()->m_iUnits;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostGraphics::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    return m_count.Root()->CreateElement(pDesc, pElement);
}
HRESULT STDMETHODCALLTYPE CHostGraphics::DeleteElement(DWORD dwElement) { return m_count.Root()->DeleteElement(dwElement); }
HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) {
    return m_count.Root()->SetElementFloats(dwElement, dwAttribute, 1, &fValue);
}
HRESULT STDMETHODCALLTYPE CHostGraphics::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount,
                                                          const float* pValues) {
    return m_count.Root()->SetElementFloats(dwElement, dwAttribute, nCount, pValues);
}

// ---- view: lifetime -----------------------------------------------------------------

CHostView::CHostView(osgViewer::View* pView)
    : m_view(pView), m_camera(this), m_frame(this), m_state(this), m_units(this), m_graphics(this), m_count(this) {
    osg::Camera* cam = m_view->getCamera();
    // The host owns the projection: OSG neither rescales it on resize nor moves near and far.
    cam->setProjectionResizePolicy(osg::Camera::FIXED);
    cam->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    if (osg::GraphicsContext* gc = cam->getGraphicsContext()) {
        if (const osg::GraphicsContext::Traits* t = gc->getTraits()) {
            m_lWidth = std::max(1, t->width);
            m_lHeight = std::max(1, t->height);
        }
    }
    // Keep the view's pose when it has a usable one.
    CameraPose pose;
    camera::ProjectionFromMatrix(cam->getProjectionMatrix(), &pose);
    camera::PoseFromViewMatrix(cam->getViewMatrix(), (pose.target - pose.eye).length(), &pose);
    m_pose = pose;
    m_listeners.reserve(8);
    ComputeBounds();
    WriteCamera();
    if (cam->getGraphicsContext()) BuildHud();
}

CHostView::~CHostView() {
    while (CHostSnapshot* p = m_pFreeSnapshots) {
        m_pFreeSnapshots = p->m_pNextFree;
        delete p;
    }
}

void CHostView::Shutdown() {
    std::vector<ComPtr<IHostFrameListener>> listeners;
    listeners.swap(m_listeners);
    listeners.clear();
    m_frameFunction = nullptr;
    m_observer = nullptr;
    if (m_hud && m_view) {
        const unsigned i = m_view->findSlaveIndexForCamera(m_hud.get());
        if (i < m_view->getNumSlaves()) m_view->removeSlave(i);
    }
    m_hud = nullptr;
    m_overlayGroup = nullptr;
    m_bandGeode = nullptr;
    m_bandImage = nullptr;
    if (m_hBand) PlatformDestroyWindow(m_hBand);
    m_hBand = nullptr;
    m_view = nullptr;
    m_bOwned = false;
    DestroyIfUnused();
}

CHostSnapshot* CHostView::NewSnapshot(const CameraPose& pose) {
    CHostSnapshot* p = m_pFreeSnapshots;
    if (p) {
        m_pFreeSnapshots = p->m_pNextFree;
        p->m_pNextFree = nullptr;
    } else {
        p = new (std::nothrow) CHostSnapshot(this);
        if (!p) return nullptr;
    }
    p->m_pose = pose;
    ++m_cSnapshots;
    return p;
}

void CHostView::RecycleSnapshot(CHostSnapshot* p) {
    p->m_pNextFree = m_pFreeSnapshots;
    m_pFreeSnapshots = p;
    --m_cSnapshots;
}

HRESULT STDMETHODCALLTYPE CHostView::QueryInterface(REFIID riid, void** ppv) {
    return vantor::InterfaceMap(riid, ppv)
        .Identity(static_cast<IHostView*>(this))
        .Entry(static_cast<IHostView*>(this))
        .Entry(static_cast<IHostViewport*>(this))
        .Entry(static_cast<IHostListenerList*>(this))
        .Entry(static_cast<IHostOverlay*>(this))
        .Answer();
}

// ---- view: the OSG camera -------------------------------------------------------------

const CameraPose& CHostView::Pose() {
    if (!m_view) return m_pose;
    osg::Camera* cam = m_view->getCamera();
    if (cam->getViewMatrix() != m_lastView || cam->getProjectionMatrix() != m_lastProjection) {
        // Changed outside the host: take the camera's pose, keeping the target distance.
        CameraPose pose = m_pose;
        const bool bOk = camera::ProjectionFromMatrix(cam->getProjectionMatrix(), &pose) &&
                         camera::PoseFromViewMatrix(cam->getViewMatrix(), (m_pose.target - m_pose.eye).length(), &pose);
        if (bOk) m_pose = pose;
        WriteCamera();
    }
    return m_pose;
}

HRESULT CHostView::Commit(CameraPose next) {
    const CameraPose& prev = Pose();
    if (FAILED(camera::Validate(prev, &next))) return E_INVALIDARG;
    m_pose = next;
    WriteCamera();
    return S_OK;
}

void CHostView::SetDepthRange(osg::Matrixd* pProjection) {
    // Near and far around the scene's bounding sphere along the view direction.
    double dNear = 0.1, dFar = 1000.0;
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    osg::Vec3d dir = m_pose.target - m_pose.eye;
    dir.normalize();
    if (scene && scene->getBound().valid()) {
        const osg::BoundingSphere& bs = scene->getBound();
        const double r = std::max(static_cast<double>(bs.radius()), 1e-6);
        const double dCentre = (osg::Vec3d(bs.center()) - m_pose.eye) * dir;
        dFar = (dCentre + r) * 1.01 + 1e-6;
        if (m_pose.bOrtho) {
            dNear = 0.0;  // nothing behind the eye's plane, as a pick sees it
            if (dFar <= 0.0) dFar = 1.0;
        } else {
            if (dFar <= 1e-6) dFar = 1.0;
            dNear = std::max((dCentre - r) * 0.99, dFar * 1e-5);
        }
    }
    *pProjection = camera::ProjectionMatrix(m_pose, Aspect(), dNear, dFar);
}

void CHostView::WriteCamera() {
    m_lastView = camera::ViewMatrix(m_pose);
    SetDepthRange(&m_lastProjection);
    if (!m_view) return;
    osg::Camera* cam = m_view->getCamera();
    cam->setViewMatrix(m_lastView);
    cam->setProjectionMatrix(m_lastProjection);
}

LONG CHostView::Width() const {
    if (m_view) {
        const osg::Camera* cam = m_view->getCamera();
        if (const osg::GraphicsContext* gc = cam->getGraphicsContext())
            if (gc->getTraits() && gc->getTraits()->width > 0) return gc->getTraits()->width;
        if (cam->getViewport() && cam->getViewport()->width() >= 1.0) return static_cast<LONG>(cam->getViewport()->width());
    }
    return m_lWidth;
}

LONG CHostView::Height() const {
    if (m_view) {
        const osg::Camera* cam = m_view->getCamera();
        if (const osg::GraphicsContext* gc = cam->getGraphicsContext())
            if (gc->getTraits() && gc->getTraits()->height > 0) return gc->getTraits()->height;
        if (cam->getViewport() && cam->getViewport()->height() >= 1.0) return static_cast<LONG>(cam->getViewport()->height());
    }
    return m_lHeight;
}

void CHostView::GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir) {
    const CameraPose& p = Pose();
    const ViewAxes a = camera::Axes(p);
    const double w = Width(), h = Height();
    const double sx = 2.0 * dX / w - 1.0;  // -1 left edge, +1 right edge
    const double sy = 1.0 - 2.0 * dY / h;  // +1 top edge, -1 bottom edge
    if (!p.bOrtho) {
        const double th = std::tan(0.5 * p.fov * 3.14159265358979323846 / 180.0);
        *pOrigin = p.eye;
        *pDir = -a.back + a.right * (sx * th * (w / h)) + a.up * (sy * th);
        pDir->normalize();
    } else {
        const double halfH = 0.5 * p.orthoHeight;
        *pOrigin = p.eye + a.right * (sx * halfH * (w / h)) + a.up * (sy * halfH);
        *pDir = -a.back;
    }
}

HRESULT CHostView::PickAt(LONG x, LONG y, float* pPoint, float* pNormal) {
    if (!pPoint || !pNormal) return E_POINTER;
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    if (!scene || !scene->getBound().valid()) return E_FAIL;
    osg::Vec3d origin, dir;
    GetRay(x + 0.5, y + 0.5, &origin, &dir);
    // The segment ends beyond the far side of the scene's bounding sphere.
    const osg::BoundingSphere& bs = scene->getBound();
    const double dFar = (osg::Vec3d(bs.center()) - origin) * dir + bs.radius();
    if (!(dFar > 0.0) || !std::isfinite(dFar)) return E_FAIL;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, origin, origin + dir * (dFar * 1.001 + 1e-6));
    picker->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
    osgUtil::IntersectionVisitor visitor(picker.get());
    scene->accept(visitor);
    if (!picker->containsIntersections()) return E_FAIL;
    const osgUtil::LineSegmentIntersector::Intersection& hit = picker->getFirstIntersection();
    const osg::Vec3d point = hit.getWorldIntersectPoint();
    osg::Vec3d normal = hit.getWorldIntersectNormal();
    if (!(normal.normalize() > 0.0)) return E_FAIL;
    // Away from the viewer, as the component's terrain following expects.
    if (normal * dir < 0.0) normal = -normal;
    ToFloats(point, pPoint);
    ToFloats(normal, pNormal);
    return S_OK;
}

void CHostView::ComputeBounds() {
    for (int a = 0; a < 3; ++a) {
        m_bboxMin[a] = FLT_MAX;
        m_bboxMax[a] = -FLT_MAX;
    }
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    if (!scene) return;
    osg::ComputeBoundsVisitor visitor;
    scene->accept(visitor);
    const osg::BoundingBox& box = visitor.getBoundingBox();
    if (!box.valid()) return;
    for (int a = 0; a < 3; ++a) {
        m_bboxMin[a] = box._min[a];
        m_bboxMax[a] = box._max[a];
    }
}

// ---- view: IHostView ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetBBox(float* pMin, float* pMax) {
    if (!pMin || !pMax) return E_POINTER;
    for (int a = 0; a < 3; ++a) {
        pMin[a] = m_bboxMin[a];
        pMax[a] = m_bboxMax[a];
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::UpdateBBox() {
    ComputeBounds();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Redraw(LONG) {
    // The animated transitions redraw in a loop; inside a frame (a listener) only ask for another.
    if (m_bInFrame) {
        m_bRedrawAsked = true;
        if (m_view) m_view->requestRedraw();
        return S_OK;
    }
    Frame();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Pick(const POINT* pPixel, float* pPoint, float* pNormal) {
    if (!pPixel) return E_POINTER;
    return PickAt(pPixel->x, pPixel->y, pPoint, pNormal);
}

// ---- view: frames, HUD and band ---------------------------------------------------------

void CHostView::BuildHud() {
    m_hud = new osg::Camera;
    m_hud->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    m_hud->setProjectionMatrix(osg::Matrixd::ortho2D(0.0, 1.0, 1.0, 0.0));  // view fractions, y down
    m_hud->setViewMatrix(osg::Matrixd::identity());
    m_hud->setClearMask(0);
    m_hud->setRenderOrder(osg::Camera::POST_RENDER);
    m_hud->setAllowEventFocus(false);
    m_hud->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    m_hud->setGraphicsContext(m_view->getCamera()->getGraphicsContext());
    m_hud->setViewport(0, 0, Width(), Height());
    osg::StateSet* ss = m_hud->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);

    m_overlayGroup = new osg::Group;
    m_overlayGroup->getOrCreateStateSet()->setRenderBinDetails(1, "RenderBin");
    m_hud->addChild(m_overlayGroup.get());

    // The band: a view-sized quad showing the pixel window, inverting the frame where it is set.
    m_hBand = PlatformCreatePixelWindow(Width(), Height());
    m_bandImage = new osg::Image;
    m_bandImage->setDataVariance(osg::Object::DYNAMIC);
    osg::ref_ptr<osg::Texture2D> tex = new osg::Texture2D(m_bandImage.get());
    tex->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    tex->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    tex->setResizeNonPowerOfTwoHint(false);
    tex->setUseHardwareMipMapGeneration(false);
    tex->setInternalFormat(GL_RGB8);
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({0, 0, 0});
    v->push_back({1, 0, 0});
    v->push_back({1, 1, 0});
    v->push_back({0, 1, 0});
    // Row 0 of the window is its top row: texture t = 0 at the top of the view.
    osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
    tc->push_back({0, 0});
    tc->push_back({1, 0});
    tc->push_back({1, 1});
    tc->push_back({0, 1});
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back({1, 1, 1, 1});
    quad->setVertexArray(v.get());
    quad->setTexCoordArray(0, tc.get());
    quad->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    quad->setUseDisplayList(false);
    m_bandGeode = new osg::Geode;
    m_bandGeode->addDrawable(quad.get());
    m_bandGeode->setCullingActive(false);
    osg::StateSet* bs = m_bandGeode->getOrCreateStateSet();
    bs->setTextureAttributeAndModes(0, tex.get(), osg::StateAttribute::ON);
    // result = src * (1 - dst) + dst * (1 - src): white inverts, black keeps.
    bs->setAttributeAndModes(new osg::BlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR), osg::StateAttribute::ON);
    bs->setRenderBinDetails(2, "RenderBin");
    m_bandGeode->setNodeMask(0);
    m_hud->addChild(m_bandGeode.get());
    m_view->addSlave(m_hud.get(), false);
}

void CHostView::UpdateBand() {
    if (!m_hBand) return;
    const LONG w = Width(), h = Height();
    LONG bw = 0, bh = 0;
    DWORD* px = PlatformGetWindowPixels(m_hBand, &bw, &bh);
    if (px && (bw != w || bh != h) && PlatformResizeWindow(m_hBand, w, h)) px = PlatformGetWindowPixels(m_hBand, &bw, &bh);
    if (!px) return;
    const size_t n = static_cast<size_t>(bw) * static_cast<size_t>(bh);
    const bool bShown = std::any_of(px, px + n, [](DWORD c) { return (c & 0xFFFFFFu) != 0; });
    m_bandGeode->setNodeMask(bShown ? ~0u : 0u);
    if (!bShown) return;
    // COLORREF bytes in memory are R, G, B, 0.
    if (m_bandImage->data() != reinterpret_cast<unsigned char*>(px) || m_bandImage->s() != bw || m_bandImage->t() != bh)
        m_bandImage->setImage(bw, bh, 1, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<unsigned char*>(px),
                              osg::Image::NO_DELETE);
    else
        m_bandImage->dirty();
}

void CHostView::UpdateHud() {
    m_hud->setViewport(0, 0, Width(), Height());
    if (!m_bOverlayDirty) return;
    m_bOverlayDirty = false;
    m_overlayGroup->removeChildren(0, m_overlayGroup->getNumChildren());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setCullingActive(false);
    for (const OverlayRecord& e : m_elements) {
        if (!e.bVisible) continue;
        const size_t nPoints = e.points.size() / e.nCoordinates;
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        for (size_t i = 0; i < nPoints; ++i) {
            const float* p = &e.points[i * e.nCoordinates];
            const float x = e.pos[0] + p[0] * e.scale[0], y = e.pos[1] + p[1] * e.scale[1];
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            v->push_back({x, y, 0.0f});
        }
        if (v->size() < 2) continue;
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
        c->push_back({e.color[0], e.color[1], e.color[2], 1.0f});
        g->setVertexArray(v.get());
        g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
        g->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(v->size())));
        const float fWidth = std::isfinite(e.fWidth) ? std::min(std::max(e.fWidth, 1.0f), 32.0f) : 1.0f;
        g->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(fWidth));
        geode->addDrawable(g.get());
    }
    m_overlayGroup->addChild(geode.get());
}

void CHostView::Frame() {
    if (m_bInFrame) {
        m_bRedrawAsked = true;
        return;
    }
    m_bInFrame = true;
    (void)Pose();
    WriteCamera();  // the aspect and depth range of this frame
    if (m_hud) {
        UpdateHud();
        UpdateBand();
    }
    osg::Timer* timer = osg::Timer::instance();
    const osg::Timer_t start = timer->tick();
    if (m_frameFunction) m_frameFunction();
    const double dDuration = timer->delta_s(start, timer->tick());
    ++m_nFrames;
    const osg::FrameStamp* stamp = m_view ? m_view->getFrameStamp() : nullptr;
    const double dStamp = stamp ? stamp->getReferenceTime() : timer->time_s();
    const double dGap = dStamp - m_dLastStamp;
    m_dFrameTime = (m_dLastStamp >= 0.0 && dGap > 0.0 && dGap <= kMaxFrameGap) ? dGap : std::max(dDuration, 1e-4);
    m_dLastStamp = dStamp;
    // The frame has painted over the band; the component draws it again at FrameEnd.
    if (m_hBand) {
        LONG bw = 0, bh = 0;
        if (DWORD* px = PlatformGetWindowPixels(m_hBand, &bw, &bh)) std::fill(px, px + static_cast<size_t>(bw) * bh, 0u);
    }
    CallListeners();
    if (m_observer) m_observer();
    m_bInFrame = false;
    // A redraw asked for during the frame comes from the application's loop.
    if (m_bRedrawAsked && m_view) m_view->requestRedraw();
    m_bRedrawAsked = false;
}

void CHostView::CallListeners() {
    // A copy, so that a listener may remove itself (or another) meanwhile.
    constexpr size_t kInline = 16;
    ComPtr<IHostFrameListener> inlineCopy[kInline];
    std::vector<ComPtr<IHostFrameListener>> heapCopy;
    const size_t n = m_listeners.size();
    ComPtr<IHostFrameListener>* copy = inlineCopy;
    if (n > kInline) {
        try {
            heapCopy.resize(n);
        } catch (const std::bad_alloc&) {
            return;
        }
        copy = heapCopy.data();
    }
    for (size_t i = 0; i < n; ++i) copy[i] = m_listeners[i];
    for (size_t i = 0; i < n; ++i) {
        bool bStillListening = false;
        for (const auto& l : m_listeners) bStillListening = bStillListening || l == copy[i];
        if (bStillListening) (void)copy[i]->FrameEnd(0, 0);
    }
}

// ---- view: IHostViewport ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetRenderSetting(float* pValue) {
    if (!pValue) return E_POINTER;
    *pValue = m_view ? m_view->getCamera()->getLODScale() : 1.0f;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetWindowSize(LONG* pWidth, LONG* pHeight) {
    if (!pWidth || !pHeight) return E_POINTER;
    *pWidth = Width();
    *pHeight = Height();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) {
    if (!pTime1 || !pTime2 || !pNoSample) return E_POINTER;
    *pTime1 = 0.0;
    *pTime2 = m_dFrameTime;
    *pNoSample = FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) {
    if (!AllFinite(fTop, fLeft, fBottom) || !std::isfinite(fRight)) return E_INVALIDARG;
    m_fZoomWindow[0] = fTop;
    m_fZoomWindow[1] = fLeft;
    m_fZoomWindow[2] = fBottom;
    m_fZoomWindow[3] = fRight;
    return S_OK;
}

// ---- view: listeners and overlay --------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::AddListener(IHostFrameListener* pListener) {
    if (!pListener) return E_POINTER;
    try {
        m_listeners.emplace_back(pListener);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::RemoveListener(IHostFrameListener* pListener) {
    if (!pListener) return E_POINTER;
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->Get() == pListener) {
            ComPtr<IHostFrameListener> removed = std::move(*it);
            m_listeners.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CHostView::SetElementVisible(DWORD dwElement, LONG bVisible) {
    OverlayRecord* r = FindElement(dwElement);
    if (!r) return E_INVALIDARG;
    r->bVisible = bVisible != 0;
    m_bOverlayDirty = true;
    return S_OK;
}

OverlayRecord* CHostView::FindElement(DWORD dwElement) {
    for (auto& r : m_elements)
        if (r.dwId == dwElement) return &r;
    return nullptr;
}

HRESULT CHostView::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    if (!pDesc || !pElement) return E_POINTER;
    if (pDesc->dwKind != HOST_OVERLAY_KIND_LINES) return E_INVALIDARG;
    if (pDesc->nCoordinates < 2 || pDesc->nCoordinates > 3) return E_INVALIDARG;
    if (pDesc->nPoints < 2 || pDesc->nPoints > kMaxOverlayPoints) return E_INVALIDARG;
    if (!pDesc->pPoints) return E_POINTER;
    const size_t nValues = size_t(pDesc->nPoints) * pDesc->nCoordinates;
    for (size_t i = 0; i < nValues; ++i)
        if (!std::isfinite(pDesc->pPoints[i])) return E_INVALIDARG;
    while (m_dwNextElement == 0 || FindElement(m_dwNextElement)) ++m_dwNextElement;
    try {
        OverlayRecord r;
        r.dwId = m_dwNextElement;
        r.nCoordinates = pDesc->nCoordinates;
        r.points.assign(pDesc->pPoints, pDesc->pPoints + nValues);
        m_elements.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *pElement = m_dwNextElement++;
    m_bOverlayDirty = true;
    return S_OK;
}

HRESULT CHostView::DeleteElement(DWORD dwElement) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->dwId == dwElement) {
            m_elements.erase(it);
            m_bOverlayDirty = true;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CHostView::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) {
    if (nCount < 0 || nCount > kMaxAttributeValues) return E_INVALIDARG;
    if (nCount > 0 && !pValues) return E_POINTER;
    OverlayRecord* r = FindElement(dwElement);
    if (!r) return E_INVALIDARG;
    for (LONG i = 0; i < nCount; ++i)
        if (!std::isfinite(pValues[i])) return E_INVALIDARG;
    // Attributes the HUD does not draw are accepted and ignored.
    switch (dwAttribute) {
    case HOST_OVERLAY_ATTR_POSITION: std::copy(pValues, pValues + std::min<LONG>(nCount, 2), r->pos); break;
    case HOST_OVERLAY_ATTR_SCALE: std::copy(pValues, pValues + std::min<LONG>(nCount, 2), r->scale); break;
    case HOST_OVERLAY_ATTR_COLOR: std::copy(pValues, pValues + std::min<LONG>(nCount, 3), r->color); break;
    case HOST_OVERLAY_ATTR_LINE_WIDTH:
        if (nCount > 0) r->fWidth = pValues[0];
        break;
    default: break;
    }
    m_bOverlayDirty = true;
    return S_OK;
}

// ---- the owner --------------------------------------------------------------------------

COsgHost::COsgHost(osgViewer::View* pView) : m_pView(new CHostView(pView)) {
    if (auto* viewer = dynamic_cast<osgViewer::Viewer*>(pView)) {
        osg::observer_ptr<osgViewer::Viewer> weak(viewer);
        m_pView->m_frameFunction = [weak] {
            osg::ref_ptr<osgViewer::Viewer> v;
            if (weak.lock(v)) v->frame();
        };
    }
}

COsgHost::~COsgHost() { m_pView->Shutdown(); }

IUnknown* COsgHost::View() const { return static_cast<IHostView*>(m_pView); }
osgViewer::View* COsgHost::OsgView() const { return m_pView->m_view.get(); }
LONG COsgHost::LiveReferences() const { return m_pView->m_cLive; }
LONG COsgHost::OverReleases() const { return m_pView->m_cOverRelease; }
LONG COsgHost::LiveSnapshots() const { return m_pView->m_cSnapshots; }
void COsgHost::SetFrameFunction(std::function<void()> frame) { m_pView->m_frameFunction = std::move(frame); }
void COsgHost::Frame() { m_pView->Frame(); }
uint64_t COsgHost::FrameCount() const { return m_pView->m_nFrames; }
void COsgHost::SetFrameObserver(std::function<void()> observer) { m_pView->m_observer = std::move(observer); }
const CameraPose& COsgHost::Pose() const { return m_pView->Pose(); }
HRESULT COsgHost::SetPose(const CameraPose& pose) {
    if (!camera::IsValid(pose)) return E_INVALIDARG;
    return m_pView->Commit(pose);
}

void COsgHost::SetOrthographic(bool bOrtho, bool bMatchPerspective) {
    CameraPose next = m_pView->Pose();
    if (next.bOrtho == bOrtho) return;
    if (bOrtho && bMatchPerspective)
        next.orthoHeight = 2.0 * (next.target - next.eye).length() * std::tan(0.5 * next.fov * 3.14159265358979323846 / 180.0);
    next.bOrtho = bOrtho;
    (void)m_pView->Commit(next);
}

void COsgHost::GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir) const {
    m_pView->GetRay(dX, dY, pOrigin, pDir);
}

HRESULT COsgHost::SetWindowSize(LONG lWidth, LONG lHeight) {
    if (lWidth < 1 || lHeight < 1) return E_INVALIDARG;
    m_pView->m_lWidth = lWidth;
    m_pView->m_lHeight = lHeight;
    return S_OK;
}

LONG COsgHost::Width() const { return m_pView->Width(); }
LONG COsgHost::Height() const { return m_pView->Height(); }
HWND COsgHost::BandWindow() const { return m_pView->m_hBand; }
HRESULT COsgHost::Pick(LONG x, LONG y, float* pPoint, float* pNormal) { return m_pView->PickAt(x, y, pPoint, pNormal); }
void COsgHost::SceneChanged() {
    if (osg::Node* scene = m_pView->m_view->getSceneData()) scene->dirtyBound();
    m_pView->ComputeBounds();
    (void)m_pView->Pose();
    m_pView->WriteCamera();
}
void COsgHost::SetUnits(INT iUnits) { m_pView->m_iUnits = iUnits; }
LONG COsgHost::GetNotifyDMSinks() const { return m_pView->m_lNotifyDMSinks; }
void COsgHost::SetFitMargin(float fFactor) {
    if (std::isfinite(fFactor) && fFactor >= 1.0f) m_pView->m_fFitMargin = fFactor;
}

void COsgHost::GetZoomWindow(float* pRect) const { std::copy(m_pView->m_fZoomWindow, m_pView->m_fZoomWindow + 4, pRect); }
size_t COsgHost::ListenerCount() const { return m_pView->m_listeners.size(); }
size_t COsgHost::ElementCount() const { return m_pView->m_elements.size(); }

}  // namespace osghost
