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

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "FaultHost.h"
#include "platform/vantor_platform.h"
#include "record/InterfaceMethods.h"
#include "reference/ReferenceHost.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace {

// ---- findings -------------------------------------------------------------------

[[noreturn]] void Finding(const char* what, int op) {
    // The number printed is the position of the step in the input, counted from 0, not the op
    // byte; with tracing on, the same number stands at the start of the step's trace line. Calls
    // made outside a run pass -1.
    std::fprintf(stderr, "VANTOR FUZZ FINDING: %s (after op %d)\n", what, op);
    std::fflush(stderr);
    std::abort();
}

// ---- allocation counting (sanitizer allocator hooks) --------------------------

thread_local bool t_bCountAllocs = false;
// Counts for one thread, so allocations on other threads don't disturb a measurement. The measured
// step zeroes it just before it sets t_bCountAllocs and reads it after clearing that flag.
thread_local uint64_t t_nAllocs = 0;

// Runs inside every allocation of the process once installed, so it must not allocate or print
// itself. Outside a measurement it costs one test of a flag.
void OnMalloc(const volatile void*, size_t) {
    if (t_bCountAllocs) ++t_nAllocs;
}
// The sanitizer installs its hooks as a pair, so a free hook has to exist even though frees are
// not counted.
void OnFree(const volatile void*) {}

// ---- input reader ----------------------------------------------------------------

class CInput {
public:
    CInput(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Empty() const { return m_n == 0; }
    size_t Left() const { return m_n; }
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
    ComPtr<IVantor5> v5;
    ComPtr<INavUtils> u;
    ComPtr<INavTerrain> t;
    ComPtr<INavCollision> c;
    ComPtr<IHostFrameListener> fl;
    // Owned through raw pointers: the first nSinks entries are set, and they are deleted at the
    // end of LLVMFuzzerTestOneInput, not when a client is unregistered or the object goes away.
    CSink* sinks[8] = {};
    int nSinks = 0;
    bool bQuiet = false;  // sink actions off (measured steps)
    int iPumpDepth = 0;
    int iOp = 0;
    CInput* in = nullptr;
    char szBookmark[1024] = {};  // the last text GetBookmark wrote
};
// Lets CSink::NavTimer, which receives nothing but a frame rate, find the current run. It is set
// while an input is being run and null otherwise.
Run* g_run = nullptr;
bool g_bTrace = false;  // VANTOR_FUZZ_TRACE=1 prints every step

void DropObject(Run& r) {
    // An object released with timer clients registered stays in the host's listener
    // list and serves them from its thread timer (see the check at the end of a run).
    // On the frame clock only its host's Advance would serve them, and nobody can call
    // that any more: the object goes back to the pump clock first, so that a client
    // still served tells a listed object from a leaked one on either clock.
    INT iMode = 0;
    if (r.v5 && SUCCEEDED(r.v5->GetClockMode(&iMode)) && iMode != 0) r.v5->SetClockMode(0);
    r.v5.Reset();
    r.fl.Reset();
    r.c.Reset();
    r.t.Reset();
    r.u.Reset();
    r.v4.Reset();
    r.v3.Reset();
    r.v.Reset();
}

void Pump(Run& r) {
    // A timer client with the pump action comes back here from inside DispatchMessage. One nested
    // level is let through, at depth 1; a third call finds depth 2 and returns, which bounds the
    // recursion.
    if (r.iPumpDepth > 1) return;
    ++r.iPumpDepth;
    MSG msg;
    // The limit of 16 messages ends the loop even when handling a message keeps producing new
    // ones.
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

// A timer client whose reference count is pure bookkeeping: it starts at 1, the run's own
// reference, and Release never deletes. CheckInvariants demands a count of exactly 1 after every
// step, registered or not, so the object under test may hold a reference during a call but must
// not keep one.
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
        // Counted before the quiet test below, because the end of the run silences the clients and
        // then uses this count to see whether a released object still serves them.
        ++m_nTicks;
        Run& r = *g_run;
        if (r.bQuiet || m_action == kSinkNothing) return S_OK;
        const SinkAction a = m_action;
        // Cleared before the action runs: pumping, drawing or moving may bring another tick into
        // this same method, and the action would then start again inside itself.
        m_action = kSinkNothing;  // one-shot
        switch (a) {
            case kSinkUnregisterSelf:
                if (r.u) r.u->UnregisterInterestInTimer(this);
                break;
            case kSinkUnregisterOther:
                // The index wraps over the existing clients and may land on this very client, so
                // this also covers a client unregistering itself under the other name.
                if (r.u && r.nSinks > 0) r.u->UnregisterInterestInTimer(r.sinks[m_iOther % r.nSinks]);
                break;
            case kSinkRegisterOther:
                if (r.u && r.nSinks > 0) r.u->RegisterInterestInTimer(r.sinks[m_iOther % r.nSinks]);
                break;
            // Drops the run's references while the object is still inside its tick. Afterwards r.v
            // and r.u are null, which is why the other actions test them first.
            case kSinkReleaseObject: DropObject(r); break;
            case kSinkMotion:
                if (r.v) r.v->Examine(0.01f * static_cast<float>(m_iOther), 0.02f, 0.0f);
                break;
            case kSinkPump: Pump(r); break;
            case kSinkDraw:
                // The three low bits of m_iOther are the three flags: 5 gives 1, 0, 1.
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
    if (FAILED(r.v.As(r.v3)) || FAILED(r.v.As(r.v4)) || FAILED(r.v.As(r.v5)) || FAILED(r.v.As(r.u)) || FAILED(r.v.As(r.t)) || FAILED(r.v.As(r.c)) || FAILED(r.v.As(r.fl)))
        Finding("an interface of the object is missing", r.iOp);
}

// ---- invariants ----------------------------------------------------------------------

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Runs once before the first step and after each one. The camera is read from the reference host
// itself, not through the wrapper, so planned host failures can't hide a bad state. The part below
// the test of r.v needs a live object; everything above it is checked even while the object is
// released.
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
    // Written as a negated comparison because every comparison with NaN is false: !(d > 0) catches
    // NaN, where d <= 0 would let it through. The checks below use the same form.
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
    // The getter runs while the argument hr is evaluated, before the body, so f already holds the
    // new value when it is tested. A failed getter is accepted and leaves f unjudged.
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
    // GetScreenExtents asks the host, so planned faults are held back during this call; otherwise
    // the check could meet a failure meant for a step. The old value is put back rather than
    // cleared, since the input itself can switch faults off with step 191.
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
    // One byte value in eight gives a null vector and then reads no numbers. An exhausted input
    // gives null too.
    if ((in.U8() & 7) == 0) return nullptr;
    for (int i = 0; i < 3; ++i) buf[i] = in.F();
    return buf;
}
float* Out(CInput& in, float* buf) {
    // The whole scratch buffer gets a recognisable value first, so an output the callee leaves
    // alone holds a defined number and not the result of an earlier call. The buffer is filled
    // even when null is handed out instead.
    for (int i = 0; i < 16; ++i) buf[i] = -12345.0f;
    return (in.U8() & 7) == 0 ? nullptr : buf;
}
template <class T>
T* OutOf(CInput& in, T* p) {
    *p = static_cast<T>(0x5a5a5a5a);
    // Same odds as Out: one byte value in eight gives a null pointer. Callers that read the result
    // must test the returned pointer, not the variable behind it.
    return (in.U8() & 7) == 0 ? nullptr : p;
}

HWND WindowArg(Run& r, CInput& in) {
    // Half of the byte values give the real pixel window; a quarter each give null and a handle
    // that belongs to no window.
    switch (in.U8() % 4) {
        case 0: return nullptr;
        case 1: return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));  // not a window
        default: return r.hWnd;
    }
}

