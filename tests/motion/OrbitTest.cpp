#include <cmath>
#include <functional>

#include "MotionFixture.h"

namespace {

using motiontest::ArgsNear;
using motiontest::V3;

class Rotation : public motiontest::BoundFixture {
protected:
    void SetUp() override {
        BoundFixture::SetUp();
        Bind();
    }
};

// Each case: the settings, one motion, the host call it must make.
TEST_F(Rotation, HostCallsWithoutAccelerationTable) {
    struct Case {
        const char* name;
        LONG bLimit;
        float fRotationPercent;
        std::function<HRESULT(IVantor2*)> motion;
        const char* method;
        std::vector<double> args;
    } cases[] = {
        {"Examine x", 0, 100, [](IVantor2* p) { return p->Examine(0.1f, 0, 0); }, "RotateAboutTarget", {0, -0.1, 0, 20}},
        {"Examine zero", 0, 100, [](IVantor2* p) { return p->Examine(0, 0, 0); }, "RotateAboutTarget", {0, 0, 0, 0}},
        {"Examine x y", 0, 100, [](IVantor2* p) { return p->Examine(0.3f, 0.4f, 0); }, "RotateAboutTarget", {-0.4, -0.3, 0, 100}},
        {"Examine z", 0, 100, [](IVantor2* p) { return p->Examine(0, 0, -0.05f); }, "RotateAboutTarget", {0, 0, 0.05, 10}},
        {"Examine limit 50", 1, 50, [](IVantor2* p) { return p->Examine(0.1f, 0, 0); }, "RotateAboutTarget", {0, -0.1, 0, 10}},
        // The percentage counts only while the limit is on.
        {"Examine limit off", 0, 50, [](IVantor2* p) { return p->Examine(0.1f, 0, 0); }, "RotateAboutTarget", {0, -0.1, 0, 20}},
        {"Pitch down", 0, 100, [](IVantor2* p) { return p->Pitch(-0.05f); }, "RotateAboutEye", {-0.05, 0, 0, 10}},
        {"Pitch up limit 50", 1, 50, [](IVantor2* p) { return p->Pitch(0.05f); }, "RotateAboutEye", {0.05, 0, 0, 5}},
        {"Twist", 0, 100, [](IVantor2* p) { return p->Twist(30); }, "Roll", {30}},
        {"Twist negative", 0, 100, [](IVantor2* p) { return p->Twist(-12.5f); }, "Roll", {-12.5}},
        {"Twist limit 50", 1, 50, [](IVantor2* p) { return p->Twist(30); }, "Roll", {15}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(c.bLimit));
        ASSERT_EQ(S_OK, v->SetRotationPercentage(c.fRotationPercent));
        host.ClearCalls();
        EXPECT_EQ(S_OK, c.motion(v.Get())) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.method}, host.Sequence()) << c.name;
        EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, c.method), c.args)) << c.name;
        ExpectOnlyBindingHeld();
    }
    EXPECT_EQ(0u, host.Count("Redraw"));
}

TEST_F(Rotation, HostResultIsReturned) {
    const HRESULT hr = static_cast<HRESULT>(0x80040042u);
    host.SetResult("RotateAboutTarget", hr);
    host.SetResult("RotateAboutEye", hr);
    host.SetResult("Roll", hr);
    EXPECT_EQ(hr, v->Examine(0.1f, 0, 0));
    EXPECT_EQ(hr, v->Pitch(0.1f));
    EXPECT_EQ(hr, v->Twist(1));
}

TEST_F(Rotation, AcceleratedBeforeTheFirstTickTurnsByZero) {
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    EXPECT_EQ(S_OK, v->Examine(0.1f, 0, 0));
    EXPECT_EQ(S_OK, v->Pitch(-0.05f));
    EXPECT_EQ(S_OK, v->Twist(30));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "RotateAboutTarget"), {0, -0.1, 0, 0}));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "RotateAboutEye"), {-0.05, 0, 0, 0}));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Roll"), {0}));
}

// Eye (0, 0, 10), target at the origin, identity view matrix, 90-degree field of
// view and aspect 1: the extents are (-20, 20, 10).
class Viewpoint : public Rotation {
protected:
    void SetUp() override {
        host.pose.fov = 90;
        Rotation::SetUp();
    }
    std::vector<double> NewTarget() const { return vt::ArgsOf(host, "SetTarget"); }
};

