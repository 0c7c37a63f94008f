// Standard poses end to end on the reference host.
#include <gtest/gtest.h>

#include <vector>

#include "animation/AnimationTestUtil.h"
#include "animation/ReferenceHostAnimationUtil.h"

namespace {

// The eye is offset from the target by (1, 3, 10), about 10.5 units along no single axis, and the
// up vector is tilted, so an aligned view has to change both.
const float kEye[3] = {2, 3, 9}, kTarget[3] = {1, 0, -1}, kUp[3] = {0.2f, 1, 0};

TEST(StandardPosesOnReferenceHost, AnimatedAlignViewEndsAtTheUnanimatedPose) {
    refhost::CReferenceHost plain;
    ASSERT_EQ(S_OK, plain.SetCamera(kEye, kTarget, kUp));
    {
        // The inner scope releases the object, so the host's live references can be checked at 0
        // while the host still exists.
        auto v = vt::BoundTo(plain);
        ASSERT_EQ(S_OK, v->AlignView(0));
    }
    const refhost::CameraData end = plain.Camera().Data();
    EXPECT_EQ(0, plain.LiveReferences());

    refhost::CReferenceHost host;
    ASSERT_EQ(S_OK, host.SetCamera(kEye, kTarget, kUp));
    const refhost::CameraData start = host.Camera().Data();
    vt::ManualClock clock;
    std::vector<refhost::CameraData> shown;  // one per frame, 50 ms apart
    // Each frame is recorded and then moves the manual clock on by 50 ms, which takes the 500 ms
    // transition through 500 / 50 + 1 = 11 frames.
    host.SetFrameCallback([&](LONG) {
        shown.push_back(host.Camera().Data());
        PlatformAdvanceClock(50);
    });
    auto v = vt::BoundTo(host);
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->AlignView(0));

    EXPECT_TRUE(vt::SameCameraData(end, host.Camera().Data()));
    ASSERT_EQ(11u, shown.size());  // 0, 50, ..., 500 ms; the last one at t = 1
    EXPECT_TRUE(vt::SameCameraData(start, shown.front()));
    refhost::CameraData half;
    refhost::CCameraModel::Interpolate(start, end, 0.5, &half);
    EXPECT_TRUE(vt::NearCameraData(half, shown[5], 1e-4));  // 250 ms
    // Frame 4 stands at 200 ms. It must differ clearly from the halfway pose, or the check above
    // would also pass for a camera that hardly moves.
    EXPECT_FALSE(vt::NearCameraData(half, shown[4], 1e-2));
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0, host.LiveSnapshots());
}

TEST(StandardPosesOnReferenceHost, ViewAllFramesTheSceneOrLeavesAnEmptyOneAlone) {
    refhost::CReferenceHost host;
    ASSERT_EQ(S_OK, host.SetCamera(kEye, kTarget, kUp));
    auto v = vt::BoundTo(host);
    const refhost::CameraData before = host.Camera().Data();
    EXPECT_EQ(E_FAIL, v->ViewAll());
    EXPECT_TRUE(vt::SameCameraData(before, host.Camera().Data()));

    const float bmin[3] = {0, 0, 0}, bmax[3] = {2, 3, 6};
    ASSERT_EQ(S_OK, host.Scene().AddBox(bmin, bmax));
    EXPECT_EQ(S_OK, v->ViewAll());
    float target[3];
    host.GetTarget(target);
    // The midpoint of the box: (0 + 2) / 2, (0 + 3) / 2, (0 + 6) / 2.
    const float centre[3] = {1, 1.5f, 3};
    EXPECT_VEC3_NEAR(target, centre, 1e-5);
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
}

}  // namespace
