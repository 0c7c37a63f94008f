#include <cmath>

#include "MotionFixture.h"

namespace {

using motiontest::ArgsNear;

// The distance the zoom sets from a reference B and an amount z, worked out the
// way the zoom does: f = 1 / (2z + 1), rounded to float.
float Expected(float fRef, float z) { return static_cast<float>(1.0 / (2.0 * z + 1.0)) * fRef; }

// Eye 30 units from the target; the scene box's diagonal is 7.
class ZoomMotion : public motiontest::BoundFixture {
protected:
    void SetUp() override {
        host.pose.eye[2] = 30;
        host.bboxMax[0] = 2;
        host.bboxMax[1] = 3;
        host.bboxMax[2] = 6;
        BoundFixture::SetUp();
        Bind();
    }
    // Zooms once and gives the distance sent to the host (NaN if none).
    double ZoomTo(float fZoom) {
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Zoom(fZoom));
        auto a = vt::ArgsOf(host, "SetDistance");
        ExpectOnlyBindingHeld();
        return a.size() == 1 ? a[0] : NAN;
    }
    void MoveEye(float fDistance) { host.pose.eye[2] = fDistance; }
    // Makes the next zoom keep its reference at its re-sync, as a seek does.
    void Seek() {
        host.pickResult = S_OK;
        ASSERT_EQ(S_OK, v->Seek(100, 100, 0.5f, 0, nullptr));
    }
};

TEST_F(ZoomMotion, FirstZoomTakesTheCurrentDistanceAsReference) {
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Zoom(0.5f));
    EXPECT_EQ((std::vector<std::string>{"GetState", "UpdateBBox", "GetBBox", "GetDistance", "SetDistance"}), host.Sequence());
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetDistance"), {15}));
    // Without a re-sync the state alone decides: z = 1, f = 1/3.
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Zoom(0.5f));
    EXPECT_EQ((std::vector<std::string>{"GetState", "SetDistance"}), host.Sequence());
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetDistance"), {10}));
    EXPECT_EQ(0u, host.Count("Redraw"));
    ExpectOnlyBindingHeld();
}

TEST_F(ZoomMotion, FarLimitHoldsTheAmountJustInside) {
    EXPECT_NEAR(150, ZoomTo(-0.4f), vt::FloatTol(150));  // z = -0.4, f = 5
    EXPECT_NEAR(15000, ZoomTo(-0.1f), vt::FloatTol(15000));  // z = -0.5: f = 500
    // The amount was held at -0.499.
    const float f = Expected(30, -0.499f + 0.1f);
    EXPECT_NEAR(f, ZoomTo(0.1f), vt::FloatTol(f));
}

TEST_F(ZoomMotion, FarLimitIsCappedOnZoomOut) {
    MoveEye(3000);
    EXPECT_NEAR(15000, ZoomTo(-0.4f), vt::FloatTol(15000));
    EXPECT_NEAR(1e6, ZoomTo(-0.1f), vt::FloatTol(1e6));  // 500 × 3000 exceeds the cap
    EXPECT_NEAR(1e6, ZoomTo(-5), vt::FloatTol(1e6));
}

TEST_F(ZoomMotion, NearLimitAndTheFollowingSmallStep) {
    MoveEye(1);
    EXPECT_NEAR(0.0001, ZoomTo(5000), 1e-9);  // f × B = 1 / 10001 is too near
    EXPECT_NEAR(0.0001, ZoomTo(0.001f), 1e-9);
    // The amount is (1 / 0.0001 - 1) × 0.5 = 4999.5: taking 4999 off leaves z = 0.5.
    EXPECT_NEAR(0.5, ZoomTo(-4999), vt::FloatTol(0.5));
}

TEST_F(ZoomMotion, TransformationLimitScalesTheDistanceSent) {
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, v->SetTranslationPercentage(50));
    EXPECT_NEAR(7.5, ZoomTo(0.5f), vt::FloatTol(7.5));
    EXPECT_NEAR(5, ZoomTo(0.5f), vt::FloatTol(5));
    // The stored distance includes the scale, so a re-sync finds the camera unmoved.
    ASSERT_EQ(S_OK, v->MotionStarting());
    EXPECT_NEAR(5, ZoomTo(0), vt::FloatTol(5));
}

TEST_F(ZoomMotion, ResyncRebasesOnTheMovedDistance) {
    EXPECT_NEAR(15, ZoomTo(0.5f), vt::FloatTol(15));
    MoveEye(40);
    // No MotionStarting: the moved distance is replaced by f × B.
    EXPECT_NEAR(10, ZoomTo(0.5f), vt::FloatTol(10));
    MoveEye(40);
    ASSERT_EQ(S_OK, v->MotionStarting());
    host.ClearCalls();
    EXPECT_NEAR(20, ZoomTo(0.5f), vt::FloatTol(20));  // B = 40, z = 0.5
    EXPECT_EQ(1u, host.Count("GetDistance"));
    // A re-sync that finds the distance unchanged keeps reference and amount.
    ASSERT_EQ(S_OK, v->MotionStarting());
    EXPECT_NEAR(40.0 / 3, ZoomTo(0.5f), vt::FloatTol(40.0 / 3));
}

