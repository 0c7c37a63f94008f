// Camera states of the reference host compared exactly, for end-to-end tests of
// animated camera changes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"

namespace vt {

// Compares two camera states of the reference host and hands out components already bound to it.
// SameCameraData demands exact equality of the whole state it looks at, for poses that must be
// restored rather than approximated, while NearCameraData allows a tolerance on the vectors. Both
// return an AssertionResult, so a failing EXPECT_TRUE prints the two poses. BoundTo is the usual
// first step of a test: it creates the component, attaches it to the host's view and returns the
// interface asked for.
inline ::testing::AssertionResult SameCameraData(const refhost::CameraData& a, const refhost::CameraData& b) {
    auto same = [](const refhost::DVec3& p, const refhost::DVec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    // Projection, fov and orthoHeight count as well; when the vectors printed on failure agree,
    // the difference lies in one of these three.
    if (same(a.eye, b.eye) && same(a.target, b.target) && same(a.up, b.up) && a.projection == b.projection && a.fov == b.fov &&
        a.orthoHeight == b.orthoHeight) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "eye (" << a.eye.x << ", " << a.eye.y << ", " << a.eye.z << ") vs (" << b.eye.x << ", "
                                         << b.eye.y << ", " << b.eye.z << "), target (" << a.target.x << ", " << a.target.y << ", "
                                         << a.target.z << ") vs (" << b.target.x << ", " << b.target.y << ", " << b.target.z
                                         << "), up (" << a.up.x << ", " << a.up.y << ", " << a.up.z << ") vs (" << b.up.x << ", "
                                         << b.up.y << ", " << b.up.z << ")";
}

// The tolerance applies to each coordinate separately and is inclusive; projection, fov and
// orthoHeight are not compared.
inline ::testing::AssertionResult NearCameraData(const refhost::CameraData& a, const refhost::CameraData& b, double tol) {
    auto near = [tol](const refhost::DVec3& p, const refhost::DVec3& q) {
        return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol;
    };
    if (near(a.eye, b.eye) && near(a.target, b.target) && near(a.up, b.up)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "eye (" << a.eye.x << ", " << a.eye.y << ", " << a.eye.z << ") vs (" << b.eye.x << ", "
                                         << b.eye.y << ", " << b.eye.z << "), up (" << a.up.x << ", " << a.up.y << ", " << a.up.z
                                         << ") vs (" << b.up.x << ", " << b.up.y << ", " << b.up.z << ")";
}

// A component bound to the reference host.
template <class I = IVantor2>
ComPtr<I> BoundTo(refhost::CReferenceHost& host) {
    ComPtr<IVantor2> v = CreateVantor();
    ComPtr<I> r;
    if (v) {
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a pointer cannot do.
        EXPECT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        EXPECT_EQ(S_OK, v.As(r));
    }
    return r;
}

}  // namespace vt