TEST_F(Viewpoint, TurnAroundMovesTargetBehindTheEye) {
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0, 2));
    EXPECT_TRUE(ArgsNear(NewTarget(), {0, 0, 20}));
    EXPECT_EQ(0u, host.Count("SetEye"));
    EXPECT_EQ((std::vector<std::string>{"GetTarget", "GetEye", "SetTarget"}), host.Sequence({"GetTarget", "GetEye", "SetTarget", "SetEye"}));
    ExpectOnlyBindingHeld();
}

TEST_F(Viewpoint, SwingsTargetOverTheSphereAboutTheEye) {
    // Half the view width to the right: the displaced target (-10, 0, 0) seen from the eye.
    EXPECT_EQ(S_OK, v->RotateViewpoint(0.5f, 0, 0));
    const double r = 10 / std::sqrt(2.0);
    EXPECT_TRUE(ArgsNear(NewTarget(), {-r, 0, 10 - r}));
    host.ClearCalls();
    host.pose.target[0] = 0;
    host.pose.target[2] = 0;
    // Up a quarter of the view height; the distance stays 10.
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0.25f, 0));
    const double s = 10 / std::sqrt(125.0);
    EXPECT_TRUE(ArgsNear(NewTarget(), {0, 5 * s, 10 - 10 * s}));
}

TEST_F(Viewpoint, ZeroMotionKeepsTargetAndZeroDirectionLeavesIt) {
    host.pose.target[0] = 1;
    host.pose.target[1] = 2;
    host.pose.eye[0] = 1;
    host.pose.eye[1] = 2;
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0, 0));
    EXPECT_TRUE(ArgsNear(NewTarget(), {1, 2, 0}));
    host.ClearCalls();
    // The displaced target falls on the eye: no direction, the target stays.
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0, 1));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    ExpectOnlyBindingHeld();
}

TEST_F(Viewpoint, UsesTheViewMatrixAndTheHostDistance) {
    // View x = world -z, view y = world y, view z = world x: the camera looks along -x.
    for (float& m : host.matrix) m = 0;
    host.matrix[8] = -1;  // world z of right
    host.matrix[5] = 1;   // world y of up
    host.matrix[2] = 1;   // world x of view z
    host.pose.eye[0] = 10;
    host.pose.eye[2] = 0;
    host.distanceFromPose = false;
    host.fixedDistance = 4;  // extents and the new target's distance both use it
    // The shift (0, 0, 12) in view space is (12, 0, 0) in world space, past the eye.
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0, 3));
    EXPECT_TRUE(ArgsNear(NewTarget(), {14, 0, 0}));
}

TEST_F(Viewpoint, OnlyTheFrameFailureIsReported) {
    host.SetResult("GetFrame", E_UNEXPECTED);
    EXPECT_EQ(E_UNEXPECTED, v->RotateViewpoint(0.1f, 0, 0));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    host.SetResult("GetFrame", S_OK);
    host.SetResult("SetTarget", E_FAIL);
    host.SetResult("GetDistance", E_FAIL);
    EXPECT_EQ(S_OK, v->RotateViewpoint(0.1f, 0, 0));
    // A target that cannot be read is not replaced by a guess.
    host.ClearCalls();
    host.SetResult("GetTarget", E_FAIL);
    EXPECT_EQ(S_OK, v->RotateViewpoint(0.1f, 0, 0));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    ExpectOnlyBindingHeld();
}

// Needs the timer service and the platform's manual clock and timers.
TEST_F(Rotation, AcceleratedAfterATickTable) {
    TickTimer();
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    EXPECT_EQ(S_OK, v->Examine(0.1f, 0, 0));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "RotateAboutTarget"), {0, -0.1, 0, 0.8}));
    EXPECT_EQ(S_OK, v->Pitch(-0.05f));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "RotateAboutEye"), {-0.05, 0, 0, 0.1}));
    EXPECT_EQ(S_OK, v->Twist(30));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Roll"), {0.3}));

    // Acceleration, then the limit.
    ASSERT_EQ(S_OK, v->SetEnableTransformationLimit(1));
    ASSERT_EQ(S_OK, v->SetRotationPercentage(50));
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->Examine(0.1f, 0, 0));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "RotateAboutTarget"), {0, -0.1, 0, 0.4}));
    EXPECT_EQ(S_OK, v->Twist(30));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "Roll"), {0.15}));
    // RotateViewpoint takes no factor.
    host.pose.fov = 90;
    EXPECT_EQ(S_OK, v->RotateViewpoint(0, 0, 2));
    EXPECT_TRUE(ArgsNear(vt::ArgsOf(host, "SetTarget"), {0, 0, 20}));
    ExpectOnlyBindingHeld();
}

}  // namespace
