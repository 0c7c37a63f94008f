// The view history end to end on the reference host.
#include <gtest/gtest.h>

#include "animation/AnimationTestUtil.h"
#include "animation/ReferenceHostAnimationUtil.h"

namespace {

// Records two camera states on the reference host, steps back to the first and forward to the
// second, and expects each state back exactly. The whole round runs once with a jump and once
// animated, on a fresh host each time.
TEST(SequenceViewsOnReferenceHost, PreviousThenNextReturnsToTheRecordedStates) {
    for (LONG bAnimated : {0, 1}) {
        SCOPED_TRACE(bAnimated ? "animated" : "jump");
        refhost::CReferenceHost host;
        vt::ManualClock clock;
        // Each frame moves the manual clock by 30 ms; the animated step relies on this to get to
        // its end.
        host.SetFrameCallback([](LONG) { PlatformAdvanceClock(30); });
        auto v = vt::BoundTo<IVantor3>(host);
        ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetInterpolateCameraEnabled(bAnimated));

        const float eye0[3] = {1, 2, 8}, target0[3] = {0, 0, 0}, up0[3] = {0, 1, 0};
        ASSERT_EQ(S_OK, host.SetCamera(eye0, target0, up0));
        ASSERT_EQ(S_OK, host.SetOrthoHeight(4.0f));
        ASSERT_EQ(S_FALSE, v->SetSequenceView());
        const refhost::CameraData first = host.Camera().Data();

        const float eye1[3] = {-6, 1, 3}, target1[3] = {2, -1, 0.5f}, up1[3] = {0.3f, 1, 0.1f};
        ASSERT_EQ(S_OK, host.SetCamera(eye1, target1, up1));
        // The field of view and projection are set too, so stepping back must restore more than
        // the three vectors.
        ASSERT_EQ(S_OK, host.SetFieldOfView(60.0f));
        host.SetProjection(refhost::Projection::Orthographic);
        ASSERT_EQ(S_FALSE, v->SetSequenceView());
        const refhost::CameraData second = host.Camera().Data();

        const uint64_t nFrames = host.FrameCount();
        ASSERT_EQ(S_OK, v->PreviousView());
        EXPECT_TRUE(vt::SameCameraData(first, host.Camera().Data()));
        EXPECT_EQ(2, host.LastRedrawFlags());  // a final frame either way
        // Frames at 0, 30, ... 480 ms make 17; 510 would pass the 500 ms duration, so the closing
        // frame is the 18th.
        EXPECT_EQ(bAnimated ? 18u : 1u, host.FrameCount() - nFrames);  // 0 ... 480 ms, then the closing frame
        ASSERT_EQ(S_OK, v->NextView());
        EXPECT_TRUE(vt::SameCameraData(second, host.Camera().Data()));

        EXPECT_EQ(2, host.LiveSnapshots());  // the two saved views
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.LiveSnapshots());
    }
}

}  // namespace
