// The reference host's renderer on the built-in scene at 640 x 480: the time of
// one frame of the tour, by kind of view, and how many frames that gives an
// animated transition of 0.5 s (the component's default duration).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scene/BuiltinScene.h"
#include "reference/ReferenceHost.h"
#include "scene/Renderer.h"

namespace {

constexpr LONG kWidth = 640, kHeight = 480;

struct Scene {
    refhost::CReferenceHost host;
    refhost::BuiltinSceneInfo info;
    Scene() {
        refhost::BuildBuiltinScene(host.Scene(), &info);
        host.SetWindowSize(kWidth, kHeight);
    }
};

Scene& TheScene() {
    static Scene* s = new Scene;
    return *s;
}

struct View {
    const char* name;
    float eye[3], target[3];
    bool bOrtho;
    float fHeight;
};

// Views of the tour: the overview, the whole scene, the plaza at eye level,
// in front of a wall, and the plan view from above.
const View kViews[] = {
    {"home", {170, 75, 215}, {0, 4, 0}, false, 0},
    {"view_all", {533.7f, 240.3f, 675.0f}, {0, 17.4f, 0}, false, 0},
    {"plaza", {12, 1.7f, 26}, {0, 3, -40}, false, 0},
    {"wall", {0, 1.7f, -43.1f}, {0, 1.7f, -60}, false, 0},
    {"plan", {0, 900, 0.01f}, {0, 17.4f, 0}, true, 736},
};

void BM_RenderFrame(benchmark::State& state) {
    Scene& s = TheScene();
    const View& v = kViews[state.range(0)];
    const float up[3] = {0, 1, 0};
    s.host.SetCamera(v.eye, v.target, up);
    s.host.SetProjection(v.bOrtho ? refhost::Projection::Orthographic : refhost::Projection::Perspective);
    if (v.bOrtho) s.host.SetOrthoHeight(v.fHeight);
    refhost::CRenderer renderer(static_cast<unsigned>(state.range(1)));
    renderer.SetTriangleColors(s.info.colors);
    renderer.Prepare(s.host.Scene());
    std::vector<DWORD> pixels(kWidth * kHeight);
    for (auto _ : state) {
        renderer.Render(s.host, pixels.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(v.name);
    state.counters["triangles"] = renderer.LastStats().nTriangles;
    // Frames that fit into a 0.5 s transition at this frame time.
    state.counters["frames_per_0.5s"] = benchmark::Counter(0.5 * state.iterations(), benchmark::Counter::kIsRate);
}

void Views(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(sizeof(kViews) / sizeof(kViews[0])); ++i) {
        b->Args({i, 0});  // the renderer's default: one thread per hardware thread, at most 8
        b->Args({i, 1});  // one thread
    }
}

BENCHMARK(BM_RenderFrame)->Apply(Views)->ArgNames({"view", "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
