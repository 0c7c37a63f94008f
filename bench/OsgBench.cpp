// The OpenSceneGraph host under the component, and picking in it.
//
// Per input event (the method of NavBench.cpp): each operation through the
// component's interfaces on the OSG host beside the bare host work it stands
// for (the same host calls in the same order, as NavBench checks on the null
// host); ratio = operation time / bare time.
//
// Picks: OSG's line-segment intersector (with and without a KdTree) beside the
// reference host's BVH, on the built-in scene and on a height field of just over
// a million triangles; the one-time builds; and the hidden cost of a pick in an
// input event: a walk step with collision detection, which picks twice.
#include <benchmark/benchmark.h>

#include <osg/Group>
#include <osgViewer/Viewer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BareCalls.h"
#include "Paired.h"
#include "osg/OsgHost.h"
#include "osg/OsgScene.h"
#include "reference/ReferenceHost.h"
#include "scene/BuiltinScene.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"
#include "vantor_platform.h"

using vantor::ComPtr;
using bench::BareNavigateWithCollision;
using bench::BareRayIntersect;
using bench::Sign;

namespace {

// Calls per timed batch. RunPaired passes i from 0 to 255 to the operation and then to the bare
// work. The count is even, so bare work that switches on i & 1, as in BM_Zoom, makes 128 calls of
// either kind and ends a batch where it began.
constexpr int kBatch = 256;
constexpr LONG kWidth = 800;
constexpr LONG kHeight = 600;

// The OSG host over a viewer without a window (camera work and picks need none),
// with a Vantor object bound to it.
struct OsgRig {
    // The viewer gets its scene before the host is built on it, and SceneChanged follows once both
    // exist. Results of the single steps are dropped, because whatever matters to the benchmarks
    // is tested together in ok at the end.
    explicit OsgRig(osg::Node* scene) {
        viewer = new osgViewer::Viewer;
        viewer->setSceneData(scene);
        host = std::make_unique<osghost::COsgHost>(viewer.get());
        (void)host->SetWindowSize(kWidth, kHeight);
        host->SceneChanged();
        (void)QueryTo(host->View(), view);
        (void)view.As(viewport);
        (void)view->GetCamera(&camera);
        // The class factory is fetched straight from DllGetClassObject rather than through
        // CoCreateInstance, so this rig needs no registered class.
        ComPtr<IClassFactory> factory;
        if (SUCCEEDED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            (void)factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v));
        if (v) (void)v.As(utils);
        // The order of the tests matters: v is checked before it is dereferenced, and binding to
        // the view comes last, so a null pointer leaves ok false instead of crashing here.
        ok = v && utils && camera && SUCCEEDED(v->SetView3DObjectInterface(host->View()));
    }
    // The interface pointers are released by hand because members would otherwise be destroyed
    // after this body, and LiveReferences would still count the rig's own. The component goes
    // before the camera, viewport and view it works on. A count other than zero prints a warning
    // and does not stop the run.
    ~OsgRig() {
        utils.Reset();
        v.Reset();
        camera.Reset();
        viewport.Reset();
        view.Reset();
        if (host->LiveReferences() != 0) std::fprintf(stderr, "warning: OSG host references still held\n");
    }
    void SetPose(const osg::Vec3d& eye, const osg::Vec3d& target) {
        osghost::CameraPose p;
        p.eye = eye;
        p.target = target;
        (void)host->SetPose(p);
    }
    // Declaration order matters: members are destroyed in reverse, so the host goes before the
    // viewer whose raw pointer it was given.
    osg::ref_ptr<osgViewer::Viewer> viewer;
    std::unique_ptr<osghost::COsgHost> host;
    ComPtr<IHostView> view;
    ComPtr<IHostViewport> viewport;
    ComPtr<IHostCamera> camera;
    ComPtr<IVantor2> v;
    ComPtr<INavUtils> utils;
    bool ok = false;
};

