/*
 * Puts a wrapper in front of each object a reference host hands to the component, so that chosen
 * host calls can be made to fail and the component's reference counting can be watched. WrapView
 * wraps the view, and the host objects obtained through a wrapper come back wrapped as well, with
 * the same set of missing interfaces. A call first has its float arguments checked, where it has
 * any, then asks the fault plan in g_faults, and only then reaches the wrapped object. Plan,
 * counters and free lists are plain statics without locks, so they belong to one thread at a time.
 */
#include "FaultHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/vantor_platform.h"
#include "vantor/InterfaceMap.h"
#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace fuzzhost {

namespace {

// The one plan that the wrappers consult on each call. GetFaults hands out this same object, so a
// change to it takes effect at the next wrapped call.
Faults g_faults;
// Wrappers that someone still holds a reference to; those waiting on a free list are not counted.
long g_nLive = 0;
long g_nOverReleases = 0;

// Answered by every wrapper: gives the wrapper itself, so states coming back
// from the component can be unwrapped.
constexpr GUID IID_IFaultWrapper = {0x3f1c2b7a, 0x55d1, 0x4e0b, {0x9a, 0x61, 0x2d, 0x08, 0x7e, 0x44, 0xc1, 0x93}};

// Reference counting with an intrusive free list per wrapper class, so that no
// wrapper is allocated once as many as are ever alive at once have been made.
// A wrapper's last release drops what it wraps and puts it on the list.
template <class T, class First, class... Rest>
class CPooled : public vantor::RefCounted<T, First, Rest...> {
public:
    // Returns a wrapper with one reference, owned by the caller. A new object starts with that
    // reference, while one from the free list has none left and needs the AddRef. A reused wrapper
    // still carries its old m_dwMissing, so each Wrap must set its fields again.
    static T* Create() {
        T* p = s_pFree;
        if (p) {
            s_pFree = p->m_pNextFree;
            p->m_pNextFree = nullptr;
            p->AddRef();  // from none to one
        } else {
            p = new T();
        }
        ++g_nLive;
        return p;
    }

protected:
    using Base = vantor::RefCounted<T, First, Rest...>;
    // Lets the base class call the two protected hooks below.
    friend Base;
    // Runs after a reference is given up, with the number left. At zero the wrapped object is
    // released first and the wrapper goes on the list afterwards, so Create cannot hand out a
    // wrapper that still holds its old object. The memory is kept, not deleted.
    void OnRelease(ULONG cLeft) {
        if (cLeft != 0) return;
        --g_nLive;
        static_cast<T*>(this)->DropInner();
        m_pNextFree = s_pFree;
        s_pFree = static_cast<T*>(this);
    }
    // Counts a Release on a wrapper that has no references left. This works because a released
    // wrapper stays allocated on the free list, so the late call still lands on a real object.
    // Returning 0 reports that no references remain.
    ULONG OnOverRelease() {
        ++g_nOverReleases;
        return 0;
    }

private:
    static T* s_pFree;
    T* m_pNextFree = nullptr;
};
// One list head per wrapper class, since each class instantiates the template with itself as T. A
// CFrame can therefore never be handed out as a CCamera.
template <class T, class First, class... Rest>
T* CPooled<T, First, Rest...>::s_pFree = nullptr;

// Returns from the method that uses it when a fault is due, so the wrapped object never sees the
// call. Any output the method has is left as it was; methods that hand out an interface use the
// next macro instead.
#define FAULT_CHECK(m)                          \
    do {                                        \
        HRESULT hrFault_;                       \
        if (g_faults.Fail(m, &hrFault_)) return hrFault_; \
    } while (0)
// As above, but also clears the interface pointer, because COM callers may rely on a null output
// after a failure. A null pp is allowed.
#define FAULT_CHECK_OUT(m, pp)                  \
    do {                                        \
        HRESULT hrFault_;                       \
        if (g_faults.Fail(m, &hrFault_)) {      \
            if (pp) *(pp) = nullptr;            \
            return hrFault_;                    \
        }                                       \
    } while (0)

// The component never hands the host a NaN or an infinity.
inline bool AllFinite() { return true; }
template <class... R>
bool AllFinite(float f, R... rest) {
    // Peels off one argument per step and ends at the overload without arguments, which is true.
    // One NaN or infinity makes the whole result false.
    return std::isfinite(f) && AllFinite(rest...);
}
// Aborts the process, so the fuzzer stops at the very call that sent the bad number. It stands
// before FAULT_CHECK in the methods that use both; the other way round, an injected failure would
// return first and hide the finding.
#define REQUIRE_FINITE_ARGS(method, ...)                                                              \
    do {                                                                                              \
        if (!AllFinite(__VA_ARGS__)) {                                                                \
            std::fprintf(stderr, "VANTOR FUZZ FINDING: non-finite number sent to the host in %s\n", method); \
            std::abort();                                                                             \
        }                                                                                             \
    } while (0)

class CState final : public CPooled<CState, IHostCameraState, IHostPerspectiveCamera, IHostOrthoCamera> {
public:
    // The wrapper takes a reference of its own on pInner. The caller keeps the one it had and must
    // still release it, as Clone and WrapOut do.
    static IHostCameraState* Wrap(IHostCameraState* pInner, uint32_t dwMissing) {
        CState* p = Create();
        p->m_inner = ComPtr<IHostCameraState>(pInner);
        p->m_dwMissing = dwMissing;
        return static_cast<IHostCameraState*>(p);
    }
    // The reference host's state behind a wrapper; null for anything else.
    static IHostCameraState* Unwrap(IHostCameraState* p) {
        if (!p) return nullptr;
        void* pv = nullptr;
        if (FAILED(p->QueryInterface(IID_IFaultWrapper, &pv)) || !pv) return nullptr;
        // The interface map stored an IHostCameraState pointer in pv, so it must be read back as
        // that type before the step down to CState. With several base interfaces, a direct cast
        // from void* could give the wrong address.
        CState* s = static_cast<CState*>(static_cast<IHostCameraState*>(pv));
        IHostCameraState* r = s->m_inner.Get();
        // Gives back the reference that QueryInterface added. The pointer returned is borrowed: it
        // is valid only while the caller keeps the wrapper p alive.
        s->Release();
        return r;
    }
    // Called by CPooled at the last release, through the static type and not as a virtual, so each
    // wrapper class has to supply it.
    void DropInner() { m_inner.Reset(); }
    // Whether the wrapped state offers I (asked only when the component asks for I).
    template <class I>
    bool InnerOffers() {
        // The reference obtained here is dropped at the end of the function; only whether the
        // query succeeded matters.
        ComPtr<I> p;
        return SUCCEEDED(QueryTo(m_inner.Get(), p));
    }

