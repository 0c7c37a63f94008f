// Shared pieces of the frame tests: the manual clock with a message pump, and a
// Vantor object bound to a fake host with a timer client that records its rates.
#pragma once

#include <gtest/gtest.h>

#include "support/BoundTest.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace frame_test {

using vt::kTimerPeriodMs;
using vt::PumpMessages;
using vt::Tick;

// The rate a tick reports for a mean frame time (seconds), as the timer works it out.
inline float RateFor(double dMean) { return static_cast<float>(dMean < 0.0001 ? 10.0 : 1.0 / dMean); }

// A bound object on a fake host with the manual clock running. Every test ends
// with no host reference live and no timer left on the thread.
class BoundFrameTest : public vt::BoundTest {
protected:
    void SetUp() override {
        PlatformSetManualClock(TRUE, 1000);
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        utils = vt::Query<INavUtils>(v);
        listener = vt::Query<IHostFrameListener>(v);
    }
    // The rate that the next tick gives the registered client `sink`.
    float NextRate() {
        sink.rates.clear();
        Tick();
        EXPECT_EQ(1u, sink.rates.size());
        return sink.rates.empty() ? -1.0f : sink.rates.back();
    }
    void TearDown() override {
        listener = nullptr;
        utils = nullptr;
        vt::BoundTest::TearDown();
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }

    ComPtr<INavUtils> utils;
    ComPtr<IHostFrameListener> listener;
    vt::TimerSink sink{vt::kRecordRates};
};

}  // namespace frame_test
