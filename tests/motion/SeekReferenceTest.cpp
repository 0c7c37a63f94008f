// Seek end to end on the reference host: real picks, real camera.
#include <gtest/gtest.h>

#include <cmath>

#include "reference/ReferenceHost.h"
#include "support/TestUtil.h"
#include "vantor_platform.h"

namespace {

double Distance(const float* a, const float* b) {
    double s = 0;
    for (int i = 0; i < 3; ++i) s += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return std::sqrt(s);
}

class SeekOnReferenceHost : public ::testing::Test {
protected:
    void SetUp() override {
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    }
    void TearDown() override {
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.LiveSnapshots());
    }
    // A wall in the plane z = 0, facing the eye.
    void AddWall() {
        const float a[3] = {-50, -50, 0}, b[3] = {50, -50, 0}, c[3] = {50, 50, 0}, d[3] = {-50, 50, 0};
        ASSERT_EQ(S_OK, host.Scene().AddQuad(a, b, c, d));
    }

    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
};

TEST_F(SeekOnReferenceHost, HalfWayToThePickedPoint) {
    AddWall();
    float eye0[3], p[3];
    host.GetEye(eye0);
    ASSERT_EQ(S_OK, v->Seek(100, 100, 0.5f, 0, p));
    EXPECT_NEAR(0.0, p[2], 1e-5);  // on the wall
    const double dist0 = Distance(eye0, p);
    EXPECT_NEAR(10.0, dist0, 1e-3);

    float eye[3], target[3];
    host.GetEye(eye);
    host.GetTarget(target);
    EXPECT_VEC3_NEAR(target, p, 1e-4);
    EXPECT_NEAR(dist0 * 0.5, Distance(eye, p), 1e-4);
    // On the old line of sight through the point.
    const float mid[3] = {(eye0[0] + p[0]) * 0.5f, (eye0[1] + p[1]) * 0.5f, (eye0[2] + p[2]) * 0.5f};
    EXPECT_VEC3_NEAR(eye, mid, 1e-4);
}

TEST_F(SeekOnReferenceHost, AlignedEyeLiesOnTheNormalOnTheViewersSide) {
    // A wall through the origin in the plane x + z = 0, seen obliquely.
    const float a[3] = {-20, -20, 20}, b[3] = {20, -20, -20}, c[3] = {20, 20, -20}, d[3] = {-20, 20, 20};
    ASSERT_EQ(S_OK, host.Scene().AddQuad(a, b, c, d));
    float pick[3], normal[3];
    ASSERT_EQ(S_OK, host.Pick(120, 90, pick, normal));  // the host's normal points away from the viewer
    float eye0[3];
    host.GetEye(eye0);

    float p[3];
    ASSERT_EQ(S_OK, v->Seek(120, 90, 0.5f, 1, p));
    EXPECT_VEC3_NEAR(p, pick, 1e-6);
    float eye[3], target[3];
    host.GetEye(eye);
    host.GetTarget(target);
    EXPECT_VEC3_NEAR(target, p, 1e-4);
    const double dist0 = Distance(eye0, p);
    EXPECT_NEAR(dist0 * 0.5, Distance(eye, p), 1e-4);
    // eye - P = -normal x 5: on the normal, on the side the wall was seen from.
    const float expected[3] = {static_cast<float>(p[0] - normal[0] * dist0 * 0.5),
                               static_cast<float>(p[1] - normal[1] * dist0 * 0.5),
                               static_cast<float>(p[2] - normal[2] * dist0 * 0.5)};
    EXPECT_VEC3_NEAR(eye, expected, 1e-4);
    EXPECT_GT(eye[0] + eye[2], 0.0f);  // the viewer's half-space of x + z = 0
}

TEST_F(SeekOnReferenceHost, AnimatedSeekEndsAtTheSamePose) {
    AddWall();
    PlatformSetManualClock(TRUE, 1000);
    host.SetFrameCallback([](LONG) { PlatformAdvanceClock(40); });
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0.2f));
    float p[3];
    EXPECT_EQ(S_OK, v->Seek(100, 100, 0.5f, 1, p));
    host.SetFrameCallback(nullptr);
    PlatformSetManualClock(FALSE, 0);
    EXPECT_GE(host.FrameCount(), 5u);  // drawn frame after frame
    EXPECT_EQ(2, host.LastRedrawFlags() & 2);
    float eye[3], target[3];
    host.GetEye(eye);
    host.GetTarget(target);
    EXPECT_VEC3_NEAR(target, p, 1e-4);
    // A wall facing the eye: the aligned eye is straight in front of the point.
    const float expected[3] = {p[0], p[1], 5.0f};
    EXPECT_VEC3_NEAR(eye, expected, 1e-3);
}

TEST_F(SeekOnReferenceHost, OrthographicHeightShrinksWithTheApproach) {
    AddWall();
    host.SetProjection(refhost::Projection::Orthographic);
    ASSERT_EQ(S_OK, host.SetOrthoHeight(8));
    float p[3];
    ASSERT_EQ(S_OK, v->Seek(100, 100, 0.5f, 0, p));
    EXPECT_NEAR(4.0, host.GetOrthoHeight(), 1e-4);
    float target[3];
    host.GetTarget(target);
    EXPECT_VEC3_NEAR(target, p, 1e-4);
}

TEST_F(SeekOnReferenceHost, NothingUnderThePixelLeavesTheCamera) {
    float p[3];
    vt::Fill(p, 3);
    EXPECT_EQ(E_FAIL, v->Seek(100, 100, 0.5f, 1, p));  // empty scene
    EXPECT_EQ(vt::kSentinel, p[0]);
    float eye[3], target[3];
    host.GetEye(eye);
    host.GetTarget(target);
    const float eye0[3] = {0, 0, 10}, target0[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(eye, eye0, 0.0);
    EXPECT_VEC3_NEAR(target, target0, 0.0);
}

}  // namespace
