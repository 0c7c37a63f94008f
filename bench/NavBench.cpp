// What the component adds to each input event: every operation is measured
// through the component's interfaces, and beside it the bare host work it stands
// for (the host calls the operation makes, called directly in the same order on
// the same host). ratio = operation time / bare time; allocs = allocations the
// operation makes per call.
//
// Hosts: the null host (bench/NullHost.h: answers at once, allocates nothing)
// isolates the component's own cost; the reference host (hosts/reference) gives
// the cost relative to a real camera. On the null host every case first checks
// that its bare work makes exactly the operation's host calls, in order, and
// fails the benchmark otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "BareCalls.h"
#include "NullHost.h"
#include "Paired.h"
#include "TableReporter.h"
#include "reference/ReferenceHost.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"
#include "vantor_platform.h"

using vantor::ComPtr;
using vantor::QueryTo;

using bench::BareNavigateWithCollision;
using bench::BareRayIntersect;
using bench::Phase;
using bench::RunPaired;
using bench::Sign;

namespace {

enum HostKind : int64_t { kNullHost = 0, kReferenceHost = 1 };

// Calls per timed batch, unless a case needs fewer.
constexpr int kBatch = 256;
constexpr LONG kWidth = 800;
constexpr LONG kHeight = 600;
// The timer service's period and the frame time a transition's host takes.
constexpr DWORD kTickMs = 20;
constexpr DWORD kFrameMs = 20;

template <class I>
ComPtr<I> CreateVantor() {
    ComPtr<IClassFactory> factory;
    ComPtr<I> p;
    if (SUCCEEDED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))) && factory)
        (void)factory->CreateInstance(nullptr, __uuidof(I), reinterpret_cast<void**>(&p));
    return p;
}

template <class I, class T>
ComPtr<I> Query(const ComPtr<T>& p) {
    ComPtr<I> r;
    if (p) (void)p.As(r);
    return r;
}

const float kEye0[3] = {0.0f, 0.0f, 10.0f};
const float kTarget0[3] = {0.0f, 0.0f, 0.0f};
const float kUp0[3] = {0.0f, 1.0f, 0.0f};

// A component bound to one host, and the host's interfaces for the bare work.
struct Rig {
    explicit Rig(int64_t kind) : kind(kind) {
        if (kind == kNullHost) {
            nullHost = std::make_unique<nullhost::CNullHost>();
            unk = nullHost->View();
        } else {
            refHost = std::make_unique<refhost::CReferenceHost>();
            refhost::CReferenceHost& h = *refHost;
            (void)h.SetWindowSize(kWidth, kHeight);
            // A room around the camera and a box at the origin: rays forward
            // and backward both hit something.
            const float room0[3] = {-20.0f, -20.0f, -20.0f}, room1[3] = {20.0f, 20.0f, 20.0f};
            const float box0[3] = {-2.0f, -2.0f, -2.0f}, box1[3] = {2.0f, 2.0f, 2.0f};
            (void)h.Scene().AddBox(room0, room1);
            (void)h.Scene().AddBox(box0, box1);
            h.Scene().Build();
            (void)h.SetCamera(kEye0, kTarget0, kUp0);
            unk = h.View();
        }
        (void)QueryTo(unk, view);
        (void)view.As(viewport);
        (void)view->GetCamera(&camera);
        v = CreateVantor<IVantor2>();
        v3 = Query<IVantor3>(v);
        v4 = Query<IVantor4>(v);
        utils = Query<INavUtils>(v);
        listener = Query<IHostFrameListener>(v);
        ok = v && v3 && v4 && utils && listener && camera && viewport && SUCCEEDED(v->SetView3DObjectInterface(unk));
    }

    ~Rig() {
        listener.Reset();
        utils.Reset();
        v4.Reset();
        v3.Reset();
        v.Reset();
        camera.Reset();
        viewport.Reset();
        view.Reset();
        const long nLive = nullHost ? nullHost->LiveReferences() : refHost->LiveReferences();
        if (nLive != 0) std::fprintf(stderr, "warning: %ld host references still held after a benchmark\n", nLive);
    }

    bool IsNull() const { return kind == kNullHost; }

    // The time a host takes per Redraw, on the platform's manual clock.
    void SetRedrawClockStep(DWORD dwMs) {
        if (nullHost) {
            nullHost->SetRedrawClockStep(dwMs);
        } else if (dwMs) {
            refHost->SetFrameCallback([dwMs](LONG) { PlatformAdvanceClock(dwMs); });
        } else {
            refHost->SetFrameCallback(nullptr);
        }
    }

