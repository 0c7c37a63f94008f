// The OSG host's COM objects, declared for the files that implement them: the
// counting they share (CPart), the camera states (live and
// snapshots), the camera, its frame, the units source, the overlay graphics and
// the view (CHostView), which owns the others. Private to hosts/osg.
#pragma once

#include "osg/OsgHost.h"
#include "reference/FrameListeners.h"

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
#include "vantor/RefCounted.h"
#include "vantor_platform.h"

// Private interface by which the host recognises its own camera-state objects.
VANTOR_DECLARE_IID(IOsgHostCameraState, 0x6C1E52B0, 0x2F43, 0x4B7A, 0x9E, 0x0D, 0x51, 0x8A, 0x37, 0xC2, 0x94, 0x6B);
// Gives access to the pose in double, which the float getters of the public interfaces would
// round. The returned pointer is borrowed and adds no reference.
struct IOsgHostCameraState : IUnknown {
    virtual const osghost::CameraPose* STDMETHODCALLTYPE PoseData() = 0;
};

using vantor::ComPtr;
using vantor::QueryTo;

namespace osghost {

inline bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Adds the reference that the caller must later release. Callers name T, as in
// HandOut<IHostCamera>(&m_camera, ppCamera), so that the member converts to the interface before
// it is stored.
template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return E_POINTER;
    p->AddRef();
    *pp = p;
    return S_OK;
}

// The result is empty when p is null or does not answer the private interface. The query's code is
// dropped, so the pointer itself is the only sign of success.
inline ComPtr<IOsgHostCameraState> OwnState(IHostCameraState* p) {
    ComPtr<IOsgHostCameraState> own;
    if (p) (void)QueryTo(p, own);
    return own;
}

constexpr DWORD kMaxOverlayPoints = 65536;
constexpr LONG kMaxAttributeValues = 4096;
// A pause longer than this between two frames is not a frame time.
constexpr double kMaxFrameGap = 0.25;

// p needs room for three floats. Values beyond FLT_MAX do not fit, which is why IsValid limits eye
// and target to float range.
inline void ToFloats(const osg::Vec3d& v, float* p) {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(v[i]);
}

class CHostView;

// Counting of every object of the view: a reference handed out by any of them
// also moves the root's live count, and the view lives while any is out. The
// objects start with none of their own (the view holds its parts as members).
template <class Derived, class First, class... Rest>
class CPart : public vantor::RefCounted<Derived, First, Rest...> {
public:
    CHostView* Root() const { return m_pRoot; }

protected:
    using Base = vantor::RefCounted<Derived, First, Rest...>;
    explicit CPart(CHostView* pRoot) : Base(0), m_pRoot(pRoot) {}
    // Protected, so that a part cannot be destroyed through a pointer to this base.
    ~CPart() = default;

    // The counting base needs access to the hooks below. They are not virtual: a derived class
    // replaces one by declaring the same name, as CHostSnapshot does with OnRelease.
    friend Base;
    void OnAddRef();
    // Dropping a reference may end the view, so nothing is touched after it.
    void OnRelease(ULONG cLeft);
    ULONG OnOverRelease();

private:
    // A plain pointer and not a counted reference: the view holds its parts, and a counted pointer
    // back to it would keep it alive for good.
    CHostView* m_pRoot;
};

// The live state and the snapshots share these methods. A derived class only decides where the
// pose is read, in Data, and where it is written, in Assign.
template <class Derived>
class CStateBase
    : public CPart<Derived, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera, IOsgHostCameraState> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override;
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override;
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override;
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override;
    // Passes on the address of whatever Data returns. For a snapshot that is its own member, so a
    // later Assign shows through a pointer obtained earlier.
    const CameraPose* STDMETHODCALLTYPE PoseData() override { return &Data(); }

protected:
    explicit CStateBase(CHostView* pRoot)
        : CPart<Derived, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera, IOsgHostCameraState>(pRoot) {}
    ~CStateBase() = default;
    virtual const CameraPose& Data() = 0;
    virtual HRESULT Assign(const CameraPose& pose) = 0;
};