    // Two conditions must hold for a projection interface: its missing bit is clear and the
    // wrapped state has it. With kMissingPerspective set, even a perspective state answers as if
    // it had no such interface, which lets a run try the component's handling of unknown
    // projections.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // A projection interface is offered only when the wrapped state offers it.
        return vantor::InterfaceMap(riid, ppv)
            .Identity(static_cast<IHostCameraState*>(this))
            .Entry(static_cast<IHostCameraState*>(this))
            .Entry(IID_IFaultWrapper, static_cast<IHostCameraState*>(this))
            .EntryIf(static_cast<IHostPerspectiveCamera*>(this),
                     [this] { return !(m_dwMissing & kMissingPerspective) && InnerOffers<IHostPerspectiveCamera>(); })
            .EntryIf(static_cast<IHostOrthoCamera*>(this),
                     [this] { return !(m_dwMissing & kMissingOrtho) && InnerOffers<IHostOrthoCamera>(); })
            .Answer();
    }

    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) override {
        FAULT_CHECK(kCopyFrom);
        // The wrapped state gets the host's own object and not a wrapper. Null stays null, and a
        // state that is not one of these wrappers also arrives as null.
        return m_inner->CopyFrom(pFrom ? Unwrap(pFrom) : nullptr);
    }
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) override {
        FAULT_CHECK_OUT(kClone, ppClone);
        // A null output is passed on, so that the reference host itself decides the answer. The
        // other methods that hand out objects do the same.
        if (!ppClone) return m_inner->Clone(nullptr);
        IHostCameraState* pInner = nullptr;
        HRESULT hr = m_inner->Clone(&pInner);
        *ppClone = pInner ? Wrap(pInner, m_dwMissing) : nullptr;
        // Wrap took its own reference, so the one from the inner Clone is given back. The clone
        // then lives exactly as long as its wrapper.
        if (pInner) pInner->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) override {
        FAULT_CHECK(kGetFieldOfView);
        ComPtr<IHostPerspectiveCamera> p;
        // Asks the wrapped state again on each call instead of keeping a second pointer, so
        // DropInner has only one reference to let go.
        if (FAILED(QueryTo(m_inner.Get(), p))) return E_NOINTERFACE;
        return p->GetFieldOfView(pDegrees);
    }
    HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) override {
        FAULT_CHECK(kGetHeight);
        ComPtr<IHostOrthoCamera> p;
        if (FAILED(QueryTo(m_inner.Get(), p))) return E_NOINTERFACE;
        return p->GetHeight(pHeight);
    }
    HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) override {
        // The number is checked even when the wrapped state turns out to have no orthographic
        // interface.
        REQUIRE_FINITE_ARGS("SetHeight", fHeight);
        FAULT_CHECK(kSetHeight);
        ComPtr<IHostOrthoCamera> p;
        if (FAILED(QueryTo(m_inner.Get(), p))) return E_NOINTERFACE;
        return p->SetHeight(fHeight);
    }