    void ResetCamera() {
        if (refHost) (void)refHost->SetCamera(kEye0, kTarget0, kUp0);
    }

    int64_t kind;
    std::unique_ptr<nullhost::CNullHost> nullHost;
    std::unique_ptr<refhost::CReferenceHost> refHost;
    IUnknown* unk = nullptr;
    ComPtr<IHostView> view;
    ComPtr<IHostViewport> viewport;
    ComPtr<IHostCamera> camera;
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<INavUtils> utils;
    ComPtr<IHostFrameListener> listener;
    bool ok = false;
};

// The registered name of the benchmark running (for messages).
std::string g_sCurrentCase;

std::string Describe(const nullhost::Record* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += nullhost::ObjName(p[i].obj);
        s += '.';
        s += nullhost::CallName(p[i].call);
    }
    return s;
}

// On the null host: does bare(0) make the same host calls as op(0), in order?
template <class Op, class Bare, class Hook>
bool SameHostCalls(benchmark::State& state, Rig& rig, Op& op, Bare& bare, Hook& hook) {
    if (!rig.IsNull()) return true;
    nullhost::CNullHost& h = *rig.nullHost;
    hook(Phase::BeginOp);
    h.StartRecording();
    op(0);
    h.StopRecording();
    hook(Phase::EndOp);
    const std::vector<nullhost::Record> ops(h.Log(), h.Log() + h.LogSize());
    hook(Phase::BeginBare);
    h.StartRecording();
    bare(0);
    h.StopRecording();
    hook(Phase::EndBare);
    const std::vector<nullhost::Record> bares(h.Log(), h.Log() + h.LogSize());
    if (ops == bares && !h.Overflowed()) return true;
    // Where the two logs part (a long transition log hides a moved Release).
    size_t iFirst = 0;
    while (iFirst < ops.size() && iFirst < bares.size() && ops[iFirst] == bares[iFirst]) ++iFirst;
    const std::string sOpAt = iFirst < ops.size() ? Describe(&ops[iFirst], 1) : "(end)";
    const std::string sBareAt = iFirst < bares.size() ? Describe(&bares[iFirst], 1) : "(end)";
    std::fprintf(stderr,
                 "%s: the bare work does not make the operation's host calls\n  first difference at call %zu: operation %s, bare %s%s\n"
                 "  operation: %s\n  bare:      %s\n",
                 g_sCurrentCase.c_str(), iFirst, sOpAt.c_str(), sBareAt.c_str(), h.Overflowed() ? " (log overflowed)" : "",
                 Describe(ops.data(), ops.size()).c_str(), Describe(bares.data(), bares.size()).c_str());
    state.SkipWithError("bare host work differs from the operation's host calls");
    return false;
}

template <class Op, class Bare, class Hook = bench::NoHook, class Work = bench::NoWork>
void Measure(benchmark::State& state, Rig& rig, int nBatch, Op op, Bare bare, Hook hook = Hook(), Work work = Work()) {
    if (!rig.ok) {
        state.SkipWithError("cannot create or bind the component");
        return;
    }
    if constexpr (std::is_same<decltype(op(0)), HRESULT>::value) {
        // A refusal would measure an early return: one call first, which must succeed.
        hook(Phase::BeginOp);
        const HRESULT hr = op(0);
        hook(Phase::EndOp);
        if (FAILED(hr)) {
            std::fprintf(stderr, "%s: the operation fails on this host (0x%08X)\n", g_sCurrentCase.c_str(), static_cast<unsigned>(hr));
            state.SkipWithError("the operation fails on this host");
            return;
        }
    }
    if (!SameHostCalls(state, rig, op, bare, hook)) return;
    RunPaired(state, nBatch, op, bare, hook, work);
}

// ---- motions ------------------------------------------------------------------------

void BM_Examine(benchmark::State& state) {
    Rig rig(state.range(0));
    constexpr float fX = 0.01f, fY = 0.005f;
    const float fDegrees = static_cast<float>(std::sqrt(static_cast<double>(fX) * fX + static_cast<double>(fY) * fY)) * 200.0f;
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    Measure(
        state, rig, kBatch, [=](int i) { return v->Examine(Sign(i) * fX, Sign(i) * fY, 0.0f); },
        [=](int i) { (void)cam->RotateAboutTarget(-Sign(i) * fY, -Sign(i) * fX, -0.0f, fDegrees); });
}