void Tick(Run& r, DWORD dwMs) {
    // The clock moves first, so that timers falling due within dwMs are found by the pump that
    // follows. Time passes nowhere else except in the host's frame callback.
    PlatformAdvanceClock(dwMs);
    Pump(r);
}

// A motion, a frame or a tick with its arguments; run twice by the measured step.
struct Repeatable {
    // Holds the arguments by value, so that the measured step can run exactly the same call twice
    // without reading the input again.
    uint8_t kind = 0;
    float a[4] = {};
    LONG b[3] = {};
};
// Must equal the number of cases in RunRepeatable, 0 to 12. A case added there without raising
// this is never chosen.
constexpr uint8_t kRepeatableKinds = 13;

Repeatable ReadRepeatable(CInput& in) {
    Repeatable m;
    m.kind = in.U8() % kRepeatableKinds;
    // Reads the same fields for every kind, used or not: four floats, then three flags. Changing
    // the number or order of these reads changes what saved inputs mean.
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
            // The view is missing when the wrapper refuses the interface, and the frame is then
            // skipped. The two flags combine into a value from 0 to 3.
            if (view) view->Redraw(m.b[0] | (m.b[1] << 1));
        } break;
        case 12: Tick(r, 20); break;
        default: break;
    }
}

// ---- the steps: one table entry per op byte ------------------------------------------

// What a step works with: the run, the input, and scratch arguments.
struct StepArgs {
    Run& r;
    CInput& in;
    fuzzhost::Faults& faults;
    uint8_t op;
    IVantor2* v;
    IVantor3* v3;
    IVantor4* v4;
    INavUtils* u;
    INavTerrain* t;
    INavCollision* c;
    const char* pszRoles;  // a listed method's argument roles (see kArgRoles)
    float b1[16], b2[16], o1[16], o2[16], o3[16];
    INT i1;
    LONG l1;
    DWORD dw1;
};

using StepFn = void (*)(StepArgs&);
struct StepDef {
    const char* pszName;
    StepFn pfn;
    const char* pszRoles;
};

// The folder the recording steps write into, made by the fuzzer itself; the input
// only chooses among a few fixed names inside it.
char g_szRecordDir[256] = "";

void RemoveRecordings() {
    // The empty name means there is no folder, or it has been removed already, so a second call
    // does nothing. The names below must match those StartRecording chooses from: rmdir removes
    // only an empty folder, and a file left behind would keep it.
    if (!g_szRecordDir[0]) return;
    for (const char* name : {"a.log", "b.log", "c.log"}) {
        char path[300];
        std::snprintf(path, sizeof path, "%s/%s", g_szRecordDir, name);
        std::remove(path);
    }
    rmdir(g_szRecordDir);
    g_szRecordDir[0] = '\0';
}

void MakeRecordDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(g_szRecordDir, sizeof g_szRecordDir, "%s/vantor-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    // mkdtemp replaces the X characters in place. A long TMPDIR can cut them off in the 256-byte
    // buffer, which makes mkdtemp fail like an unwritable folder does; the name is therefore
    // written afresh for the second attempt under /tmp.
    if (!mkdtemp(g_szRecordDir)) {
        std::snprintf(g_szRecordDir, sizeof g_szRecordDir, "/tmp/vantor-fuzz-XXXXXX");
        if (!mkdtemp(g_szRecordDir)) Finding("cannot make the recording folder", -1);
    }
    // Runs on a normal exit. Finding ends in abort, which runs no exit handlers, so after a
    // finding the recordings stay on disk.
    std::atexit(RemoveRecordings);
}

