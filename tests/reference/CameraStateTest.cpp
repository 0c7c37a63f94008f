// Camera-state objects of the reference host: live state, snapshots, CopyFrom, Interpolate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RefTestUtil.h"

using refhost::CReferenceHost;
using refhost::Projection;

namespace {

// Tolerance for blended poses. Where a state is restored rather than computed, the tests compare
// exactly.
constexpr double kTol = 1e-5;

class CameraStateTest : public ::testing::Test {
protected:
    // Runs after the test's local pointers have been released, so leftover references or snapshots
    // mean that somebody leaked them. The third counter covers the opposite mistake, one Release
    // too many.
    void TearDown() override {
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.LiveSnapshots());
        EXPECT_EQ(0, host.OverReleases());
    }
    CReferenceHost host;
};

// Works on live states and snapshots alike. A state that is not perspective fails the query check
// and gives 0, so the caller's comparison fails as well instead of using a null pointer.
float FovOf(IHostCameraState* p) {
    ComPtr<IHostPerspectiveCamera> persp;
    EXPECT_EQ(S_OK, QueryTo(p, persp));
    float f = 0;
    if (persp) {
        EXPECT_EQ(S_OK, persp->GetFieldOfView(&f));
    }
    return f;
}

float HeightOf(IHostCameraState* p) {
    ComPtr<IHostOrthoCamera> ortho;
    EXPECT_EQ(S_OK, QueryTo(p, ortho));
    float h = 0;
    if (ortho) {
        EXPECT_EQ(S_OK, ortho->GetHeight(&h));
    }
    return h;
}

// One state object offers the perspective or the orthographic interface according to the host's
// present projection. The answer to an earlier query therefore no longer holds after
// SetProjection, and callers have to ask again.
TEST_F(CameraStateTest, LiveStateAnswersByTheProjectionAndFollowsTheCamera) {
    ComPtr<IHostCameraState> state = rt::StateOf(host);
    ComPtr<IHostPerspectiveCamera> persp;
    ComPtr<IHostOrthoCamera> ortho;
    EXPECT_EQ(S_OK, state.As(persp));
    EXPECT_EQ(E_NOINTERFACE, state.As(ortho));
    EXPECT_EQ(nullptr, ortho.Get());
    EXPECT_EQ(45.0f, FovOf(state.Get()));
    ASSERT_EQ(S_OK, host.SetFieldOfView(60));
    EXPECT_EQ(60.0f, FovOf(state.Get()));

    host.SetProjection(Projection::Orthographic);
    EXPECT_EQ(E_NOINTERFACE, state.As(persp));
    ASSERT_EQ(S_OK, state.As(ortho));
    EXPECT_EQ(10.0f, HeightOf(state.Get()));
    // On the live state this sets the host's own height, unlike on a snapshot. The three refused
    // values that follow must leave it at 4.
    EXPECT_EQ(S_OK, ortho->SetHeight(4));
    EXPECT_EQ(4.0f, host.GetOrthoHeight());
    EXPECT_EQ(E_INVALIDARG, ortho->SetHeight(0));
    EXPECT_EQ(E_INVALIDARG, ortho->SetHeight(-1));
    EXPECT_EQ(E_INVALIDARG, ortho->SetHeight(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(4.0f, host.GetOrthoHeight());
}

TEST_F(CameraStateTest, ViewAndCameraHandOutTheSameLiveState) {
    ComPtr<IHostCameraState> a = rt::StateOf(host);
    ComPtr<IHostCameraState> b;
    ASSERT_EQ(S_OK, rt::ViewOf(host)->GetCameraState(&b));
    // COM defines two pointers as the same object when their IUnknown pointers are equal; pointers
    // to other interfaces need not match.
    ComPtr<IUnknown> ua, ub;
    ASSERT_EQ(S_OK, a.As(ua));
    ASSERT_EQ(S_OK, b.As(ub));
    EXPECT_EQ(ua.Get(), ub.Get());
}

TEST_F(CameraStateTest, CloneIsAnIndependentSnapshotThatCopyFromRestores) {
    const float eye[3] = {1, 2, 3}, target[3] = {-2, 0, -4}, up[3] = {0.3f, 1, 0};
    rt::SetPose(host, eye, target, up);
    ASSERT_EQ(S_OK, host.SetFieldOfView(30));
    // Taken before the camera is moved, as the pose that CopyFrom has to bring back without any
    // rounding.
    const rt::Pose before = rt::PoseOf(host);
    ComPtr<IHostCameraState> live = rt::StateOf(host);
    ComPtr<IHostCameraState> snap = rt::CloneOf(live.Get());
    EXPECT_EQ(1, host.LiveSnapshots());

    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    // Turns the camera, changes its distance, field of view and projection, so that a snapshot
    // sharing data with the live camera would be found out.
    ASSERT_EQ(S_OK, camera->RotateAboutTarget(0.2f, 1, 0, 40));
    ASSERT_EQ(S_OK, camera->SetDistance(50));
    ASSERT_EQ(S_OK, host.SetFieldOfView(70));
    host.SetProjection(Projection::Orthographic);
    EXPECT_EQ(30.0f, FovOf(snap.Get()));  // the snapshot did not follow

    ASSERT_EQ(S_OK, live->CopyFrom(snap.Get()));
    EXPECT_EQ(before, rt::PoseOf(host));

    // A clone of a snapshot is a snapshot of its own.
    ComPtr<IHostCameraState> snap2 = rt::CloneOf(snap.Get());
    EXPECT_EQ(2, host.LiveSnapshots());
    EXPECT_NE(snap.Get(), snap2.Get());
}

TEST_F(CameraStateTest, SnapshotHeightChangesOnlyTheSnapshot) {
    host.SetProjection(Projection::Orthographic);
    // The projection has to be set before cloning, since the snapshot keeps the projection it was
    // taken with and must answer for the orthographic interface.
    ComPtr<IHostCameraState> snap = rt::CloneOf(rt::StateOf(host).Get());
    ComPtr<IHostOrthoCamera> ortho;
    ASSERT_EQ(S_OK, snap.As(ortho));
    ASSERT_EQ(S_OK, ortho->SetHeight(3));
    EXPECT_EQ(3.0f, HeightOf(snap.Get()));
    EXPECT_EQ(10.0f, host.GetOrthoHeight());
    // Only now does the height of 3 reach the host, which still had its 10 after the snapshot was
    // changed.
    ASSERT_EQ(S_OK, rt::StateOf(host)->CopyFrom(snap.Get()));
    EXPECT_EQ(3.0f, host.GetOrthoHeight());
}

struct Ends {
    ComPtr<IHostCameraState> from, to;
    rt::Pose fromPose, toPose;
};

// Records two views at the same distance of 10 with directions 90 degrees apart, and fields of
// view of 40 and 60. The host is left standing at the second view, which matters to a test that
// compares poses afterwards.
Ends MakeEnds(CReferenceHost& host) {
    Ends e;
    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    EXPECT_EQ(S_OK, host.SetFieldOfView(40));
    e.fromPose = rt::PoseOf(host);
    e.from = rt::CloneOf(rt::StateOf(host).Get());
    rt::SetPose(host, rt::V3(10, 4, 0), rt::V3(0, 4, 0), rt::V3(0, 1, 0));
    EXPECT_EQ(S_OK, host.SetFieldOfView(60));
    e.toPose = rt::PoseOf(host);
    e.to = rt::CloneOf(rt::StateOf(host).Get());
    return e;
}

TEST_F(CameraStateTest, InterpolateEndsReproduceTheStatesExactly) {
    Ends e = MakeEnds(host);
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), 0.0f));
    EXPECT_EQ(e.fromPose, rt::PoseOf(host));
    // Moves the camera off the first end, so the next check sees it arrive at the second one. The
    // checks after that alternate between the ends for the same reason: a call that did nothing
    // would fail.
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), 0.37f));
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), 1.0f));
    EXPECT_EQ(e.toPose, rt::PoseOf(host));
    // Outside [0, 1] the ends hold.
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), -0.5f));
    EXPECT_EQ(e.fromPose, rt::PoseOf(host));
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), 2.0f));
    EXPECT_EQ(e.toPose, rt::PoseOf(host));
}