TEST_F(ZoomMotion, ResyncAfterSeekKeepsTheReference) {
    EXPECT_NEAR(15, ZoomTo(0.5f), vt::FloatTol(15));  // B = 30
    Seek();
    MoveEye(12);
    ASSERT_EQ(S_OK, v->MotionStarting());
    // The amount is chosen so that this step lands on the current distance.
    EXPECT_NEAR(12, ZoomTo(0.1f), vt::FloatTol(12));
    // The landing step left z = 30 / 24 - 0.5; this one adds 0.1.
    const float z = 30.0f / 24.0f - 0.5f + 0.1f;
    EXPECT_NEAR(Expected(30, z), ZoomTo(0.1f), vt::FloatTol(12));
    // The re-sync set re-basing back: the next moved distance becomes the reference.
    MoveEye(50);
    ASSERT_EQ(S_OK, v->MotionStarting());
    EXPECT_NEAR(50, ZoomTo(0), vt::FloatTol(50));
}

TEST_F(ZoomMotion, FirstResyncAfterSeekTakesTheSceneSize) {
    Seek();
    MoveEye(12);
    EXPECT_NEAR(12, ZoomTo(0.1f), vt::FloatTol(12));  // the pending first re-sync
    // Reference 7, the box diagonal: z = 7 / 24 - 0.5 + 0.1.
    const float z = 7.0f / 24.0f - 0.5f + 0.1f;
    EXPECT_NEAR(Expected(7, z), ZoomTo(0.1f), vt::FloatTol(7));
}

TEST_F(ZoomMotion, UnknownSceneSizeLeavesTheReferenceAtTheDistance) {
    host.SetResult("UpdateBBox", E_FAIL);
    Seek();
    MoveEye(12);
    EXPECT_NEAR(12, ZoomTo(0.1f), vt::FloatTol(12));
    // Reference 12 and z = 0: z = 0.1 gives 12 / 1.2, z = 0.25 gives 12 / 1.5.
    EXPECT_NEAR(10, ZoomTo(0.1f), vt::FloatTol(10));
    EXPECT_NEAR(8, ZoomTo(0.15f), vt::FloatTol(8));
}

TEST_F(ZoomMotion, OrthographicHeightFollowsTheFactor) {
    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 10;
    host.ClearCalls();
    EXPECT_NEAR(30, ZoomTo(0), vt::FloatTol(30));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetHeight"), {10}));
    EXPECT_NEAR(15, ZoomTo(0.5f), vt::FloatTol(15));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetHeight"), {5}));
    EXPECT_EQ(0u, host.Count("GetHeight"));  // read only at a re-sync

    // A changed height restarts the amount at the re-sync.
    host.pose.height = 500000;
    ASSERT_EQ(S_OK, v->MotionStarting());
    EXPECT_NEAR(15, ZoomTo(0), vt::FloatTol(15));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetHeight"), {500000}));
    // f = 10 would give 5e6: the height is held at 1e6.
    EXPECT_NEAR(150, ZoomTo(-0.45f), vt::FloatTol(150));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetHeight"), {1e6}));

    // Without a camera state the orthographic steps are skipped.
    host.SetResult("GetState", E_FAIL);
    ZoomTo(0.1f);
    EXPECT_EQ(0u, host.Count("SetHeight"));
}

TEST_F(ZoomMotion, HostFailuresAreNotReported) {
    host.SetResult("SetDistance", E_UNEXPECTED);
    host.SetResult("GetState", E_UNEXPECTED);
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Zoom(0.5f));
    EXPECT_EQ(1u, host.Count("SetDistance"));
}

// Needs the timer service and the platform's manual clock and timers.
TEST_F(ZoomMotion, AcceleratedStepFollowsSceneSizeOverDistance) {
    TickTimer();
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    // Factor 1: the step is 1 / 30 × 7 × 0.05 × 0.5.
    const float fStep = 1.0f / 30.0f * 7.0f * 0.05f * 0.5f;
    const float d1 = Expected(30, fStep);
    EXPECT_NEAR(d1, ZoomTo(0.5f), vt::FloatTol(d1));
    const float fStep2 = 1.0f / static_cast<float>(d1) * 7.0f * 0.05f * 0.5f;
    const float d2 = Expected(30, fStep + fStep2);
    EXPECT_NEAR(d2, ZoomTo(0.5f), vt::FloatTol(d2));
    EXPECT_EQ(1u, host.Count("GetDistance"));  // no re-sync: only the step reads the distance
}

}  // namespace
