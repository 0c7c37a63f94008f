// Helpers for the reference host's tests: its interfaces as a component gets them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"
#include "vantor/ComPtr.h"
#include "vantor/host.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace rt {

using vt::V3;

// Fetches the host's interfaces along the path a component takes, from view to camera to frame or
// state, and captures poses for exact comparison. Intermediate pointers are temporaries that
// release their references at the end of the statement, so only the returned pointer keeps one.
// The getters use EXPECT because gtest's ASSERT works only in functions returning void.
inline ComPtr<IHostView> ViewOf(refhost::CReferenceHost& host) {
    ComPtr<IHostView> view;
    EXPECT_EQ(S_OK, QueryTo(host.View(), view));
    return view;
}

inline ComPtr<IHostCamera> CameraOf(refhost::CReferenceHost& host) {
    ComPtr<IHostCamera> camera;
    EXPECT_EQ(S_OK, ViewOf(host)->GetCamera(&camera));
    return camera;
}

inline ComPtr<IHostCameraFrame> FrameOf(refhost::CReferenceHost& host) {
    ComPtr<IHostCameraFrame> frame;
    EXPECT_EQ(S_OK, CameraOf(host)->GetFrame(&frame));
    return frame;
}

inline ComPtr<IHostCameraState> StateOf(refhost::CReferenceHost& host) {
    ComPtr<IHostCameraState> state;
    EXPECT_EQ(S_OK, CameraOf(host)->GetState(&state));
    return state;
}

inline ComPtr<IHostCameraState> CloneOf(IHostCameraState* p) {
    ComPtr<IHostCameraState> clone;
    EXPECT_EQ(S_OK, p->Clone(&clone));
    return clone;
}

// A failed ASSERT leaves only this function, so the calling test continues with the old pose.
inline void SetPose(refhost::CReferenceHost& host, const float* eye, const float* target, const float* up) {
    ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
}

// The pose as a component reads it, for exact comparisons.
struct Pose {
    float eye[3];
    float target[3];
    float up[3];
    float matrix[16];
    float fov;
    float height;
    refhost::Projection projection;
    // Floats are compared without tolerance, so a pose containing NaN is unequal even to itself,
    // while 0 and -0 match.
    bool operator==(const Pose& o) const {
        for (int i = 0; i < 3; ++i)
            if (eye[i] != o.eye[i] || target[i] != o.target[i] || up[i] != o.up[i]) return false;
        for (int i = 0; i < 16; ++i)
            if (matrix[i] != o.matrix[i]) return false;
        return fov == o.fov && height == o.height && projection == o.projection;
    }
};

// Reads through the host's own getters, so it needs no interface pointers.
inline Pose PoseOf(const refhost::CReferenceHost& host) {
    Pose p;
    host.GetEye(p.eye);
    host.GetTarget(p.target);
    host.GetUp(p.up);
    host.GetMatrix(p.matrix);
    p.fov = host.GetFieldOfView();
    p.height = host.GetOrthoHeight();
    p.projection = host.GetProjection();
    return p;
}

// Lets gtest print poses when a comparison fails. Matrix and projection are left out, so poses
// differing only there print alike.
inline std::ostream& operator<<(std::ostream& os, const Pose& p) {
    return os << "eye (" << p.eye[0] << ", " << p.eye[1] << ", " << p.eye[2] << ") target (" << p.target[0] << ", "
              << p.target[1] << ", " << p.target[2] << ") up (" << p.up[0] << ", " << p.up[1] << ", " << p.up[2]
              << ") fov " << p.fov << " height " << p.height;
}

// Widening to double before multiplying keeps even FLT_MAX squared finite.
inline double Dot3(const float* a, const float* b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}
inline double Len3(const float* a) { return std::sqrt(Dot3(a, a)); }

}  // namespace rt