TEST_F(CameraStateTest, InterpolateHalfWay) {
    Ends e = MakeEnds(host);
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    ASSERT_EQ(S_OK, camera->Interpolate(e.from.Get(), e.to.Get(), 0.5f));
    float eye[3], target[3], up[3];
    host.GetEye(eye);
    host.GetTarget(target);
    host.GetUp(up);
    // Eye and target are blended along straight lines: the eye between (0, 0, 10) and (10, 4, 0)
    // is (5, 2, 5). Its distance to the target is then about 7.07 and not 10, so the path is no
    // arc. The field of view is (40 + 60) / 2 = 50.
    EXPECT_VEC3_NEAR(eye, rt::V3(5, 2, 5), kTol);
    EXPECT_VEC3_NEAR(target, rt::V3(0, 2, 0), kTol);
    EXPECT_VEC3_NEAR(up, rt::V3(0, 1, 0), kTol);
    EXPECT_FLOAT_EQ(50.0f, host.GetFieldOfView());
}

// The orientation is blended on the sphere: half of a 90-degree roll is a 45-degree roll.
TEST_F(CameraStateTest, InterpolateSlerpsTheOrientation) {
    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    ComPtr<IHostCameraState> from = rt::CloneOf(rt::StateOf(host).Get());
    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(1, 0, 0));
    ComPtr<IHostCameraState> to = rt::CloneOf(rt::StateOf(host).Get());
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        ASSERT_EQ(S_OK, camera->Interpolate(from.Get(), to.Get(), t));
        float up[3];
        host.GetUp(up);
        // At t = 0.25 the roll must be 22.5 degrees, with up near (0.383, 0.924, 0). Blending the
        // up vectors in a straight line would give about 18.4 degrees there, yet the correct 45 at
        // the middle, so the quarter points are what tells the two apart.
        const double angle = t * M_PI / 2;
        EXPECT_VEC3_NEAR(up, rt::V3(float(std::sin(angle)), float(std::cos(angle)), 0), kTol) << t;
    }
}

