// IHostView::Pick of the reference host: rays through pixel centres, nearest hit, normal facing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "RefTestUtil.h"

using refhost::CReferenceHost;
using refhost::Projection;

namespace {

constexpr double kTol = 1e-4;

class PickTest : public ::testing::Test {
protected:
    void SetUp() override { view = rt::ViewOf(host); }
    void TearDown() override {
        view.Reset();
        EXPECT_EQ(0, host.LiveReferences());
    }
    HRESULT Pick(LONG x, LONG y, float* p, float* n) {
        const POINT pt{x, y};
        return view->Pick(&pt, p, n);
    }
    // A large quad in the plane z = zPlane.
    void AddWall(float zPlane, float half = 100) {
        ASSERT_EQ(S_OK, host.Scene().AddQuad(rt::V3(-half, -half, zPlane), rt::V3(half, -half, zPlane),
                                             rt::V3(half, half, zPlane), rt::V3(-half, half, zPlane)));
    }

    CReferenceHost host;
    ComPtr<IHostView> view;
};

TEST_F(PickTest, CentrePixelOfAnOddWindowHitsTheTriangleUnderTheViewAxis) {
    ASSERT_EQ(S_OK, host.SetWindowSize(201, 201));
    const float v[9] = {-1, -1, 0, 2, -1, 0, 0, 2, 0};
    const uint32_t idx[3] = {0, 1, 2};
    ASSERT_EQ(S_OK, host.Scene().AddMesh(v, 3, idx, 3));
    float p[3], n[3];
    ASSERT_EQ(S_OK, Pick(100, 100, p, n));
    EXPECT_VEC3_NEAR(p, rt::V3(0, 0, 0), 1e-6);
    EXPECT_VEC3_NEAR(n, rt::V3(0, 0, -1), 1e-6);  // away from the viewer
}

// Perspective rays leave the eye through the pixel centres of a 200 x 100 window.
TEST_F(PickTest, PerspectiveRaysGoThroughPixelCentres) {
    ASSERT_EQ(S_OK, host.SetWindowSize(200, 100));
    ASSERT_EQ(S_OK, host.SetFieldOfView(90));
    AddWall(0);
    struct Case {
        LONG x, y;
    } cases[] = {{0, 0}, {100, 50}, {199, 99}, {37, 80}};
    for (const Case& c : cases) {
        float p[3], n[3];
        ASSERT_EQ(S_OK, Pick(c.x, c.y, p, n));
        // At distance 10 the view is 20 high and 40 wide.
        const float expected[3] = {float(((c.x + 0.5) / 200 * 2 - 1) * 20), float((1 - (c.y + 0.5) / 100 * 2) * 10), 0};
        EXPECT_VEC3_NEAR(p, expected, kTol) << c.x << ", " << c.y;
        EXPECT_VEC3_NEAR(n, rt::V3(0, 0, -1), 1e-6);
    }
}

TEST_F(PickTest, OrthographicRaysAreParallelToTheViewDirection) {
    ASSERT_EQ(S_OK, host.SetWindowSize(200, 100));
    host.SetProjection(Projection::Orthographic);
    ASSERT_EQ(S_OK, host.SetOrthoHeight(10));
    AddWall(-30);  // far behind the target: only the height sets the position
    struct Case {
        LONG x, y;
    } cases[] = {{0, 0}, {100, 50}, {199, 99}};
    for (const Case& c : cases) {
        float p[3], n[3];
        ASSERT_EQ(S_OK, Pick(c.x, c.y, p, n));
        const float expected[3] = {float(((c.x + 0.5) / 200 * 2 - 1) * 10), float((1 - (c.y + 0.5) / 100 * 2) * 5), -30};
        EXPECT_VEC3_NEAR(p, expected, kTol) << c.x << ", " << c.y;
    }
}

// Whichever way a triangle is wound, its normal comes back facing away from the viewer.
TEST_F(PickTest, NormalPointsAwayFromTheViewer) {
    rt::SetPose(host, rt::V3(0, 10, 0), rt::V3(0, 0, 0), rt::V3(0, 0, -1));  // looking down
    for (bool bFlip : {false, true}) {
        host.Scene().Clear();
        const float a[3] = {-5, 0, -5}, b[3] = {5, 0, -5}, c[3] = {5, 0, 5}, d[3] = {-5, 0, 5};
        if (bFlip)
            ASSERT_EQ(S_OK, host.Scene().AddQuad(a, d, c, b));
        else
            ASSERT_EQ(S_OK, host.Scene().AddQuad(a, b, c, d));
        float p[3], n[3];
        ASSERT_EQ(S_OK, Pick(37, 151, p, n));
        EXPECT_NEAR(0.0, p[1], 1e-6);
        EXPECT_VEC3_NEAR(n, rt::V3(0, -1, 0), 1e-6) << bFlip;
    }
    // From below, the same ground reports +y.
    rt::SetPose(host, rt::V3(0, -10, 0), rt::V3(0, 0, 0), rt::V3(0, 0, -1));
    float p[3], n[3];
    ASSERT_EQ(S_OK, Pick(100, 100, p, n));
    EXPECT_VEC3_NEAR(n, rt::V3(0, 1, 0), 1e-6);
}

TEST_F(PickTest, NearestSurfaceWinsAndSurfacesBehindDoNotCount) {
    AddWall(-5);
    AddWall(2);
    AddWall(20);  // behind the eye at z = 10
    float p[3], n[3];
    ASSERT_EQ(S_OK, Pick(100, 100, p, n));
    EXPECT_NEAR(2.0, p[2], 1e-6);
    // Orthographic rays start at the eye's plane as well.
    host.SetProjection(Projection::Orthographic);
    ASSERT_EQ(S_OK, Pick(3, 190, p, n));
    EXPECT_NEAR(2.0, p[2], 1e-6);
}

TEST_F(PickTest, MissFailsAndWritesNothing) {
    float p[3], n[3];
    vt::Fill(p, 3);
    vt::Fill(n, 3);
    EXPECT_EQ(E_FAIL, Pick(100, 100, p, n));  // empty scene
    ASSERT_EQ(S_OK, host.Scene().AddBox(rt::V3(50, 50, -1), rt::V3(51, 51, 1)));
    EXPECT_EQ(E_FAIL, Pick(100, 100, p, n));  // off to the side
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vt::kSentinel, p[i]);
        EXPECT_EQ(vt::kSentinel, n[i]);
    }
    const POINT pt{100, 100};
    EXPECT_EQ(E_POINTER, view->Pick(nullptr, p, n));
    EXPECT_EQ(E_POINTER, view->Pick(&pt, nullptr, n));
    EXPECT_EQ(E_POINTER, view->Pick(&pt, p, nullptr));
}