// NavBench's scene: a room around the camera and a box at the origin.
osg::ref_ptr<osg::Node> RoomScene() {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    // With the eye at z = 10, the camera stands inside the room (-20 to 20) and 8 units in front
    // of the box face at z = 2, so a ray straight ahead meets the box.
    const float room0[3] = {-20, -20, -20}, room1[3] = {20, 20, 20}, box0[3] = {-2, -2, -2}, box1[3] = {2, 2, 2};
    root->addChild(osghost::MakeBox(room0, room1, RGB(200, 200, 200), osghost::Shading::Flat));
    root->addChild(osghost::MakeBox(box0, box1, RGB(200, 0, 0), osghost::Shading::Flat));
    return root;
}

struct EventRig : OsgRig {
    // The temporary ref_ptr from RoomScene lives until the base constructor returns, and by then
    // the viewer holds its own reference to the scene. The pose is set in the body because the
    // host must exist first.
    EventRig() : OsgRig(RoomScene().get()) { SetPose(osg::Vec3d(0, 0, 10), osg::Vec3d(0, 0, 0)); }
};

// Shared front end of the event benchmarks. The callers' lambdas hold raw interface pointers taken
// from rig, so rig must outlive this call, which it does as a local of the caller. Op and Bare are
// template types, which lets the compiler inline the lambdas into the timed loops.
template <class Op, class Bare>
void Measure(benchmark::State& state, EventRig& rig, Op op, Bare bare) {
    if (!rig.ok) {
        state.SkipWithError("cannot create or bind the component");
        return;
    }
    bench::RunPaired(state, kBatch, op, bare);
}

void BM_Examine(benchmark::State& state) {
    EventRig rig;
    constexpr float fX = 0.01f, fY = 0.005f;
    // The bare call needs the angle ready made: sqrt(0.01² + 0.005²) is about 0.01118, times 200
    // gives about 2.236 degrees. It is computed once here, so the bare batch does not pay for the
    // square root.
    const float fDegrees = static_cast<float>(std::sqrt(double(fX) * fX + double(fY) * fY)) * 200.0f;
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    Measure(
        state, rig, [=](int i) { (void)v->Examine(Sign(i) * fX, Sign(i) * fY, 0.0f); },
        [=](int i) { (void)cam->RotateAboutTarget(-Sign(i) * fY, -Sign(i) * fX, -0.0f, fDegrees); });
}

// Makes the host reads that go with a pan: distance, field of view and aspect. The values
// overwrite one another in f because the cost of the calls is what counts, including the interface
// queries and the releases at scope end. It relies on the camera state offering
// IHostPerspectiveCamera.
inline void BareScreenExtents(IHostCamera* cam) {
    float f;
    (void)cam->GetDistance(&f);
    ComPtr<IHostCameraState> st;
    (void)cam->GetState(&st);
    ComPtr<IHostPerspectiveCamera> persp;
    (void)st.As(persp);
    (void)persp->GetFieldOfView(&f);
    ComPtr<IHostCameraFrame> fr;
    (void)cam->GetFrame(&fr);
    (void)fr->GetAspect(&f);
}

void BM_Pan(benchmark::State& state) {
    EventRig rig;
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    // World offsets matching the Pan arguments 0.01 and 0.005. Per unit of input they are 5.52 and
    // 4.14, in the 4:3 proportion of the 800 x 600 window, and x has the opposite sign. A change
    // of window size or eye distance means new values here.
    constexpr float dx = -0.0552f, dy = 0.0207f;
    Measure(
        state, rig, [=](int i) { (void)v->Pan(Sign(i) * 0.01f, Sign(i) * 0.005f); },
        [=](int i) {
            BareScreenExtents(cam);
            (void)cam->Translate(Sign(i) * dx, Sign(i) * dy, 0.0f);
        });
}

