// The reference host's camera through IHostCamera and IHostCameraFrame.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "RefTestUtil.h"

using refhost::CCameraModel;
using refhost::CReferenceHost;
using refhost::Projection;

namespace {

// Drives the host's camera through two interfaces, one that moves it and one that reads and sets
// its frame, and checks the resulting pose. The fixture gives a test its own host in the default
// pose, which many tests replace with rt::SetPose before acting. Results are read back through the
// getters, or captured whole as an rt::Pose and compared exactly where a call must change nothing.
// A random run at the end checks the camera's invariants after each call: a valid model, eye apart
// from target, a finite positive distance, and a unit up perpendicular to a unit view direction.
constexpr double kTol = 1e-5;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = rt::CameraOf(host);
        frame = rt::FrameOf(host);
    }
    void TearDown() override {
        // The fixture's own pointers must go first, since each still holds a reference that
        // LiveReferences would count.
        camera.Reset();
        frame.Reset();
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
    }
    // A failed ASSERT here returns only from this helper, so the test goes on with v possibly
    // unwritten; the failure is still recorded.
    void Eye(float* v) { ASSERT_EQ(S_OK, frame->GetEye(v)); }
    void Target(float* v) { ASSERT_EQ(S_OK, frame->GetTarget(v)); }
    void Up(float* v) { ASSERT_EQ(S_OK, frame->GetUp(v)); }

    // Declared before the pointers so that it is destroyed after them, as members are destroyed in
    // reverse order.
    CReferenceHost host;
    ComPtr<IHostCamera> camera;
    ComPtr<IHostCameraFrame> frame;
};

TEST_F(CameraTest, DefaultPose) {
    float eye[3], target[3], up[3], d;
    Eye(eye);
    Target(target);
    Up(up);
    // The view runs along -z with +y up, so view axes and world axes coincide. Later tests that
    // set no pose rely on these numbers.
    const float e[3] = {0, 0, 10}, t[3] = {0, 0, 0}, u[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(eye, e, 0.0);
    EXPECT_VEC3_NEAR(target, t, 0.0);
    EXPECT_VEC3_NEAR(up, u, 0.0);
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_EQ(10.0f, d);
    float aspect;
    ASSERT_EQ(S_OK, frame->GetAspect(&aspect));
    EXPECT_EQ(1.0f, aspect);
}

// The matrix columns are the view axes in world space: right, up, back (target toward eye).
TEST_F(CameraTest, MatrixLayoutHoldsViewAxesInWorldSpace) {
    // Each row gives a pose and the axes it must produce, with right = up x back. In the second
    // row up (0, 1, 0) x back (1, 0, 0) gives right (0, 0, -1).
    struct Case {
        float eye[3], target[3], up[3];
        float right[3], upAxis[3], back[3];
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 10, 0}, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 2, 3}, {1, 2, -7}, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  // rolled: up = +x
    };
    for (const Case& c : cases) {
        rt::SetPose(host, c.eye, c.target, c.up);
        float m[16];
        ASSERT_EQ(S_OK, frame->GetMatrix(m));
        // An axis is spread over three rows, so its components are four elements apart.
        const float right[3] = {m[0], m[4], m[8]}, up[3] = {m[1], m[5], m[9]}, back[3] = {m[2], m[6], m[10]};
        EXPECT_VEC3_NEAR(right, c.right, kTol);
        EXPECT_VEC3_NEAR(up, c.upAxis, kTol);
        EXPECT_VEC3_NEAR(back, c.back, kTol);
        // The rest makes it the world-to-view transform: the eye maps to the origin.
        for (int k = 0; k < 3; ++k) {
            // The point multiplies as a row vector, so m[12 + k] must be minus the eye's
            // projection on axis k. In the first case the back axis gives 1 * 10 + m[14] = 0, so
            // m[14] is -10.
            const double v = m[k] * c.eye[0] + m[4 + k] * c.eye[1] + m[8 + k] * c.eye[2] + m[12 + k];
            EXPECT_NEAR(0.0, v, kTol);
        }
        // A last column of 0, 0, 0, 1 keeps w at 1, so the transform is purely affine.
        EXPECT_EQ(0.0f, m[3]);
        EXPECT_EQ(0.0f, m[7]);
        EXPECT_EQ(0.0f, m[11]);
        EXPECT_EQ(1.0f, m[15]);
    }
}

