// Deterministic time for tests of animated transitions: the manual clock, frames
// paced by the fake host's Redraw, and the expected eased parameter.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "support/TestUtil.h"
#include "vantor_platform.h"

namespace vt {

// The manual clock, on for the life of the object.
class ManualClock {
public:
    explicit ManualClock(DWORD dwStart = 1000) { PlatformSetManualClock(TRUE, dwStart); }
    ~ManualClock() { PlatformSetManualClock(FALSE, 0); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
};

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
