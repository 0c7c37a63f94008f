// Shared by the orbit-point, seek and zoom-window tests: a Vantor object bound
// to a fake host, and probes for state that shows only in later calls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "support/BoundTest.h"
#include "support/TestUtil.h"

namespace seektest {

using vt::V3;

inline void SetVec(float* p, float x, float y, float z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

class BoundFixture : public vt::BoundTest {
protected:
    void TearDown() override {
        vt::BoundTest::TearDown();
        EXPECT_EQ(0, host.LiveSnapshots());
    }

    // The remembered orbit point, read back by letting SetRotatePoint(0) return a
    // far-off target to it. False when it does not return (every coordinate of
    // the point near zero). The camera and the settings are left as they were.
    bool StoredOrbitPoint(float* p) {
        LONG bCenter = 0, bAnimate = 0;
        EXPECT_EQ(S_OK, v->GetCenterRotatePointEnabled(&bCenter));
        EXPECT_EQ(S_OK, v->GetInterpolateCameraEnabled(&bAnimate));
        const fake::CameraPose saved = host.pose;
        v->SetCenterRotatePointEnabled(1);
        v->SetInterpolateCameraEnabled(0);
        SetVec(host.pose.target, 1e7f, 1e7f, 1e7f);
        const size_t nBefore = host.Count("SetTarget");
        EXPECT_EQ(S_OK, v->SetRotatePoint(0));
        const auto calls = host.Calls("SetTarget");
        const bool bFound = calls.size() > nBefore;
        if (bFound)
            for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(calls.back().args[i]);
        host.pose = saved;
        v->SetCenterRotatePointEnabled(bCenter);
        v->SetInterpolateCameraEnabled(bAnimate);
        return bFound;
    }

    // The distance that the first Zoom(0.5) after MotionStarting gives, over the
    // present distance: 1 when the re-sync keeps its reference (a seek or zoom to
    // window came before), 0.5 when it re-bases on the present distance.
    double ZoomRatioAfterMotionStart() {
        const double dBefore = host.Distance();
        EXPECT_EQ(S_OK, v->MotionStarting());
        const size_t nBefore = host.Count("SetDistance");
        EXPECT_EQ(S_OK, v->Zoom(0.5f));
        const auto calls = host.Calls("SetDistance");
        if (calls.size() != nBefore + 1 || dBefore <= 0) {
            ADD_FAILURE() << "Zoom sent " << calls.size() - nBefore << " SetDistance calls";
            return -1.0;
        }
        return calls.back().args[0] / dBefore;
    }

};

}  // namespace seektest
