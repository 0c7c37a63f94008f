// The null host: every host interface of vantor/host.h answering at once with
// plausible constant values, so that a benchmark on it measures the component
// and nothing else.
//
// - The camera sits at (0, 0, 10) looking at the origin, up +y, perspective with
//   a 45-degree field of view (or orthographic, height 10); distance 10; the
//   view is 800 x 600 pixels.
// - Every pick hits (0, 0, 0) with the normal (0, 0, -1); the box is (-1, -1, -1)
//   to (1, 1, 1); frames take 0.016 s and are sampled; the render setting is 0.
// - GetState hands out the one live state object and Clone the one preallocated
//   snapshot: no method allocates. Listeners are accepted and not kept.
// - Redraw may move the platform's manual clock forward, as time passes while a
//   real host draws, so that an animated transition ends.
// - References handed out are counted, and the calls can be recorded into a
//   fixed log, so a benchmark can check that its bare host work makes exactly
//   the calls the component makes, in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vantor/RefCounted.h"
#include "vantor/host.h"
#include "vantor/vantor.h"

namespace nullhost {

// The host objects, for the call log.
enum class Obj : uint8_t { View, Camera, Frame, State, Snapshot, Units, Graphics };

enum class Call : uint8_t {
    QueryInterface,
    AddRef,
    Release,
    GetCameraState,
    GetBBox,
    GetCamera,
    UpdateBBox,
    Redraw,
    Pick,
    RotateAboutTarget,
    GetFrame,
    RotateAboutEye,
    Interpolate,
    Translate,
    SetTargetDistance,
    SetDistance,
    Roll,
    FitSphere,
    GetViewDirection,
    GetDistance,
    GetState,
    GetMatrix,
    GetAspect,
    GetTarget,
    SetTarget,
    GetEye,
    SetEye,
    GetUp,
    SetUp,
    CopyFrom,
    Clone,
    GetFieldOfView,
    GetHeight,
    SetHeight,
    GetRenderSetting,
    GetUnitsSource,
    GetWindowSize,
    GetFrameTimes,
    SetNotifyDMSinks,
    PrepareZoomWindow,
    GetUnits,
    AddListener,
    RemoveListener,
    GetGraphics,
    SetElementVisible,
    CreateElement,
    DeleteElement,
    SetElementFloat,
    SetElementFloats,
};

struct Record {
    Call call;
    Obj obj;
    bool operator==(const Record& o) const { return call == o.call && obj == o.obj; }
    bool operator!=(const Record& o) const { return !(*this == o); }
};

const char* CallName(Call c);
const char* ObjName(Obj o);

class CNullHost;

// A timer client that notes the rate and returns. Lives as long as its owner:
// its count never deletes it. NavTimer is defined out of line so that no
// caller can see through the interface call.
class CNullSink final : public vantor::RefCounted<CNullSink, INavTimerSink> {
public:
    void OnRelease(ULONG) {}
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override;

    float m_fRate = 0.0f;
    uint64_t m_nCalls = 0;
};

// Every object of the null host: its references are counted in the host and
// its calls logged there. The host owns its objects, so none is ever deleted.
template <class Derived, class First, class... Rest>
class CPart : public vantor::RefCounted<Derived, First, Rest...> {
public:
    CNullHost* Host() const { return m_pHost; }
    Obj Id() const { return m_obj; }
    void Note(Call c) const;

protected:
    using Base = vantor::RefCounted<Derived, First, Rest...>;
    CPart(CNullHost* pHost, Obj obj) : m_pHost(pHost), m_obj(obj) {}
    ~CPart() = default;

    friend Base;
    void OnAddRef();
    void OnRelease(ULONG cLeft);
    ULONG OnOverRelease() {
        OnRelease(0);
        return 0;
    }
    void OnQueryInterface() { Note(Call::QueryInterface); }

private:
    CNullHost* m_pHost;
    Obj m_obj;
};

class CNullView final : public CPart<CNullView, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
public:
    explicit CNullView(CNullHost* pHost) : CPart(pHost, Obj::View) {}

    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) override;
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override;
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) override;
    HRESULT STDMETHODCALLTYPE UpdateBBox() override;
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override;
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override;

    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) override;
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) override;
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) override;
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) override;
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG bNotify) override;
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) override;

    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) override;
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) override;

    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) override;
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) override;
};