void BM_Zoom(benchmark::State& state) {
    EventRig rig;
    IVantor2* v = rig.v.Get();
    IHostCamera* cam = rig.camera.Get();
    (void)v->MotionStarting();
    (void)v->Zoom(0.0f);
    Measure(
        state, rig, [=](int i) { (void)v->Zoom(Sign(i) * 0.01f); },
        [=](int i) {
            ComPtr<IHostCameraState> st;
            (void)cam->GetState(&st);
            // The query is part of the work being compared; its result is not used.
            ComPtr<IHostOrthoCamera> ortho;
            (void)st.As(ortho);
            (void)cam->SetDistance(i & 1 ? 10.0f : 9.8039f);
        });
}

void BM_Navigate(benchmark::State& state) {
    EventRig rig;
    IVantor2* v = rig.v.Get();
    IHostView* view = rig.view.Get();
    IHostViewport* vp = rig.viewport.Get();
    IHostCamera* cam = rig.camera.Get();
    (void)v->SetCollisionDetectionEnabled(1);
    (void)v->SetCollisionMinDistance(1.0f);
    (void)v->Navigate(0.0f, 0.0f);
    // Both points are offsets from the eye at (0, 0, 10): z = 10 - 0.98 = 9.02 ahead and 10 + 0.98
    // = 10.98 behind. They depend on the pose set by EventRig and must change with it.
    const float aimForward[3] = {0.02f, -0.02f, 9.02f}, aimBackward[3] = {0.02f, -0.02f, 10.98f};
    Measure(
        state, rig, [=](int i) { (void)v->Navigate(-Sign(i) * 0.005f, 0.0f); },
        [=](int i) { BareNavigateWithCollision(view, cam, vp, aimForward, aimBackward, i); });
}

void BM_RayIntersect(benchmark::State& state) {
    EventRig rig;
    INavUtils* utils = rig.utils.Get();
    IHostView* view = rig.view.Get();
    // The point the operation's ray leads to: eye (0, 0, 10) plus ray (0.02, -0.02, -0.98) gives
    // (0.02, -0.02, 9.02). The component is given a direction and the bare call a point, so the
    // two must be kept in step.
    const float aim[3] = {0.02f, -0.02f, 9.02f};
    Measure(
        state, rig,
        [=](int) {
            float ray[3] = {0.02f, -0.02f, -0.98f};
            float point[3], normal[3], dist;
            (void)utils->RayIntersect(kWidth / 2, kHeight / 2, ray, point, normal, &dist);
        },
        [=](int) { BareRayIntersect(view, aim, kWidth / 2, kHeight / 2); });
}

void BM_FrameEnd(benchmark::State& state) {
    EventRig rig;
    // Declared after rig, so it is released before the rig's destructor counts the references
    // still held on the host.
    ComPtr<IHostFrameListener> listener;
    (void)rig.v.As(listener);
    IHostViewport* vp = rig.viewport.Get();
    (void)listener->FrameEnd(0, 0);
    IHostFrameListener* l = listener.Get();
    Measure(
        state, rig, [=](int) { (void)l->FrameEnd(0, 0); },
        [=](int) {
            double t1, t2;
            BOOL bNoSample;
            float r;
            (void)vp->GetFrameTimes(&t1, &t2, &bNoSample);
            (void)vp->GetRenderSetting(&r);
        });
}

// ---- picks -----------------------------------------------------------------------------

struct SceneData {
    refhost::CScene scene;
    std::vector<COLORREF> colors;
    osg::ref_ptr<osg::Node> withKd, withoutKd;
    // Time of the whole MakeFromScene call with the KdTree option, so it includes converting the
    // triangles as well as building the tree.
    double dKdSeconds = 0.0;
};