void CheckBookmarkText(const char* psz, LONG cchBuffer, LONG cchRequired, int op) {
    // strnlen stops at the buffer's end, so a missing terminator is reported instead of being read
    // past. A length equal to cchBuffer means no NUL was found, which also makes a success with a
    // size of 0 a finding.
    const size_t n = strnlen(psz, static_cast<size_t>(cchBuffer));
    if (n == static_cast<size_t>(cchBuffer)) Finding("GetBookmark text not NUL-terminated within the buffer", op);
    // The required size counts the terminator: the text "abc" has n = 3 and must report 4.
    if (static_cast<LONG>(n + 1) != cchRequired) Finding("GetBookmark length differs from the required size", op);
    for (size_t i = 0; i < n; ++i)
        if (psz[i] == '\n' || psz[i] == '\r') Finding("GetBookmark text is more than one line", op);
}

// Bookmark text from the input: raw bytes, the last bookmark with some bytes
// changed, or the last bookmark cut short.
void BookmarkFromInput(StepArgs& s, char* buf, size_t cb) {
    const uint8_t k = s.in.U8();
    size_t n = 0;
    // Without a stored bookmark there is nothing to change or cut, so raw bytes are used whatever
    // k says. Their number is below 256, as it comes from one byte.
    if (k % 3 == 0 || !s.r.szBookmark[0]) {
        const size_t len = s.in.U8() % (cb - 1);
        for (; n < len; ++n) buf[n] = static_cast<char>(s.in.U8());
    } else {
        const size_t len = std::strlen(s.r.szBookmark);
        // Copies without the terminator, which the last line of the function adds. The stored text
        // has at most 1023 characters and the caller's buffer is one byte larger than the store,
        // so there is always room for it.
        std::memcpy(buf, s.r.szBookmark, len);
        n = len;
        if (k % 3 == 1) {
            const int nEdits = 1 + s.in.U8() % 4;
            for (int i = 0; i < nEdits && len > 0; ++i) buf[s.in.U8() % len] = static_cast<char>(s.in.U8());
        } else {
            // The new length runs from 0 to the full length inclusive, but not above 255, since it
            // comes from one byte.
            n = s.in.U8() % (len + 1);
        }
    }
    buf[n] = '\0';  // an input NUL inside the text cuts it there
}

void StepDefaultMotion(StepArgs& s) {
    // Unused codes: more of the common motions, so inputs stay dense.
    if (!s.v) return;
    CInput& in = s.in;
    // The op byte itself selects the motion, so no input byte is spent on the choice: code 138
    // gives 138 % 8 = 2, a Pan. Codes from 192 up also land here and can arrive while the object
    // is released, hence the test above.
    switch (s.op % 8) {
        case 0: s.v->Examine(in.F(), in.F(), in.F()); break;
        case 1: s.v->Zoom(in.F()); break;
        case 2: s.v->Pan(in.F(), in.F()); break;
        case 3: s.v->Navigate(in.F(), in.F()); break;
        case 4: s.v->Fly(in.F(), in.F(), in.F(), in.F()); break;
        case 5: Tick(s.r, 20); break;
        case 6: s.v->MotionStarting(); break;
        default: s.v3->Explore(in.F(), in.F()); break;
    }
}

// ---- the method steps, generated from the list of interface methods -------------------
//
// Every method of record/InterfaceMethods.h is a step, numbered in the list's order
// from 0 and skipping the codes the harness keeps for its own object steps below, so
// that a method added to the list is fuzzed without a change here and the steps of
// the committed corpus keep their numbers (a method added at the list's end takes
// the first free code, 143 today, one of the extra motion codes before it).
// Arguments are read from the input one by one, by parameter type and by the
// method's argument roles: the list's kind letters for an input method, replaced by
// kArgRoles where a 32-bit integer is a flag or a window position (the letter is "i"
// for every integer, and LONG and INT are one type here) or where a read takes a
// vector in (reads have no letters). Integers without a role are small codes around
// 0 and 1, sometimes any 32-bit value.

struct ArgRoles {
    const char* pszMethod;  // "IVantor.Seek"
    const char* pszRoles;   // a letter per parameter: b flag, p window position, v vector in; others by type
};
constexpr ArgRoles kArgRoles[] = {
    {"IVantor.SetInterpolateCameraEnabled", "b"},
    {"IVantor.Seek", "ppfbo"},
    {"IVantor.SetAccelEnabled", "b"},
    {"IVantor.SetNavYawEnabled", "b"},
    {"IVantor.SetCollisionCheckBackwardsEnabled", "b"},
    {"IVantor.SetCollisionDetectionEnabled", "b"},
    {"IVantor.Level", ".bb"},
    {"IVantor.SelectOrbitPoint", "ppo"},
    {"IVantor.ZoomArea", "wpppppp"},
    {"IVantor.ZoomAreaErase", "wpppp"},
    {"IVantor.SetCrosshairsEnabled", "b"},
    {"IVantor.SetCrosshairPos", "pp"},
    {"IVantor.SetSeekOrbitPointEnabled", "b"},
    {"IVantor.SetCenterRotatePointEnabled", "b"},
    {"IVantor.SetRotatePoint", "b"},
    {"IVantor.ForceFramerateSampleEnabled", "b"},
    {"IVantor.Draw", "bbb"},
    {"IVantor2.SetEnableTransformationLimit", "b"},
    {"INavUtils.VectorSubtract", "vvo"},
    {"INavUtils.VectorDistance", "vvo"},
    {"INavUtils.VectorMagnitude", "vo"},
    {"INavUtils.Pick3DPoint", "ppo"},
    {"INavUtils.RotateVectorAboutViewMatrix", "vo"},
    {"INavUtils.RayIntersect", "ppvooo"},
    {"INavTerrain.Update", "ppo"},
    {"INavTerrain.SetFollowNormalEnabled", "b"},
    {"INavCollision.Update", "ppoo"},
    {"IVantor4.ZoomToPixel", "ppf"},
    {"IVantor4.SetInertiaEnabled", "b"},
    {"IVantor4.SetPivotIndicatorEnabled", "b"},
    {"IVantor4.SetGestureHistoryEnabled", "b"},
    {"IVantor4.SetTransitionAvoidanceEnabled", "b"},
};

