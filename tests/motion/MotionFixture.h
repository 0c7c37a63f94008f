// Shared by the orbit, pan and zoom tests: a Vantor object bound to a fake host,
// and one tick of the timer service so that accelerated motions have a factor.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/BoundTest.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace motiontest {

using vt::V3;

class BoundFixture : public vt::BoundTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        v3 = vt::Query<IVantor3>(v);
    }
    void TearDown() override {
        v3 = nullptr;
        vt::BoundTest::TearDown();
    }

    // One 20 ms tick of the timer service on the manual clock. Before any frame
    // sample the mean frame time is 0.1 s, so the acceleration factor becomes the
    // acceleration multiplier. The host calls of the tick are forgotten.
    void TickTimer() {
        ComPtr<INavUtils> utils = vt::Query<INavUtils>(v);
        vt::TimerSink sink;
        PlatformSetManualClock(TRUE, 1000);
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        vt::Tick();
        EXPECT_EQ(1, sink.ticks);
        EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
        PlatformSetManualClock(FALSE, 0);
        host.ClearCalls();
    }

    // Arguments of every call of a method, in order.
    std::vector<std::vector<double>> ArgsOfAll(const std::string& method) const {
        std::vector<std::vector<double>> r;
        for (const fake::Call& c : host.Calls(method)) r.push_back(c.args);
        return r;
    }

    ComPtr<IVantor3> v3;
};

// Compares a call's float arguments to float precision.
inline ::testing::AssertionResult ArgsNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    bool ok = actual.size() == expected.size();
    for (size_t i = 0; ok && i < actual.size(); ++i) ok = std::fabs(actual[i] - expected[i]) <= vt::FloatTol(expected[i]);
    if (ok) return ::testing::AssertionSuccess();
    auto print = [](const std::vector<double>& a) {
        std::string s = "(";
        for (size_t i = 0; i < a.size(); ++i) s += (i ? ", " : "") + std::to_string(a[i]);
        return s + ")";
    };
    return ::testing::AssertionFailure() << "arguments " << print(actual) << ", expected " << print(expected);
}

}  // namespace motiontest
