// Transitions that keep out of geometry, end to end on the reference host: the
// eye of every frame is checked against the scene's boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation/AnimationTestUtil.h"
#include "animation/ReferenceHostAnimationUtil.h"

namespace {

// Runs a whole camera transition on the reference host over a scene of boxes and checks the path
// the eye took. Transition builds the scene, records the eye at each frame, and then tests the
// segments between successive eyes with Crosses. The tests vary the boxes and the two switches,
// collision detection and avoidance, and judge the run by whether it crossed, how many frames it
// drew and how far it swung out.
struct Box {
    float lo[3], hi[3];
};

// Does the segment p-q touch the box?
bool Crosses(const Box& b, const refhost::DVec3& p, const refhost::DVec3& q) {
    const double a[3] = {p.x, p.y, p.z}, d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    // The segment is p + t * d with t from 0 to 1, and each axis narrows the range of t that lies
    // inside the box. Going from x = -10 to 10 past a box from -2 to 2 leaves t from 0.4 to 0.6.
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 3; ++i) {
        // Without movement along an axis the division would be by zero; the segment is then inside
        // or outside that slab for its whole length.
        if (d[i] == 0.0) {
            if (a[i] < b.lo[i] || a[i] > b.hi[i]) return false;
            continue;
        }
        double u0 = (b.lo[i] - a[i]) / d[i], u1 = (b.hi[i] - a[i]) / d[i];
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        // Strictly greater, so a segment that merely touches a face or corner counts as crossing.
        if (t0 > t1) return false;
    }
    return true;
}

struct TransitionRun {
    std::vector<refhost::DVec3> eyes;  // the eye of every frame drawn
    bool bCrossed = false;
    refhost::CameraData end;
};

// A transition from eye (-10, 2, 0) to eye (10, 2, 0), both looking down -z at
// the same height, over a scene of boxes.
TransitionRun Transition(const std::vector<Box>& boxes, LONG bCollision, LONG bAvoid) {
    refhost::CReferenceHost host;
    for (const Box& b : boxes) EXPECT_EQ(S_OK, host.Scene().AddBox(b.lo, b.hi));
    vt::ManualClock clock;
    TransitionRun run;
    host.SetFrameCallback([&](LONG) {
        run.eyes.push_back(host.Camera().Data().eye);
        PlatformAdvanceClock(30);
    });
    auto v = vt::BoundTo<IVantor2>(host);
    auto v4 = vt::Query<IVantor4>(v);
    EXPECT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    EXPECT_EQ(S_OK, v->SetCollisionDetectionEnabled(bCollision));
    EXPECT_EQ(S_OK, v4->SetTransitionAvoidanceEnabled(bAvoid));
    const float eyeA[3] = {-10, 2, 0}, targetA[3] = {-10, 2, -5}, up[3] = {0, 1, 0};
    const float eyeB[3] = {10, 2, 0}, targetB[3] = {10, 2, -5};
    EXPECT_EQ(S_OK, host.SetCamera(eyeA, targetA, up));
    // The setup call takes the start pose, so it must come while the camera is at A;
    // InterpolateCamera then ends at the pose the camera has when it is called, B.
    EXPECT_EQ(S_OK, v->InterpolateCameraSetup());
    EXPECT_EQ(S_OK, host.SetCamera(eyeB, targetB, up));
    const refhost::CameraData expected = host.Camera().Data();
    EXPECT_EQ(S_OK, v->InterpolateCamera());
    run.end = host.Camera().Data();
    EXPECT_TRUE(vt::SameCameraData(expected, run.end)) << "the end pose is exact";
    // Starting from A also covers the stretch before the first recorded eye. Segments are tested,
    // not points, so a thin box between two frames is still noticed.
    refhost::DVec3 prev(eyeA[0], eyeA[1], eyeA[2]);
    for (const refhost::DVec3& e : run.eyes) {
        for (const Box& b : boxes) run.bCrossed = run.bCrossed || Crosses(b, prev, e);
        prev = e;
    }
    v4 = nullptr;
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0, host.LiveSnapshots());
    return run;
}

// All three boxes lie across the path at y = 2, z = 0. The house ends at height 4 and can be
// passed over, the tower is 300 high but only 1 deep to each side, and the wall extends 500 both
// ways.
const Box kHouse = {{-2, 0, -3}, {2, 4, 3}};
const Box kTower = {{-1, 0, -1}, {1, 300, 1}};
const Box kWall = {{-1, -500, -500}, {1, 500, 500}};

TEST(TransitionAvoidance, OffLeavesTheStraightPathAsItWas) {
    // Avoidance off, or on without collision detection: every frame as before.
    const TransitionRun reference = Transition({}, 0, 0);
    // The pairs are collision detection, then avoidance. Coordinates are compared exactly with a
    // run over an empty scene, since the path must not change at all.
    for (auto flags : {std::pair<LONG, LONG>{0, 0}, {1, 0}, {0, 1}}) {
        const TransitionRun r = Transition({kHouse}, flags.first, flags.second);
        EXPECT_TRUE(r.bCrossed);
        ASSERT_EQ(reference.eyes.size(), r.eyes.size());
        for (size_t i = 0; i < r.eyes.size(); ++i) {
            EXPECT_EQ(reference.eyes[i].x, r.eyes[i].x);
            EXPECT_EQ(reference.eyes[i].y, r.eyes[i].y);
        }
    }
}

TEST(TransitionAvoidance, ArcsOverAHouseAndPastATower) {
    for (const Box& b : {kHouse, kTower}) {
        const TransitionRun r = Transition({b}, 1, 1);
        EXPECT_FALSE(r.bCrossed);
        EXPECT_GT(r.eyes.size(), 3u) << "still animated";
        double dMaxY = 0.0, dMaxZ = 0.0;
        for (const refhost::DVec3& e : r.eyes) {
            dMaxY = std::max(dMaxY, e.y);
            dMaxZ = std::max(dMaxZ, std::fabs(e.z));
        }
        // A top below 10 selects the house, which should be cleared above 4; the tower must be
        // passed with z beyond its side at 1.
        if (b.hi[1] < 10) {
            EXPECT_GT(dMaxY, 4.0) << "over the roof";
        } else {
            EXPECT_GT(dMaxZ, 1.0) << "round the tower";
        }
    }
}

TEST(TransitionAvoidance, CutsWhenNoPathIsClear) {
    const TransitionRun r = Transition({kWall}, 1, 1);
    EXPECT_EQ(1u, r.eyes.size()) << "only the closing frame";
}

TEST(TransitionAvoidance, SettingRoundTrips) {
    auto v = vt::CreateVantor<IVantor4>();
    LONG b = -1;
    EXPECT_EQ(S_OK, v->GetTransitionAvoidanceEnabled(&b));
    EXPECT_EQ(0, b);
    // Any nonzero value is meant to read back as 1, so 7 is used to tell this from storing the
    // number itself.
    EXPECT_EQ(S_OK, v->SetTransitionAvoidanceEnabled(7));
    EXPECT_EQ(S_OK, v->GetTransitionAvoidanceEnabled(&b));
    EXPECT_EQ(1, b);
    EXPECT_EQ(E_POINTER, v->GetTransitionAvoidanceEnabled(nullptr));
}

}  // namespace
