// Shared set-up for the walk and step-limit tests: a bound object on the fake
// host, walls across the view axis, the scene size and the timer factors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "support/BoundTest.h"
#include "support/TestUtil.h"
#include "vantor/com.h"
#include "vantor/vantor.h"

namespace walk {

using vt::kNothingHit;

// A scene box whose diagonal is fDiagonal.
inline void SetSceneDiagonal(fake::FakeHost& host, float fDiagonal) {
    for (int i = 0; i < 3; ++i) {
        host.bboxMin[i] = 0.0f;
        host.bboxMax[i] = 0.0f;
    }
    host.bboxMax[0] = fDiagonal;
}

// Walls across the view axis (planes of constant world z; the fake's view
// matrix is the identity, so view z is world z), given as distances ahead of and
// behind the current eye, a negative distance for none. The pick puts the hit
// on the aimed ray at the wall's distance from the eye, so the ray cast reports
// exactly that distance; the walls stay where they are while the eye walks.
inline void PlaceWalls(fake::FakeHost& host, float fAhead, float fBehind) {
    const float zEye = host.pose.eye[2];
    const bool bAhead = fAhead >= 0.0f;
    const bool bBehind = fBehind >= 0.0f;
    const double zAhead = static_cast<double>(zEye) - fAhead;
    const double zBehind = static_cast<double>(zEye) + fBehind;
    fake::FakeHost* pHost = &host;
    host.pick = [=](const POINT&, float* pPoint, float* pNormal) -> HRESULT {
        const float* e = pHost->pose.eye;
        const float* t = pHost->pose.target;
        double d[3];
        double len = 0.0;
        for (int i = 0; i < 3; ++i) {
            d[i] = static_cast<double>(t[i]) - e[i];
            len += d[i] * d[i];
        }
        len = std::sqrt(len);
        double dist = -1.0;
        if (d[2] < 0.0 && bAhead) dist = e[2] - zAhead;
        if (d[2] > 0.0 && bBehind) dist = zBehind - e[2];
        if (dist < 0.0 || len == 0.0) return kNothingHit;
        for (int i = 0; i < 3; ++i) {
            pPoint[i] = static_cast<float>(e[i] + d[i] / len * dist);
            pNormal[i] = 0.0f;
        }
        pNormal[2] = d[2] < 0.0 ? 1.0f : -1.0f;
        return S_OK;
    };
}

// An object bound to the fake host, its calls cleared. Every test checks that
// no host reference beyond the three of the binding is left after its calls,
// and none after the object is released.
class BoundFixture : public vt::BoundTest {
protected:
    void SetUp() override {
        SetSceneDiagonal(host, 10.0f);
        ASSERT_NO_FATAL_FAILURE(vt::BoundTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(Bind());
        m_lBoundRefs = host.LiveReferences();
    }
    void TearDown() override {
        EXPECT_EQ(m_lBoundRefs, host.LiveReferences()) << "a host reference was left after a call";
        v3 = nullptr;
        vt::BoundTest::TearDown();
    }

    IVantor3* V3() {
        if (!v3) v3 = vt::Query<IVantor3>(v);
        return v3.Get();
    }
    // Eye on the z axis at fDistance from the target at the origin.
    void SetEyeDistance(float fDistance) {
        for (int i = 0; i < 3; ++i) {
            host.pose.eye[i] = 0.0f;
            host.pose.target[i] = 0.0f;
        }
        host.pose.eye[2] = fDistance;
    }
    ComPtr<IVantor3> v3;
    LONG m_lBoundRefs = 0;
};

}  // namespace walk