TEST_F(CameraStateTest, InterpolateBlendsOrthographicHeights) {
    host.SetProjection(Projection::Orthographic);
    ASSERT_EQ(S_OK, host.SetOrthoHeight(2));
    ComPtr<IHostCameraState> from = rt::CloneOf(rt::StateOf(host).Get());
    ASSERT_EQ(S_OK, host.SetOrthoHeight(6));
    ComPtr<IHostCameraState> to = rt::CloneOf(rt::StateOf(host).Get());
    ASSERT_EQ(S_OK, rt::CameraOf(host)->Interpolate(from.Get(), to.Get(), 0.25f));
    // 2 + (6 - 2) * 0.25 = 3.
    EXPECT_FLOAT_EQ(3.0f, host.GetOrthoHeight());
    EXPECT_EQ(Projection::Orthographic, host.GetProjection());
}

// Eye and target trading places meet half way; the camera stays valid there.
TEST_F(CameraStateTest, InterpolateThroughCoincidingPointsStaysValid) {
    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    ComPtr<IHostCameraState> from = rt::CloneOf(rt::StateOf(host).Get());
    rt::SetPose(host, rt::V3(0, 0, 0), rt::V3(0, 0, 10), rt::V3(0, 1, 0));
    ComPtr<IHostCameraState> to = rt::CloneOf(rt::StateOf(host).Get());
    // The eye goes from z = 10 to 0 and the target from 0 to 10, so a plain blend puts both at 5
    // with no view direction left. The result must still have a distance above zero.
    ASSERT_EQ(S_OK, rt::CameraOf(host)->Interpolate(from.Get(), to.Get(), 0.5f));
    EXPECT_TRUE(refhost::CCameraModel::IsValid(host.Camera().Data()));
    EXPECT_GT(host.GetDistance(), 0.0f);
}

// A state object that is not the host's own.
class CForeignState final : public IHostCameraState {
public:
    // Answers for the same interfaces as a real state, so the host cannot recognise it as foreign
    // by asking for IHostCameraState.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHostCameraState)) {
            *ppv = static_cast<IHostCameraState*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    // Only counts, as the object lives on the stack. The test reads the count to see whether a
    // reference was kept.
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState**) override { return E_NOTIMPL; }
    ULONG m_cRef = 1;
};

// Wrong objects and a NaN parameter give E_INVALIDARG, missing pointers give E_POINTER.
// Interpolate is tried with the foreign state in either position, so checking the first argument
// alone is not enough.
TEST_F(CameraStateTest, ForeignOrMissingStatesAndBadParametersAreRefused) {
    CForeignState foreign;
    ComPtr<IHostCameraState> live = rt::StateOf(host);
    ComPtr<IHostCameraState> snap = rt::CloneOf(live.Get());
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    const rt::Pose before = rt::PoseOf(host);
    EXPECT_EQ(E_INVALIDARG, live->CopyFrom(&foreign));
    EXPECT_EQ(E_POINTER, live->CopyFrom(nullptr));
    EXPECT_EQ(E_POINTER, live->Clone(nullptr));
    EXPECT_EQ(E_INVALIDARG, camera->Interpolate(&foreign, snap.Get(), 0.5f));
    EXPECT_EQ(E_INVALIDARG, camera->Interpolate(snap.Get(), &foreign, 0.5f));
    EXPECT_EQ(E_POINTER, camera->Interpolate(nullptr, snap.Get(), 0.5f));
    EXPECT_EQ(E_INVALIDARG, camera->Interpolate(snap.Get(), live.Get(), std::numeric_limits<float>::quiet_NaN()));
    // Every refusal above must come before anything is written to the camera, so the pose is
    // compared once after all of them.
    EXPECT_EQ(before, rt::PoseOf(host));
    EXPECT_EQ(1u, foreign.m_cRef);
}

// Released snapshots are reused, and none outlives its last reference.
TEST_F(CameraStateTest, SnapshotsAreRecycled) {
    ComPtr<IHostCameraState> live = rt::StateOf(host);
    IHostCameraState* first = nullptr;
    {
        ComPtr<IHostCameraState> s = rt::CloneOf(live.Get());
        // Kept as a bare address for the comparison below. It holds no reference and must not be
        // used to reach the object once the block has ended.
        first = s.Get();
    }
    EXPECT_EQ(0, host.LiveSnapshots());
    ComPtr<IHostCameraState> again = rt::CloneOf(live.Get());
    // The same address shows that the released snapshot was handed out again instead of a new one
    // being made. The allocation test depends on this reuse.
    EXPECT_EQ(first, again.Get());
}

}  // namespace