// What GetScreenExtents asks the host, in its order (perspective camera).
inline void BareScreenExtents(IHostCamera* cam) {
    float f;
    (void)cam->GetDistance(&f);
    ComPtr<IHostCameraState> st;
    (void)cam->GetState(&st);
    ComPtr<IHostPerspectiveCamera> persp;
    ComPtr<IHostOrthoCamera> ortho;
    (void)st.As(persp);
    (void)persp->GetFieldOfView(&f);
    ComPtr<IHostCameraFrame> fr;
    (void)cam->GetFrame(&fr);
    (void)fr->GetAspect(&f);
}

void BM_Pan(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    // The component's translation at the start pose (8.28 x 4.14 world units at 10, 45 degrees, 4:3).
    constexpr float dx = -0.0552f, dy = 0.0207f;
    Measure(
        state, rig, kBatch, [=](int i) { return v->Pan(Sign(i) * 0.01f, Sign(i) * 0.005f); },
        [=](int i) {
            BareScreenExtents(cam);
            (void)cam->Translate(Sign(i) * dx, Sign(i) * dy, 0.0f);
        });
}

void BM_Zoom(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    // The drag's first increment re-synchronises and learns the scene size; the
    // increments after it are the steady state measured.
    (void)v->MotionStarting();
    (void)v->Zoom(0.0f);
    Measure(
        state, rig, kBatch, [=](int i) { return v->Zoom(Sign(i) * 0.01f); },
        [=](int i) {
            ComPtr<IHostCameraState> st;
            (void)cam->GetState(&st);
            ComPtr<IHostOrthoCamera> ortho;
            (void)st.As(ortho);
            (void)cam->SetDistance(i & 1 ? 10.0f : 9.8039f);
        });
}

// The wheel: a notch in, a notch out (1.25 and its reciprocal), distance 10 and 8.
void BM_Dolly(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor4* v4 = rig.v4.Get();
    IHostCamera* cam = rig.camera.Get();
    Measure(
        state, rig, kBatch, [=](int i) { return v4->Dolly(i & 1 ? 0.8f : 1.25f); },
        [=](int i) {
            ComPtr<IHostCameraState> st;
            (void)cam->GetState(&st);
            ComPtr<IHostOrthoCamera> ortho;
            (void)st.As(ortho);
            float d;
            (void)cam->GetDistance(&d);
            (void)cam->SetDistance(i & 1 ? 10.0f : 8.0f);
        });
}

// The wheel toward the point under the centre pixel (on the reference host the
// front of the box at the origin, 8 units ahead): in and out by 1.25.
void BM_ZoomToPixel(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor4* v4 = rig.v4.Get();
    IHostView* view = rig.view.Get();
    IHostCamera* cam = rig.camera.Get();
    const LONG x = kWidth / 2, y = kHeight / 2;
    Measure(
        state, rig, kBatch, [=](int i) { return v4->ZoomToPixel(x, y, i & 1 ? 0.8f : 1.25f); },
        [=](int i) {
            // The camera access holds the frame and the state to the end of
            // the call and releases the frame first.
            ComPtr<IHostCameraState> st;
            ComPtr<IHostOrthoCamera> ortho;
            ComPtr<IHostPerspectiveCamera> persp;
            ComPtr<IHostCameraFrame> fr;
            (void)cam->GetFrame(&fr);
            float eye[3], target[3];
            (void)fr->GetEye(eye);
            (void)fr->GetTarget(target);
            (void)cam->GetState(&st);
            (void)st.As(ortho);
            (void)st.As(persp);
            float f;
            (void)persp->GetFieldOfView(&f);
            const POINT pt = {x, y};
            float point[3], normal[3];
            (void)view->Pick(&pt, point, normal);
            float m[16];
            (void)fr->GetMatrix(m);
            (void)cam->Translate(0.0f, 0.0f, 0.0f);
            (void)cam->SetDistance(i & 1 ? 10.0f : 8.0f);
        });
}

// A turntable drag step, 2 degrees of yaw to and fro.
void BM_Turntable(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor4* v4 = rig.v4.Get();
    IHostCamera* cam = rig.camera.Get();
    (void)v4->SetOrbitStyle(1);
    const float s = 10.0f * static_cast<float>(std::sin(2.0 * 3.14159265358979 / 180.0));
    const float c = 10.0f * static_cast<float>(std::cos(2.0 * 3.14159265358979 / 180.0));
    Measure(
        state, rig, kBatch, [=](int i) { return v4->Orbit(Sign(i) * 0.01f, 0.0f); },
        [=](int i) {
            ComPtr<IHostCameraFrame> fr;
            (void)cam->GetFrame(&fr);
            float eye[3], target[3], up[3];
            (void)fr->GetEye(eye);
            (void)fr->GetTarget(target);
            (void)fr->GetUp(up);
            if (i & 1)
                (void)fr->SetEye(0.0f, 0.0f, 10.0f);
            else
                (void)fr->SetEye(-s, 0.0f, c);
            (void)fr->SetUp(0.0f, 1.0f, 0.0f);
        });
}

