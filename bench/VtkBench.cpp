// The VTK interactor style beside VTK's own, and picking through it.
//
// Per input event: the same drag, one mouse-move event at a time, through
// vtkVantorInteractorStyle and through vtkInteractorStyleTrackballCamera, each
// on its own renderer with the same scene and camera; the two are timed in
// alternating batches inside one benchmark, so both see the same machine
// state. Counters: ns per event of each, their ratio (Vantor / VTK) and the
// heap allocations per event of each. The windows are never shown: what is
// measured is the style's work per event (camera, clipping range, the
// component's frame), not drawing, which is the same for both.
//
// Picks on a height field of just over a million triangles: the style's pick
// (IHostView::Pick: vtkCellPicker with the static cell locator) beside the
// reference host's BVH on the same triangles, and the locator's one-time build.
#include <benchmark/benchmark.h>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkCommand.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCellLocator.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "AllocCounter.h"
#include "VtkScene.h"
#include "reference/ReferenceHost.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/vtk/vtkVantorInteractorStyle.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int kBatch = 128;

// The scene: a height field of nCells x nCells cells (two triangles each).
void HeightField(refhost::CScene& scene, uint32_t nCells) {
    const float cell = 200.0f / static_cast<float>(nCells);
    (void)scene.AddHeightfield(-100.0f, -100.0f, cell, cell, nCells, nCells,
                               [](float x, float z) { return 3.0f * std::sin(0.05f * x) * std::cos(0.07f * z); });
}

// A renderer, its window and interactor, never shown, with one style.
struct View {
    View(vtkPolyData* data, vtkInteractorStyle* style) {
        mapper->SetInputData(data);
        actor->SetMapper(mapper);
        renderer->AddActor(actor);
        window->SetSize(kW, kH);
        window->AddRenderer(renderer);
        interactor->SetRenderWindow(window);
        interactor->SetInteractorStyle(style);
        Reset();
    }
    ~View() { interactor->SetInteractorStyle(nullptr); }
    void Reset() {
        vtkCamera* c = renderer->GetActiveCamera();
        c->SetPosition(60, 50, 120);
        c->SetFocalPoint(0, 0, 0);
        c->SetViewUp(0, 1, 0);
        c->SetViewAngle(45);
        renderer->ResetCameraClippingRange();
    }
    void Mouse(unsigned long event, int x, int y) {
        interactor->SetEventInformation(x, y, 0, 0, 0, 0);
        interactor->InvokeEvent(event, nullptr);
    }
    vtkNew<vtkPolyDataMapper> mapper;
    vtkNew<vtkActor> actor;
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderWindowInteractor> interactor;
};

struct Scenes {
    Scenes() {
        HeightField(small, 64);  // 8 192 triangles
        HeightField(large, 708);  // 1 002 528 triangles
        smallData = vtkhost::SceneToPolyData(small, nullptr);
        largeData = vtkhost::SceneToPolyData(large, nullptr);
    }
    refhost::CScene small, large;
    vtkSmartPointer<vtkPolyData> smallData, largeData;
};

Scenes& TheScenes() {
    static Scenes s;
    return s;
}

using Clock = std::chrono::steady_clock;

// One drag per style with each style's own button for the motion: press,
// then mouse moves back and forth (so the camera stays near its start), timed
// per move in alternating batches on both styles. [0] Vantor, [1] VTK.
struct Drag {
    unsigned long press[2], release[2];
    int dx, dy;
};

void DragPair(benchmark::State& state, const Drag& d) {
    vtkNew<vtkVantorInteractorStyle> vantor;
    vtkNew<vtkInteractorStyleTrackballCamera> trackball;
    View a(TheScenes().smallData, vantor), b(TheScenes().smallData, trackball);
    (void)vantor->GetComponent()->SetInterpolateCameraEnabled(0);
    View* views[2] = {&a, &b};
    double seconds[2] = {0, 0};
    uint64_t allocs[2] = {0, 0}, events = 0, iteration = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const int which = static_cast<int>((k + iteration) % 2);
            View& v = *views[which];
            v.Reset();
            v.Mouse(d.press[which], kW / 2, kH / 2);
            const uint64_t a0 = alloc_counter::Count();
            const Clock::time_point t0 = Clock::now();
            for (int i = 0; i < kBatch; ++i) {
                const int s = (i / 8) % 2 ? -1 : 1;  // eight steps one way, eight back
                v.Mouse(vtkCommand::MouseMoveEvent, kW / 2 + s * d.dx * (i % 8), kH / 2 + s * d.dy * (i % 8));
            }
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            allocs[which] += alloc_counter::Count() - a0;
            seconds[which] += t;
            v.Mouse(d.release[which], kW / 2, kH / 2);
            if (which == 0) state.SetIterationTime(t);
        }
        events += kBatch;
        ++iteration;
    }
    const double n = static_cast<double>(events);
    state.counters["vantor_ns"] = 1e9 * seconds[0] / n;
    state.counters["vtk_ns"] = 1e9 * seconds[1] / n;
    state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
    state.counters["vantor_allocs"] = static_cast<double>(allocs[0]) / n;
    state.counters["vtk_allocs"] = static_cast<double>(allocs[1]) / n;
}