// Codes below 160 that are not list methods: the object steps of the harness, and
// second codes and variants of some methods (more weight for the orbit and the frame
// clock's advance, the last bookmark read given back).
constexpr int kHarnessObjectCodes[] = {95, 96, 97, 98, 99, 100, 106, 131, 141};
constexpr int kFirstHarnessCode = 160;

struct ListedMethod {
    const char* pszName;   // "IVantor.Seek"
    const char* pszKinds;  // the list's kind letters; null for a read
    size_t nParams;
    StepFn pfn;
};

// The interface a listed method is called through; one the run does not hold is
// asked for on the spot.
template <class I>
I* Of(StepArgs& s, ComPtr<I>& hold) {
    if constexpr (std::is_base_of_v<I, IVantor2>) return s.v;
    else if constexpr (std::is_same_v<I, IVantor3>) return s.v3;
    else if constexpr (std::is_same_v<I, IVantor4>) return s.v4;
    else if constexpr (std::is_same_v<I, IVantor5>) return s.r.v5.Get();
    else if constexpr (std::is_same_v<I, INavUtils>) return s.u;
    else if constexpr (std::is_same_v<I, INavTerrain>) return s.t;
    else if constexpr (std::is_same_v<I, INavCollision>) return s.c;
    else {
        QueryTo(s.v, hold);
        return hold.Get();
    }
}

// One argument's value and whatever storage it points into.
struct ArgSlot {
    float af[16];
    LONG l;
    DWORD dw;
    ComPtr<IUnknown> unk;
    char sz[320];
};
constexpr size_t kMaxStepArgs = 8;

template <class T>
struct Tag {};

char RoleOf(const StepArgs& s, size_t i) {
    const char* p = s.pszRoles;
    for (size_t k = 0; p && p[k]; ++k)
        if (k == i) return p[k];
    return '.';
}

float Arg(StepArgs& s, size_t, ArgSlot&, Tag<float>) { return s.in.F(); }
double Arg(StepArgs& s, size_t, ArgSlot&, Tag<double>) {
    // Mostly frame times; sometimes any float (negative, NaN, huge).
    return (s.in.U8() & 3) != 0 ? (1 + s.in.U8()) / 240.0 : static_cast<double>(s.in.F());
}
LONG Arg(StepArgs& s, size_t i, ArgSlot&, Tag<LONG>) {
    static_assert(std::is_same_v<LONG, INT>, "a separate INT decoder is needed where INT is its own type");
    switch (RoleOf(s, i)) {
        case 'b': return s.in.Bool();
        case 'p': return s.in.Pixel();
        default: return s.in.Code();
    }
}
DWORD Arg(StepArgs& s, size_t, ArgSlot&, Tag<DWORD>) { return s.in.U32(); }
float* Arg(StepArgs& s, size_t i, ArgSlot& a, Tag<float*>) { return RoleOf(s, i) == 'v' ? Vec(s.in, a.af) : Out(s.in, a.af); }
LONG* Arg(StepArgs& s, size_t, ArgSlot& a, Tag<LONG*>) { return OutOf(s.in, &a.l); }
DWORD* Arg(StepArgs& s, size_t, ArgSlot& a, Tag<DWORD*>) { return OutOf(s.in, &a.dw); }
HWND Arg(StepArgs& s, size_t, ArgSlot&, Tag<HWND>) { return WindowArg(s.r, s.in); }
IUnknown* Arg(StepArgs& s, size_t, ArgSlot&, Tag<IUnknown*>) {
    // No view, the object itself (not a view), or the fault-injecting view.
    switch (s.in.U8() % 4) {
        case 0: return nullptr;
        case 1: return static_cast<IUnknown*>(s.v);
        default: return s.r.faultView.Get();
    }
}
IUnknown** Arg(StepArgs& s, size_t, ArgSlot& a, Tag<IUnknown**>) { return (s.in.U8() & 1) ? nullptr : a.unk.ReleaseAndGetAddressOf(); }
INavTimerSink* Arg(StepArgs& s, size_t, ArgSlot&, Tag<INavTimerSink*>) {
    return s.r.nSinks > 0 ? s.r.sinks[s.in.U8() % s.r.nSinks] : nullptr;
}
const char* Arg(StepArgs& s, size_t, ArgSlot& a, Tag<const char*>) {
    // Text that cannot name a place outside the fuzzer's folder: null, empty, a name
    // inside that folder, or the last bookmark text (methods that take free text have
    // steps of their own below).
    const uint8_t k = s.in.U8();
    switch (k % 4) {
        case 0: return nullptr;
        case 1: return "";
        case 2: std::snprintf(a.sz, sizeof a.sz, "%s/%c.log", g_szRecordDir, 'a' + (k >> 2) % 3); return a.sz;
        default: return s.r.szBookmark;
    }
}
char* Arg(StepArgs& s, size_t, ArgSlot& a, Tag<char*>) {
    std::memset(a.sz, 0x5a, sizeof a.sz);
    return (s.in.U8() & 7) == 0 ? nullptr : a.sz;
}

template <class I, class B, class... P, size_t... N>
void CallListed(StepArgs& s, I* p, HRESULT (STDMETHODCALLTYPE B::*pm)(P...), std::index_sequence<N...>) {
    static_assert(sizeof...(P) <= kMaxStepArgs, "more parameters than the step keeps");
    (void)s;
    ArgSlot slots[sizeof...(P) + 1];
    // A braced list reads the arguments from the input in parameter order.
    const std::tuple<P...> args{Arg(s, N, slots[N], Tag<P>())...};
    (p->*pm)(std::get<N>(args)...);
}