private:
    ComPtr<IHostCameraState> m_inner;
    uint32_t m_dwMissing = 0;
};

// Wraps the object a reference-host call returned in *ppInner.
template <class W, class I>
HRESULT WrapOut(HRESULT hr, I* pInner, I** ppOut, uint32_t dwMissing) {
    *ppOut = pInner ? W::Wrap(pInner, dwMissing) : nullptr;
    // Balances the count: the host's call returned one reference, Wrap added a second, and this
    // leaves the wrapper's alone. The host's result is returned unchanged, even when no object
    // came with it.
    if (pInner) pInner->Release();
    return hr;
}

class CFrame final : public CPooled<CFrame, IHostCameraFrame> {
public:
    static IHostCameraFrame* Wrap(IHostCameraFrame* pInner, uint32_t dwMissing) {
        CFrame* p = Create();
        p->m_inner = ComPtr<IHostCameraFrame>(pInner);
        p->m_dwMissing = dwMissing;
        return p;
    }
    void DropInner() { m_inner.Reset(); }
    // An injected failure leaves the caller's array untouched, so a component that ignores the
    // result goes on with whatever was in it before. The other getters that fill floats behave
    // alike.
    HRESULT STDMETHODCALLTYPE GetMatrix(float* p) override { FAULT_CHECK(kGetMatrix); return m_inner->GetMatrix(p); }
    HRESULT STDMETHODCALLTYPE GetAspect(float* p) override { FAULT_CHECK(kGetAspect); return m_inner->GetAspect(p); }
    HRESULT STDMETHODCALLTYPE GetTarget(float* p) override { FAULT_CHECK(kGetTarget); return m_inner->GetTarget(p); }
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override {
        REQUIRE_FINITE_ARGS("SetTarget", x, y, z);
        FAULT_CHECK(kSetTarget);
        return m_inner->SetTarget(x, y, z);
    }
    HRESULT STDMETHODCALLTYPE GetEye(float* p) override { FAULT_CHECK(kGetEye); return m_inner->GetEye(p); }
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override {
        REQUIRE_FINITE_ARGS("SetEye", x, y, z);
        FAULT_CHECK(kSetEye);
        return m_inner->SetEye(x, y, z);
    }
    HRESULT STDMETHODCALLTYPE GetUp(float* p) override { FAULT_CHECK(kGetUp); return m_inner->GetUp(p); }
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override {
        REQUIRE_FINITE_ARGS("SetUp", x, y, z);
        FAULT_CHECK(kSetUp);
        return m_inner->SetUp(x, y, z);
    }

private:
    ComPtr<IHostCameraFrame> m_inner;
    uint32_t m_dwMissing = 0;  // handed on to the objects this one hands out
};