using C = vtkCommand;
// Orbit: left drag in both. Pan: Vantor's right drag, VTK's middle drag. Zoom:
// Vantor's middle drag, VTK's right drag (its dolly).
void BM_Orbit(benchmark::State& state) {
    DragPair(state, {{C::LeftButtonPressEvent, C::LeftButtonPressEvent},
                     {C::LeftButtonReleaseEvent, C::LeftButtonReleaseEvent}, 3, 1});
}
void BM_Pan(benchmark::State& state) {
    DragPair(state, {{C::RightButtonPressEvent, C::MiddleButtonPressEvent},
                     {C::RightButtonReleaseEvent, C::MiddleButtonReleaseEvent}, 3, 2});
}
void BM_Zoom(benchmark::State& state) {
    DragPair(state, {{C::MiddleButtonPressEvent, C::RightButtonPressEvent},
                     {C::MiddleButtonReleaseEvent, C::RightButtonReleaseEvent}, 0, 2});
}

// A pick through the style's host (cell picker, static locator) on a million triangles.
void BM_PickVtkStyle(benchmark::State& state) {
    vtkNew<vtkVantorInteractorStyle> style;
    View v(TheScenes().largeData, style);
    vantor::ComPtr<IHostView> view;
    (void)vantor::QueryTo(style->GetCameraHost()->View(), view);
    POINT pt = {kW / 2, kH / 2};
    float p[3], n[3];
    (void)view->Pick(&pt, p, n);  // builds the locator
    int i = 0, hits = 0;
    const uint64_t a0 = alloc_counter::Count();
    for (auto _ : state) {
        pt.x = 100 + (i * 37) % 600;
        pt.y = 100 + (i * 53) % 400;
        ++i;
        hits += SUCCEEDED(view->Pick(&pt, p, n));
    }
    state.counters["allocs"] = i ? static_cast<double>(alloc_counter::Count() - a0) / i : 0;
    state.counters["hit_fraction"] = i ? static_cast<double>(hits) / i : 0;
}

// VTK's own part of it: the cell picker with the static locator alone.
void BM_PickCellPickerAlone(benchmark::State& state) {
    vtkNew<vtkInteractorStyleTrackballCamera> style;
    View v(TheScenes().largeData, style);
    vtkNew<vtkCellPicker> picker;
    vtkNew<vtkStaticCellLocator> locator;
    locator->SetDataSet(TheScenes().largeData);
    locator->BuildLocator();
    picker->AddLocator(locator);
    picker->SetTolerance(1e-6);
    int i = 0, hits = 0;
    for (auto _ : state) {
        const double x = 100.5 + (i * 37) % 600, y = kH - (100.5 + (i * 53) % 400);
        ++i;
        hits += picker->Pick(x, y, 0, v.renderer) != 0;
    }
    state.counters["hit_fraction"] = i ? static_cast<double>(hits) / i : 0;
}

void BM_PickReferenceBvh(benchmark::State& state) {
    refhost::CReferenceHost ref;
    (void)ref.SetWindowSize(kW, kH);
    refhost::CScene& scene = ref.Scene();
    HeightField(scene, 708);
    (void)scene.Build();
    const float eye[3] = {60, 50, 120}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    (void)ref.SetCamera(eye, target, up);
    float p[3], n[3];
    int i = 0, hits = 0;
    for (auto _ : state) {
        const LONG x = 100 + (i * 37) % 600, y = 100 + (i * 53) % 400;
        ++i;
        hits += SUCCEEDED(ref.Pick(x, y, p, n));
    }
    state.counters["hit_fraction"] = i ? static_cast<double>(hits) / i : 0;
}

void BM_StaticLocatorBuild(benchmark::State& state) {
    for (auto _ : state) {
        vtkNew<vtkStaticCellLocator> locator;
        locator->SetDataSet(TheScenes().largeData);
        locator->BuildLocator();
        benchmark::DoNotOptimize(locator.GetPointer());
    }
}

void BM_ReferenceBvhBuild(benchmark::State& state) {
    for (auto _ : state) {
        refhost::CScene scene;
        HeightField(scene, 708);
        const auto t0 = Clock::now();
        (void)scene.Build();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

}  // namespace

BENCHMARK(BM_Orbit)->UseManualTime();
BENCHMARK(BM_Pan)->UseManualTime();
BENCHMARK(BM_Zoom)->UseManualTime();
BENCHMARK(BM_PickVtkStyle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickCellPickerAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickReferenceBvh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticLocatorBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceBvhBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (vantor::kit::CameraHost::LiveObjects() != 0) std::fprintf(stderr, "warning: host objects still held\n");
    return 0;
}