template <class B, class... P>
void RunListed(StepArgs& s, HRESULT (STDMETHODCALLTYPE B::*pm)(P...)) {
    ComPtr<B> hold;
    B* p = Of<B>(s, hold);
    if (p) CallListed(s, p, pm, std::index_sequence_for<P...>());
}
template <auto pm>
void ListedStep(StepArgs& s) {
    RunListed(s, pm);
}

constexpr size_t KindCount(const char* psz) { return *psz ? 1 + KindCount(psz + 1) : 0; }
template <class B, class... P>
constexpr size_t ParamCount(HRESULT (STDMETHODCALLTYPE B::*)(P...)) {
    return sizeof...(P);
}

template <bool bOneKindPerParameter>
constexpr const char* CheckedKinds(const char* psz) {
    static_assert(bOneKindPerParameter, "one kind letter per parameter");
    return psz;
}

#define VANTOR_FUZZ_INPUT(iface, method, kinds) \
    {#iface "." #method, CheckedKinds<KindCount(kinds) == ParamCount(&iface::method)>(kinds), ParamCount(&iface::method), &ListedStep<&iface::method>},
#define VANTOR_FUZZ_OTHER(iface, method) {#iface "." #method, nullptr, ParamCount(&iface::method), &ListedStep<&iface::method>},
const ListedMethod kListedMethods[] = {VANTOR_INTERFACE_METHODS(VANTOR_FUZZ_INPUT, VANTOR_FUZZ_OTHER)};
#undef VANTOR_FUZZ_OTHER
#undef VANTOR_FUZZ_INPUT

// Steps 0 to 159 call the object (Step creates one first when it is released);
// 160 and up drive the harness. Codes without a step of their own are motions.
std::array<StepDef, 256> MakeSteps() {
    std::array<StepDef, 256> a;
    for (StepDef& d : a) d = {"motion", StepDefaultMotion, nullptr};
    auto set = [&a](int op, const char* name, StepFn fn) { a[static_cast<size_t>(op)] = {name, fn, nullptr}; };
    auto range = [&a](int first, int last, const char* name, StepFn fn) {
        for (int op = first; op <= last; ++op) a[static_cast<size_t>(op)] = {name, fn, nullptr};
    };

    // ---- the listed methods, by the list's order (see kHarnessObjectCodes)
    int iCode = 0;
    for (const ListedMethod& m : kListedMethods) {
        while (std::find(std::begin(kHarnessObjectCodes), std::end(kHarnessObjectCodes), iCode) != std::end(kHarnessObjectCodes)) ++iCode;
        if (iCode >= kFirstHarnessCode) Finding("more listed methods than step codes below the harness's", -1);
        const char* pszRoles = m.pszKinds;
        for (const ArgRoles& roles : kArgRoles)
            if (std::strcmp(roles.pszMethod, m.pszName) == 0) pszRoles = roles.pszRoles;
        if (pszRoles && std::strlen(pszRoles) != m.nParams) Finding("argument roles that are not one per parameter", -1);
        a[static_cast<size_t>(iCode++)] = {m.pszName, m.pfn, pszRoles};
    }
    for (const ArgRoles& roles : kArgRoles)
        if (std::none_of(std::begin(kListedMethods), std::end(kListedMethods),
                         [&roles](const ListedMethod& m) { return std::strcmp(m.pszName, roles.pszMethod) == 0; }))
            Finding("argument roles for a method that is not in the list", -1);
    auto code = [&a](const char* pszMethod) {
        for (size_t op = 0; op < a.size(); ++op)
            if (std::strcmp(a[op].pszName, pszMethod) == 0) return op;
        Finding("a method with a step of its own is not in the list", -1);
    };
    // Methods whose arguments mean more than their types and letters say.
    auto ownStep = [&a, &code](const char* pszMethod, StepFn fn) { a[code(pszMethod)].pfn = fn; };
    ownStep("IVantor.SetFramerateSampleSize", [](StepArgs& s) {
        const uint8_t k = s.in.U8();
        s.v->SetFramerateSampleSize(k < 200 ? static_cast<INT>(k) - 2 : static_cast<INT>(static_cast<uint32_t>(s.in.Code()) * 8192u));
    });
    ownStep("INavUtils.VectorNormalize", [](StepArgs& s) {
        float* p = Vec(s.in, s.b1);
        // In place as well as into another vector.
        s.u->VectorNormalize(p, (s.in.U8() & 1) ? p : Out(s.in, s.o1));
    });
    ownStep("IVantor4.GetBookmark", [](StepArgs& s) {
        // Buffer sizes about the required one, a null buffer and a null size.
        char buf[sizeof(Run::szBookmark)];
        std::memset(buf, 0x5a, sizeof buf);
        const uint8_t k = s.in.U8();
        LONG cch = 0;
        switch (k % 5) {
            case 0: cch = static_cast<LONG>(sizeof buf); break;
            case 1: cch = s.in.U8(); break;
            case 2: cch = static_cast<LONG>(std::strlen(s.r.szBookmark)) + 1 - static_cast<LONG>(s.in.U8() % 3); break;
            case 3: cch = -1 - static_cast<LONG>(s.in.U8()); break;
            default: cch = 0; break;
        }
        if (cch > static_cast<LONG>(sizeof buf)) cch = static_cast<LONG>(sizeof buf);
        char* psz = (k & 0x10) ? nullptr : buf;
        LONG* pcch = OutOf(s.in, &s.l1);
        const HRESULT hr = s.v4->GetBookmark(cch, psz, pcch);
        if (SUCCEEDED(hr)) {
            if (!psz || !pcch) Finding("GetBookmark succeeded without a buffer or a size", s.r.iOp);
            CheckBookmarkText(buf, cch, *pcch, s.r.iOp);
            std::memcpy(s.r.szBookmark, buf, static_cast<size_t>(*pcch));
        } else if (cch >= 0 && psz) {
            for (LONG i = 0; i < cch; ++i)
                if (buf[i] != 0x5a) Finding("a failed GetBookmark wrote into the buffer", s.r.iOp);
        }
    });
    ownStep("IVantor4.GoToBookmark", [](StepArgs& s) {
        char buf[sizeof(Run::szBookmark) + 1];
        BookmarkFromInput(s, buf, sizeof buf);
        const LONG bAnimate = s.in.Bool();
        s.v4->GoToBookmark((s.in.U8() & 15) == 0 ? nullptr : buf, bAnimate);
    });
    ownStep("IVantor4.StartRecording", [](StepArgs& s) {
        // Only names inside the fuzzer's own folder; one in a folder that does not exist.
        static const char* const kNames[] = {"a.log", "b.log", "c.log", "missing/d.log"};
        const uint8_t k = s.in.U8();
        char path[320];
        std::snprintf(path, sizeof path, "%s/%s", g_szRecordDir, kNames[k % 4]);
        switch ((k >> 2) % 8) {
            case 0: s.v4->StartRecording(nullptr); break;
            case 1: s.v4->StartRecording(""); break;
            default: s.v4->StartRecording(path); break;
        }
    });

    // ---- the harness's object steps below 160 (kHarnessObjectCodes)
    // ---- IHostFrameListener, called directly
    set(95, "FrameBegin", [](StepArgs& s) { s.r.fl->FrameBegin(s.in.U32(), s.in.U32()); });
    set(96, "FrameEnd", [](StepArgs& s) { s.r.fl->FrameEnd(s.in.U32(), s.in.U32()); });
    // ---- IUnknown
    set(97, "QueryInterface", [](StepArgs& s) {
        static const IID* kIids[] = {&IID_IUnknown, &IID_IVantor, &IID_IVantor2, &IID_IVantor3, &IID_INavUtils,
                                     &IID_INavTerrain, &IID_INavCollision, &IID_IHostFrameListener,
                                     &IID_INavTimerSink, &IID_IClientRenderSink, &IID_IHostView, &IID_IClassFactory,
                                     &IID_IVantor4, &IID_IVantor5};
        const IID& iid = *kIids[s.in.U8() % 14];
        if (s.in.U8() & 1) {
            s.v->QueryInterface(iid, nullptr);
        } else {
            IUnknown* p = nullptr;
            if (SUCCEEDED(s.v->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) p->Release();
        }
    });
    set(98, "AddRef+Release", [](StepArgs& s) {
        s.v->AddRef();
        s.v->Release();
    });
    // ---- measured steps: a warm motion, frame or tick allocates nothing
    set(99, "measured repeat", [](StepArgs& s) {
        Run& r = s.r;
        const Repeatable m = ReadRepeatable(s.in);
        const bool bWasSuspended = s.faults.bSuspended;
        s.faults.bSuspended = true;
        r.bQuiet = true;
        RunRepeatable(r, m);
        t_nAllocs = 0;
        t_bCountAllocs = true;
        RunRepeatable(r, m);
        t_bCountAllocs = false;
        r.bQuiet = false;
        s.faults.bSuspended = bWasSuspended;
        // The reference host allocates in a frame only beyond 16 listeners (objects
        // released with timer clients still registered stay listed, one each).
        if (t_nAllocs != 0 && r.host->ListenerCount() <= 16) {
            std::fprintf(stderr, "repeatable step %u allocated %llu blocks\n", m.kind, static_cast<unsigned long long>(t_nAllocs));
            Finding("a warm motion, frame or tick allocated memory", r.iOp);
        }
    });
    set(100, "repeat", [](StepArgs& s) { RunRepeatable(s.r, ReadRepeatable(s.in)); });
    a[106] = a[code("IVantor4.Orbit")];
    set(131, "GoToBookmark (last)", [](StepArgs& s) { s.v4->GoToBookmark(s.r.szBookmark, s.in.Bool()); });
    a[141] = a[code("IVantor5.Advance")];

    // ---- harness: time, frames, host changes, faults, clients (160 and up)
    range(160, 163, "tick", [](StepArgs& s) { Tick(s.r, 1 + s.in.U8()); });
    set(164, "ticks", [](StepArgs& s) {
        const int n = 1 + s.in.U8() % 32;
        for (int i = 0; i < n; ++i) Tick(s.r, 20);
    });
    range(165, 166, "host redraw", [](StepArgs& s) {
        ComPtr<IHostView> view;
        QueryTo(s.r.faultView.Get(), view);
        if (view) view->Redraw(s.in.U8() & 3);
    });
    range(167, 172, "host fault", [](StepArgs& s) {
        // Fail the next calls of one host method.
        const uint8_t m = s.in.U8() % fuzzhost::kMethodCount;
        static const HRESULT kHr[] = {E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, E_NOTIMPL, E_POINTER, E_NOINTERFACE};
        s.faults.ahr[m] = kHr[s.in.U8() % 6];
        s.faults.aRemaining[m] = static_cast<uint8_t>(1 + s.in.U8() % 8);
    });
    range(173, 174, "new wrapping view", [](StepArgs& s) {
        // A new wrapping view (refusing some interfaces) for the next binding.
        IUnknown* p = fuzzhost::WrapView(s.r.host->View(), s.op == 173 ? s.in.U8() & 0x1f : 0);
        s.r.faultView = ComPtr<IUnknown>(p);
        p->Release();
    });
    set(175, "host projection", [](StepArgs& s) {
        s.r.host->SetProjection(s.in.U8() & 1 ? refhost::Projection::Orthographic : refhost::Projection::Perspective);
    });
    set(176, "host window size", [](StepArgs& s) {
        const uint8_t k = s.in.U8();
        LONG w = 1 + s.in.U8(), hgt = 1 + s.in.U8();
        if (k & 1) w = 1;
        if (k & 2) hgt = 1;
        if (k & 4) w *= 64;
        s.r.host->SetWindowSize(w, hgt);
    });
    set(177, "host frame times", [](StepArgs& s) {
        static const double kTimes[] = {0.0, 0.05, 0.016, 1e-6, 1.0, 100.0, 1e300, -1.0};
        const double t1 = kTimes[s.in.U8() % 8], t2 = kTimes[s.in.U8() % 8];
        s.r.host->SetFrameTimes(t1, t2, s.in.U8() & 1);
    });
    set(178, "host camera", [](StepArgs& s) {
        float eye[3], target[3], up[3];
        for (float& f : eye) f = s.in.F();
        for (float& f : target) f = s.in.F();
        for (float& f : up) f = s.in.F();
        s.r.host->SetCamera(eye, target, up);
    });
    set(179, "host field of view", [](StepArgs& s) { s.r.host->SetFieldOfView(s.in.F()); });
    set(180, "host ortho height", [](StepArgs& s) { s.r.host->SetOrthoHeight(s.in.F()); });
    set(181, "host units source", [](StepArgs& s) { s.r.host->SetUnitsSourceAvailable(s.in.U8() & 1); });
    set(182, "host PrepareZoomWindow result", [](StepArgs& s) {
        static const HRESULT kHr[] = {S_OK, E_FAIL, E_NOTIMPL, S_FALSE};
        s.r.host->SetPrepareZoomWindowResult(kHr[s.in.U8() % 4]);
    });
    set(183, "frame duration", [](StepArgs& s) {
        const uint8_t k = s.in.U8();
        s.faults.dwMsPerFrame = k == 0 ? 0 : (k < 200 ? k : 1000u * k);
    });
    set(184, "scene change", [](StepArgs& s) {
        // Scene changes: empty, a ground, a box, a wall in front.
        const uint8_t k = s.in.U8() % 4;
        refhost::CReferenceHost& h = *s.r.host;
        if (k == 0) {
            h.Scene().Clear();
        } else if (k == 1) {
            h.Scene().AddHeightfield(-50.0f, -50.0f, 10.0f, 10.0f, 10, 10, [](float x, float z) { return 0.1f * x - 0.05f * z; });
        } else {
            // The scene itself is the host's business: finite boxes only.
            CInput& in = s.in;
            auto coord = [&in]() { return static_cast<float>(static_cast<int8_t>(in.U8())) / 8.0f; };
            const float lo[3] = {coord(), coord(), coord()};
            const float hi[3] = {coord(), coord(), coord()};
            h.Scene().AddBox(lo, hi);
        }
        h.Scene().Build();
    });
    range(185, 186, "new timer client", [](StepArgs& s) {
        // A new timer client with a one-shot action.
        Run& r = s.r;
        if (r.nSinks < 8) {
            CSink* p = new CSink();
            p->m_action = static_cast<SinkAction>(s.in.U8() % kSinkActionCount);
            p->m_iOther = s.in.U8();
            r.sinks[r.nSinks++] = p;
            if (s.u) s.u->RegisterInterestInTimer(p);
        }
    });
    range(187, 188, "timer client action", [](StepArgs& s) {
        Run& r = s.r;
        if (r.nSinks > 0) {
            CSink* p = r.sinks[s.in.U8() % r.nSinks];
            p->m_action = static_cast<SinkAction>(s.in.U8() % kSinkActionCount);
            p->m_iOther = s.in.U8();
        }
    });
    set(189, "new object", [](StepArgs& s) { CreateObject(s.r); });
    set(190, "rebind", [](StepArgs& s) {
        // Rebind: through the fault layer, or to the reference host directly.
        if (s.v) s.v->SetView3DObjectInterface(s.in.U8() & 1 ? s.r.faultView.Get() : s.r.host->View());
    });
    set(191, "toggle faults", [](StepArgs& s) { s.faults.bSuspended = !s.faults.bSuspended; });
    set(192, "far host camera", [](StepArgs& s) {
        // The camera moved far out along an axis, where float steps are coarse or the
        // range nearly ends: eye and target together, or the eye alone (a long view
        // line). The host refuses what overflows or brings the two together.
        static const float kFar[] = {16777216.0f, 1e20f, 1e30f, 1e37f, 1e38f, 1.7e38f, 3e38f, FLT_MAX};
        const uint8_t k = s.in.U8();
        const float f = (k & 0x80 ? -1.0f : 1.0f) * kFar[k % 8];
        const int axis = (k >> 3) % 3;
        refhost::CReferenceHost& h = *s.r.host;
        float eye[3], target[3], up[3];
        h.GetEye(eye);
        h.GetTarget(target);
        h.GetUp(up);
        eye[axis] += f;
        if (!(k & 0x40)) target[axis] += f;
        h.SetCamera(eye, target, up);
    });
    return a;
}

const std::array<StepDef, 256> g_steps = MakeSteps();

// One step of the input; returns false at the end.
bool Step(Run& r, CInput& in) {
    if (in.Empty()) return false;
    fuzzhost::Faults& faults = fuzzhost::GetFaults();
    faults.nFramesThisCall = 0;
    const uint8_t op = in.U8();
    const StepDef& step = g_steps[op];
    if (g_bTrace) std::fprintf(stderr, "op %d: %u %s\n", r.iOp, op, step.pszName);
    // Steps 0 to 159 call the object; skip them while it is released.
    if (op < 160 && !r.v) {
        CreateObject(r);
        return true;
    }
    StepArgs s{r, in, faults, op, r.v.Get(), r.v3.Get(), r.v4.Get(), r.u.Get(), r.t.Get(), r.c.Get(), step.pszRoles, {}, {}, {}, {}, {}, 0, 0, 0};
    step.pfn(s);
    if (g_bTrace) std::fprintf(stderr, "op %d: %zu bytes left\n", r.iOp, in.Left());
    if (faults.nFramesThisCall > 20000) Finding("a call drew more than 20000 frames (runaway loop)", r.iOp);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Installed once for the whole process. They stay in place across all inputs, and
    // t_bCountAllocs alone decides what is counted.
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    // The variable's presence is what counts: any value, even 0, turns the trace on.
    g_bTrace = std::getenv("VANTOR_FUZZ_TRACE") != nullptr;
    MakeRecordDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts at the same clock value, so that a saved input replays with the same
    // timing.
    PlatformSetManualClock(TRUE, 1000);
    fuzzhost::Faults& faults = fuzzhost::GetFaults();
    faults.Reset();
    // The wrapper count belongs to the process, so the end of the run compares against this
    // starting value instead of against zero.
    const long nWrappersBefore = fuzzhost::LiveWrappers();
    CInput in(data, size);
    {
        // The block ends the life of the run, its host included, before the unload test after it.
        Run r;
        g_run = &r;
        r.in = &in;
        r.host.reset(new refhost::CReferenceHost());
        // A slab whose top lies at y = 0, with a box two units high standing on it, so rays from
        // the first step on can hit something.
        const float lo[3] = {-5.0f, -1.0f, -5.0f}, hi[3] = {5.0f, 0.0f, 5.0f};
        r.host->Scene().AddBox(lo, hi);
        const float lo2[3] = {-1.0f, 0.0f, -1.0f}, hi2[3] = {1.0f, 2.0f, 1.0f};
        r.host->Scene().AddBox(lo2, hi2);
        r.host->Scene().Build();
        // Each frame the host draws moves the clock, since nothing else does while a call is in
        // progress. A transition that draws until its time is up would otherwise never finish.
        r.host->SetFrameCallback([&faults](LONG) { PlatformAdvanceClock(faults.NextFrameStep()); });
        r.hWnd = PlatformCreatePixelWindow(200, 200);
        IUnknown* pWrapped = fuzzhost::WrapView(r.host->View(), 0);
        r.faultView = ComPtr<IUnknown>(pWrapped);
        pWrapped->Release();
        CreateObject(r);
        r.v->SetView3DObjectInterface(r.faultView.Get());
        CheckInvariants(r);
        // The counter is a member of the run, so that findings raised inside callbacks can name
        // the step. The empty input ends the loop without a step, after the checks above have run
        // once.
        for (r.iOp = 0; Step(r, in); ++r.iOp) CheckInvariants(r);

        // Everything the object obtained is released with it.
        faults.bSuspended = true;
        // Faults are suspended first, so the host doesn't refuse the calls the object makes while
        // it lets go of listeners and references.
        DropObject(r);
        r.faultView.Reset();
        if (r.host->ListenerCount() != 0) {
            // An object released while timer clients were still registered with it
            // stays in the host's listener list and keeps serving those clients
            // until the host drops its listeners. Anything else listed is a leak.
            r.bQuiet = true;
            for (int i = 0; i < r.nSinks; ++i) r.sinks[i]->m_nTicks = 0;
            // Two ticks give a surviving object time to call its clients. They are quiet, so they
            // count ticks without acting on them.
            Tick(r, 20);
            Tick(r, 20);
            bool bServed = false;
            for (int i = 0; i < r.nSinks; ++i) bServed = bServed || r.sinks[i]->m_nTicks != 0;
            // A host that refused RemoveListener keeps its reference; nothing the object can do.
            const bool bRemovalRefused = faults.anInjected[fuzzhost::kRemoveListener] != 0;
            if (!bServed && !bRemovalRefused) Finding("a frame listener left registered after the object's release", r.iOp);
            if (r.host->OverReleases() != 0) Finding("a host object was over-released", r.iOp);
            // Destroying the host drops its listeners and with them the object they kept alive.
            // Over-releases are read just before, because the counter goes with the host, and the
            // later checks that need the host test for null.
            r.host.reset();
        }
        // Comes after the listener handling, since an object kept alive by the host's list also
        // keeps its wrappers.
        if (fuzzhost::LiveWrappers() != nWrappersBefore) Finding("host wrapper references left after the object's release", r.iOp);
        if (r.host && r.host->LiveReferences() != 0) Finding("host references left after the object's release", r.iOp);
        if (r.host && r.host->OverReleases() != 0) Finding("a host object was over-released", r.iOp);
        if (PlatformGetThreadTimerCount() != 0) Finding("a timer left running after the object's release", r.iOp);
        // The clients are deleted last: until the lingering object is gone, a tick could still
        // reach them.
        for (int i = 0; i < r.nSinks; ++i) {
            if (r.sinks[i]->m_cRef != 1) Finding("a timer client's reference count changed", r.iOp);
            delete r.sinks[i];
        }
        PlatformDestroyWindow(r.hWnd);
        g_run = nullptr;
    }
    // Outside the block, where the run and every interface pointer in it have been destroyed. S_OK
    // is the COM answer for a library with no objects or locks left, so anything else points to a
    // reference that outlived the run.
    if (DllCanUnloadNow() != S_OK) Finding("the library cannot unload after every object is gone", -1);
    return 0;
}