// Has no pose member, unlike a snapshot. The view holds one instance and GetCameraState hands out
// that same object each time, so two callers share it.
class CHostLiveState final : public CStateBase<CHostLiveState> {
public:
    explicit CHostLiveState(CHostView* pRoot) : CStateBase(pRoot) {}

private:
    const CameraPose& Data() override;
    HRESULT Assign(const CameraPose& pose) override;
};

class CHostSnapshot final : public CStateBase<CHostSnapshot> {
public:
    explicit CHostSnapshot(CHostView* pRoot) : CStateBase(pRoot) {}
    // A full copy in double, independent of later camera motion.
    CameraPose m_pose;
    CHostSnapshot* m_pNextFree = nullptr;

private:
    // OnRelease is private here, and the counting base has to reach this version in place of the
    // one in CPart.
    friend Base;
    // The last reference puts the snapshot back on the view's free list.
    void OnRelease(ULONG cLeft);
    const CameraPose& Data() override { return m_pose; }
    // The pose is stored without a check, since writing a snapshot does not touch the OSG camera.
    HRESULT Assign(const CameraPose& pose) override {
        m_pose = pose;
        return S_OK;
    }
};

// Keeps nothing but the root pointer, so the motions have no state of their own to work on: the
// pose they change is the view's.
class CHostCamera final : public CPart<CHostCamera, IHostCamera> {
public:
    explicit CHostCamera(CHostView* pRoot) : CPart(pRoot) {}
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
};

// Like the camera object, it has no data of its own and shares the view's one pose with it.
class CHostFrame final : public CPart<CHostFrame, IHostCameraFrame> {
public:
    explicit CHostFrame(CHostView* pRoot) : CPart(pRoot) {}
    HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) override;
    HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) override;
    HRESULT STDMETHODCALLTYPE GetTarget(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetEye(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetUp(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override;
};

class CHostUnits final : public CPart<CHostUnits, IHostUnitsSource> {
public:
    explicit CHostUnits(CHostView* pRoot) : CPart(pRoot) {}
    HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) override;
};

// The elements are kept in the view's m_elements and not here, so releasing this object does not
// remove them.
class CHostGraphics final : public CPart<CHostGraphics, IHostOverlayGraphics> {
public:
    explicit CHostGraphics(CHostView* pRoot) : CPart(pRoot) {}
    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override;
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override;
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override;
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) override;
};

struct OverlayRecord {
    DWORD dwId = 0;
    // Number of floats per point in points: with 3, an array of 12 floats holds 4 points.
    // UpdateHud draws the first two of each.
    DWORD nCoordinates = 0;
    std::vector<float> points;
    // A new record starts hidden, and UpdateHud skips it until this is set.
    bool bVisible = false;
    // A point p is drawn at pos + p * scale in view fractions, so the defaults leave the points
    // where they are.
    float pos[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float color[3] = {1.0f, 1.0f, 1.0f};
    // Can hold a value that is out of range or not finite; UpdateHud limits it to 1 to 32 when it
    // builds the line.
    float fWidth = 1.0f;
};

// The root that the other objects point back to; pose, overlay elements, listeners and counts are
// all kept here. It must be created with new, because it ends with delete this, and its private
// destructor keeps others from deleting it.
class CHostView final : public CPart<CHostView, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
public:
    explicit CHostView(osgViewer::View* pView);

    // Hands out the live state, so the caller sees later camera motion. A fixed copy needs a
    // snapshot.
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
        // The value is kept as given, not reduced to 0 or 1, and GetNotifyDMSinks returns it
        // unchanged.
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
    // This can delete the view together with the parts it holds, so a caller must return at once
    // without touching a member.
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
    // The casts avoid integer division: 640 by 480 gives 1.333 and not 1. The height must not be
    // 0.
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

    // Can be null, which Frame() tests before it asks for a stamp or a redraw.
    osg::ref_ptr<osgViewer::View> m_view;
    CHostCamera m_camera;
    CHostFrame m_frame;
    CHostLiveState m_state;
    CHostUnits m_units;
    CHostGraphics m_graphics;