TEST_F(CameraTest, MatrixOfAGeneralPoseIsRightHandedAndOrthonormal) {
    // This up is not perpendicular to the view: its dot product with target - eye is -4.6. The
    // matrix can only be orthonormal if the host removes that part and normalises the rest.
    const float eye[3] = {3, 4, 5}, target[3] = {-1, 0.5f, 2}, up[3] = {0.2f, 1, 0.1f};
    rt::SetPose(host, eye, target, up);
    float m[16], dir[3];
    ASSERT_EQ(S_OK, frame->GetMatrix(m));
    ASSERT_EQ(S_OK, camera->GetViewDirection(dir));
    const float x[3] = {m[0], m[4], m[8]}, y[3] = {m[1], m[5], m[9]}, z[3] = {m[2], m[6], m[10]};
    EXPECT_NEAR(1.0, rt::Len3(x), kTol);
    EXPECT_NEAR(1.0, rt::Len3(y), kTol);
    EXPECT_NEAR(1.0, rt::Len3(z), kTol);
    EXPECT_NEAR(0.0, rt::Dot3(x, y), kTol);
    EXPECT_NEAR(0.0, rt::Dot3(y, z), kTol);
    // x cross y must give z; a left-handed basis would give -z. This also settles that x and z are
    // perpendicular, which is not tested separately.
    const float cross[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    EXPECT_VEC3_NEAR(cross, z, kTol);
    const float minusDir[3] = {-dir[0], -dir[1], -dir[2]};
    EXPECT_VEC3_NEAR(z, minusDir, kTol);
    // Turning both x and y around would still pass the cross product, so this pins y to the side
    // of the requested up.
    EXPECT_GT(rt::Dot3(y, up), 0.0);
    // GetUp reports the orthogonalised unit vector, the same as the matrix's second column, and
    // not the vector that was passed in.
    float reportedUp[3];
    Up(reportedUp);
    EXPECT_VEC3_NEAR(reportedUp, y, kTol);
}

// Right-handed: a positive angle about +y (view) carries the eye from +z toward +x.
TEST_F(CameraTest, RotationsAreRightHanded) {
    float eye[3], target[3], up[3];
    // Angles are in degrees. The target is the pivot, so the eye swings from (0, 0, 10) to (10, 0,
    // 0), while up lies on the axis and stays.
    ASSERT_EQ(S_OK, camera->RotateAboutTarget(0, 1, 0, 90));
    Eye(eye);
    Up(up);
    const float e1[3] = {10, 0, 0}, u1[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(eye, e1, kTol);
    EXPECT_VEC3_NEAR(up, u1, kTol);

    // Each rotation starts again from the default pose, so the expected numbers do not depend on
    // the one before.
    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    ASSERT_EQ(S_OK, camera->RotateAboutEye(2, 0, 0, 90));  // tilt up about view x; axis length does not matter
    Eye(eye);
    Target(target);
    Up(up);
    const float e2[3] = {0, 0, 10}, t2[3] = {0, 10, 10}, u2[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(eye, e2, kTol);
    EXPECT_VEC3_NEAR(target, t2, kTol);
    EXPECT_VEC3_NEAR(up, u2, kTol);

    rt::SetPose(host, rt::V3(0, 0, 10), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    // Only the up turns: (0, 0, -1) x (0, 1, 0) = (1, 0, 0), so a positive roll leans the top of
    // the camera toward its right.
    ASSERT_EQ(S_OK, camera->Roll(90));  // about the view direction (0, 0, -1)
    Up(up);
    const float u3[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(up, u3, kTol);
}

TEST_F(CameraTest, OrbitOfFullTurnInStepsReturnsTheEye) {
    const float eye0[3] = {3, 4, 5}, target0[3] = {1, -1, 0.5f}, up0[3] = {0, 1, 0};
    const float axes[][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.3f, -0.7f, 0.2f}};
    for (const auto& a : axes) {
        rt::SetPose(host, eye0, target0, up0);
        float upBefore[3];
        // Read back after SetPose because up0 is not perpendicular to this view, so the host
        // reports a different vector from the one given.
        Up(upBefore);
        // 72 steps of 5 degrees make 360. The axis is in view space, which turns with the camera,
        // but a rotation leaves its own axis in place, so the steps all turn about the same world
        // line.
        for (int i = 0; i < 72; ++i) ASSERT_EQ(S_OK, camera->RotateAboutTarget(a[0], a[1], a[2], 5.0f));
        float eye[3], target[3], up[3];
        Eye(eye);
        Target(target);
        Up(up);
        // The eye picks up rounding over the steps and gets a wider tolerance; the target is the
        // pivot and must not move at all.
        EXPECT_VEC3_NEAR(eye, eye0, 1e-4);
        EXPECT_VEC3_NEAR(target, target0, 0.0);
        EXPECT_VEC3_NEAR(up, upBefore, 1e-5);
    }
}

// A zero axis has no direction to normalise, yet it counts as a rotation by nothing and succeeds.
// The final comparison is exact, so even a harmless recomputation that altered a last bit would
// fail.
TEST_F(CameraTest, ZeroAxisOrZeroAngleChangesNothing) {
    const rt::Pose before = rt::PoseOf(host);
    EXPECT_EQ(S_OK, camera->RotateAboutTarget(0, 0, 0, 30));
    EXPECT_EQ(S_OK, camera->RotateAboutTarget(1, 0, 0, 0));
    EXPECT_EQ(S_OK, camera->RotateAboutEye(0, 0, 0, 30));
    EXPECT_EQ(S_OK, camera->RotateAboutEye(0, 1, 0, 0));
    EXPECT_EQ(S_OK, camera->Roll(0));
    EXPECT_EQ(before, rt::PoseOf(host));
}

TEST_F(CameraTest, TranslateMovesEyeAndTargetByTheViewSpaceVector) {
    // Looking along -x: view x is world -z, view z (backward) is world +x.
    rt::SetPose(host, rt::V3(10, 0, 0), rt::V3(0, 0, 0), rt::V3(0, 1, 0));
    // The offset is 1 * (0, 0, -1) + 2 * (0, 1, 0) + 3 * (1, 0, 0) = (3, 2, -1). Eye and target
    // both take it, so the distance stays 10.
    ASSERT_EQ(S_OK, camera->Translate(1, 2, 3));
    float eye[3], target[3], d;
    Eye(eye);
    Target(target);
    const float e[3] = {13, 2, -1}, t[3] = {3, 2, -1};
    EXPECT_VEC3_NEAR(eye, e, kTol);
    EXPECT_VEC3_NEAR(target, t, kTol);
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_NEAR(10.0, d, kTol);
}

TEST_F(CameraTest, DistanceSettersMoveOnePointAlongTheViewLine) {
    const float eye0[3] = {0, 3, 4}, target0[3] = {0, 0, 0}, up0[3] = {0, 1, 0};
    rt::SetPose(host, eye0, target0, up0);  // distance 5
    float eye[3], target[3], d;
    // SetDistance moves the eye and keeps the target: (0, 3, 4) has length 5, so distance 10
    // doubles it to (0, 6, 8).
    ASSERT_EQ(S_OK, camera->SetDistance(10));
    Eye(eye);
    Target(target);
    const float e[3] = {0, 6, 8};
    EXPECT_VEC3_NEAR(eye, e, kTol);
    EXPECT_VEC3_NEAR(target, target0, 0.0);

    // SetTargetDistance does the reverse and keeps the eye: (0, 6, 8) - 5 * (0, 0.6, 0.8) = (0, 3,
    // 4).
    ASSERT_EQ(S_OK, camera->SetTargetDistance(5));
    Eye(eye);
    Target(target);
    const float t[3] = {0, 3, 4};
    EXPECT_VEC3_NEAR(eye, e, 0.0);
    EXPECT_VEC3_NEAR(target, t, kTol);
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_NEAR(5.0, d, kTol);
}

TEST_F(CameraTest, FitSphereBacksOffAlongTheViewDirection) {
    // The distance is radius / sin(half angle), because the edge rays touch the sphere as
    // tangents; tan would leave the eye too close. The smaller half angle decides. The rows give
    // about 2.83, 4 and 7.21; in the last, the aspect of 0.5 narrows the horizontal half angle to
    // about 16.1 degrees.
    struct Case {
        LONG w, h;
        float fov;
        double expectedDistance;  // for radius 2
    } cases[] = {
        {200, 200, 90, 2.0 / std::sin(M_PI / 4)},
        {400, 200, 60, 2.0 / std::sin(M_PI / 6)},                                     // vertical half angle is smaller
        {100, 200, 60, 2.0 / std::sin(std::atan(std::tan(M_PI / 6) * 0.5))},  // horizontal half angle is smaller
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, host.SetWindowSize(c.w, c.h));
        ASSERT_EQ(S_OK, host.SetFieldOfView(c.fov));
        // The start pose looks along -z but past the sphere, so the fit has to move the target to
        // the centre while keeping the direction.
        rt::SetPose(host, rt::V3(5, 5, 5), rt::V3(5, 5, -5), rt::V3(0, 1, 0));
        ASSERT_EQ(S_OK, camera->FitSphere(1, 2, 3, 2));
        float eye[3], target[3], dir[3];
        Eye(eye);
        Target(target);
        ASSERT_EQ(S_OK, camera->GetViewDirection(dir));
        // Despite its name, back holds the expected view direction, which points from eye to
        // target.
        const float centre[3] = {1, 2, 3}, back[3] = {0, 0, -1};
        const float e[3] = {1, 2, static_cast<float>(3 + c.expectedDistance)};
        EXPECT_VEC3_NEAR(target, centre, 0.0);
        EXPECT_VEC3_NEAR(eye, e, kTol * 10);
        EXPECT_VEC3_NEAR(dir, back, kTol);
    }
}

TEST_F(CameraTest, FitSphereInOrthographicSetsTheHeightToFit) {
    host.SetProjection(Projection::Orthographic);
    ASSERT_EQ(S_OK, camera->FitSphere(0, 0, 0, 3));
    // The height is the diameter, 2 * 3 = 6, since the default window is square.
    EXPECT_FLOAT_EQ(6.0f, host.GetOrthoHeight());
    ASSERT_EQ(S_OK, host.SetWindowSize(100, 200));  // narrow: the width limits
    ASSERT_EQ(S_OK, camera->FitSphere(0, 0, 0, 3));
    // With an aspect of 0.5 the visible width is half the height, so a width of 6 needs a height
    // of 12.
    EXPECT_FLOAT_EQ(12.0f, host.GetOrthoHeight());
    EXPECT_GT(host.GetDistance(), 3.0f);  // the eye stays outside the sphere
}

TEST_F(CameraTest, SetEyeSetTargetSetUp) {
    float v[3];
    ASSERT_EQ(S_OK, frame->SetEye(1, 2, 3));
    Eye(v);
    EXPECT_VEC3_NEAR(v, rt::V3(1, 2, 3), 0.0);
    ASSERT_EQ(S_OK, frame->SetTarget(1, 2, -7));
    Target(v);
    EXPECT_VEC3_NEAR(v, rt::V3(1, 2, -7), 0.0);
    // The view is along -z here, so the z part of the up is dropped and (0, 0.5, 0) is normalised
    // to (0, 1, 0).
    ASSERT_EQ(S_OK, frame->SetUp(0, 0.5f, 0.5f));  // not orthogonal: reported orthogonalised
    Up(v);
    EXPECT_VEC3_NEAR(v, rt::V3(0, 1, 0), kTol);
    ASSERT_EQ(S_OK, frame->SetUp(-3, 0, 0));
    Up(v);
    EXPECT_VEC3_NEAR(v, rt::V3(-1, 0, 0), kTol);
}

// Aiming the camera elsewhere and back (as a ray cast does) restores the frame exactly.
TEST_F(CameraTest, AimingAwayAndBackKeepsTheRoll) {
    const float eye0[3] = {1, 2, 3}, target0[3] = {4, 1, -5}, up0[3] = {0.1f, 1, 0.2f};
    rt::SetPose(host, eye0, target0, up0);
    const rt::Pose before = rt::PoseOf(host);
    // The aims include straight down, straight up and one close to down, where an up near +y keeps
    // little or nothing once its part along the view is removed.
    const float aims[][3] = {{0.3f, -0.2f, 0.5f}, {0.02f, -0.98f, 0.02f}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (const auto& a : aims) {
        ASSERT_EQ(S_OK, frame->SetTarget(eye0[0] + a[0], eye0[1] + a[1], eye0[2] + a[2]));
        float up[3], dir[3];
        Up(up);
        ASSERT_EQ(S_OK, camera->GetViewDirection(dir));
        // Even while aimed away, the up must be a usable unit vector perpendicular to the view.
        EXPECT_NEAR(0.0, rt::Dot3(up, dir), kTol);
        EXPECT_NEAR(1.0, rt::Len3(up), kTol);
        ASSERT_EQ(S_OK, frame->SetTarget(target0[0], target0[1], target0[2]));
        // The match is exact, not within a tolerance, so repeated ray casts cannot make the camera
        // drift.
        EXPECT_EQ(before, rt::PoseOf(host));
    }
}

// Looking straight along the up vector carries the up over by the turn of the view.
TEST_F(CameraTest, ViewDirectionOntoUpCarriesTheUpAlong) {
    // The new direction (0, -1, 0) is opposite to the up, so projecting the old up would leave a
    // zero vector. The turn that takes (0, 0, -1) to (0, -1, 0) also takes the up (0, 1, 0) to (0,
    // 0, -1).
    ASSERT_EQ(S_OK, frame->SetTarget(0, -5, 10));  // from (0, 0, 10) straight down
    float up[3];
    Up(up);
    EXPECT_VEC3_NEAR(up, rt::V3(0, 0, -1), kTol);  // the top of the screen faces the old view direction
    ASSERT_EQ(S_OK, frame->SetTarget(0, 0, 0));
    Up(up);
    EXPECT_VEC3_NEAR(up, rt::V3(0, 1, 0), kTol);
}

TEST_F(CameraTest, UpParallelToTheViewIsRefused) {
    const rt::Pose before = rt::PoseOf(host);
    // An up along the view in either sense leaves the roll undefined, so the call changes nothing.
    // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK to notice the refusal; a zero
    // vector is an outright E_INVALIDARG.
    EXPECT_EQ(S_FALSE, frame->SetUp(0, 0, -1));
    EXPECT_EQ(S_FALSE, frame->SetUp(0, 0, 4));
    EXPECT_EQ(E_INVALIDARG, frame->SetUp(0, 0, 0));
    EXPECT_EQ(before, rt::PoseOf(host));
    // A nudge off the pole is accepted.
    EXPECT_EQ(S_OK, frame->SetUp(0.0001f, 0.0001f, 1));
    float up[3];
    Up(up);
    // Without its z part the nudge is (0.0001, 0.0001, 0), which normalises to 0.7071 in x and y.
    EXPECT_VEC3_NEAR(up, rt::V3(0.70710678f, 0.70710678f, 0), 1e-4);
}

// Eye and target are never allowed to meet; each setter keeps them apart along the old view line.
TEST_F(CameraTest, EyeAndTargetNeverCoincide) {
    float eye[3], target[3], dir[3], d;
    // The call succeeds but leaves a small gap, so the view direction can still be computed and
    // keeps its old value.
    ASSERT_EQ(S_OK, frame->SetTarget(0, 0, 10));  // onto the eye
    Eye(eye);
    Target(target);
    ASSERT_EQ(S_OK, camera->GetDistance(&d));
    EXPECT_GT(d, 0.0f);
    EXPECT_LT(d, 1e-4f);
    EXPECT_LT(target[2], eye[2]);  // still in front, along -z
    ASSERT_EQ(S_OK, camera->GetViewDirection(dir));
    EXPECT_VEC3_NEAR(dir, rt::V3(0, 0, -1), kTol);

    // Moves the target well away again, so the next step has a clear view line along z to fall
    // back on.
    ASSERT_EQ(S_OK, frame->SetTarget(0, 0, 0));
    ASSERT_EQ(S_OK, frame->SetEye(0, 0, 0));  // onto the target
    Eye(eye);
    Target(target);
    EXPECT_GT(eye[2], target[2]);

    // Zero, negative and vanishingly small distances are accepted but must neither merge the
    // points nor swap them, which would reverse the view.
    for (float dist : {0.0f, -5.0f, 1e-30f}) {
        ASSERT_EQ(S_OK, frame->SetEye(0, 0, 10));
        ASSERT_EQ(S_OK, camera->SetDistance(dist));
        Eye(eye);
        Target(target);
        EXPECT_GT(eye[2], target[2]) << dist;
        ASSERT_EQ(S_OK, camera->SetTargetDistance(dist));
        Eye(eye);
        Target(target);
        EXPECT_GT(eye[2], target[2]) << dist;
    }
    // Far from the origin the points still differ as floats.
    ASSERT_EQ(S_OK, frame->SetEye(1e6f, 0, 10));
    ASSERT_EQ(S_OK, frame->SetTarget(1e6f, 0, 0));
    ASSERT_EQ(S_OK, camera->SetDistance(0));
    Eye(eye);
    Target(target);
    // One differing component is enough. Neighbouring floats near 1e6 are 0.0625 apart, so a tiny
    // gap could round away in a large coordinate.
    EXPECT_FALSE(eye[0] == target[0] && eye[1] == target[1] && eye[2] == target[2]);
}

// Every call refuses non-finite numbers with E_INVALIDARG and changes nothing.
TEST_F(CameraTest, NonFiniteInputIsRefused) {
    const rt::Pose before = rt::PoseOf(host);
    // NaN needs its own check, as it makes ordered comparisons such as x <= 0 false and would slip
    // through a plain range test.
    for (float bad : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(E_INVALIDARG, camera->RotateAboutTarget(bad, 0, 0, 10));
        EXPECT_EQ(E_INVALIDARG, camera->RotateAboutTarget(0, 1, 0, bad));
        EXPECT_EQ(E_INVALIDARG, camera->RotateAboutEye(0, bad, 0, 10));
        EXPECT_EQ(E_INVALIDARG, camera->RotateAboutEye(1, 0, 0, bad));
        EXPECT_EQ(E_INVALIDARG, camera->Translate(0, 0, bad));
        EXPECT_EQ(E_INVALIDARG, camera->SetDistance(bad));
        EXPECT_EQ(E_INVALIDARG, camera->SetTargetDistance(bad));
        EXPECT_EQ(E_INVALIDARG, camera->Roll(bad));
        EXPECT_EQ(E_INVALIDARG, camera->FitSphere(bad, 0, 0, 1));
        EXPECT_EQ(E_INVALIDARG, camera->FitSphere(0, 0, 0, bad));
        EXPECT_EQ(E_INVALIDARG, frame->SetTarget(0, bad, 0));
        EXPECT_EQ(E_INVALIDARG, frame->SetEye(bad, 0, 0));
        EXPECT_EQ(E_INVALIDARG, frame->SetUp(0, 0, bad));
        EXPECT_EQ(E_INVALIDARG, host.SetFieldOfView(bad));
        EXPECT_EQ(E_INVALIDARG, host.SetOrthoHeight(bad));
    }
    EXPECT_EQ(E_INVALIDARG, camera->FitSphere(0, 0, 0, -1));
    // The field of view must lie strictly between 0 and 180 degrees: the tangent of its half is 0
    // at one end and unbounded at the other.
    EXPECT_EQ(E_INVALIDARG, host.SetFieldOfView(0));
    EXPECT_EQ(E_INVALIDARG, host.SetFieldOfView(180));
    EXPECT_EQ(E_INVALIDARG, host.SetOrthoHeight(0));
    EXPECT_EQ(E_INVALIDARG, host.SetOrthoHeight(-2));
    // Results beyond float range are refused too.
    EXPECT_EQ(E_INVALIDARG, camera->Translate(0, 0, FLT_MAX));
    // The radius itself is finite, but the distance needed to fit it in perspective is larger than
    // FLT_MAX.
    EXPECT_EQ(E_INVALIDARG, camera->FitSphere(0, 0, 0, FLT_MAX));
    // One comparison covers all the refusals above, including those of the host's setters, because
    // Pose also holds the field of view and the ortho height.
    EXPECT_EQ(before, rt::PoseOf(host));
}

TEST_F(CameraTest, NullOutPointersAreRefused) {
    EXPECT_EQ(E_POINTER, camera->GetViewDirection(nullptr));
    EXPECT_EQ(E_POINTER, camera->GetDistance(nullptr));
    EXPECT_EQ(E_POINTER, camera->GetFrame(nullptr));
    EXPECT_EQ(E_POINTER, camera->GetState(nullptr));
    EXPECT_EQ(E_POINTER, frame->GetMatrix(nullptr));
    EXPECT_EQ(E_POINTER, frame->GetAspect(nullptr));
    EXPECT_EQ(E_POINTER, frame->GetEye(nullptr));
    EXPECT_EQ(E_POINTER, frame->GetTarget(nullptr));
    EXPECT_EQ(E_POINTER, frame->GetUp(nullptr));
}

// Whatever a caller sends, the camera stays valid.
TEST_F(CameraTest, RandomCallsKeepTheCameraValid) {
    // The fixed seed makes a failure repeatable with the same standard library; the engine's
    // output is standardised, that of uniform_real_distribution is not.
    std::mt19937 rng(1234);
    const float specials[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, 1.0f, -1.0f, 90.0f, 180.0f, 360.0f,
                              1e6f, -1e6f, 1e30f, FLT_MAX, -FLT_MAX, kNaN, kInf, -kInf};
    std::uniform_real_distribution<float> uniform(-20.0f, 20.0f);
    // About one value in three is a special one; the rest are ordinary, so that enough calls are
    // accepted to move the camera.
    auto value = [&]() { return rng() % 3 == 0 ? specials[rng() % (sizeof(specials) / sizeof(specials[0]))] : uniform(rng); };
    for (int i = 0; i < 5000; ++i) {
        const float a = value(), b = value(), c = value(), d = value();
        // Return codes are ignored on purpose: whether a call is accepted or refused, the checks
        // below must hold.
        switch (rng() % 11) {
            case 0: camera->RotateAboutTarget(a, b, c, d); break;
            case 1: camera->RotateAboutEye(a, b, c, d); break;
            case 2: camera->Translate(a, b, c); break;
            case 3: camera->SetDistance(a); break;
            case 4: camera->SetTargetDistance(a); break;
            case 5: camera->Roll(a); break;
            case 6: camera->FitSphere(a, b, c, d); break;
            case 7: frame->SetTarget(a, b, c); break;
            case 8: frame->SetEye(a, b, c); break;
            case 9: frame->SetUp(a, b, c); break;
            default: {
                ComPtr<IHostCameraState> state = rt::StateOf(host);
                ComPtr<IHostOrthoCamera> ortho;
                host.SetProjection(rng() % 2 ? Projection::Orthographic : Projection::Perspective);
                // The height is set only if the state answers for the ortho interface, as the
                // query is allowed to fail.
                if (SUCCEEDED(state.As(ortho))) ortho->SetHeight(a);
                host.SetFieldOfView(b);
            }
        }
        // Checked after each call with ASSERT, so the run stops at the call that broke the camera
        // and prints its index.
        ASSERT_TRUE(CCameraModel::IsValid(host.Camera().Data())) << "call " << i;
        float eye[3], target[3], up[3], dir[3], dist;
        Eye(eye);
        Target(target);
        Up(up);
        ASSERT_EQ(S_OK, camera->GetViewDirection(dir));
        ASSERT_EQ(S_OK, camera->GetDistance(&dist));
        ASSERT_FALSE(eye[0] == target[0] && eye[1] == target[1] && eye[2] == target[2]) << "call " << i;
        ASSERT_TRUE(std::isfinite(dist) && dist > 0.0f) << "call " << i;
        ASSERT_NEAR(1.0, rt::Len3(up), 1e-5) << "call " << i;
        ASSERT_NEAR(1.0, rt::Len3(dir), 1e-5) << "call " << i;
        ASSERT_NEAR(0.0, rt::Dot3(up, dir), 1e-5) << "call " << i;
    }
}

}  // namespace
