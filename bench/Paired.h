// Paired measurement: an operation through the component's interfaces and the
// bare host work it stands for, timed in alternating batches inside one
// benchmark, so both see the same machine state and the ratio is robust.
//
// One benchmark iteration times a batch of the operation and a batch of the
// bare work (which goes first alternates between iterations). Between batches
// the hook runs untimed (to reset a camera that drifts, or to swap timers). The
// iteration's reported time is the operation batch; the counters give the
// per-call times of both, their ratio and the allocations per operation call.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

#include "AllocCounter.h"

namespace bench {

enum class Phase { BeginOp, EndOp, BeginBare, EndBare };

struct NoHook {
    void operator()(Phase) const {}
};

// No third measurement.
struct NoWork {
    void operator()(int) const {}
};

using Clock = std::chrono::steady_clock;

template <class F>
inline double TimeBatch(int nBatch, F& f) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < nBatch; ++i) f(i);
    const Clock::time_point t1 = Clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// op(i), bare(i) and work(i) make call i of a batch (i from 0); the lambdas are
// inlined into the timed loops, so the harness adds nothing per call but the
// loop itself. work, when given, is a second bare variant reported as work_ns.
template <class Op, class Bare, class Hook = NoHook, class Work = NoWork>
void RunPaired(benchmark::State& state, int nBatch, Op op, Bare bare, Hook hook = Hook(), Work work = Work()) {
    constexpr bool kHasWork = !std::is_same<Work, NoWork>::value;
    double dOp = 0.0, dBare = 0.0, dWork = 0.0;
    uint64_t nAllocs = 0;
    uint64_t nCalls = 0;
    uint64_t nIteration = 0;
    auto timeOp = [&]() {
        hook(Phase::BeginOp);
        const uint64_t a0 = alloc_counter::Count();
        const double t = TimeBatch(nBatch, op);
        nAllocs += alloc_counter::Count() - a0;
        hook(Phase::EndOp);
        dOp += t;
        return t;
    };
    auto timeBare = [&]() {
        hook(Phase::BeginBare);
        dBare += TimeBatch(nBatch, bare);
        if constexpr (kHasWork) dWork += TimeBatch(nBatch, work);
        hook(Phase::EndBare);
    };
    for (auto _ : state) {
        double t;
        if ((nIteration++ & 1) == 0) {
            t = timeOp();
            timeBare();
        } else {
            timeBare();
            t = timeOp();
        }
        nCalls += static_cast<uint64_t>(nBatch);
        state.SetIterationTime(t);
    }
    if (nCalls == 0) return;
    const double n = static_cast<double>(nCalls);
    state.counters["op_ns"] = dOp * 1e9 / n;
    state.counters["bare_ns"] = dBare * 1e9 / n;
    state.counters["ratio"] = dBare > 0.0 ? dOp / dBare : 0.0;
    state.counters["allocs"] = static_cast<double>(nAllocs) / n;
    if constexpr (kHasWork) {
        state.counters["work_ns"] = dWork * 1e9 / n;
        state.counters["ratio_work"] = dWork > 0.0 ? dOp / dWork : 0.0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(nCalls));
}

}  // namespace bench
