// What the input recorder adds to a call, and what a frame of the pivot
// indicator costs, each beside the same call without it.
//
//   BM_RecordedCall/0   Pan on the null host, no recording
//   BM_RecordedCall/1   the same while a recording runs (its log in $TMPDIR)
//   BM_PivotFrame/0     an orbit step (Examine) on the reference host, indicator off
//   BM_PivotFrame/1     the same with the indicator on: the marker projected and moved
// The counter allocs/call is the heap allocations per call once warm.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AllocCounter.h"
#include "NullHost.h"
#include "vantor_platform.h"
#include "reference/ReferenceHost.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;

namespace {

template <class I>
ComPtr<I> Create() {
    ComPtr<IClassFactory> factory;
    ComPtr<I> p;
    if (SUCCEEDED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        (void)factory->CreateInstance(nullptr, __uuidof(I), reinterpret_cast<void**>(&p));
    return p;
}

std::string LogPath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vantor_record_bench.log";
}

void BM_RecordedCall(benchmark::State& state) {
    nullhost::CNullHost host;
    ComPtr<IVantor2> v = Create<IVantor2>();
    ComPtr<IVantor4> v4;
    if (!v || FAILED(v.As(v4)) || FAILED(v->SetView3DObjectInterface(host.View()))) {
        state.SkipWithError("cannot create or bind the component");
        return;
    }
    const std::string path = LogPath();
    if (state.range(0) && FAILED(v4->StartRecording(path.c_str()))) {
        state.SkipWithError("cannot open the log");
        return;
    }
    // Warm: the log's buffer has been filled and written once.
    for (int i = 0; i < 20000; ++i) (void)v->Pan((i & 1) ? 0.01f : -0.01f, 0.005f);
    const uint64_t nAllocs = alloc_counter::Count();
    int64_t n = 0;
    for (auto _ : state) {
        (void)v->Pan((n & 1) ? 0.01f : -0.01f, 0.005f);
        ++n;
    }
    state.counters["allocs/call"] = static_cast<double>(alloc_counter::Count() - nAllocs) / static_cast<double>(n ? n : 1);
    if (state.range(0)) (void)v4->StopRecording();
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordedCall)->Arg(0)->Arg(1);

void BM_PivotFrame(benchmark::State& state) {
    PlatformSetManualClock(TRUE, 1000);
    refhost::CReferenceHost host;
    (void)host.SetWindowSize(800, 600);
    const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    (void)host.SetCamera(eye, target, up);
    ComPtr<IVantor2> v = Create<IVantor2>();
    ComPtr<IVantor4> v4;
    if (!v || FAILED(v.As(v4)) || FAILED(v->SetView3DObjectInterface(host.View())) ||
        FAILED(v4->SetPivotIndicatorEnabled(state.range(0) ? 1 : 0))) {
        state.SkipWithError("cannot create or bind the component");
        PlatformSetManualClock(FALSE, 0);
        return;
    }
    for (int i = 0; i < 100; ++i) (void)v->Examine((i & 1) ? 0.01f : -0.01f, 0.005f, 0.0f);
    const uint64_t nAllocs = alloc_counter::Count();
    int64_t n = 0;
    for (auto _ : state) {
        (void)v->Examine((n & 1) ? 0.01f : -0.01f, (n & 1) ? 0.005f : -0.005f, 0.0f);
        ++n;
    }
    state.counters["allocs/call"] = static_cast<double>(alloc_counter::Count() - nAllocs) / static_cast<double>(n ? n : 1);
    v4 = nullptr;
    v = nullptr;
    PlatformSetManualClock(FALSE, 0);
}
BENCHMARK(BM_PivotFrame)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
