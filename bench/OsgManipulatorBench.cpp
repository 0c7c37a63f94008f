// The OpenSceneGraph manipulator beside OSG's own, and picking through it.
//
// Per input event: the same drag, one DRAG event at a time, through
// vantor::osg::Manipulator and through osgGA::OrbitManipulator, each handing
// the event and then giving the matrix the viewer reads each frame
// (getInverseMatrix); the two are timed in alternating batches inside one
// benchmark, so both see the same machine state. Counters: ns per event of
// each, their ratio (Vantor / OSG), the heap allocations per event of each and
// the fraction of events that changed each one's matrix.
// No window: what is measured is the manipulators' work per event.
//
// Picks on a height field of just over a million triangles through the
// manipulator's host (IHostView::Pick: the intersector over the KdTree it
// builds), beside the same intersector without KdTrees, and the KdTree build.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osgGA/OrbitManipulator>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "AllocCounter.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/osg/Manipulator.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kBatch = 128;
using GA = osgGA::GUIEventAdapter;
using Clock = std::chrono::steady_clock;

// A height field of n x n cells, two triangles each, y up.
osg::ref_ptr<osg::Geode> HeightField(int n) {
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    const float cell = 200.0f / static_cast<float>(n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = -100.0f + cell * static_cast<float>(i), z = -100.0f + cell * static_cast<float>(j);
            v->push_back({x, 3.0f * std::sin(0.05f * x) * std::cos(0.07f * z), z});
        }
    osg::ref_ptr<osg::DrawElementsUInt> tris = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const unsigned a = static_cast<unsigned>(j * (n + 1) + i), b = a + 1, c = a + static_cast<unsigned>(n + 1), d = c + 1;
            for (unsigned k : {a, c, b, b, c, d}) tris->push_back(k);
        }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->addPrimitiveSet(tris.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    return geode;
}

// A view with no window: the camera's viewport and projection as a window would give them.
osg::ref_ptr<osgViewer::View> MakeView(osg::Node* scene, osgGA::CameraManipulator* m) {
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    view->getCamera()->setViewport(0, 0, kW, kH);
    view->getCamera()->setProjectionMatrixAsPerspective(45, double(kW) / kH, 1, 1000);
    view->setSceneData(scene);
    view->setCameraManipulator(m);
    m->setHomePosition({60, 50, 120}, {0, 0, 0}, {0, 1, 0});
    m->setAutoComputeHomePosition(false);
    return view;
}

struct Events {
    Events() {
        for (osg::ref_ptr<GA>* e : {&push, &drag[0], &drag[1], &release}) {
            *e = new GA;
            (*e)->setInputRange(0, 0, kW, kH);
            (*e)->setMouseYOrientation(GA::Y_INCREASING_UPWARDS);
        }
        push->setEventType(GA::PUSH);
        drag[0]->setEventType(GA::DRAG);
        drag[1]->setEventType(GA::DRAG);
        release->setEventType(GA::RELEASE);
    }
    void Button(int button) {
        for (GA* e : {push.get(), drag[0].get(), drag[1].get(), release.get()}) {
            e->setButton(button);
            e->setButtonMask(e == release.get() ? 0 : static_cast<unsigned>(button));
        }
    }
    // Two drag events used in turn: OrbitManipulator keeps the last two it was
    // given (by reference) and moves by their difference.
    osg::ref_ptr<GA> push, drag[2], release;
};

struct Drag {
    int button[2];  // [0] Vantor's, [1] OSG's
    int dx, dy;
};