class CCamera final : public CPooled<CCamera, IHostCamera> {
public:
    // Wraps afresh on each call: asking the view twice for its camera gives two wrappers around
    // what may be one object. Their pointers differ, so they cannot serve to tell whether the
    // cameras are the same.
    static IHostCamera* Wrap(IHostCamera* pInner, uint32_t dwMissing) {
        CCamera* p = Create();
        p->m_inner = ComPtr<IHostCamera>(pInner);
        p->m_dwMissing = dwMissing;
        return p;
    }
    void DropInner() { m_inner.Reset(); }
    HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float d) override {
        REQUIRE_FINITE_ARGS("RotateAboutTarget", x, y, z, d);
        FAULT_CHECK(kRotateAboutTarget);
        return m_inner->RotateAboutTarget(x, y, z, d);
    }
    HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** pp) override {
        FAULT_CHECK_OUT(kGetFrame, pp);
        if (!pp) return m_inner->GetFrame(nullptr);
        IHostCameraFrame* p = nullptr;
        HRESULT hr = m_inner->GetFrame(&p);
        // The frame gets a wrapper of its own, so the calls made through it are subject to the
        // fault plan as well.
        return WrapOut<CFrame>(hr, p, pp, m_dwMissing);
    }
    HRESULT STDMETHODCALLTYPE RotateAboutEye(float x, float y, float z, float d) override {
        REQUIRE_FINITE_ARGS("RotateAboutEye", x, y, z, d);
        FAULT_CHECK(kRotateAboutEye);
        return m_inner->RotateAboutEye(x, y, z, d);
    }
    HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) override {
        REQUIRE_FINITE_ARGS("Interpolate", t);
        FAULT_CHECK(kInterpolate);
        // Both states come from the component as wrappers and are unwrapped for the host. The
        // borrowed pointers last through the call because the caller holds the wrappers.
        return m_inner->Interpolate(pFrom ? CState::Unwrap(pFrom) : nullptr, pTo ? CState::Unwrap(pTo) : nullptr, t);
    }
    HRESULT STDMETHODCALLTYPE Translate(float x, float y, float z) override {
        REQUIRE_FINITE_ARGS("Translate", x, y, z);
        FAULT_CHECK(kTranslate);
        return m_inner->Translate(x, y, z);
    }
    HRESULT STDMETHODCALLTYPE SetTargetDistance(float d) override {
        REQUIRE_FINITE_ARGS("SetTargetDistance", d);
        FAULT_CHECK(kSetTargetDistance);
        return m_inner->SetTargetDistance(d);
    }
    HRESULT STDMETHODCALLTYPE SetDistance(float d) override {
        REQUIRE_FINITE_ARGS("SetDistance", d);
        FAULT_CHECK(kSetDistance);
        return m_inner->SetDistance(d);
    }
    HRESULT STDMETHODCALLTYPE Roll(float d) override {
        REQUIRE_FINITE_ARGS("Roll", d);
        FAULT_CHECK(kRoll);
        return m_inner->Roll(d);
    }
    HRESULT STDMETHODCALLTYPE FitSphere(float x, float y, float z, float r) override {
        REQUIRE_FINITE_ARGS("FitSphere", x, y, z, r);
        FAULT_CHECK(kFitSphere);
        return m_inner->FitSphere(x, y, z, r);
    }
    HRESULT STDMETHODCALLTYPE GetViewDirection(float* p) override {
        FAULT_CHECK(kGetViewDirection);
        return m_inner->GetViewDirection(p);
    }
    HRESULT STDMETHODCALLTYPE GetDistance(float* p) override { FAULT_CHECK(kGetDistance); return m_inner->GetDistance(p); }
    HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** pp) override {
        FAULT_CHECK_OUT(kGetState, pp);
        if (!pp) return m_inner->GetState(nullptr);
        IHostCameraState* p = nullptr;
        HRESULT hr = m_inner->GetState(&p);
        return WrapOut<CState>(hr, p, pp, m_dwMissing);
    }

private:
    ComPtr<IHostCamera> m_inner;
    uint32_t m_dwMissing = 0;  // handed on to the objects this one hands out
};

class CUnits final : public CPooled<CUnits, IHostUnitsSource> {
public:
    static IHostUnitsSource* Wrap(IHostUnitsSource* pInner, uint32_t dwMissing) {
        CUnits* p = Create();
        p->m_inner = ComPtr<IHostUnitsSource>(pInner);
        p->m_dwMissing = dwMissing;
        return p;
    }
    void DropInner() { m_inner.Reset(); }
    HRESULT STDMETHODCALLTYPE GetUnits(INT* p) override { FAULT_CHECK(kGetUnits); return m_inner->GetUnits(p); }

private:
    ComPtr<IHostUnitsSource> m_inner;
    uint32_t m_dwMissing = 0;  // handed on to the objects this one hands out
};

