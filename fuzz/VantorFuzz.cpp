// Call-sequence fuzzer: one Vantor object bound to the reference host (through
// the fault-injecting host of FaultHost.h) receives an arbitrary sequence of
// interface calls, timer ticks, frames, host changes and injected host
// failures. After every step it checks that the camera is still a valid
// camera, that no reference was over-released, that the settings hold finite
// numbers, and, for the measured steps, that a warm motion, frame or tick
// allocates nothing. At the end every host reference, wrapper, timer and
// listener must be gone. Findings abort with a message (plus what the
// sanitizers report on their own).
#include <sanitizer/allocator_interface.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "FaultHost.h"
#include "platform/vantor_platform.h"
#include "reference/ReferenceHost.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace {

// ---- findings -------------------------------------------------------------------

[[noreturn]] void Finding(const char* what, int op) {
    std::fprintf(stderr, "VANTOR FUZZ FINDING: %s (after op %d)\n", what, op);
    std::fflush(stderr);
    std::abort();
}

// ---- allocation counting (sanitizer allocator hooks) --------------------------

thread_local bool t_bCountAllocs = false;
thread_local uint64_t t_nAllocs = 0;

void OnMalloc(const volatile void*, size_t) {
    if (t_bCountAllocs) ++t_nAllocs;
}
void OnFree(const volatile void*) {}

// ---- input reader ----------------------------------------------------------------