void DragPair(benchmark::State& state, const Drag& d) {
    osg::ref_ptr<osg::Geode> scene = HeightField(64);  // 8 192 triangles
    osg::ref_ptr<vantor::osg::Manipulator> vantor = new vantor::osg::Manipulator;
    osg::ref_ptr<osgGA::OrbitManipulator> orbit = new osgGA::OrbitManipulator;
    osg::ref_ptr<osgViewer::View> views[2] = {MakeView(scene.get(), vantor.get()), MakeView(scene.get(), orbit.get())};
    osgGA::CameraManipulator* ms[2] = {vantor.get(), orbit.get()};
    (void)vantor->GetComponent()->SetInterpolateCameraEnabled(0);
    Events ev;
    double seconds[2] = {0, 0}, t = 0;
    uint64_t allocs[2] = {0, 0}, moved[2] = {0, 0}, events = 0, iteration = 0;
    osg::Matrixd last[2];
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int which = static_cast<int>((k + iteration) % 2);
            osgGA::CameraManipulator& m = *ms[which];
            osgViewer::View& aa = *views[which];
            m.home(0.0);
            ev.Button(d.button[which]);
            ev.push->setX(kW / 2);
            ev.push->setY(kH / 2);
            ev.push->setTime(t += 0.01);
            (void)m.handle(*ev.push, aa);
            const uint64_t a0 = alloc_counter::Count();
            const Clock::time_point t0 = Clock::now();
            for (int i = 0; i < kBatch; ++i) {
                const int s = (i / 8) % 2 ? -1 : 1;  // eight steps one way, eight back
                GA& e = *ev.drag[i % 2];
                e.setX(static_cast<float>(kW / 2 + s * d.dx * (i % 8)));
                e.setY(static_cast<float>(kH / 2 + s * d.dy * (i % 8)));
                e.setTime(t += 0.01);
                (void)m.handle(e, aa);
                const osg::Matrixd matrix = m.getInverseMatrix();
                moved[which] += matrix != last[which];
                last[which] = matrix;
            }
            const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
            allocs[which] += alloc_counter::Count() - a0;
            seconds[which] += dt;
            ev.release->setX(kW / 2);
            ev.release->setY(kH / 2);
            ev.release->setTime(t += 0.5);  // a still release: no throw
            (void)m.handle(*ev.release, aa);
            if (which == 0) state.SetIterationTime(dt);
        }
        events += kBatch;
        ++iteration;
    }
    const double n = static_cast<double>(events);
    state.counters["vantor_ns"] = 1e9 * seconds[0] / n;
    state.counters["osg_ns"] = 1e9 * seconds[1] / n;
    state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
    state.counters["vantor_allocs"] = static_cast<double>(allocs[0]) / n;
    state.counters["osg_allocs"] = static_cast<double>(allocs[1]) / n;
    // The fraction of events that changed the matrix: each manipulator really moved.
    state.counters["vantor_moved"] = static_cast<double>(moved[0]) / n;
    state.counters["osg_moved"] = static_cast<double>(moved[1]) / n;
}

// Orbit: left drag in both. Pan: Vantor's right drag, OSG's middle drag. Zoom:
// Vantor's middle drag, OSG's right drag.
void BM_Orbit(benchmark::State& state) { DragPair(state, {{GA::LEFT_MOUSE_BUTTON, GA::LEFT_MOUSE_BUTTON}, 3, 1}); }
void BM_Pan(benchmark::State& state) { DragPair(state, {{GA::RIGHT_MOUSE_BUTTON, GA::MIDDLE_MOUSE_BUTTON}, 3, 2}); }
void BM_Zoom(benchmark::State& state) { DragPair(state, {{GA::MIDDLE_MOUSE_BUTTON, GA::RIGHT_MOUSE_BUTTON}, 0, 2}); }

osg::Geode* Large() {
    static osg::ref_ptr<osg::Geode> g = HeightField(708);  // 1 002 528 triangles
    return g.get();
}

// A pick through the manipulator's host on a million triangles (its first pick built the KdTree).
void BM_PickManipulator(benchmark::State& state) {
    osg::ref_ptr<vantor::osg::Manipulator> m = new vantor::osg::Manipulator;
    osg::ref_ptr<osgViewer::View> view = MakeView(Large(), m.get());
    m->home(0.0);
    osg::ref_ptr<GA> frame = new GA;
    frame->setEventType(GA::FRAME);
    (void)m->handle(*frame, *view);  // takes the view's camera
    vantor::ComPtr<IHostView> host;
    (void)vantor::QueryTo(m->GetCameraHost()->View(), host);
    POINT pt = {kW / 2, kH / 2};
    float p[3], n[3];
    (void)host->Pick(&pt, p, n);
    int i = 0, hits = 0;
    for (auto _ : state) {
        pt.x = 100 + (i * 37) % 600;
        pt.y = 100 + (i * 53) % 400;
        ++i;
        hits += SUCCEEDED(host->Pick(&pt, p, n));
    }
    state.counters["hit_fraction"] = i ? static_cast<double>(hits) / i : 0;
}

