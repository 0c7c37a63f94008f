// Large models: a generated city of 1 and 10 million triangles written as
// binary PLY and binary glTF, then loaded and made ready to navigate (read,
// checked, BVH built, renderer prepared); the BVH build alone; the renderer's
// levels of detail; picks; frames of 960 x 600 at street level and of the
// whole model; memory per triangle.
//
// The files are written once into $TMPDIR (not timed). Run a part with
// --benchmark_filter, e.g. --benchmark_filter='Mtriangles:1/' for the 1 million scenes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference/ReferenceHost.h"
#include "scene/Model.h"
#include "scene/ModelInternal.h"
#include "scene/Renderer.h"
#include "scene/SceneGen.h"

namespace {

constexpr LONG kWidth = 960, kHeight = 600;
constexpr unsigned kThreads = 8;

// Resident memory now, and its peak so far, in bytes.
void Memory(double* pNow, double* pPeak) {
    std::ifstream in("/proc/self/status");
    std::string line;
    *pNow = *pPeak = 0;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) *pNow = std::atof(line.c_str() + 6) * 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) *pPeak = std::atof(line.c_str() + 6) * 1024.0;
    }
}

// User and system time of every thread of the process so far.
double ProcessCpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double Milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Drops the peak so that the next reading is the peak of what follows.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string SceneFile(int millions, const char* ext) {
    static std::map<std::string, std::string> files;
    const std::string key = std::to_string(millions) + ext;
    auto it = files.find(key);
    if (it != files.end()) return it->second;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/vantor-bench-city-" + key + "." + ext;
    if (access(path.c_str(), R_OK) != 0) {
        refhost::GenMesh mesh;
        const uint32_t side = refhost::GenGridSide(refhost::GenKind::City, uint64_t(millions) * 1000000);
        std::string error;
        if (!refhost::Generate(refhost::GenKind::City, side, &mesh) || !refhost::WriteGenMesh(path, mesh, &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return files[key] = path;
}

// A loaded, ready model, kept for the pick and frame benchmarks.
struct Loaded {
    refhost::CReferenceHost host;
    refhost::ModelInfo info;
    std::unique_ptr<refhost::CRenderer> renderer;
};

Loaded& Model(int millions) {
    static std::map<int, std::unique_ptr<Loaded>> models;
    auto& m = models[millions];
    if (!m) {
        models.clear();  // one at a time: 10 million triangles take a gigabyte
        auto& fresh = models[millions];
        fresh = std::make_unique<Loaded>();
        std::string error;
        refhost::ModelLoadOptions o;
        o.nThreads = kThreads;
        if (!refhost::LoadModel(SceneFile(millions, "ply"), o, fresh->host.Scene(), &fresh->info, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        fresh->host.Scene().Build();
        fresh->renderer = std::make_unique<refhost::CRenderer>(kThreads);
        fresh->renderer->SetTriangleColors(std::move(fresh->info.colors));
        fresh->renderer->Prepare(fresh->host.Scene());
        fresh->renderer->FinishPreparing();
        fresh->host.SetWindowSize(kWidth, kHeight);
        return *fresh;
    }
    return *m;
}

// Read, checked, BVH built and renderer prepared: ready for the first frame and pick.
void BM_LoadReady(benchmark::State& state, const char* ext) {
    const int millions = static_cast<int>(state.range(0));
    const std::string path = SceneFile(millions, ext);
    uint32_t n = 0;
    double read = 0, bvh = 0, prepare = 0;
    for (auto _ : state) {
        {
            const double t0 = Milliseconds();
            refhost::CReferenceHost host;
            refhost::ModelInfo info;
            std::string error;
            refhost::ModelLoadOptions o;
            o.nThreads = kThreads;
            if (!refhost::LoadModel(path, o, host.Scene(), &info, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const double t1 = Milliseconds();
            host.Scene().Build();
            const double t2 = Milliseconds();
            refhost::CRenderer renderer(kThreads);
            renderer.SetTriangleColors(std::move(info.colors));
            renderer.Prepare(host.Scene());
            const double t3 = Milliseconds();
            refhost::ReleaseFreeMemory();
            read += t1 - t0, bvh += t2 - t1, prepare += t3 - t2;
            n = info.nTriangles;
        }
    }
    state.counters["triangles"] = n;
    // Where the time goes: the file read, checked and moved into the scene; the
    // BVH build; the renderer's preparation.
    const double k = 1.0 / double(state.iterations());
    state.counters["read_ms"] = read * k;
    state.counters["bvh_ms"] = bvh * k;
    state.counters["prepare_ms"] = prepare * k;
}

// The measuring side of BM_Memory, run in a process of its own: loads and
// readies the model, then writes resident bytes per triangle once ready, the
// peak per triangle while loading and the triangle count to fd.
int MeasureMemory(const std::string& path, int fd) {
    double before, peak0, after, peak;
    Memory(&before, &peak0);
    ResetPeak();
    refhost::CReferenceHost host;
    refhost::ModelInfo info;
    std::string error;
    refhost::ModelLoadOptions o;
    o.nThreads = kThreads;
    double out[3] = {0, 0, 0};
    if (refhost::LoadModel(path, o, host.Scene(), &info, &error)) {
        host.Scene().Build();
        refhost::CRenderer renderer(kThreads);
        renderer.SetTriangleColors(std::move(info.colors));
        renderer.Prepare(host.Scene());
        renderer.FinishPreparing();
        refhost::ReleaseFreeMemory();  // as vantor-demo does
        Memory(&after, &peak);
        out[0] = (after - before) / info.nTriangles;
        out[1] = (peak - before) / info.nTriangles;
        out[2] = info.nTriangles;
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return write(fd, out, sizeof out) == sizeof out && out[2] > 0 ? 0 : 1;
}

// Memory of a ready model, all included (scene, colours, BVH, renderer), in a
// newly executed process (this program again, with --vantor_measure_memory),
// so that no earlier benchmark's heap is counted or reused: resident bytes per
// triangle once ready, and the peak while loading.
void BM_Memory(benchmark::State& state, const char* ext) {
    const std::string path = SceneFile(static_cast<int>(state.range(0)), ext);
    double figures[3] = {0, 0, 0};
    for (auto _ : state) {
        int fd[2];
        if (pipe(fd) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const std::string fdText = std::to_string(fd[1]);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fd[0]);
            execl("/proc/self/exe", "vantor_model_bench", "--vantor_measure_memory", path.c_str(), fdText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd[1]);
        const bool ok = pid > 0 && read(fd[0], figures, sizeof figures) == sizeof figures;
        close(fd[0]);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        if (!ok || figures[2] == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
    }
    state.counters["bytes_per_triangle"] = figures[0];
    state.counters["peak_bytes_per_triangle"] = figures[1];
    state.counters["triangles"] = figures[2];
}

// The levels of detail for the renderer, made after the model is ready (on
// threads of their own while the first frames are drawn in full).
void BM_LevelsOfDetail(benchmark::State& state) {
    Loaded& m = Model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        m.renderer->Prepare(m.host.Scene());
        m.renderer->FinishPreparing();
    }
}

void BM_BvhBuild(benchmark::State& state) {
    Loaded& m = Model(static_cast<int>(state.range(0)));
    const refhost::CScene& scene = m.host.Scene();
    std::vector<float> corners(9 * size_t(scene.TriangleCount()));
    for (uint32_t i = 0; i < scene.TriangleCount(); ++i) scene.GetTriangle(i, &corners[9 * size_t(i)]);
    std::vector<uint32_t> indices(corners.size() / 3);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
    refhost::CBvh bvh;
    for (auto _ : state) benchmark::DoNotOptimize(bvh.Build(corners.data(), indices.data(), scene.TriangleCount()));
    state.counters["nodes"] = static_cast<double>(bvh.NodeCount());
}

void StreetView(refhost::CReferenceHost& host, const refhost::ModelInfo& info) {
    // Down a street (the city's blocks meet on x = 0) at eye height, from its southern end.
    const float eye[3] = {0.0f, 1.7f, info.bmax[2] - 50.0f}, target[3] = {0.0f, 1.7f, info.bmax[2] - 150.0f}, up[3] = {0, 1, 0};
    host.SetCamera(eye, target, up);
    host.SetProjection(refhost::Projection::Perspective);
}

void WholeView(refhost::CReferenceHost& host, const refhost::ModelInfo& info) {
    const float c[3] = {0.5f * (info.bmin[0] + info.bmax[0]), 0.0f, 0.5f * (info.bmin[2] + info.bmax[2])};
    const float size = info.bmax[0] - info.bmin[0];
    const float eye[3] = {c[0] + 0.6f * size, 0.7f * size, c[2] + 0.9f * size}, up[3] = {0, 1, 0};
    host.SetCamera(eye, c, up);
    host.SetProjection(refhost::Projection::Perspective);
}

// Picks at random pixels of the street view (hits and sky alike).
void BM_Pick(benchmark::State& state) {
    Loaded& m = Model(static_cast<int>(state.range(0)));
    StreetView(m.host, m.info);
    std::mt19937 rng(5);
    std::vector<std::pair<LONG, LONG>> pixels(4096);
    for (auto& p : pixels) p = {static_cast<LONG>(rng() % kWidth), static_cast<LONG>(rng() % kHeight)};
    size_t i = 0, nHits = 0;
    for (auto _ : state) {
        float point[3], normal[3];
        const auto& p = pixels[i++ % pixels.size()];
        nHits += m.host.Pick(p.first, p.second, point, normal) == S_OK;
    }
    state.counters["hit_fraction"] = double(nHits) / double(state.iterations());
}

void BM_Frame(benchmark::State& state, bool bStreet) {
    Loaded& m = Model(static_cast<int>(state.range(0)));
    (bStreet ? StreetView : WholeView)(m.host, m.info);
    std::vector<DWORD> pixels(size_t(kWidth) * kHeight);
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        m.renderer->Render(m.host, pixels.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(pixels.data());
    }
    // The work of a frame on all threads together: on a loaded machine the
    // wall time is that of the slowest thread's share, this is not.
    state.counters["cpu_ms_all_threads"] = 1e3 * (ProcessCpuSeconds() - cpu0) / double(state.iterations());
    state.counters["triangles_drawn"] = m.renderer->LastStats().nTriangles;
    state.counters["clusters_drawn"] = m.renderer->LastStats().nClustersDrawn;
    state.counters["dots"] = m.renderer->LastStats().nDots;
    state.counters["lod_clusters"] = m.renderer->LastStats().nLodClusters;
}

// Assimp's read of the binary glTF scene alone, in this process and in
// vantor-model-reader with the limits LoadModel gives it: the cost of the
// isolation (starting the program, the model through a pipe).
void BM_AssimpRead(benchmark::State& state, bool bChild) {
    const std::string path = SceneFile(static_cast<int>(state.range(0)), "glb");
    refhost::ModelLoadOptions o;
    o.nThreads = kThreads;
    size_t n = 0;
    for (auto _ : state) {
        refhost::RawModel raw;
        std::string error;
        const bool ok = bChild ? refhost::ReadWithAssimpInChild(path, o, &raw, &error) : refhost::ReadWithAssimp(path, o, &raw, &error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        n = raw.indices.size() / 3;
    }
    state.counters["triangles"] = double(n);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(10)->ArgName("Mtriangles"); }

BENCHMARK_CAPTURE(BM_LoadReady, ply, "ply")->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadReady, glb, "glb")->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memory, ply, "ply")->Apply(Sizes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memory, glb, "glb")->Apply(Sizes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelsOfDetail)->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpRead, in_process, false)->Arg(1)->ArgName("Mtriangles")->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpRead, child, true)->Arg(1)->ArgName("Mtriangles")->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BvhBuild)->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pick)->Apply(Sizes)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, street, true)->Apply(Sizes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, whole, false)->Apply(Sizes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--vantor_measure_memory") return MeasureMemory(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
