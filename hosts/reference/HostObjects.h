// The COM objects of the reference host (internal; use ReferenceHost.h).
//
// One CHostView is the root. The camera, its frame, the live camera state, the
// units source and the overlay graphics are parts embedded in it; snapshots are
// separate objects kept in a free list of the root. Every object counts the
// references it has handed out; the root counts them all (the live count) and
// lives while any is out, while its owner (CReferenceHost) holds it, or while a
// snapshot lives.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "reference/CameraModel.h"
#include "reference/FrameListeners.h"
#include "reference/ReferenceHost.h"
#include "reference/Scene.h"
#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"
#include "vantor/host.h"

using vantor::ComPtr;
using vantor::QueryTo;

// Private interface by which the host recognises its own camera-state objects.
VANTOR_DECLARE_IID(IRefHostCameraState, 0x3B72B2D2, 0xC438, 0x4510, 0xA5, 0x12, 0x48, 0x1F, 0x59, 0x68, 0xA2, 0x8A);
struct IRefHostCameraState : IUnknown {
    // The state, valid while the caller holds this interface.
    virtual const refhost::CameraData* STDMETHODCALLTYPE StateData() = 0;
};

namespace refhost {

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
    ~CPart() = default;

    friend Base;
    void OnAddRef();
    // Dropping a reference may end the view, so nothing is touched after it.
    void OnRelease(ULONG cLeft);
    ULONG OnOverRelease();

private:
    CHostView* m_pRoot;
};

// IHostCameraState with its projection interfaces, over some CameraData.
template <class Derived>
class CStateBase
    : public CPart<Derived, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera, IRefHostCameraState> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override;
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override;
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override;
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override;
    const CameraData* STDMETHODCALLTYPE StateData() override { return &Data(); }

protected:
    explicit CStateBase(CHostView* pRoot)
        : CPart<Derived, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera, IRefHostCameraState>(pRoot) {}
    ~CStateBase() = default;
    virtual const CameraData& Data() const = 0;
    virtual void Assign(const CameraData& data) = 0;
    virtual HRESULT SetOrthoHeight(float fHeight) = 0;
};

// The state object of the live camera: reads and writes the camera itself.
class CHostLiveState final : public CStateBase<CHostLiveState> {
public:
    explicit CHostLiveState(CHostView* pRoot) : CStateBase(pRoot) {}

private:
    const CameraData& Data() const override;
    void Assign(const CameraData& data) override;
    HRESULT SetOrthoHeight(float fHeight) override;
};

// An independent copy of a camera state (made by Clone).
class CHostSnapshot final : public CStateBase<CHostSnapshot> {
public:
    explicit CHostSnapshot(CHostView* pRoot) : CStateBase(pRoot) {}

    CameraData m_data;
    CHostSnapshot* m_pNextFree = nullptr;

private:
    friend Base;
    // The last reference puts the snapshot back on the view's free list.
    void OnRelease(ULONG cLeft);
    const CameraData& Data() const override { return m_data; }
    void Assign(const CameraData& data) override { m_data = data; }
    HRESULT SetOrthoHeight(float fHeight) override;
};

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

class CHostGraphics final : public CPart<CHostGraphics, IHostOverlayGraphics> {
public:
    explicit CHostGraphics(CHostView* pRoot) : CPart(pRoot) {}

    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override;
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override;
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override;
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount,
                                               const float* pValues) override;
};

struct OverlayAttribute {
    DWORD dwId = 0;
    std::vector<float> values;
};

struct OverlayRecord {
    DWORD dwId = 0;
    OverlayElement element;
    std::vector<OverlayAttribute> attributes;
};

class CHostView final : public CPart<CHostView, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
public:
    explicit CHostView(CReferenceHost* pOwner);

    // IHostView
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) override;
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override;
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) override;
    HRESULT STDMETHODCALLTYPE UpdateBBox() override;
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override;
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override;

    // IHostViewport
    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) override;
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) override;
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) override;
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) override;
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG bNotify) override;
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override;

    // IHostListenerList
    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) override;

    // IHostOverlay
    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) override;
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) override;

    // ---- inside the host -------------------------------------------------------
    void AddLive() { ++m_cLive; }
    // One handed-out reference came back; may destroy the view.
    void DropLive();
    void NoteOverRelease() { ++m_cOverRelease; }
    // The owner lets go: listeners and callbacks are dropped; may destroy the view.
    void Shutdown();
    // A snapshot holding data, or null when out of memory.
    CHostSnapshot* NewSnapshot(const CameraData& data);
    // A snapshot's last reference went; may destroy the view.
    void RecycleSnapshot(CHostSnapshot* pSnapshot);
    float Aspect() const { return static_cast<float>(static_cast<double>(m_lWidth) / m_lHeight); }
    void GetRay(double dX, double dY, float* pOrigin, float* pDir) const;
    HRESULT PickAt(LONG x, LONG y, float* pPoint, float* pNormal);
    OverlayRecord* FindElement(DWORD dwElement);
    const OverlayRecord* FindElement(DWORD dwElement) const;
    HRESULT CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement);
    HRESULT DeleteElement(DWORD dwElement);
    HRESULT SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues);

    CReferenceHost* m_pOwner;
    CCameraModel m_model;
    CScene m_scene;
    CHostCamera m_camera;
    CHostFrame m_frame;
    CHostLiveState m_state;
    CHostUnits m_units;
    CHostGraphics m_graphics;

    float m_bboxMin[3];
    float m_bboxMax[3];
    LONG m_lWidth = 200;
    LONG m_lHeight = 200;
    float m_fRenderSetting = 0.0f;
    INT m_iUnits = 0;
    bool m_bUnitsAvailable = true;
    double m_dFrameTime1 = 0.0;
    double m_dFrameTime2 = 0.05;
    BOOL m_bNoSample = FALSE;
    bool m_bMeasureFrameTimes = false;
    LONG m_lNotifyDMSinks = 0;
    uint32_t m_nNotifyDMSinksCalls = 0;
    HRESULT m_hrPrepareZoomWindow = S_OK;
    uint32_t m_nPrepareZoomWindowCalls = 0;
    float m_fZoomWindow[4] = {0, 0, 0, 0};
    uint64_t m_nFrames = 0;
    LONG m_lLastRedrawFlags = 0;
    std::function<void(LONG)> m_render;
    std::function<void(LONG)> m_onFrame;
    std::function<HRESULT(float, float, float, float)> m_fitSphere;
    FrameListeners m_listeners;
    std::vector<OverlayRecord> m_elements;
    DWORD m_dwNextElement = 1;

    LONG m_cLive = 0;         // references out, over every object of the view
    LONG m_cOverRelease = 0;
    LONG m_cSnapshots = 0;    // snapshots alive

private:
    ~CHostView();
    void DestroyIfUnused();

    bool m_bOwned = true;
    CHostSnapshot* m_pFreeSnapshots = nullptr;
};

template <class Derived, class First, class... Rest>
void CPart<Derived, First, Rest...>::OnAddRef() {
    m_pRoot->AddLive();
}

template <class Derived, class First, class... Rest>
void CPart<Derived, First, Rest...>::OnRelease(ULONG) {
    m_pRoot->DropLive();
}

template <class Derived, class First, class... Rest>
ULONG CPart<Derived, First, Rest...>::OnOverRelease() {
    m_pRoot->NoteOverRelease();
    return 0;
}

}  // namespace refhost