// A walk step with collision detection on the million triangles: the
// component's Navigate, whose collision test picks through the manipulator's
// host; forward and back in turn, so the eye stays near where it started.
// Argument: collision detection on (1) or off (0), for what the test adds.
void BM_CollisionWalkStep(benchmark::State& state) {
    osg::ref_ptr<vantor::osg::Manipulator> m = new vantor::osg::Manipulator;
    osg::ref_ptr<osgViewer::View> view = MakeView(Large(), m.get());
    m->home(0.0);
    osg::ref_ptr<GA> frame = new GA;
    frame->setEventType(GA::FRAME);
    (void)m->handle(*frame, *view);
    IVantor2* v = m->GetComponent();
    (void)v->SetInterpolateCameraEnabled(0);
    (void)v->SetAccelEnabled(0);
    (void)v->SetCollisionDetectionEnabled(static_cast<LONG>(state.range(0)));
    vantor::ComPtr<IHostView> host;
    (void)vantor::QueryTo(m->GetCameraHost()->View(), host);
    POINT pt = {kW / 2, kH / 2};
    float p[3], n[3];
    (void)host->Pick(&pt, p, n);  // builds the KdTree
    int i = 0;
    for (auto _ : state) (void)v->Navigate((i++ % 2) ? -0.01f : 0.01f, 0.0f);
    const osg::Vec3d eye = m->getMatrix().getTrans();
    state.counters["eye_y"] = eye.y();
}

// The same intersector over the same triangles without a KdTree.
void BM_PickWithoutKdTree(benchmark::State& state) {
    osg::ref_ptr<osg::Geode> g = HeightField(708);
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    view->getCamera()->setViewport(0, 0, kW, kH);
    view->getCamera()->setProjectionMatrixAsPerspective(45, double(kW) / kH, 1, 1000);
    view->getCamera()->setViewMatrixAsLookAt({60, 50, 120}, {0, 0, 0}, {0, 1, 0});
    const osg::Matrixd toWorld = osg::Matrixd::inverse(view->getCamera()->getViewMatrix() *
                                                       view->getCamera()->getProjectionMatrix());
    int i = 0, hits = 0;
    for (auto _ : state) {
        const double x = (100.5 + (i * 37) % 600) / kW * 2 - 1, y = 1 - (100.5 + (i * 53) % 400) / kH * 2;
        ++i;
        osg::ref_ptr<osgUtil::LineSegmentIntersector> hitsAt =
            new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, osg::Vec3d(x, y, -1) * toWorld,
                                                osg::Vec3d(x, y, 1) * toWorld);
        hitsAt->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
        osgUtil::IntersectionVisitor iv(hitsAt.get());
        iv.setUseKdTreeWhenAvailable(false);
        g->accept(iv);
        hits += hitsAt->containsIntersections();
    }
    state.counters["hit_fraction"] = i ? static_cast<double>(hits) / i : 0;
}

void BM_KdTreeBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        osg::ref_ptr<osg::Geode> g = HeightField(708);
        state.ResumeTiming();
        osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder;
        g->accept(*builder);
        benchmark::DoNotOptimize(g->getDrawable(0)->asGeometry()->getShape());
    }
}

}  // namespace

BENCHMARK(BM_Orbit)->UseManualTime();
BENCHMARK(BM_Pan)->UseManualTime();
BENCHMARK(BM_Zoom)->UseManualTime();
BENCHMARK(BM_PickManipulator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionWalkStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickWithoutKdTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (vantor::kit::CameraHost::LiveObjects() != 0) std::fprintf(stderr, "warning: host objects still held\n");
    return 0;
}