void BM_Navigate(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostView* view = rig.view.Get();
    IHostViewport* vp = rig.viewport.Get();
    IHostCamera* cam = rig.camera.Get();
    (void)v->SetCollisionDetectionEnabled(1);
    (void)v->SetCollisionMinDistance(1.0f);
    // The first walk learns the scene size.
    (void)v->Navigate(0.0f, 0.0f);
    // The collision ray, forward and backward, from the eye at the start pose.
    const float aimForward[3] = {0.02f, -0.02f, 9.02f}, aimBackward[3] = {0.02f, -0.02f, 10.98f};
    Measure(
        state, rig, kBatch, [=](int i) { return v->Navigate(-Sign(i) * 0.005f, 0.0f); },
        [=](int i) { BareNavigateWithCollision(view, cam, vp, aimForward, aimBackward, i); });
}

void BM_Explore(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor3* v3 = rig.v3.Get();
    IHostViewport* vp = rig.viewport.Get();
    IHostCamera* cam = rig.camera.Get();
    // Walking at eye height, eye and target together, turning as it goes.
    (void)rig.v->SetNavYawEnabled(0);
    if (ComPtr<INavTerrain> terrain = Query<INavTerrain>(rig.v)) (void)terrain->SetAboveHeight(1.5f);
    // The first walk learns the scene size.
    (void)v3->Explore(0.0f, 0.0f);
    // The component's step and turn for this host's frame time.
    double t1 = 0.0, dFrame = 0.0;
    BOOL bNoSample = FALSE;
    (void)vp->GetFrameTimes(&t1, &dFrame, &bNoSample);
    dFrame += t1;
    const float fStep = static_cast<float>(0.5f * 1.5f * 0.5f * 100.0f * dFrame);
    const float fTurn = static_cast<float>(0.2f * 0.2f * dFrame * 1250.0);
    Measure(
        state, rig, kBatch, [=](int i) { return v3->Explore(Sign(i) * 0.5f, Sign(i) * 0.2f); },
        [=](int i) {
            float d;
            (void)cam->GetDistance(&d);
            double t1, t2;
            BOOL bNoSample;
            (void)vp->GetFrameTimes(&t1, &t2, &bNoSample);
            (void)cam->Translate(0.0f, 0.0f, Sign(i) * fStep);
            {
                ComPtr<IHostCameraState> st;
                (void)cam->GetState(&st);
                ComPtr<IHostOrthoCamera> ortho;
                (void)st.As(ortho);
            }
            (void)cam->RotateAboutEye(0.0f, -Sign(i) * 0.2f, 0.0f, fTurn);
        });
}

// Seek moves the reference camera toward the surface every call: batches are
// short and start from the same pose.
void BM_Seek(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostView* view = rig.view.Get();
    IHostCamera* cam = rig.camera.Get();
    constexpr float fPercent = 0.2f;
    const int nBatch = rig.IsNull() ? kBatch : 16;
    const LONG x = kWidth / 2, y = kHeight / 2;
    // The picked point and the component's step toward it, call by call from the start pose.
    float p[3] = {0, 0, 0}, n[3];
    const POINT pt = {x, y};
    (void)view->Pick(&pt, p, n);
    float fDist = static_cast<float>(std::sqrt((kEye0[0] - p[0]) * (kEye0[0] - p[0]) + (kEye0[1] - p[1]) * (kEye0[1] - p[1]) +
                                               (kEye0[2] - p[2]) * (kEye0[2] - p[2])));
    std::vector<float> steps;
    for (int i = 0; i < nBatch; ++i) {
        steps.push_back(-(fDist * fPercent));
        fDist *= 1.0f - fPercent;
    }
    const float* pSteps = steps.data();
    Measure(
        state, rig, nBatch,
        [=](int) {
            float w[3];
            return v->Seek(x, y, fPercent, 0, w);
        },
        [=](int i) {
            float point[3], normal[3];
            (void)view->Pick(&pt, point, normal);
            ComPtr<IHostCamera> c;
            (void)view->GetCamera(&c);
            ComPtr<IHostCameraFrame> fr;
            (void)c->GetFrame(&fr);
            float eye[3];
            (void)fr->GetEye(eye);
            (void)fr->SetTarget(point[0], point[1], point[2]);
            (void)c->Translate(0.0f, 0.0f, pSteps[i]);
            (void)fr->SetTarget(point[0], point[1], point[2]);
            ComPtr<IHostCameraState> st;
            (void)cam->GetState(&st);
            ComPtr<IHostOrthoCamera> ortho;
            (void)st.As(ortho);
        },
        [&rig](Phase ph) {
            if (ph == Phase::BeginOp || ph == Phase::BeginBare) rig.ResetCamera();
        });
}