// A ray cast the way a component does it: aim the target along the ray, pick the centre, restore.
TEST_F(PickTest, AimedCentrePickFollowsTheRay) {
    ASSERT_EQ(S_OK, host.Scene().AddHeightfield(-50, -50, 1, 1, 100, 100, [](float, float) { return -3.0f; }));
    ComPtr<IHostCameraFrame> frame = rt::FrameOf(host);
    const rt::Pose before = rt::PoseOf(host);
    float eye[3];
    ASSERT_EQ(S_OK, frame->GetEye(eye));
    ASSERT_EQ(S_OK, frame->SetTarget(eye[0] + 0.02f, eye[1] - 0.98f, eye[2] + 0.02f));
    float p[3], n[3];
    ASSERT_EQ(S_OK, Pick(100, 100, p, n));
    ASSERT_EQ(S_OK, frame->SetTarget(0, 0, 0));
    EXPECT_EQ(before, rt::PoseOf(host));
    EXPECT_NEAR(-3.0, p[1], 1e-5);
    EXPECT_VEC3_NEAR(n, rt::V3(0, -1, 0), 1e-6);
    // The hit lies on the aimed ray within half a pixel's angle.
    const double dist = std::sqrt((p[0] - eye[0]) * (p[0] - eye[0]) + (p[1] - eye[1]) * (p[1] - eye[1]) +
                                  (p[2] - eye[2]) * (p[2] - eye[2]));
    EXPECT_NEAR(3.0 / 0.98 * std::sqrt(0.02 * 0.02 * 2 + 0.98 * 0.98), dist, 0.1);
}

TEST_F(PickTest, BoundingBoxFollowsUpdateBBox) {
    float lo[3], hi[3];
    ASSERT_EQ(S_OK, view->UpdateBBox());
    ASSERT_EQ(S_OK, view->GetBBox(lo, hi));
    EXPECT_VEC3_NEAR(lo, rt::V3(FLT_MAX, FLT_MAX, FLT_MAX), 0.0);
    EXPECT_VEC3_NEAR(hi, rt::V3(-FLT_MAX, -FLT_MAX, -FLT_MAX), 0.0);
    ASSERT_EQ(S_OK, host.Scene().AddBox(rt::V3(-1, 2, -3), rt::V3(4, 5, 6)));
    ASSERT_EQ(S_OK, host.Scene().AddQuad(rt::V3(0, 0, 0), rt::V3(10, 0, 0), rt::V3(10, 1, 0), rt::V3(0, 1, 0)));
    ASSERT_EQ(S_OK, view->GetBBox(lo, hi));
    EXPECT_VEC3_NEAR(lo, rt::V3(FLT_MAX, FLT_MAX, FLT_MAX), 0.0);  // not yet updated
    ASSERT_EQ(S_OK, view->UpdateBBox());
    ASSERT_EQ(S_OK, view->GetBBox(lo, hi));
    EXPECT_VEC3_NEAR(lo, rt::V3(-1, 0, -3), 0.0);
    EXPECT_VEC3_NEAR(hi, rt::V3(10, 5, 6), 0.0);
    EXPECT_EQ(E_POINTER, view->GetBBox(nullptr, hi));
}

}  // namespace
