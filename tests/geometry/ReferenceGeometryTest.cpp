// The view queries against the reference host's real camera and scene.
#include <cmath>

#include "BoundFixture.h"
#include "reference/ReferenceHost.h"

namespace {

class OnReferenceHost : public ::testing::Test {
protected:
    void SetUp() override {
        v = vt::CreateVantor();
        ASSERT_TRUE(v);
        utils = vt::Query<INavUtils>(v);
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
    }
    void TearDown() override {
        utils = nullptr;
        v = nullptr;
        // The object holds references on the host, so the counts mean something only once both
        // pointers above are released. Together they catch a reference never given back and one
        // given back twice.
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
    }
    // A failed ASSERT returns from this helper only; the calling test carries on.
    void SetCamera(V3 eye, V3 target, V3 up) { ASSERT_EQ(S_OK, host.SetCamera(eye, target, up)); }

    // Declared first, so it is destroyed last, after the pointers to the object that refers to it.
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<INavUtils> utils;
};

TEST_F(OnReferenceHost, ViewAxesComeBackAsTheCameraAxesInWorldSpace) {
    // This up vector is not perpendicular to the line of sight, so the camera's real up axis
    // differs from it and the test must compare with the basis, not with the arguments.
    SetCamera(V3(3, 4, 5), V3(-1, 0.5f, 2), V3(0.2f, 1, -0.1f));
    const refhost::ViewBasis b = host.Camera().Basis();
    const refhost::DVec3 axes[3] = {b.right, b.up, b.back};
    for (int k = 0; k < 3; ++k) {
        float in[3] = {k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f};
        float out[3];
        ASSERT_EQ(S_OK, utils->RotateVectorAboutViewMatrix(in, out));
        const float expected[3] = {static_cast<float>(axes[k].x), static_cast<float>(axes[k].y), static_cast<float>(axes[k].z)};
        EXPECT_VEC3_NEAR(out, expected, 1e-6) << "view axis " << k;
    }
    // Back is the direction from the target to the eye.
    float back[3] = {0, 0, 1}, eye[3], target[3], d[3];
    // In place. Eye minus target is (4, 3.5, 3), of length about 6.10, so back should be near
    // (0.655, 0.573, 0.492).
    ASSERT_EQ(S_OK, utils->RotateVectorAboutViewMatrix(back, back));
    host.GetEye(eye);
    host.GetTarget(target);
    ASSERT_EQ(S_OK, utils->VectorSubtract(eye, target, d));
    ASSERT_EQ(S_OK, utils->VectorNormalize(d, d));
    EXPECT_VEC3_NEAR(back, d, 1e-6);
    // What the binding itself holds; a camera or frame kept by one of the queries would raise it.
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(OnReferenceHost, RayIntersectMeasuresFromTheEyeAndRestoresTheTarget) {
    // A wall in the plane x = -2; the camera on +x looks at the origin.
    const float a[3] = {-2, -50, -50}, b[3] = {-2, 50, -50}, c[3] = {-2, 50, 50}, d[3] = {-2, -50, 50};
    ASSERT_EQ(S_OK, host.Scene().AddQuad(a, b, c, d));
    ASSERT_EQ(S_OK, host.SetWindowSize(201, 201));  // pixel (100, 100) is the exact centre
    SetCamera(V3(10, 0, 0), V3(0, 0, 0), V3(0, 1, 0));
    float up0[3];
    host.GetUp(up0);

    // The eye is 12 units from the wall. In the last row the view ray (1, 0, -1) is (-1, 0, -1) in
    // world space, so it moves 12 along -z while crossing 12 in x and travels 12 * sqrt(2).
    struct Case {
        V3 ray;
        float dist;
        V3 point;
    } cases[] = {
        {V3(0, 0, -1), 12, V3(-2, 0, 0)},
        {V3(0, 0, -5), 12, V3(-2, 0, 0)},                         // the ray's length does not matter
        {V3(1, 0, -1), 12 * std::sqrt(2.0f), V3(-2, 0, -12)},     // view x is world -z here
    };
    for (const Case& cs : cases) {
        float ray[3] = {cs.ray[0], cs.ray[1], cs.ray[2]};
        float point[3], normal[3], dist = -1;
        EXPECT_EQ(S_OK, utils->RayIntersect(100, 100, ray, point, normal, &dist));
        EXPECT_NEAR(cs.dist, dist, 1e-4);
        EXPECT_VEC3_NEAR(point, cs.point, 1e-4);
        float t[3], e[3], up[3];
        host.GetTarget(t);
        host.GetEye(e);
        host.GetUp(up);
        // Zero tolerance: the target must be put back exactly, not recomputed. Were it left at the
        // aim point, the next row would start from a turned camera.
        EXPECT_VEC3_NEAR(t, V3(0, 0, 0), 0.0);
        EXPECT_VEC3_NEAR(e, V3(10, 0, 0), 0.0);
        EXPECT_VEC3_NEAR(up, up0, 1e-6);
    }
    // Away from the wall: nothing hit, target still restored.
    float ray[3] = {0, 0, 1}, point[3], normal[3] = {1, 1, 1}, dist = -1;
    EXPECT_TRUE(FAILED(utils->RayIntersect(100, 100, ray, point, normal, &dist)));
    EXPECT_EQ(0.0f, dist);
    EXPECT_VEC3_NEAR(normal, V3(0, 0, 0), 0.0);
    float t[3];
    host.GetTarget(t);
    EXPECT_VEC3_NEAR(t, V3(0, 0, 0), 0.0);
    EXPECT_EQ(3, host.LiveReferences());
}

TEST_F(OnReferenceHost, ExtentsAndBoundsOfARealView) {
    const float lo[3] = {0, 0, 0}, hi[3] = {2, 3, 6};
    ASSERT_EQ(S_OK, host.Scene().AddBox(lo, hi));
    float c[3], r = 0;
    ASSERT_EQ(S_OK, utils->GetBBoxData(c, &r));
    EXPECT_VEC3_NEAR(c, V3(1, 1.5f, 3), 1e-6);
    // The full diagonal, not half of it: sqrt(4 + 9 + 36) = 7.
    EXPECT_FLOAT_EQ(7.0f, r);

    ASSERT_EQ(S_OK, host.SetWindowSize(300, 200));
    ASSERT_EQ(S_OK, host.SetFieldOfView(90));
    float ext[3];
    ASSERT_EQ(S_OK, utils->GetScreenExtents(ext));
    // The extents are minus the width, the height and the distance. At 90 degrees the height is 2
    // * 10 * tan(45) = 20, and the 300 x 200 window makes the width 1.5 times that.
    EXPECT_VEC3_NEAR(ext, V3(-30, 20, 10), 1e-4);
    host.SetProjection(refhost::Projection::Orthographic);
    ASSERT_EQ(S_OK, host.SetOrthoHeight(8));
    ASSERT_EQ(S_OK, host.SetWindowSize(400, 200));
    ASSERT_EQ(S_OK, utils->GetScreenExtents(ext));
    // Orthographic height is used as it is, whatever the distance: 8 high, times the aspect of 2,
    // is 16 wide.
    EXPECT_VEC3_NEAR(ext, V3(-16, 8, 10), 1e-5);

    INT code = -1;
    // Looking straight down with world -z up, which is code 5.
    SetCamera(V3(0, 10, 0), V3(0, 0, 0), V3(0, 0, -1));
    ASSERT_EQ(S_OK, utils->GetCurrentUpAxis(&code));
    EXPECT_EQ(5, code);
    EXPECT_EQ(3, host.LiveReferences());
}

}  // namespace