void BM_ZoomWindowExt(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostView* view = rig.view.Get();
    IHostViewport* vp = rig.viewport.Get();
    // In to a rectangle off the centre, then out by a rectangle that undoes it.
    static const float kRects[2][4] = {{0.2f, 0.3f, 0.7f, 0.8f}, {-0.4f, -0.6f, 1.6f, 1.4f}};
    // The component's move for each at the start pose (view height 8.28 at 10, 4:3).
    static const float kMoves[2][4] = {{0.5523f, 0.4142f, 0.0f, 5.0f}, {-0.5523f, -0.4142f, 0.0f, 10.0f}};
    Measure(
        state, rig, kBatch,
        [=](int i) {
            const float* r = kRects[i & 1];
            return v->ZoomWindowExt(r[0], r[1], r[2], r[3], 4);
        },
        [=](int i) {
            const float* r = kRects[i & 1];
            const float* m = kMoves[i & 1];
            ComPtr<IHostCamera> c;
            (void)view->GetCamera(&c);
            ComPtr<IHostCameraState> st;
            (void)c->GetState(&st);
            ComPtr<IHostCameraFrame> fr;
            (void)c->GetFrame(&fr);
            (void)vp->PrepareZoomWindow(r[0], r[1], r[2], r[3]);
            float target[3], eye[3], f;
            (void)fr->GetTarget(target);
            (void)fr->GetEye(eye);
            ComPtr<IHostPerspectiveCamera> persp;
            ComPtr<IHostOrthoCamera> ortho;
            (void)st.As(persp);
            (void)persp->GetFieldOfView(&f);
            (void)fr->GetAspect(&f);
            (void)c->Translate(m[0], m[1], m[2]);
            (void)c->SetDistance(m[3]);
        });
}

// ---- utilities, frames, ticks -----------------------------------------------------------

void BM_RayIntersect(benchmark::State& state) {
    Rig rig(state.range(0));
    INavUtils* utils = rig.utils.Get();
    IHostView* view = rig.view.Get();
    const float aim[3] = {0.02f, -0.02f, 9.02f};
    Measure(
        state, rig, kBatch,
        [=](int) {
            float ray[3] = {0.02f, -0.02f, -0.98f};
            float point[3], normal[3], dist;
            return utils->RayIntersect(kWidth / 2, kHeight / 2, ray, point, normal, &dist);
        },
        [=](int) { BareRayIntersect(view, aim, kWidth / 2, kHeight / 2); });
}

void BM_FrameEnd(benchmark::State& state) {
    Rig rig(state.range(0));
    IHostFrameListener* listener = rig.listener.Get();
    IHostViewport* vp = rig.viewport.Get();
    // The first frame starts sampling (and allocates the window); the frames after it run it.
    (void)listener->FrameEnd(0, 0);
    Measure(
        state, rig, kBatch, [=](int) { (void)listener->FrameEnd(0, 0); },
        [=](int) {
            double t1, t2;
            BOOL bNoSample;
            float r;
            (void)vp->GetFrameTimes(&t1, &t2, &bNoSample);
            (void)vp->GetRenderSetting(&r);
        });
}

// The host doing the timer service's work itself: the mean of the same window
// of frame times, then every client with the rate.
struct CBareTimerService {
    const double* pSamples = nullptr;
    INT nSamples = 0;
    INavTimerSink* const* ppSinks = nullptr;
    LONG nSinks = 0;

    void Tick() const {
        double dSum = 0.0;
        for (INT i = 0; i < nSamples; ++i) dSum += pSamples[i];
        const double dMean = dSum / nSamples;
        const double dRate = dMean < 0.0001 ? 10.0 : 1.0 / dMean;
        for (LONG i = 0; i < nSinks; ++i) (void)ppSinks[i]->NavTimer(static_cast<float>(dRate));
    }
};
const CBareTimerService* g_pBareTimerService = nullptr;
void CALLBACK BareTimerProc(HWND, UINT, UINT_PTR, DWORD) { g_pBareTimerService->Tick(); }

// One tick as a host sees it: 20 ms pass and its message loop dispatches the
// timer message that is then due.
inline bool PumpOneTick() {
    PlatformAdvanceClock(kTickMs);
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    (void)DispatchMessage(&msg);
    return true;
}