class CInput {
public:
    CInput(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Empty() const { return m_n == 0; }
    uint8_t U8() {
        if (m_n == 0) return 0;
        --m_n;
        return *m_p++;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    float F() {
        static const float kSpecial[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-45f, FLT_MIN, FLT_MAX, -FLT_MAX,
                                         1e30f, -1e30f, 1e-30f, 1.0f, -1.0f, 0.5f, 2.0f, 90.0f, 180.0f, 360.0f,
                                         -90.0f, 100.0f, 1000.0f, 1e6f, 0.01f, 0.99f, 1.5f, 50.0f, 200.0f, 32767.0f,
                                         -1e-7f, 4294967.0f, 1e7f};
        const uint8_t b = U8();
        if (b < 64) return kSpecial[b % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
        if (b < 200) return static_cast<float>(static_cast<int8_t>(U8())) / 32.0f;
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    LONG Pixel() {
        switch (U8() % 8) {
            case 5: return -static_cast<LONG>(U8());
            case 6: return static_cast<LONG>(U32());
            case 7: {
                static const LONG kEdge[] = {INT32_MIN, INT32_MAX, -1, 0, 199, 200, 1, 100000};
                return kEdge[U8() % 8];
            }
            default: return U8();
        }
    }
    INT Code() {
        const uint8_t b = U8();
        if (b < 240) return static_cast<INT>(b % 12) - 3;
        return static_cast<INT>(U32());
    }
    LONG Bool() {
        const uint8_t b = U8() % 4;
        return b == 3 ? static_cast<LONG>(U32()) : static_cast<LONG>(b & 1);
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// ---- the run's state ---------------------------------------------------------------

class CSink;

struct Run {
    std::unique_ptr<refhost::CReferenceHost> host;
    ComPtr<IUnknown> faultView;  // the wrapping view bound to the object
    HWND hWnd = nullptr;         // a pixel window for the rubber band
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<INavUtils> u;
    ComPtr<INavTerrain> t;
    ComPtr<INavCollision> c;
    ComPtr<IHostFrameListener> fl;
    CSink* sinks[8] = {};
    int nSinks = 0;
    bool bQuiet = false;  // sink actions off (measured steps)
    int iPumpDepth = 0;
    int iOp = 0;
    CInput* in = nullptr;
};
Run* g_run = nullptr;
bool g_bTrace = false;  // VANTOR_FUZZ_TRACE=1 prints every step

void DropObject(Run& r) {
    r.fl.Reset();
    r.c.Reset();
    r.t.Reset();
    r.u.Reset();
    r.v4.Reset();
    r.v3.Reset();
    r.v.Reset();
}

void Pump(Run& r) {
    if (r.iPumpDepth > 1) return;
    ++r.iPumpDepth;
    MSG msg;
    for (int i = 0; i < 16 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    --r.iPumpDepth;
}

// What a timer client does when it is called.
enum SinkAction : uint8_t {
    kSinkNothing,
    kSinkUnregisterSelf,
    kSinkUnregisterOther,
    kSinkRegisterOther,
    kSinkReleaseObject,  // drops the run's references: the object may die after the tick
    kSinkMotion,
    kSinkPump,
    kSinkDraw,
    kSinkActionCount
};

class CSink final : public INavTimerSink {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_INavTimerSink) {
            AddRef();
            *ppv = static_cast<INavTimerSink*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }  // owned by the run
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override {
        if (!std::isfinite(fFramerate) || fFramerate <= 0.0f) Finding("NavTimer frame rate not finite and positive", g_run->iOp);
        ++m_nTicks;
        Run& r = *g_run;
        if (r.bQuiet || m_action == kSinkNothing) return S_OK;
        const SinkAction a = m_action;
        m_action = kSinkNothing;  // one-shot
        switch (a) {
            case kSinkUnregisterSelf:
                if (r.u) r.u->UnregisterInterestInTimer(this);
                break;
            case kSinkUnregisterOther:
                if (r.u && r.nSinks > 0) r.u->UnregisterInterestInTimer(r.sinks[m_iOther % r.nSinks]);
                break;
            case kSinkRegisterOther:
                if (r.u && r.nSinks > 0) r.u->RegisterInterestInTimer(r.sinks[m_iOther % r.nSinks]);
                break;
            case kSinkReleaseObject: DropObject(r); break;
            case kSinkMotion:
                if (r.v) r.v->Examine(0.01f * static_cast<float>(m_iOther), 0.02f, 0.0f);
                break;
            case kSinkPump: Pump(r); break;
            case kSinkDraw:
                if (r.v) r.v->Draw(m_iOther & 1, (m_iOther >> 1) & 1, (m_iOther >> 2) & 1);
                break;
            default: break;
        }
        return S_OK;
    }
    ULONG m_cRef = 1;
    SinkAction m_action = kSinkNothing;
    uint8_t m_iOther = 0;
    uint64_t m_nTicks = 0;
};

// ---- object creation ---------------------------------------------------------------

void CreateObject(Run& r) {
    DropObject(r);
    ComPtr<IClassFactory> factory;
    if (FAILED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        Finding("DllGetClassObject failed", r.iOp);
    if (FAILED(factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&r.v))))
        Finding("CreateInstance failed", r.iOp);
    if (FAILED(r.v.As(r.v3)) || FAILED(r.v.As(r.v4)) || FAILED(r.v.As(r.u)) || FAILED(r.v.As(r.t)) || FAILED(r.v.As(r.c)) || FAILED(r.v.As(r.fl)))
        Finding("an interface of the object is missing", r.iOp);
}

// ---- invariants ----------------------------------------------------------------------

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

void CheckInvariants(Run& r) {
    const int op = r.iOp;
    refhost::CReferenceHost& h = *r.host;
    float eye[3], target[3], up[3];
    h.GetEye(eye);
    h.GetTarget(target);
    h.GetUp(up);
    if (!Finite3(eye) || !Finite3(target) || !Finite3(up)) Finding("camera eye, target or up not finite", op);
    if (up[0] == 0.0f && up[1] == 0.0f && up[2] == 0.0f) Finding("camera up vector is zero", op);
    const float d = h.GetDistance();
    if (!std::isfinite(d) || !(d > 0.0f)) Finding("camera distance not finite and positive", op);
    const float fov = h.GetFieldOfView();
    const float height = h.GetOrthoHeight();
    if (!(fov > 0.0f && fov < 180.0f)) Finding("field of view outside (0, 180)", op);
    if (!std::isfinite(height) || !(height > 0.0f)) Finding("orthographic height not finite and positive", op);
    if (!refhost::CCameraModel::IsValid(h.Camera().Data())) Finding("camera state invalid", op);
    if (h.OverReleases() != 0) Finding("a host object was released more often than referenced", op);
    if (fuzzhost::OverReleasedWrappers() != 0) Finding("a host wrapper was released more often than referenced", op);
    if (PlatformGetWindowDCCount(r.hWnd) != 0) Finding("a device context was not released", op);
    for (int i = 0; i < r.nSinks; ++i)
        if (r.sinks[i]->m_cRef != 1) Finding("a timer client's reference count changed", op);

    if (!r.v) return;
    // Settings never hold a non-finite number.
    float f = 0.0f;
    auto finite = [&](HRESULT hr, const char* what) {
        if (SUCCEEDED(hr) && !std::isfinite(f)) Finding(what, op);
    };
    finite(r.v->GetInterpolateCameraTime(&f), "interpolation time not finite");
    finite(r.v->GetAccelMultiplier(&f), "acceleration multiplier not finite");
    finite(r.v->GetCollisionMinDistance(&f), "collision minimum distance not finite");
    finite(r.v->GetTranslationPercentage(&f), "translation percentage not finite");
    finite(r.v->GetRotationPercentage(&f), "rotation percentage not finite");
    finite(r.t->GetAboveHeight(&f), "eye height not finite");
    finite(r.c->GetMinimumDistance(&f), "collision minimum distance not finite");

    // The view extents of a valid camera are never negative nor NaN.
    fuzzhost::Faults& faults = fuzzhost::GetFaults();
    const bool bWasSuspended = faults.bSuspended;
    faults.bSuspended = true;
    float ext[3] = {0, 0, 0};
    const HRESULT hr = r.u->GetScreenExtents(ext);
    faults.bSuspended = bWasSuspended;
    // (A field of view of a few denormal degrees gives a height that underflows to 0.)
    if (SUCCEEDED(hr) && (!(ext[1] >= 0.0f) || !(ext[0] <= 0.0f) || !(ext[2] > 0.0f))) {
        std::fprintf(stderr, "extents %g %g %g\n", ext[0], ext[1], ext[2]);
        Finding("screen extents: view width or height negative or NaN, or distance not positive", op);
    }
}

// ---- steps ---------------------------------------------------------------------------------

float* Vec(CInput& in, float* buf) {
    if ((in.U8() & 7) == 0) return nullptr;
    for (int i = 0; i < 3; ++i) buf[i] = in.F();
    return buf;
}
float* Out(CInput& in, float* buf) {
    for (int i = 0; i < 16; ++i) buf[i] = -12345.0f;
    return (in.U8() & 7) == 0 ? nullptr : buf;
}
template <class T>
T* OutOf(CInput& in, T* p) {
    *p = static_cast<T>(0x5a5a5a5a);
    return (in.U8() & 7) == 0 ? nullptr : p;
}

HWND WindowArg(Run& r, CInput& in) {
    switch (in.U8() % 4) {
        case 0: return nullptr;
        case 1: return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));  // not a window
        default: return r.hWnd;
    }
}

void Tick(Run& r, DWORD dwMs) {
    PlatformAdvanceClock(dwMs);
    Pump(r);
}

// A motion, a frame or a tick with its arguments; run twice by the measured step.
struct Repeatable {
    uint8_t kind = 0;
    float a[4] = {};
    LONG b[3] = {};
};
constexpr uint8_t kRepeatableKinds = 13;

Repeatable ReadRepeatable(CInput& in) {
    Repeatable m;
    m.kind = in.U8() % kRepeatableKinds;
    for (float& f : m.a) f = in.F();
    for (LONG& b : m.b) b = in.U8() & 1;
    return m;
}

void RunRepeatable(Run& r, const Repeatable& m) {
    if (!r.v) return;
    switch (m.kind) {
        case 0: r.v->Examine(m.a[0], m.a[1], m.a[2]); break;
        case 1: r.v->Navigate(m.a[0], m.a[1]); break;
        case 2: r.v->Zoom(m.a[0]); break;
        case 3: r.v->Pan(m.a[0], m.a[1]); break;
        case 4: r.v->Pitch(m.a[0]); break;
        case 5: r.v->RotateViewpoint(m.a[0], m.a[1], m.a[2]); break;
        case 6: r.v->Fly(m.a[0], m.a[1], m.a[2], m.a[3]); break;
        case 7: r.v->Twist(m.a[0]); break;
        case 8: r.v3->Explore(m.a[0], m.a[1]); break;
        case 9: r.v3->Slide(m.a[0], m.a[1]); break;
        case 10: r.v->Draw(m.b[0], m.b[1], m.b[2]); break;
        case 11: {
            ComPtr<IHostView> view;
            QueryTo(r.faultView.Get(), view);
            if (view) view->Redraw(m.b[0] | (m.b[1] << 1));
        } break;
        case 12: Tick(r, 20); break;
        default: break;
    }
}

// One step of the input; returns false at the end.
bool Step(Run& r, CInput& in) {
    if (in.Empty()) return false;
    fuzzhost::Faults& faults = fuzzhost::GetFaults();
    faults.nFramesThisCall = 0;
    const uint8_t op = in.U8();
    if (g_bTrace) std::fprintf(stderr, "op %d: %u\n", r.iOp, op);
    float b1[16], b2[16], o1[16], o2[16], o3[16];
    INT i1;
    LONG l1;
    DWORD dw1;
    IVantor2* v = r.v.Get();
    IVantor3* v3 = r.v3.Get();
    IVantor4* v4 = r.v4.Get();
    INavUtils* u = r.u.Get();
    INavTerrain* t = r.t.Get();
    INavCollision* c = r.c.Get();
    // Steps 0 to 159 call the object; skip them while it is released.
    if (op < 160 && !v) {
        CreateObject(r);
        return true;
    }
    switch (op) {
        // ---- IVantor
        case 0: v->ViewAll(); break;
        case 1: v->AlignView(in.Code()); break;
        case 2: v->InterpolateCameraSetup(); break;
        case 3: v->InterpolateCamera(); break;
        case 4: v->SetInterpolateCameraTime(in.F()); break;
        case 5: v->GetInterpolateCameraTime(Out(in, o1)); break;
        case 6: v->SetInterpolateCameraEnabled(in.Bool()); break;
        case 7: v->GetInterpolateCameraEnabled(OutOf(in, &l1)); break;
        case 8: {
            const float a = in.F(), b = in.F(), cc = in.F(), d = in.F();
            v->ZoomWindow(a, b, cc, d);
        } break;
        case 9: {
            const float a = in.F(), b = in.F(), cc = in.F(), d = in.F();
            v->ZoomWindowExt(a, b, cc, d, in.Code());
        } break;
        case 10: {
            switch (in.U8() % 4) {
                case 0: v->SetView3DObjectInterface(nullptr); break;
                case 1: v->SetView3DObjectInterface(static_cast<IUnknown*>(static_cast<IUnknown*>(v))); break;
                default: v->SetView3DObjectInterface(r.faultView.Get()); break;
            }
        } break;
        case 11: {
            if (in.U8() & 1) {
                v->GetView3DObjectInterface(nullptr);
            } else {
                ComPtr<IUnknown> p;
                v->GetView3DObjectInterface(&p);
            }
        } break;
        case 12: {
            const LONG x = in.Pixel(), y = in.Pixel();
            const float z = in.F();
            const LONG b = in.Bool();
            v->Seek(x, y, z, b, Out(in, o1));
        } break;
        case 13: v->Examine(in.F(), in.F(), in.F()); break;
        case 14: v->Navigate(in.F(), in.F()); break;
        case 15: v->Zoom(in.F()); break;
        case 16: v->Pan(in.F(), in.F()); break;
        case 17: v->Pitch(in.F()); break;
        case 18: v->RotateViewpoint(in.F(), in.F(), in.F()); break;
        case 19: v->SetAccelEnabled(in.Bool()); break;
        case 20: v->GetAccelEnabled(OutOf(in, &l1)); break;
        case 21: v->SetAccelMultiplier(in.F()); break;
        case 22: v->GetAccelMultiplier(Out(in, o1)); break;
        case 23: v->SetNavYawEnabled(in.Bool()); break;
        case 24: v->GetNavYawEnabled(OutOf(in, &l1)); break;
        case 25: v->SetCollisionMinDistance(in.F()); break;
        case 26: v->GetCollisionMinDistance(Out(in, o1)); break;
        case 27: v->SetCollisionCheckBackwardsEnabled(in.Bool()); break;
        case 28: v->GetCollisionCheckBackwardsEnabled(OutOf(in, &l1)); break;
        case 29: v->SetCollisionDetectionEnabled(in.Bool()); break;
        case 30: v->GetCollisionDetectionEnabled(OutOf(in, &l1)); break;
        case 31: {
            const INT a = in.Code();
            const LONG p = in.Bool(), q = in.Bool();
            v->Level(a, p, q);
        } break;
        case 32: {
            const LONG x = in.Pixel(), y = in.Pixel();
            v->SelectOrbitPoint(x, y, Out(in, o1));
        } break;
        case 33: {
            HWND w = WindowArg(r, in);
            LONG a[6];
            for (LONG& x : a) x = in.Pixel();
            v->ZoomArea(w, a[0], a[1], a[2], a[3], a[4], a[5]);
        } break;
        case 34: {
            HWND w = WindowArg(r, in);
            LONG a[4];
            for (LONG& x : a) x = in.Pixel();
            v->ZoomAreaErase(w, a[0], a[1], a[2], a[3]);
        } break;
        case 35: v->SetCrosshairsEnabled(in.Bool()); break;
        case 36: v->GetCrosshairsEnabled(OutOf(in, &l1)); break;
        case 37: v->SetCrosshairColor(in.U32()); break;
        case 38: v->GetCrosshairColor(OutOf(in, &dw1)); break;
        case 39: v->SetCrosshairLineWidth(in.Code()); break;
        case 40: v->GetCrosshairLineWidth(OutOf(in, &i1)); break;
        case 41: {
            const LONG x = in.Pixel(), y = in.Pixel();
            v->SetCrosshairPos(x, y);
        } break;
        case 42: v->SetSeekOrbitPointEnabled(in.Bool()); break;
        case 43: v->GetSeekOrbitPointEnabled(OutOf(in, &l1)); break;
        case 44: v->SetCenterRotatePointEnabled(in.Bool()); break;
        case 45: v->GetCenterRotatePointEnabled(OutOf(in, &l1)); break;
        case 46: v->SetRotatePoint(in.Bool()); break;
        case 47: v->SetInitialRotatePoint(); break;
        case 48: v->ForceFramerateSampleEnabled(in.Bool()); break;
        case 49: {
            const LONG a = in.Bool(), b = in.Bool(), cc = in.Bool();
            v->Draw(a, b, cc);
        } break;
        case 50: v->Fly(in.F(), in.F(), in.F(), in.F()); break;
        case 51: {
            const uint8_t k = in.U8();
            v->SetFramerateSampleSize(k < 200 ? static_cast<INT>(k) - 2 : static_cast<INT>(static_cast<uint32_t>(in.Code()) * 8192u));
        } break;
        case 52: v->GetFramerateSampleSize(OutOf(in, &i1)); break;
        case 53: v->UndoRoll(in.Code()); break;
        case 54: v->GetAutoOrbitPoint(Out(in, o1)); break;
        case 55: v->Twist(in.F()); break;
        case 56: v->MotionStarting(); break;
        // ---- IVantor2
        case 57: v->SetTranslationPercentage(in.F()); break;
        case 58: v->GetTranslationPercentage(Out(in, o1)); break;
        case 59: v->SetRotationPercentage(in.F()); break;
        case 60: v->GetRotationPercentage(Out(in, o1)); break;
        case 61: v->SetEnableTransformationLimit(in.Bool()); break;
        case 62: v->GetEnableTransformationLimit(OutOf(in, &l1)); break;
        // ---- IVantor3
        case 63: v3->Explore(in.F(), in.F()); break;
        case 64: v3->Slide(in.F(), in.F()); break;
        case 65: v3->SetSequenceView(); break;
        case 66: v3->NumSequenceViews(OutOf(in, &i1)); break;
        case 67: v3->SequenceView(OutOf(in, &i1)); break;
        case 68: v3->PreviousView(); break;
        case 69: v3->NextView(); break;
        // ---- INavUtils
        case 70: {
            float* a = Vec(in, b1);
            float* b = Vec(in, b2);
            u->VectorSubtract(a, b, Out(in, o1));
        } break;
        case 71: {
            float* a = Vec(in, b1);
            float* b = Vec(in, b2);
            u->VectorDistance(a, b, Out(in, o1));
        } break;
        case 72: {
            float* a = Vec(in, b1);
            u->VectorMagnitude(a, Out(in, o1));
        } break;
        case 73: {
            const LONG x = in.Pixel(), y = in.Pixel();
            u->Pick3DPoint(x, y, Out(in, o1));
        } break;
        case 74: u->VectorInit(Out(in, o1)); break;
        case 75: {
            float* a = Out(in, o1);
            u->GetBBoxData(a, Out(in, o2));
        } break;
        case 76:
            if (r.nSinks > 0) u->RegisterInterestInTimer(r.sinks[in.U8() % r.nSinks]);
            else u->RegisterInterestInTimer(nullptr);
            break;
        case 77:
            if (r.nSinks > 0) u->UnregisterInterestInTimer(r.sinks[in.U8() % r.nSinks]);
            else u->UnregisterInterestInTimer(nullptr);
            break;
        case 78: {
            float* a = Vec(in, b1);
            u->RotateVectorAboutViewMatrix(a, Out(in, o1));
        } break;
        case 79: {
            const LONG x = in.Pixel(), y = in.Pixel();
            float* ray = Vec(in, b1);
            float* p = Out(in, o1);
            float* n = Out(in, o2);
            u->RayIntersect(x, y, ray, p, n, Out(in, o3));
        } break;
        case 80: {
            float* a = Vec(in, b1);
            // In place as well as into another vector.
            u->VectorNormalize(a, (in.U8() & 1) ? a : Out(in, o1));
        } break;
        case 81: u->GetMeasurementUnits(OutOf(in, &i1)); break;
        case 82: u->GetScreenExtents(Out(in, o1)); break;
        case 83: u->GetCurrentUpAxis(OutOf(in, &i1)); break;
        case 84: {
            const float a = in.F(), b = in.F(), cc = in.F(), d = in.F();
            u->GetCursorDeltaAngle(a, b, cc, d, Out(in, o1));
        } break;
        // ---- INavTerrain
        case 85: {
            const LONG x = in.Pixel(), y = in.Pixel();
            t->Update(x, y, Out(in, o1));
        } break;
        case 86: t->SetAboveHeight(in.F()); break;
        case 87: t->GetAboveHeight(Out(in, o1)); break;
        case 88: t->SetFollowNormalEnabled(in.Bool()); break;
        case 89: t->GetFollowNormalEnabled(OutOf(in, &l1)); break;
        // ---- INavCollision
        case 90: {
            const LONG x = in.Pixel(), y = in.Pixel();
            LONG* pc = OutOf(in, &l1);
            c->Update(x, y, pc, Out(in, o1));
        } break;
        case 91: c->SetMinimumDistance(in.F()); break;
        case 92: c->GetMinimumDistance(Out(in, o1)); break;
        case 93: c->SetDirection(in.Code()); break;
        case 94: c->GetDirection(OutOf(in, &i1)); break;
        // ---- IHostFrameListener, called directly
        case 95: r.fl->FrameBegin(in.U32(), in.U32()); break;
        case 96: r.fl->FrameEnd(in.U32(), in.U32()); break;
        // ---- IUnknown
        case 97: {
            static const IID* kIids[] = {&IID_IUnknown, &IID_IVantor, &IID_IVantor2, &IID_IVantor3, &IID_INavUtils,
                                         &IID_INavTerrain, &IID_INavCollision, &IID_IHostFrameListener,
                                         &IID_INavTimerSink, &IID_IClientRenderSink, &IID_IHostView, &IID_IClassFactory,
                                         &IID_IVantor4};
            const IID& iid = *kIids[in.U8() % 13];
            if (in.U8() & 1) {
                v->QueryInterface(iid, nullptr);
            } else {
                IUnknown* p = nullptr;
                if (SUCCEEDED(v->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) p->Release();
            }
        } break;
        case 98: {
            v->AddRef();
            v->Release();
        } break;
        // ---- measured steps: a warm motion, frame or tick allocates nothing
        case 99: {
            const Repeatable m = ReadRepeatable(in);
            const bool bWasSuspended = faults.bSuspended;
            faults.bSuspended = true;
            r.bQuiet = true;
            RunRepeatable(r, m);
            t_nAllocs = 0;
            t_bCountAllocs = true;
            RunRepeatable(r, m);
            t_bCountAllocs = false;
            r.bQuiet = false;
            faults.bSuspended = bWasSuspended;
            // The reference host allocates in a frame only beyond 16 listeners (objects
            // released with timer clients still registered stay listed, one each).
            if (t_nAllocs != 0 && r.host->ListenerCount() <= 16) {
                std::fprintf(stderr, "repeatable step %u allocated %llu blocks\n", m.kind,
                             static_cast<unsigned long long>(t_nAllocs));
                Finding("a warm motion, frame or tick allocated memory", r.iOp);
            }
        } break;
        case 100: RunRepeatable(r, ReadRepeatable(in)); break;
        // ---- IVantor4: the gestures
        case 101: {
            const LONG x = in.Pixel(), y = in.Pixel();
            v4->ZoomToPixel(x, y, in.F());
        } break;
        case 102: v4->Dolly(in.F()); break;
        case 103: v4->SetOrbitStyle(in.Code()); break;
        case 104: v4->GetOrbitStyle(OutOf(in, &i1)); break;
        case 105: case 106: v4->Orbit(in.F(), in.F()); break;
        case 107: v4->SetElevationLimits(in.F(), in.F()); break;
        case 108: {
            float* a = Out(in, o1);
            v4->GetElevationLimits(a, Out(in, o2));
        } break;
        case 109: v4->SetOrbitUpAxis(in.Code()); break;
        case 110: v4->GetOrbitUpAxis(OutOf(in, &i1)); break;
        case 111: v4->BeginGesture(); break;
        case 112: v4->EndGesture(); break;
        case 113: v4->SetInertiaEnabled(in.Bool()); break;
        case 114: v4->GetInertiaEnabled(OutOf(in, &l1)); break;
        case 115: v4->SetInertiaHalfLife(in.F()); break;
        case 116: v4->GetInertiaHalfLife(Out(in, o1)); break;
        case 117: v4->SetAutoRotateSpeed(in.F()); break;
        case 118: v4->GetAutoRotateSpeed(Out(in, o1)); break;
        case 119: v4->StopMotion(); break;
        case 120: v4->SetHomeView(); break;
        case 121: v4->ResetHomeView(); break;
        case 122: v4->GoHome(); break;

        // ---- harness: time, frames, host changes, faults, clients (160 and up)
        case 160: case 161: case 162: case 163: Tick(r, 1 + in.U8()); break;
        case 164: {
            const int n = 1 + in.U8() % 32;
            for (int i = 0; i < n; ++i) Tick(r, 20);
        } break;
        case 165: case 166: {
            ComPtr<IHostView> view;
            QueryTo(r.faultView.Get(), view);
            if (view) view->Redraw(in.U8() & 3);
        } break;
        case 167: case 168: case 169: case 170: case 171: case 172: {
            // Fail the next calls of one host method.
            const uint8_t m = in.U8() % fuzzhost::kMethodCount;
            static const HRESULT kHr[] = {E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, E_NOTIMPL, E_POINTER, E_NOINTERFACE};
            faults.ahr[m] = kHr[in.U8() % 6];
            faults.aRemaining[m] = static_cast<uint8_t>(1 + in.U8() % 8);
        } break;
        case 173: case 174: {
            // A new wrapping view (refusing some interfaces) for the next binding.
            IUnknown* p = fuzzhost::WrapView(r.host->View(), op == 173 ? in.U8() & 0x1f : 0);
            r.faultView = ComPtr<IUnknown>(p);
            p->Release();
        } break;
        case 175: r.host->SetProjection(in.U8() & 1 ? refhost::Projection::Orthographic : refhost::Projection::Perspective); break;
        case 176: {
            const uint8_t k = in.U8();
            LONG w = 1 + in.U8(), hgt = 1 + in.U8();
            if (k & 1) w = 1;
            if (k & 2) hgt = 1;
            if (k & 4) w *= 64;
            r.host->SetWindowSize(w, hgt);
        } break;
        case 177: {
            static const double kTimes[] = {0.0, 0.05, 0.016, 1e-6, 1.0, 100.0, 1e300, -1.0};
            const double t1 = kTimes[in.U8() % 8], t2 = kTimes[in.U8() % 8];
            r.host->SetFrameTimes(t1, t2, in.U8() & 1);
        } break;
        case 178: {
            float eye[3], target[3], up[3];
            for (float& f : eye) f = in.F();
            for (float& f : target) f = in.F();
            for (float& f : up) f = in.F();
            r.host->SetCamera(eye, target, up);
        } break;
        case 179: r.host->SetFieldOfView(in.F()); break;
        case 180: r.host->SetOrthoHeight(in.F()); break;
        case 181: r.host->SetUnitsSourceAvailable(in.U8() & 1); break;
        case 182: {
            static const HRESULT kHr[] = {S_OK, E_FAIL, E_NOTIMPL, S_FALSE};
            r.host->SetPrepareZoomWindowResult(kHr[in.U8() % 4]);
        } break;
        case 183: {
            const uint8_t k = in.U8();
            faults.dwMsPerFrame = k == 0 ? 0 : (k < 200 ? k : 1000u * k);
        } break;
        case 184: {
            // Scene changes: empty, a ground, a box, a wall in front.
            const uint8_t k = in.U8() % 4;
            if (k == 0) {
                r.host->Scene().Clear();
            } else if (k == 1) {
                r.host->Scene().AddHeightfield(-50.0f, -50.0f, 10.0f, 10.0f, 10, 10, [](float x, float z) { return 0.1f * x - 0.05f * z; });
            } else {
                // The scene itself is the host's business: finite boxes only.
                auto coord = [&in]() { return static_cast<float>(static_cast<int8_t>(in.U8())) / 8.0f; };
                const float lo[3] = {coord(), coord(), coord()};
                const float hi[3] = {coord(), coord(), coord()};
                r.host->Scene().AddBox(lo, hi);
            }
            r.host->Scene().Build();
        } break;
        case 185: case 186: {
            // A new timer client with a one-shot action.
            if (r.nSinks < 8) {
                CSink* s = new CSink();
                s->m_action = static_cast<SinkAction>(in.U8() % kSinkActionCount);
                s->m_iOther = in.U8();
                r.sinks[r.nSinks++] = s;
                if (u) u->RegisterInterestInTimer(s);
            }
        } break;
        case 187: case 188: {
            if (r.nSinks > 0) {
                CSink* s = r.sinks[in.U8() % r.nSinks];
                s->m_action = static_cast<SinkAction>(in.U8() % kSinkActionCount);
                s->m_iOther = in.U8();
            }
        } break;
        case 189: CreateObject(r); break;
        case 190: {
            // Rebind: through the fault layer, or to the reference host directly.
            if (v) v->SetView3DObjectInterface(in.U8() & 1 ? r.faultView.Get() : r.host->View());
        } break;
        case 191: faults.bSuspended = !faults.bSuspended; break;
        default:
            // Unused codes: more of the common motions, so inputs stay dense.
            if (!v) break;
            switch (op % 8) {
                case 0: v->Examine(in.F(), in.F(), in.F()); break;
                case 1: v->Zoom(in.F()); break;
                case 2: v->Pan(in.F(), in.F()); break;
                case 3: v->Navigate(in.F(), in.F()); break;
                case 4: v->Fly(in.F(), in.F(), in.F(), in.F()); break;
                case 5: Tick(r, 20); break;
                case 6: v->MotionStarting(); break;
                default: v3->Explore(in.F(), in.F()); break;
            }
            break;
    }
    if (faults.nFramesThisCall > 20000) Finding("a call drew more than 20000 frames (runaway loop)", r.iOp);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    g_bTrace = std::getenv("VANTOR_FUZZ_TRACE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatformSetManualClock(TRUE, 1000);
    fuzzhost::Faults& faults = fuzzhost::GetFaults();
    faults.Reset();
    const long nWrappersBefore = fuzzhost::LiveWrappers();
    CInput in(data, size);
    {
        Run r;
        g_run = &r;
        r.in = &in;
        r.host.reset(new refhost::CReferenceHost());
        const float lo[3] = {-5.0f, -1.0f, -5.0f}, hi[3] = {5.0f, 0.0f, 5.0f};
        r.host->Scene().AddBox(lo, hi);
        const float lo2[3] = {-1.0f, 0.0f, -1.0f}, hi2[3] = {1.0f, 2.0f, 1.0f};
        r.host->Scene().AddBox(lo2, hi2);
        r.host->Scene().Build();
        r.host->SetFrameCallback([&faults](LONG) { PlatformAdvanceClock(faults.NextFrameStep()); });
        r.hWnd = PlatformCreatePixelWindow(200, 200);
        IUnknown* pWrapped = fuzzhost::WrapView(r.host->View(), 0);
        r.faultView = ComPtr<IUnknown>(pWrapped);
        pWrapped->Release();
        CreateObject(r);
        r.v->SetView3DObjectInterface(r.faultView.Get());
        CheckInvariants(r);
        for (r.iOp = 0; Step(r, in); ++r.iOp) CheckInvariants(r);

        // Everything the object obtained is released with it.
        faults.bSuspended = true;
        DropObject(r);
        r.faultView.Reset();
        if (r.host->ListenerCount() != 0) {
            // An object released while timer clients were still registered with it
            // stays in the host's listener list and keeps serving those clients
            // until the host drops its listeners. Anything else listed is a leak.
            r.bQuiet = true;
            for (int i = 0; i < r.nSinks; ++i) r.sinks[i]->m_nTicks = 0;
            Tick(r, 20);
            Tick(r, 20);
            bool bServed = false;
            for (int i = 0; i < r.nSinks; ++i) bServed = bServed || r.sinks[i]->m_nTicks != 0;
            // A host that refused RemoveListener keeps its reference; nothing the object can do.
            const bool bRemovalRefused = faults.anInjected[fuzzhost::kRemoveListener] != 0;
            if (!bServed && !bRemovalRefused) Finding("a frame listener left registered after the object's release", r.iOp);
            if (r.host->OverReleases() != 0) Finding("a host object was over-released", r.iOp);
            r.host.reset();
        }
        if (fuzzhost::LiveWrappers() != nWrappersBefore) Finding("host wrapper references left after the object's release", r.iOp);
        if (r.host && r.host->LiveReferences() != 0) Finding("host references left after the object's release", r.iOp);
        if (r.host && r.host->OverReleases() != 0) Finding("a host object was over-released", r.iOp);
        if (PlatformGetThreadTimerCount() != 0) Finding("a timer left running after the object's release", r.iOp);
        for (int i = 0; i < r.nSinks; ++i) {
            if (r.sinks[i]->m_cRef != 1) Finding("a timer client's reference count changed", r.iOp);
            delete r.sinks[i];
        }
        PlatformDestroyWindow(r.hWnd);
        g_run = nullptr;
    }
    if (DllCanUnloadNow() != S_OK) Finding("the library cannot unload after every object is gone", -1);
    return 0;
}