class CNullCamera final : public CPart<CNullCamera, IHostCamera> {
public:
    explicit CNullCamera(CNullHost* pHost) : CPart(pHost, Obj::Camera) {}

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

class CNullFrame final : public CPart<CNullFrame, IHostCameraFrame> {
public:
    explicit CNullFrame(CNullHost* pHost) : CPart(pHost, Obj::Frame) {}

    HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) override;
    HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) override;
    HRESULT STDMETHODCALLTYPE GetTarget(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetEye(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override;
    HRESULT STDMETHODCALLTYPE GetUp(float* pV) override;
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override;
};

// The live camera state and the snapshot share this class.
class CNullState final : public CPart<CNullState, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera> {
public:
    CNullState(CNullHost* pHost, Obj obj) : CPart(pHost, obj) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override;
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override;
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override;
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override;
};

class CNullUnits final : public CPart<CNullUnits, IHostUnitsSource> {
public:
    explicit CNullUnits(CNullHost* pHost) : CPart(pHost, Obj::Units) {}
    HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) override;
};

class CNullGraphics final : public CPart<CNullGraphics, IHostOverlayGraphics> {
public:
    explicit CNullGraphics(CNullHost* pHost) : CPart(pHost, Obj::Graphics) {}
    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override;
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) override;
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) override;
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount,
                                               const float* pValues) override;
};

class CNullHost {
public:
    CNullHost();
    CNullHost(const CNullHost&) = delete;
    CNullHost& operator=(const CNullHost&) = delete;

    // The object to bind (borrowed).
    IUnknown* View() { return static_cast<IHostView*>(&m_view); }
    IHostView* HostView() { return &m_view; }
    IHostViewport* HostViewport() { return &m_view; }
    IHostCamera* HostCamera() { return &m_camera; }
    IHostCameraFrame* HostFrame() { return &m_frame; }
    IHostCameraState* HostState() { return &m_state; }
    IHostCameraState* HostSnapshot() { return &m_snapshot; }

    // References handed out and not yet released (every object together).
    long LiveReferences() const { return m_cLive; }

    // The state objects answer IHostOrthoCamera instead of IHostPerspectiveCamera.
    void SetOrthographic(bool bOrtho) { m_bOrtho = bOrtho; }
    bool IsOrthographic() const { return m_bOrtho; }
    // Milliseconds each Redraw moves the platform's manual clock forward (0: none).
    void SetRedrawClockStep(DWORD dwMs) { m_dwRedrawClockStep = dwMs; }
    DWORD RedrawClockStep() const { return m_dwRedrawClockStep; }

    // The call log: StartRecording empties it; calls are kept up to its capacity.
    static constexpr size_t kLogCapacity = 8192;
    void StartRecording() {
        m_nLog = 0;
        m_bRecording = true;
    }
    void StopRecording() { m_bRecording = false; }
    size_t LogSize() const { return m_nLog; }
    const Record* Log() const { return m_aLog; }
    bool Overflowed() const { return m_nLog >= kLogCapacity; }

private:
    template <class, class, class...>
    friend class CPart;

    CNullView m_view;
    CNullCamera m_camera;
    CNullFrame m_frame;
    CNullState m_state;
    CNullState m_snapshot;
    CNullUnits m_units;
    CNullGraphics m_graphics;
    friend class CNullView;
    friend class CNullCamera;
    friend class CNullState;
    friend class CNullGraphics;

    long m_cLive = 0;
    bool m_bOrtho = false;
    DWORD m_dwRedrawClockStep = 0;
    DWORD m_dwNextElement = 1;
    bool m_bRecording = false;
    size_t m_nLog = 0;
    Record m_aLog[kLogCapacity];
};

template <class Derived, class First, class... Rest>
inline void CPart<Derived, First, Rest...>::OnAddRef() {
    Note(Call::AddRef);
    ++m_pHost->m_cLive;
}

template <class Derived, class First, class... Rest>
inline void CPart<Derived, First, Rest...>::OnRelease(ULONG) {
    Note(Call::Release);
    --m_pHost->m_cLive;
}

template <class Derived, class First, class... Rest>
inline void CPart<Derived, First, Rest...>::Note(Call c) const {
    CNullHost* h = m_pHost;
    if (h->m_bRecording && h->m_nLog < CNullHost::kLogCapacity) h->m_aLog[h->m_nLog++] = Record{c, m_obj};
}

}  // namespace nullhost