// A tick with nSinks clients over a window of nWindow frame times. The bare
// work is the same service done by the host itself on a timer of its own (its
// own message, the mean of the same window, the same client calls); work_ns is
// that service without the message (the mean and the client calls alone).
// Only one of the two timers runs at a time, so every pumped message is the
// one being measured.
void BM_Tick(benchmark::State& state) {
    Rig rig(state.range(0));
    const LONG nSinks = static_cast<LONG>(state.range(1));
    const INT nWindow = static_cast<INT>(state.range(2));
    INavUtils* utils = rig.utils.Get();
    std::vector<nullhost::CNullSink> sinks(static_cast<size_t>(nSinks));
    std::vector<INavTimerSink*> sinkPtrs;
    for (nullhost::CNullSink& s : sinks) sinkPtrs.push_back(&s);
    if (!rig.ok || FAILED(rig.v->SetFramerateSampleSize(nWindow))) {
        state.SkipWithError("cannot set the sample window");
        return;
    }
    // The host's frame time, sampled once so the mean runs over the full window.
    double t1 = 0.0, t2 = 0.0;
    BOOL bNoSample = FALSE;
    (void)rig.viewport->GetFrameTimes(&t1, &t2, &bNoSample);
    (void)rig.listener->FrameEnd(0, 0);
    std::vector<double> samples(static_cast<size_t>(nWindow), t2);
    CBareTimerService service{samples.data(), nWindow, sinkPtrs.data(), nSinks};
    g_pBareTimerService = &service;

    UINT_PTR uHostTimer = 0;
    uint64_t nMissed = 0;
    auto hook = [&](Phase ph) {
        switch (ph) {
        case Phase::BeginOp:
            for (INavTimerSink* p : sinkPtrs) (void)utils->RegisterInterestInTimer(p);
            break;
        case Phase::EndOp:
            for (INavTimerSink* p : sinkPtrs) (void)utils->UnregisterInterestInTimer(p);
            break;
        case Phase::BeginBare:
            uHostTimer = SetTimer(nullptr, 0, kTickMs, BareTimerProc);
            break;
        case Phase::EndBare:
            (void)KillTimer(nullptr, uHostTimer);
            break;
        }
    };
    const int nBatch = nWindow > 1000 ? 16 : kBatch;
    Measure(
        state, rig, nBatch, [&](int) { nMissed += PumpOneTick() ? 0 : 1; }, [&](int) { nMissed += PumpOneTick() ? 0 : 1; }, hook,
        [&](int) { service.Tick(); });
    g_pBareTimerService = nullptr;
    if (nMissed) state.SkipWithError("a pumped tick found no timer message");
    // Every client heard every tick of both the component and the bare service.
    for (const nullhost::CNullSink& s : sinks)
        if (s.m_fRate <= 0.0f) state.SkipWithError("a client was not called");
}

// A whole animated transition: an orbit step bracketed by InterpolateCameraSetup
// and InterpolateCamera, 0.5 s long, on a host that takes 20 ms per frame.
void BM_Transition(benchmark::State& state) {
    Rig rig(state.range(0));
    IVantor2* v = rig.v.Get();
    IHostView* view = rig.view.Get();
    IHostCamera* cam = rig.camera.Get();
    (void)v->SetInterpolateCameraEnabled(1);
    float fTime = 0.5f;
    (void)v->GetInterpolateCameraTime(&fTime);
    rig.SetRedrawClockStep(kFrameMs);
    // One transition first: the reference host keeps released snapshots for
    // reuse, so the measured ones allocate nothing on either side.
    (void)v->InterpolateCameraSetup();
    (void)v->InterpolateCamera();
    // The eased blend factors the component sends, frame by frame, and whether a closing frame follows.
    std::vector<float> ts;
    {
        const float fDuration = static_cast<float>(fTime * 1000.0);
        const float k = 3.1415927f / fDuration;
        const double dPi = 3.14159265358979323846;
        float t = 0.0f, e = 0.0f;
        do {
            t = static_cast<float>(0.5 * (std::cos(k * e + dPi) + 1.0));
            ts.push_back(t);
            e += static_cast<float>(kFrameMs);
        } while (e <= fDuration);
        if (t < 1.0f) ts.push_back(-1.0f);  // the closing frame at t = 1
    }
    struct Bare {
        IHostView* view;
        IHostCamera* cam;
        const std::vector<float>* ts;
        ComPtr<IHostCameraState> saved;
    } b{view, cam, &ts, {}};
    constexpr float fX = 0.05f;
    Measure(
        state, rig, 16,
        [=](int i) {
            (void)v->InterpolateCameraSetup();
            (void)v->Examine(Sign(i) * fX, 0.0f, 0.0f);
            return v->InterpolateCamera();
        },
        [&b](int i) {
            {
                ComPtr<IHostCamera> c;
                (void)b.view->GetCamera(&c);
                ComPtr<IHostCameraState> st;
                (void)c->GetState(&st);
                b.saved.Reset();
                (void)st->Clone(&b.saved);
            }
            (void)b.cam->RotateAboutTarget(-0.0f, -Sign(i) * fX, -0.0f, fX * 200.0f);
            // The camera, its state object and both snapshots are held for the whole
            // transition and let go start, end, state, camera.
            ComPtr<IHostCamera> c;
            (void)b.view->GetCamera(&c);
            ComPtr<IHostCameraState> st;
            (void)c->GetState(&st);
            ComPtr<IHostCameraState> end;
            (void)st->Clone(&end);
            ComPtr<IHostCameraState> start = std::move(b.saved);
            {
                ComPtr<IHostView> pView(b.view);
                (void)GetTickCount();
                for (float t : *b.ts) {
                    (void)c->Interpolate(start.Get(), end.Get(), t < 0.0f ? 1.0f : t);
                    (void)pView->Redraw(3);
                    if (t >= 0.0f) (void)GetTickCount();
                }
            }
        });
    rig.SetRedrawClockStep(0);
}

