// The host kit against the reference host: the same motion through the
// component, on a kit host whose engine picks the same scene (the reference
// host's BVH) and on the reference host. time = per call; allocs = heap
// allocations per call (the kit's target is 0); ratio = kit / reference (the
// target: within 1.10).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "AllocCounter.h"
#include "reference/ReferenceHost.h"
#include "reference/Scene.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/vantor.h"

using vantor::ComPtr;

namespace {

// Registers one benchmark run for each pairing of a motion with a host kind; these values travel
// as the second benchmark argument. For each run, BM_Motion builds a fresh Rig, which sets up one
// of the two hosts and binds a new component to its view. It then plays the motion with signs +1
// and -1 in turn. Motions reach the host only through the component, so both kinds run the same
// calls.
enum HostKind : int64_t { kReference = 0, kKit = 1 };
constexpr LONG kWidth = 800;
constexpr LONG kHeight = 600;
const float kEye0[3] = {0.0f, 0.0f, 10.0f};
const float kTarget0[3] = {0.0f, 0.0f, 0.0f};
const float kUp0[3] = {0.0f, 1.0f, 0.0f};

// A room around the camera and a box at the origin.
void FillScene(refhost::CScene& scene) {
    // The start eye at z = 10 is inside the room and outside the box, so a ray straight ahead
    // meets the box face at z = 2, 8 units away.
    const float room0[3] = {-20.0f, -20.0f, -20.0f}, room1[3] = {20.0f, 20.0f, 20.0f};
    const float box0[3] = {-2.0f, -2.0f, -2.0f}, box1[3] = {2.0f, 2.0f, 2.0f};
    (void)scene.AddBox(room0, room1);
    (void)scene.AddBox(box0, box1);
    (void)scene.Build();
}

struct Rig {
    explicit Rig(int64_t kind) {
        if (kind == kReference) {
            ref = std::make_unique<refhost::CReferenceHost>();
            (void)ref->SetWindowSize(kWidth, kHeight);
            FillScene(ref->Scene());
            (void)ref->SetCamera(kEye0, kTarget0, kUp0);
            view = ref->View();
        } else {
            FillScene(scene);
            camera.lWidth = kWidth;
            camera.lHeight = kHeight;
            vantor::kit::Engine e;
            e.pCamera = &camera;
            // The callbacks capture this, so the Rig must stay at its address; its unique_ptr
            // members and declared destructor rule out copying and moving.
            e.pick = [this](const vantor::kit::Camera& c, LONG x, LONG y, vantor::kit::Hit* pHit) {
                float o[3], d[3];
                // Adding 0.5 aims through the pixel's centre: column 430 becomes 430.5.
                if (!vantor::kit::PixelRay(c, x + 0.5, y + 0.5, o, d)) return false;
                refhost::RayHit hit;
                if (!scene.Intersect(o, d, std::numeric_limits<float>::infinity(), &hit)) return false;
                for (int i = 0; i < 3; ++i) pHit->point[i] = hit.point[i], pHit->normal[i] = hit.normal[i];
                return true;
            };
            e.bounds = [this](float* pMin, float* pMax) {
                scene.ComputeBounds(pMin, pMax);
                return true;
            };
            kit = std::make_unique<vantor::kit::CameraHost>(std::move(e));
            view = kit->View();
        }
        ComPtr<IClassFactory> factory;
        if (SUCCEEDED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            (void)factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v));
        if (v) (void)v.As(v4);
        // A failed step leaves v or v4 null, and the short circuit then keeps ok false without
        // calling through a null pointer.
        ok = v && v4 && SUCCEEDED(v->SetView3DObjectInterface(view));
    }
    // The component lets go of the view before the host behind it is destroyed; the kit host goes
    // before the camera and scene that its engine points to.
    ~Rig() {
        v4.Reset();
        v.Reset();
        kit.reset();
    }

    // Used by the kit host only, and declared before it so that they outlive it.
    refhost::CScene scene;
    vantor::kit::Camera camera;
    std::unique_ptr<vantor::kit::CameraHost> kit;
    std::unique_ptr<refhost::CReferenceHost> ref;
    IUnknown* view = nullptr;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
    bool ok = false;
};

// One motion: a call and its inverse, so the pose stays near the start.
struct Motion {
    const char* name;
    std::function<void(Rig&, float sign)> call;
};

const Motion kMotions[] = {
    {"Examine", [](Rig& r, float s) { (void)r.v->Examine(0.01f * s, 0.005f * s, 0.0f); }},
    {"Orbit (turntable)", [](Rig& r, float s) { (void)r.v4->Orbit(0.01f * s, 0.004f * s); }},
    {"Pan", [](Rig& r, float s) { (void)r.v->Pan(0.01f * s, -0.005f * s); }},
    {"Zoom", [](Rig& r, float s) { (void)r.v->Zoom(0.05f * s); }},
    {"ZoomToPixel", [](Rig& r, float s) { (void)r.v4->ZoomToPixel(430, 280, s > 0 ? 1.1f : 1.0f / 1.1f); }},
    {"Seek (no animation)", [](Rig& r, float s) {
         float p[3];
         (void)r.v->Seek(s > 0 ? 420 : 380, 300, 0.2f, 0, p);
     }},
};

void BM_Motion(benchmark::State& state) {
    const Motion& m = kMotions[state.range(0)];
    Rig rig(state.range(1));
    // The motions call through v and v4 unchecked, so a failed rig must stop here.
    if (!rig.ok) {
        state.SkipWithError("the component or the host could not be set up");
        return;
    }
    (void)rig.v4->SetOrbitStyle(1);
    // Warm up: first calls build caches (pick structures, the host's snapshot storage).
    for (int i = 0; i < 64; ++i) m.call(rig, (i & 1) ? -1.0f : 1.0f);
    uint64_t nCalls = 0;
    // Read after setup and warm-up, so their allocations stay out of the result.
    const uint64_t a0 = alloc_counter::Count();
    for (auto _ : state) {
        m.call(rig, 1.0f);
        m.call(rig, -1.0f);
        // One iteration is two calls: 1000 iterations with 10 allocations report 10 / 2000 =
        // 0.005.
        nCalls += 2;
    }
    const uint64_t nAllocs = alloc_counter::Count() - a0;
    state.SetItemsProcessed(static_cast<int64_t>(nCalls));
    state.counters["allocs"] = static_cast<double>(nAllocs) / static_cast<double>(nCalls ? nCalls : 1);
    state.SetLabel(std::string(m.name) + (state.range(1) == kKit ? " / kit" : " / reference"));
}

void Args(benchmark::internal::Benchmark* b) {
    // The bound follows the table, so a new motion is registered by adding its row; six motions on
    // two hosts give 12 runs.
    for (int64_t m = 0; m < static_cast<int64_t>(sizeof kMotions / sizeof kMotions[0]); ++m)
        for (int64_t h : {kReference, kKit}) b->Args({m, h});
}
BENCHMARK(BM_Motion)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