class CGraphics final : public CPooled<CGraphics, IHostOverlayGraphics> {
public:
    static IHostOverlayGraphics* Wrap(IHostOverlayGraphics* pInner, uint32_t dwMissing) {
        CGraphics* p = Create();
        p->m_inner = ComPtr<IHostOverlayGraphics>(pInner);
        p->m_dwMissing = dwMissing;
        return p;
    }
    void DropInner() { m_inner.Reset(); }
    HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) override {
        FAULT_CHECK(kCreateElement);
        return m_inner->CreateElement(pDesc, pElement);
    }
    HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dw) override { FAULT_CHECK(kDeleteElement); return m_inner->DeleteElement(dw); }
    HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dw, DWORD a, float f) override {
        REQUIRE_FINITE_ARGS("SetElementFloat", f);
        FAULT_CHECK(kSetElementFloat);
        return m_inner->SetElementFloat(dw, a, f);
    }
    HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dw, DWORD a, LONG n, const float* p) override {
        // Each value is checked before the fault plan is asked. A null array or a count of zero or
        // less skips the loop and goes on to the wrapped object as it is.
        for (LONG i = 0; p && i < n; ++i) REQUIRE_FINITE_ARGS("SetElementFloats", p[i]);
        FAULT_CHECK(kSetElementFloats);
        return m_inner->SetElementFloats(dw, a, n, p);
    }

private:
    ComPtr<IHostOverlayGraphics> m_inner;
    uint32_t m_dwMissing = 0;  // handed on to the objects this one hands out
};

class CView final : public CPooled<CView, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
public:
    // Takes one pointer per interface from pInner, without testing the results. QueryInterface
    // goes by the missing bits alone, so pInner must offer IHostView and each other interface
    // whose bit is clear.
    static CView* Wrap(IUnknown* pInner, uint32_t dwMissing) {
        CView* p = Create();
        p->m_dwMissing = dwMissing;
        QueryTo(pInner, p->m_view);
        QueryTo(pInner, p->m_viewport);
        QueryTo(pInner, p->m_listeners);
        QueryTo(pInner, p->m_overlay);
        return p;
    }
    // All four pointers hold references to the wrapped view, so leaving one out would keep it
    // alive while the wrapper waits on the free list.
    void DropInner() {
        m_view.Reset();
        m_viewport.Reset();
        m_listeners.Reset();
        m_overlay.Reset();
    }
    // IHostView is always offered and also serves as the identity, so IUnknown gives the same
    // pointer whichever interface is asked. The other three can be hidden by their bits.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return vantor::InterfaceMap(riid, ppv)
            .Identity(static_cast<IHostView*>(this))
            .Entry(static_cast<IHostView*>(this))
            .Entry(static_cast<IHostViewport*>(this), !(m_dwMissing & kMissingViewport))
            .Entry(static_cast<IHostListenerList*>(this), !(m_dwMissing & kMissingListenerList))
            .Entry(static_cast<IHostOverlay*>(this), !(m_dwMissing & kMissingOverlay))
            .Answer();
    }

    // IHostView
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** pp) override {
        FAULT_CHECK_OUT(kGetCameraState, pp);
        if (!pp) return m_view->GetCameraState(nullptr);
        IHostCameraState* p = nullptr;
        HRESULT hr = m_view->GetCameraState(&p);
        return WrapOut<CState>(hr, p, pp, m_dwMissing);
    }
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override {
        FAULT_CHECK(kGetBBox);
        return m_view->GetBBox(pMin, pMax);
    }
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** pp) override {
        FAULT_CHECK_OUT(kGetCamera, pp);
        if (!pp) return m_view->GetCamera(nullptr);
        IHostCamera* p = nullptr;
        HRESULT hr = m_view->GetCamera(&p);
        return WrapOut<CCamera>(hr, p, pp, m_dwMissing);
    }
    HRESULT STDMETHODCALLTYPE UpdateBBox() override { FAULT_CHECK(kUpdateBBox); return m_view->UpdateBBox(); }
    HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) override {
        // An injected failure returns before the wrapped view is asked to redraw.
        FAULT_CHECK(kRedraw);
        return m_view->Redraw(lFlags);
    }
    HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) override {
        FAULT_CHECK(kPick);
        return m_view->Pick(pPixel, pPoint, pNormal);
    }
    // IHostViewport
    HRESULT STDMETHODCALLTYPE GetRenderSetting(float* p) override {
        FAULT_CHECK(kGetRenderSetting);
        return m_viewport->GetRenderSetting(p);
    }
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** pp) override {
        FAULT_CHECK_OUT(kGetUnitsSource, pp);
        if (!pp) return m_viewport->GetUnitsSource(nullptr);
        IHostUnitsSource* p = nullptr;
        HRESULT hr = m_viewport->GetUnitsSource(&p);
        return WrapOut<CUnits>(hr, p, pp, m_dwMissing);
    }
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pW, LONG* pH) override {
        FAULT_CHECK(kGetWindowSize);
        return m_viewport->GetWindowSize(pW, pH);
    }
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* p1, double* p2, BOOL* pNo) override {
        FAULT_CHECK(kGetFrameTimes);
        return m_viewport->GetFrameTimes(p1, p2, pNo);
    }
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG b) override {
        FAULT_CHECK(kSetNotifyDMSinks);
        return m_viewport->SetNotifyDMSinks(b);
    }
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float t, float l, float b, float r) override {
        REQUIRE_FINITE_ARGS("PrepareZoomWindow", t, l, b, r);
        FAULT_CHECK(kPrepareZoomWindow);
        return m_viewport->PrepareZoomWindow(t, l, b, r);
    }
    // IHostListenerList
    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* p) override {
        FAULT_CHECK(kAddListener);
        // The listener is passed on unwrapped: it belongs to the component, and the host's calls
        // to it go there directly, outside the fault plan.
        return m_listeners->AddListener(p);
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* p) override {
        FAULT_CHECK(kRemoveListener);
        return m_listeners->RemoveListener(p);
    }
    // IHostOverlay
    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** pp) override {
        FAULT_CHECK_OUT(kGetGraphics, pp);
        if (!pp) return m_overlay->GetGraphics(nullptr);
        IHostOverlayGraphics* p = nullptr;
        HRESULT hr = m_overlay->GetGraphics(&p);
        return WrapOut<CGraphics>(hr, p, pp, m_dwMissing);
    }
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dw, LONG b) override {
        FAULT_CHECK(kSetElementVisible);
        return m_overlay->SetElementVisible(dw, b);
    }