// The frame clock's Advance of a frame in which nothing moves: no transition, no
// motion, no timer client. The bare work is nothing at all.
void BM_AdvanceIdle(benchmark::State& state) {
    Rig rig(state.range(0));
    const ComPtr<IVantor5> v5 = Query<IVantor5>(rig.v);
    if (!v5 || FAILED(v5->SetClockMode(1))) {
        state.SkipWithError("no frame clock");
        return;
    }
    IVantor5* p = v5.Get();
    // One frame first: the frame sampler takes its window on the first sample.
    (void)p->Advance(1.0 / 60);
    Measure(
        state, rig, kBatch, [=](int) { return p->Advance(1.0 / 60); }, [](int) {});
    (void)v5->SetClockMode(0);
}

// The time of one GetTickCount (ns), the median of 5 batches.
double TickCountNs() {
    constexpr int kReads = 1 << 16;
    double d[5];
    for (double& x : d) {
        const bench::Clock::time_point t0 = bench::Clock::now();
        for (int i = 0; i < kReads; ++i) benchmark::DoNotOptimize(GetTickCount());
        x = std::chrono::duration<double, std::nano>(bench::Clock::now() - t0).count() / kReads;
    }
    std::sort(d, d + 5);
    return d[2];
}

// A transition of 500 ms played by the frame clock (the call, which shows the
// start pose as it returns, then 500 Advance(0.001), the last one ending it)
// against the same transition played by a second object on the same host in the
// pump clock's blocking loop (a host taking 1 ms a frame): 501 poses and 501
// redraws on each side, so the ratio is the frame clock's cost per frame over the
// blocking loop's. Both sides go through the component, so the host-call check of
// the other cases does not apply (the two release their references in different
// orders).
//
// The blocking loop reads the tick count after each frame (502 a transition), and
// here that is the manual clock, a load; in a Linux session it is the system's
// monotonic clock. tick_ns and tick_real_ns are the two reads, and
// ratio_real_clock the ratio with the blocking loop's reads at the real clock's
// cost (on Windows the tick count is a memory read: the plain ratio holds there).
void BM_AdvanceTransitionFrame(benchmark::State& state) {
    Rig rig(state.range(0));
    const ComPtr<IVantor5> v5 = Query<IVantor5>(rig.v);
    ComPtr<IVantor2> pump = CreateVantor<IVantor2>();
    if (!rig.ok || !v5 || !pump || FAILED(v5->SetClockMode(1)) || FAILED(pump->SetView3DObjectInterface(rig.unk))) {
        state.SkipWithError("no frame clock");
        return;
    }
    IVantor2* v = rig.v.Get();
    IVantor2* b = pump.Get();
    IVantor5* p = v5.Get();
    for (IVantor2* o : {v, b}) {
        (void)o->SetInterpolateCameraEnabled(1);
        (void)o->SetInterpolateCameraTime(0.5f);
    }
    rig.SetRedrawClockStep(1);
    constexpr float fX = 0.05f;
    auto frames = [=](int i) {
        (void)v->InterpolateCameraSetup();
        (void)v->Examine(Sign(i) * fX, 0.0f, 0.0f);
        (void)v->InterpolateCamera();
        for (int k = 0; k < 500; ++k) (void)p->Advance(0.001);
    };
    auto blocking = [=](int i) {
        (void)b->InterpolateCameraSetup();
        (void)b->Examine(Sign(i) * fX, 0.0f, 0.0f);
        (void)b->InterpolateCamera();
    };
    // One of each first: the reference host keeps released snapshots for reuse.
    frames(0);
    blocking(0);
    RunPaired(state, 4, frames, blocking);
    rig.SetRedrawClockStep(0);
    (void)v5->SetClockMode(0);
    const double dManual = TickCountNs();
    const DWORD dwNow = GetTickCount();
    PlatformSetManualClock(FALSE, 0);
    const double dReal = TickCountNs();
    PlatformSetManualClock(TRUE, dwNow);
    state.counters["tick_ns"] = dManual;
    state.counters["tick_real_ns"] = dReal;
    const double dBare = state.counters["bare_ns"];
    constexpr double kTickReads = 502.0;  // a read before the first frame and after each
    const double dBareReal = dBare + kTickReads * (dReal - dManual);
    state.counters["ratio_real_clock"] = dBareReal > 0.0 ? state.counters["op_ns"] / dBareReal : 0.0;
}

