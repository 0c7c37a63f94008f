// Deterministic time for tests of animated transitions: the manual clock, frames
// paced by the fake host's Redraw, and the expected eased parameter.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "support/ManualClock.h"
#include "support/TestUtil.h"

namespace vt {

// Every Redraw of the host advances the manual clock: by the steps in order, the
// last one repeated. The steps must not end in 0, or a transition never ends.
inline void PaceFrames(fake::FakeHost& host, std::vector<DWORD> steps) {
    auto next = std::make_shared<size_t>(0);
    host.onRedraw = [steps, next](LONG) {
        const DWORD dwStep = steps[std::min(*next, steps.size() - 1)];
        ++*next;
        PlatformAdvanceClock(dwStep);
    };
}

// The cosine ease at e of d milliseconds, in double precision.
inline double Ease(double e, double d) { return 0.5 * (1.0 - std::cos(3.14159265358979323846 * e / d)); }

// Parameters t of the host's Interpolate calls, in order.
inline std::vector<double> InterpolateTs(const fake::FakeHost& host) {
    std::vector<double> r;
    for (const fake::Call& c : host.Calls("Interpolate")) r.push_back(c.args.at(2));
    return r;
}

// Flags of the host's Redraw calls, in order.
inline std::vector<double> RedrawFlags(const fake::FakeHost& host) {
    std::vector<double> r;
    for (const fake::Call& c : host.Calls("Redraw")) r.push_back(c.args.at(0));
    return r;
}

}  // namespace vt