// 0: the built-in scene (240 616 triangles); 1: a height field of 709 x 707 cells, 1 002 526 triangles.
SceneData& Scene(int which) {
    // Built on first use and kept until the program ends. The benchmark library may call a
    // benchmark function several times while it settles the iteration count, and the cache spares
    // those calls the rebuild. The index must be 0 or 1.
    static std::unique_ptr<SceneData> s[2];
    if (!s[which]) {
        s[which] = std::make_unique<SceneData>();
        SceneData& d = *s[which];
        if (which == 0) {
            refhost::BuiltinSceneInfo info;
            (void)refhost::BuildBuiltinScene(d.scene, &info);
            d.colors = info.colors;
        } else {
            (void)d.scene.AddHeightfield(-350.0f, -350.0f, 1.0f, 1.0f, 709, 707,
                                         [](float x, float z) { return 6.0f * std::sin(x / 23.0f) * std::cos(z / 31.0f); });
            d.colors = {RGB(90, 150, 80)};
        }
        d.withoutKd = osghost::MakeFromScene(d.scene, d.colors, osghost::Shading::Lit, false);
        const auto t0 = std::chrono::steady_clock::now();
        d.withKd = osghost::MakeFromScene(d.scene, d.colors, osghost::Shading::Lit, true);
        d.dKdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        (void)d.scene.Build();
    }
    return *s[which];
}

// The camera of both hosts: the demo's home view of the village, or above the height field.
void PoseFor(int which, osg::Vec3d* pEye, osg::Vec3d* pTarget) {
    if (which == 0) {
        pEye->set(170, 75, 215);
        pTarget->set(0, 4, 0);
    } else {
        // The height function stays between -6 and 6, so an eye at y = 120 is at least 114 above
        // the surface.
        pEye->set(0, 120, 300);
        pTarget->set(0, 0, 0);
    }
}

// The pixels picked, a grid over the view.
std::vector<POINT> PickPixels() {
    // Centres of 40 x 30 pixel cells: x runs 20, 60, ... 780 and y runs 15, 45, ... 585, giving 20
    // x 20 = 400 pixels, row by row.
    std::vector<POINT> px;
    for (LONG y = 15; y < kHeight; y += 30)
        for (LONG x = 20; x < kWidth; x += 40) px.push_back({x, y});
    return px;
}

// The hit fraction shows whether two hosts see the same scene from the same pose. It compares best
// after whole rounds of the 400 pixels, and is 0 when no pick was made.
void ReportHits(benchmark::State& state, int nHits, int nPicks) {
    state.counters["hit_fraction"] = nPicks ? double(nHits) / nPicks : 0.0;
}

// args: scene, KdTree (0/1)
void BM_PickOsg(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    SceneData& d = Scene(which);
    // The rig is made anew in each run, outside the timed loop, while the scene nodes stay owned
    // by SceneData.
    OsgRig rig(state.range(1) ? d.withKd.get() : d.withoutKd.get());
    osg::Vec3d eye, target;
    PoseFor(which, &eye, &target);
    rig.SetPose(eye, target);
    const std::vector<POINT> px = PickPixels();
    size_t i = 0;
    int nHits = 0, nPicks = 0;
    for (auto _ : state) {
        float p[3], n[3];
        // Steps through the grid and starts over after the last pixel, so the time is an average
        // over rays that hit and rays that miss.
        const POINT& q = px[i++ % px.size()];
        nHits += SUCCEEDED(rig.host->Pick(q.x, q.y, p, n)) ? 1 : 0;
        ++nPicks;
    }
    ReportHits(state, nHits, nPicks);
    if (state.range(1)) state.counters["kdtree_build_s"] = d.dKdSeconds;
}