benchmark::internal::Benchmark* Add(const std::string& name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name.c_str(), [name, fn](benchmark::State& state) {
        g_sCurrentCase = name;
        fn(state);
    });
}

void Register() {
    struct Host {
        int64_t kind;
        const char* name;
    };
    const Host hosts[] = {{kNullHost, "null"}, {kReferenceHost, "reference"}};
    struct Case {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    const Case cases[] = {
        {"Examine", BM_Examine},     {"Pan", BM_Pan},
        {"Turntable", BM_Turntable}, {"Dolly", BM_Dolly},
        {"ZoomToPixel", BM_ZoomToPixel},
        {"Zoom", BM_Zoom},           {"Navigate+collision", BM_Navigate},
        {"Explore", BM_Explore},     {"Seek", BM_Seek},
        {"ZoomWindowExt", BM_ZoomWindowExt}, {"FrameEnd", BM_FrameEnd},
        {"RayIntersect", BM_RayIntersect},   {"Transition", BM_Transition},
        {"Advance/idle", BM_AdvanceIdle},    {"Advance/transition frame", BM_AdvanceTransitionFrame},
    };
    for (const Case& c : cases)
        for (const Host& h : hosts)
            Add(std::string(c.name) + "/" + h.name, c.fn)->Arg(h.kind)->UseManualTime();
    // Ticks: clients 1, 10, 100 over the default window of 50; then the mean over
    // windows of 50 and 32767 with one client (GetAverageFrameTime runs on every tick).
    const int64_t ticks[][2] = {{1, 50}, {10, 50}, {100, 50}};
    for (const auto& t : ticks)
        for (const Host& h : hosts)
            Add("Tick/sinks:" + std::to_string(t[0]) + "/" + h.name, BM_Tick)
                ->Args({h.kind, t[0], t[1]})
                ->UseManualTime();
    for (int64_t w : {int64_t{50}, int64_t{32767}})
        for (const Host& h : hosts)
            Add("GetAverageFrameTime/window:" + std::to_string(w) + "/" + h.name, BM_Tick)
                ->Args({h.kind, 1, w})
                ->UseManualTime();
}

// The counter must see what the component allocates: a restart of frame
// sampling takes its window with std::malloc, the first timer client grows the
// client list with std::realloc.
bool AllocationCounterSeesTheComponent() {
    Rig rig(kNullHost);
    if (!rig.ok) return false;
    const uint64_t a = alloc_counter::Count();
    (void)rig.listener->FrameEnd(0, 0);
    const uint64_t b = alloc_counter::Count();
    nullhost::CNullSink sink;
    (void)rig.utils->RegisterInterestInTimer(&sink);
    const uint64_t c = alloc_counter::Count();
    (void)rig.utils->UnregisterInterestInTimer(&sink);
    return b > a && c > b;
}

}  // namespace

int main(int argc, char** argv) {
    // Time is the platform's manual clock: ticks and transitions follow the
    // benchmark's steps, not the wall clock.
    PlatformSetManualClock(TRUE, 1000);
    if (!AllocationCounterSeesTheComponent()) {
        std::fprintf(stderr, "the allocation counter does not see the component's allocations\n");
        return 1;
    }
    Register();
    benchmark::Initialize(&argc, argv);
    std::string tableFile;
    int nArgs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--vantor_table=", 0) == 0)
            tableFile = a.substr(15);
        else
            argv[nArgs++] = argv[i];
    }
    argc = nArgs;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::CTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PlatformSetManualClock(FALSE, 0);
    return reporter.Finish(tableFile) ? 0 : 1;
}