private:
    ComPtr<IHostView> m_view;
    ComPtr<IHostViewport> m_viewport;
    ComPtr<IHostListenerList> m_listeners;
    ComPtr<IHostOverlay> m_overlay;
    uint32_t m_dwMissing = 0;  // fixed for the object's life, as COM requires
};

}  // namespace

// Disarms every method and clears the plan's own counts. The counters of live and over-released
// wrappers are separate and keep their values.
void Faults::Reset() {
    for (int i = 0; i < kMethodCount; ++i) {
        aRemaining[i] = 0;
        ahr[i] = S_OK;
        anInjected[i] = 0;
    }
    bSuspended = false;
    nCalls = 0;
    nInjected = 0;
    dwMsPerFrame = 16;
    nFramesThisCall = 0;
}

// Counts the call in any case, then uses up one armed failure if there is one. With
// aRemaining[kPick] at 2 and ahr[kPick] at E_FAIL, the next two picks return E_FAIL and the third
// reaches the host. While suspended, the armed counts are kept for later. *phr is written only
// when the result is true.
bool Faults::Fail(Method m, HRESULT* phr) {
    ++nCalls;
    if (bSuspended || aRemaining[m] == 0) return false;
    --aRemaining[m];
    ++nInjected;
    ++anInjected[m];
    *phr = ahr[m];
    return true;
}

// Gives the milliseconds to the next frame: the set step for the first 256 frames, then a growing
// one.
DWORD Faults::NextFrameStep() {
    ++nFramesThisCall;
    if (nFramesThisCall <= 256) return dwMsPerFrame;
    // A long transition: the frames come faster and faster (up to 2^24 ms
    // apart), so any duration the 32-bit tick counter can express ends soon.
    const uint64_t shift = std::min<uint64_t>(24, (nFramesThisCall - 256) / 4);
    // A step of 0 counts as 1 here, since shifting 0 would never move the clock. At the cap of
    // 2^24 ms, 256 frames cover the full 32-bit tick range.
    const uint64_t step = std::max<uint64_t>(1, dwMsPerFrame) << shift;
    return static_cast<DWORD>(std::min<uint64_t>(step, 1u << 24));
}

Faults& GetFaults() { return g_faults; }
// Zero once the component and the caller have released all they were given, including the view
// from WrapView.
long LiveWrappers() { return g_nLive; }
long OverReleasedWrappers() { return g_nOverReleases; }

// The cast through IHostView is needed because CView reaches IUnknown through several bases. The
// caller owns one reference to the result and keeps its own on pInner.
IUnknown* WrapView(IUnknown* pInner, uint32_t dwMissing) { return static_cast<IHostView*>(CView::Wrap(pInner, dwMissing)); }

}  // namespace fuzzhost