void BM_PickReference(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    SceneData& d = Scene(which);
    refhost::CReferenceHost ref;
    (void)ref.SetWindowSize(kWidth, kHeight);
    // The reference host's own copy of the scene (its BVH is built on the first pick).
    const uint32_t n = d.scene.TriangleCount();
    // Nine floats per triangle, three corners of x, y and z. The size is widened to size_t before
    // multiplying.
    std::vector<float> v(size_t(n) * 9);
    std::vector<uint32_t> idx(size_t(n) * 3);
    for (uint32_t t = 0; t < n; ++t) {
        d.scene.GetTriangle(t, &v[size_t(t) * 9]);
        // Corners are not shared: triangle 2 uses vertices 6, 7 and 8, which are floats 18 to 26
        // of v.
        for (uint32_t k = 0; k < 3; ++k) idx[size_t(t) * 3 + k] = 3 * t + k;
    }
    (void)ref.Scene().AddMesh(v.data(), n * 3, idx.data(), n * 3);
    // Build is called here explicitly so that its time goes to the bvh_build_s counter and stays
    // out of the pick loop.
    const auto t0 = std::chrono::steady_clock::now();
    (void)ref.Scene().Build();
    const double dBuild = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    osg::Vec3d eye, target;
    PoseFor(which, &eye, &target);
    const float e[3] = {float(eye.x()), float(eye.y()), float(eye.z())}, t[3] = {float(target.x()), float(target.y()), float(target.z())},
                up[3] = {0, 1, 0};
    (void)ref.SetCamera(e, t, up);
    const std::vector<POINT> px = PickPixels();
    size_t i = 0;
    int nHits = 0, nPicks = 0;
    for (auto _ : state) {
        float p[3], nn[3];
        const POINT& q = px[i++ % px.size()];
        nHits += SUCCEEDED(ref.Pick(q.x, q.y, p, nn)) ? 1 : 0;
        ++nPicks;
    }
    ReportHits(state, nHits, nPicks);
    state.counters["bvh_build_s"] = dBuild;
}

// A walk step with collision detection on the big model: two picks through the
// component (forward and backward), the hidden cost of a pick in an input event.
void BM_WalkWithCollision(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    SceneData& d = Scene(which);
    OsgRig rig(state.range(1) ? d.withKd.get() : d.withoutKd.get());
    osg::Vec3d eye, target;
    PoseFor(which, &eye, &target);
    rig.SetPose(eye, target);
    (void)rig.v->SetCollisionDetectionEnabled(1);
    (void)rig.v->SetCollisionMinDistance(1.0f);
    (void)rig.v->SetCollisionCheckBackwardsEnabled(1);
    (void)rig.v->Navigate(0.0f, 0.0f);
    // Runs on across iterations, where the paired benchmarks restart i at 0 for each batch.
    int i = 0;
    for (auto _ : state) (void)rig.v->Navigate(Sign(i++) * 0.0005f, 0.0f);
}

}  // namespace

int main(int argc, char** argv) {
    // Switched on before any rig is created and off after the last benchmark, so the whole run
    // shares one clock setting.
    PlatformSetManualClock(TRUE, 1000);
    const struct {
        const char* name;
        void (*fn)(benchmark::State&);
    } events[] = {{"Examine/osg", BM_Examine}, {"Pan/osg", BM_Pan}, {"Zoom/osg", BM_Zoom},
                  {"Navigate+collision/osg", BM_Navigate}, {"RayIntersect/osg", BM_RayIntersect}, {"FrameEnd/osg", BM_FrameEnd}};
    // Manual time is required because RunPaired reports the operation batch through
    // SetIterationTime; otherwise the bare batch would be counted too. The time shown is for 256
    // calls, so 25 600 ns there means 100 in op_ns.
    for (const auto& e : events) benchmark::RegisterBenchmark(e.name, e.fn)->UseManualTime();
    // The first argument picks the scene, the second the KdTree. These loops time themselves in
    // the usual way, so manual time is not set.
    for (int which : {0, 1}) {
        const std::string scene = which == 0 ? "builtin" : "heightfield1M";
        benchmark::RegisterBenchmark(("Pick/osg-intersector/" + scene).c_str(), BM_PickOsg)->Args({which, 0})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Pick/osg-intersector+kdtree/" + scene).c_str(), BM_PickOsg)->Args({which, 1})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Pick/reference-bvh/" + scene).c_str(), BM_PickReference)->Args({which, 0})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("WalkStep+collision/osg/" + scene).c_str(), BM_WalkWithCollision)->Args({which, 0})->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("WalkStep+collision/osg+kdtree/" + scene).c_str(), BM_WalkWithCollision)->Args({which, 1})->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlatformSetManualClock(FALSE, 0);
    return 0;
}