    // Also holds what the two matrices cannot: the target's distance and the value of the
    // projection not in use.
    CameraPose m_pose;
    osg::Matrixd m_lastView;
    osg::Matrixd m_lastProjection;
    // An empty box has min above max, so the first point measured replaces both.
    float m_bboxMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_bboxMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // SetWindowSize replaces this pair and accepts only sizes of at least 1.
    LONG m_lWidth = 640;
    LONG m_lHeight = 480;
    INT m_iUnits = 0;
    LONG m_lNotifyDMSinks = 0;
    float m_fZoomWindow[4] = {0, 0, 0, 0};
    // SetFitMargin keeps this finite and at least 1, so the sphere is never shrunk.
    float m_fFitMargin = 1.0f;  // FitSphere grows the sphere by this factor
    // Starts at one frame of 60 Hz, so a frame time asked for before the first frame is not zero.
    double m_dFrameTime = 1.0 / 60.0;
    // Negative means that no frame has been rendered yet, so there is no gap to measure.
    double m_dLastStamp = -1.0;
    uint64_t m_nFrames = 0;
    bool m_bInFrame = false;
    bool m_bRedrawAsked = false;
    // May be empty, in which case Frame() renders nothing but still counts the frame and calls the
    // listeners.
    std::function<void()> m_frameFunction;
    std::function<void()> m_observer;
    refhost::FrameListeners m_listeners;
    // A pointer to a record must not be kept while elements are added or removed, as either can
    // move the records.
    std::vector<OverlayRecord> m_elements;
    // Starts at 1, so the first number differs from the 0 of a record that has not been given an
    // id.
    DWORD m_dwNextElement = 1;
    // Starts true, so the first UpdateHud builds the overlay group.
    bool m_bOverlayDirty = true;

    // HUD: overlay lines and the band, over the scene.
    osg::ref_ptr<osg::Camera> m_hud;
    osg::ref_ptr<osg::Group> m_overlayGroup;
    osg::ref_ptr<osg::Geode> m_bandGeode;
    // Points at the band window's own pixels without a copy, so the window has to stay as long as
    // this image is drawn.
    osg::ref_ptr<osg::Image> m_bandImage;
    // Null when there is no band window; UpdateBand and Frame() then skip the band.
    HWND m_hBand = nullptr;

    // Sum over the view and its parts: two references on the camera and one on the frame make 3.
    LONG m_cLive = 0;
    // Only counts the surplus releases. They do not lower m_cLive, so one release too many cannot
    // end the view early.
    LONG m_cOverRelease = 0;
    LONG m_cSnapshots = 0;

private:
    ~CHostView();
    void DestroyIfUnused() {
        // All three conditions are needed. The live count often falls to 0 while the COsgHost
        // still uses the view, which m_bOwned covers, and a snapshot still counted keeps a pointer
        // to this view.
        if (m_cLive == 0 && !m_bOwned && m_cSnapshots == 0) delete this;
    }
    void SetDepthRange(osg::Matrixd* pProjection);
    void BuildHud();
    void UpdateHud();
    void UpdateBand();

    bool m_bOwned = true;
    CHostSnapshot* m_pFreeSnapshots = nullptr;
};

template <class Derived, class First, class... Rest>
void CPart<Derived, First, Rest...>::OnAddRef() {
    m_pRoot->AddLive();
}

template <class Derived, class First, class... Rest>
void CPart<Derived, First, Rest...>::OnRelease(ULONG) {
    // Must stay the last statement, because this part may have been destroyed with the view when
    // the call returns.
    m_pRoot->DropLive();
}

template <class Derived, class First, class... Rest>
ULONG CPart<Derived, First, Rest...>::OnOverRelease() {
    m_pRoot->NoteOverRelease();
    // The surplus release reports a count of 0, and DropLive is not called for it.
    return 0;
}

}  // namespace osghost
