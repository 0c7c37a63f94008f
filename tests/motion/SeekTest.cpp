/*
 * Checks Seek against a scripted host, where the pick result, the point and its normal are set by
 * hand and the calls made to the host are recorded. A seek picks a point, publishes it, turns the
 * camera to it or first puts the eye on the surface normal, and then steps toward it. The tests
 * pin the order of those host calls as well as the numbers, because a failure part of the way
 * leaves the effects of the earlier steps in place. They also follow state that outlives the call:
 * the orbit point, the zoom re-base flag and the snapshots held for animation. The shared fixture
 * binds the object, and tests that change the camera put the pose back before each table row.
 */
#include <cmath>
#include <limits>

#include "SeekTestSupport.h"

namespace {

using seektest::SetVec;
using seektest::V3;

// Two failure codes that differ from E_FAIL, so FailureRows can tell a host result that Seek
// passes on from the E_FAIL it returns itself.
const HRESULT kMiss = static_cast<HRESULT>(0x80040001u);
const HRESULT kAbort = static_cast<HRESULT>(0x80004004u);

// Eye (0, 0, 10) looking at (0, 0, 5) along -z; the pick finds P = (6, 0, 2),
// 10 units from the eye, with the normal (0, 0, 1) facing the viewer.
class Seek : public seektest::BoundFixture {
protected:
    void SetUp() override {
        BoundFixture::SetUp();
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 5);
        host.pickResult = S_OK;
        SetVec(host.pickPoint, 6, 0, 2);
        SetVec(host.pickNormal, 0, 0, 1);
        Bind();
    }
};

TEST_F(Seek, ZoomPercentIsClampedAndSetsTheStep) {
    struct Case {
        float fPercent;
        float fApplied;
    };
    // The applied fraction is kept within 0 and 0.99. At 0.99 the step is 9.9 of the 10 units, so
    // the eye stops 0.1 short of the point and never lands on it.
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.99f}, {5.0f, 0.99f}, {-0.3f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "percent " << c.fPercent);
        // The previous row moved the camera, and the expected step of 10 × fraction holds only
        // from this pose.
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 5);
        host.pose.projection = fake::Projection::Orthographic;  // shows the height follow-up
        host.pose.height = 10;
        host.ClearCalls();
        float pt[3];
        vt::Fill(pt, 3);
        EXPECT_EQ(S_OK, v->Seek(11, 22, c.fPercent, 0, pt));
        EXPECT_VEC3_NEAR(pt, V3(6, 0, 2), 0.0);
        EXPECT_EQ((std::vector<double>{11, 22}), vt::ArgsOf(host, "Pick"));
        ASSERT_EQ(1u, host.Count("Translate"));
        const std::vector<double> t = vt::ArgsOf(host, "Translate");
        EXPECT_EQ(0.0, t[0]);
        EXPECT_EQ(0.0, t[1]);
        // The step is along the camera's own z axis, where negative is forward. It can be a pure z
        // move because the first SetTarget has already turned the view to P.
        EXPECT_NEAR(-10.0 * c.fApplied, t[2], vt::FloatTol(10.0));
        EXPECT_EQ(0u, host.Count("SetEye"));
        // A zero step still sends its Translate, but neither the second SetTarget nor the height
        // update follows it.
        if (c.fApplied > 0) {
            // Turn to P, step, put the target back on P, then the orthographic height.
            EXPECT_EQ((std::vector<std::string>{"SetTarget", "Translate", "SetTarget", "SetHeight"}),
                      host.Sequence({"SetTarget", "Translate", "SetHeight"}));
            EXPECT_EQ((std::vector<double>{6, 0, 2}), vt::ArgsOf(host, "SetTarget", 1));
            // The height scales by the distance after the step over the one before.
            const double dAfter = host.Distance();
            // The step is negative, so subtracting it from the distance after the move gives the
            // distance before. A step of -5 that leaves 5 units would give a height of 10 × 5 / (5
            // + 5) = 5.
            const double dStep = -10.0 * c.fApplied;
            EXPECT_NEAR(10.0 * dAfter / (dAfter - dStep), vt::ArgsOf(host, "SetHeight")[0], 1e-4);
        } else {
            EXPECT_EQ((std::vector<std::string>{"SetTarget", "Translate"}),
                      host.Sequence({"SetTarget", "Translate", "SetHeight"}));
        }
        EXPECT_EQ((std::vector<double>{6, 0, 2}), vt::ArgsOf(host, "SetTarget", 0));
        EXPECT_VEC3_NEAR(host.pose.target, V3(6, 0, 2), 0.0);
        ExpectOnlyBindingHeld();
    }
}

TEST_F(Seek, AlignmentPutsTheEyeOnTheNormalOnTheViewersSide) {
    struct Case {
        const char* name;
        float normal[3];
        bool bTargetOnEye;
        float eye[3];
    };
    // The aligned eye is P plus the normal times the 10 units between eye and P, so a normal of
    // length 2 puts it 20 away, at z = 22. The normal is reversed when it points along the view
    // direction, which is target minus eye and not P minus eye. The row across the view shows
    // this: measured toward P, (1, 0, 0) would count as facing away and give x = -4 instead of 16.
    const Case cases[] = {
        {"facing the viewer", {0, 0, 1}, false, {6, 0, 12}},
        {"facing away: reversed", {0, 0, -1}, false, {6, 0, 12}},
        {"across the view: kept", {1, 0, 0}, false, {16, 0, 2}},
        {"length kept", {0, 0, 2}, false, {6, 0, 22}},
        {"no view direction: kept", {0, 0, -1}, true, {6, 0, -8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetVec(host.pose.eye, 0, 0, 10);
        // With the target on the eye the view direction is zero, so there is no side to choose and
        // the normal is used as it was picked.
        SetVec(host.pose.target, 0, 0, c.bTargetOnEye ? 10.0f : 5.0f);
        SetVec(host.pickNormal, c.normal[0], c.normal[1], c.normal[2]);
        host.ClearCalls();
        // A zero percentage leaves out the approach, so the SetEye arguments checked below are the
        // aligned position alone. The null pointer shows that the caller need not ask for the
        // point.
        EXPECT_EQ(S_OK, v->Seek(0, 0, 0.0f, 1, nullptr));
        EXPECT_EQ((std::vector<std::string>{"Pick", "GetCamera", "GetFrame", "GetEye", "GetTarget", "SetEye", "SetTarget",
                                            "Translate"}),
                  host.Sequence({"Pick", "GetCamera", "GetFrame", "GetEye", "GetTarget", "SetEye", "SetTarget", "Translate"}));
        const std::vector<double> e = vt::ArgsOf(host, "SetEye");
        ASSERT_EQ(3u, e.size());
        EXPECT_VEC3_NEAR(V3(static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])),
                         V3(c.eye[0], c.eye[1], c.eye[2]), vt::FloatTol(22.0));
        ExpectOnlyBindingHeld();
    }
}

TEST_F(Seek, ZeroNormalOrNoAlignmentLeavesTheEyeOnItsLine) {
    for (LONG bAlign : {1, 0}) {
        SCOPED_TRACE(bAlign);
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 5);
        // Each pass has one reason not to align: a zero normal with alignment asked for, then a
        // usable normal with alignment off.
        SetVec(host.pickNormal, 0, 0, bAlign ? 0.0f : 1.0f);
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Seek(0, 0, 0.5f, bAlign, nullptr));
        EXPECT_EQ(0u, host.Count("SetEye"));
        // The target is read only to choose the side of the normal, so it is not fetched when
        // there is nothing to align.
        EXPECT_EQ(0u, host.Count("GetTarget"));
        EXPECT_EQ(2u, host.Count("SetTarget"));
        EXPECT_NEAR(-5.0, vt::ArgsOf(host, "Translate")[2], vt::FloatTol(5.0));
    }
    ExpectOnlyBindingHeld();
}

TEST_F(Seek, OrbitPointIsStoredOnlyWhileEnabled) {
    SetVec(host.pose.target, 1, 2, 3);
    // Stores the camera's current target, (1, 2, 3), as the orbit point, which differs from the P
    // that the seek finds.
    ASSERT_EQ(S_OK, v->SetInitialRotatePoint());
    ASSERT_EQ(S_OK, v->SetSeekOrbitPointEnabled(0));
    EXPECT_EQ(S_OK, v->Seek(0, 0, 0.5f, 0, nullptr));
    EXPECT_VEC3_NEAR(host.pose.target, V3(6, 0, 2), 0.0);  // the camera still looks at P
    float stored[3];
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(1, 2, 3), 0.0);

    // The camera is not reset after the first seek: the scripted pick returns the same P from
    // wherever the eye is.
    ASSERT_EQ(S_OK, v->SetSeekOrbitPointEnabled(1));
    EXPECT_EQ(S_OK, v->Seek(0, 0, 0.5f, 0, nullptr));
    ASSERT_TRUE(StoredOrbitPoint(stored));
    EXPECT_VEC3_NEAR(stored, V3(6, 0, 2), 0.0);
    ExpectOnlyBindingHeld();
}

TEST_F(Seek, ClearsTheZoomRebaseFlag) {
    EXPECT_EQ(S_OK, v->Seek(0, 0, 0.0f, 0, nullptr));  // also with no step
    // A ratio near 1 marks a zoom that was not re-based; one of 0.5 marks a zoom that was.
    EXPECT_NEAR(1.0, ZoomRatioAfterMotionStart(), 1e-4);
    // Each re-sync sets the flag again: the next one that finds the distance
    // changed re-bases.
    SetVec(host.pose.eye, 0, 0, 30);
    EXPECT_NEAR(0.5, ZoomRatioAfterMotionStart(), 1e-4);
    ExpectOnlyBindingHeld();
}

// Seek moves the real camera to the end pose between two snapshots, then interpolates from the
// first to the second. With a time of 0 there is a single frame, already at parameter 1, and both
// snapshots are released afterwards.
TEST_F(Seek, IsAnimatedWhenEnabled) {
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0));
    EXPECT_EQ(S_OK, v->Seek(0, 0, 0.5f, 1, nullptr));
    EXPECT_EQ((std::vector<std::string>{"Clone", "GetFrame", "SetEye", "SetTarget", "Translate", "SetTarget", "Clone",
                                        "Interpolate", "Redraw"}),
              host.Sequence({"Clone", "GetFrame", "SetEye", "SetTarget", "Translate", "Interpolate", "Redraw"}));
    EXPECT_EQ(1.0, vt::ArgsOf(host, "Interpolate")[2]);
    EXPECT_EQ((std::vector<double>{3}), vt::ArgsOf(host, "Redraw"));
    EXPECT_EQ(0, host.LiveSnapshots());
    ExpectOnlyBindingHeld();
}

// The check comes before the clamp: infinity is refused, although a finite 5.0 is accepted and
// limited to 0.99. The caller's point stays unwritten.
TEST_F(Seek, NonFiniteZoomPercentIsRefusedBeforeTheHost) {
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        float pt[3];
        vt::Fill(pt, 3);
        EXPECT_EQ(E_INVALIDARG, v->Seek(0, 0, f, 1, pt));
        EXPECT_EQ(vt::kSentinel, pt[0]);
    }
    EXPECT_TRUE(host.Calls().empty());
    ExpectOnlyBindingHeld();
}

// Each failure row: the result, and what has and has not changed.
TEST_F(Seek, FailureRows) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeHost&)> prepare;
        HRESULT hr;
        bool bPointWritten;     // pWorldPoint and the orbit point
        bool bSnapshotHeld;     // with animation enabled
    };
    // The rows follow the order of the work. A miss stops Seek before it writes anything. Without
    // a camera the point and the orbit point are already stored, but no snapshot exists yet. When
    // the frame cannot be read, the starting snapshot has been taken too and stays held after the
    // return.
    const Case cases[] = {
        {"nothing picked", [](fake::FakeHost& h) { h.pickResult = kMiss; }, kMiss, false, false},
        {"no camera", [](fake::FakeHost& h) { h.SetResult("GetCamera", E_NOINTERFACE); }, E_FAIL, true, false},
        {"no frame", [](fake::FakeHost& h) { h.SetResult("GetFrame", kAbort); }, kAbort, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own host and object, so the reference counts can be checked at zero
        // once the inner scope has destroyed the object.
        fake::FakeHost h;
        {
            auto p = vt::CreateVantor();
            ASSERT_EQ(S_OK, p->SetView3DObjectInterface(h.View()));
            ASSERT_EQ(S_OK, p->SetInterpolateCameraEnabled(1));
            SetVec(h.pose.target, 1, 2, 3);
            ASSERT_EQ(S_OK, p->SetInitialRotatePoint());
            // Moves the target off the stored orbit point, so that (1, 2, 3) below can come only
            // from the stored value.
            SetVec(h.pose.target, 0, 0, 5);
            h.pickResult = S_OK;
            SetVec(h.pickPoint, 6, 0, 2);
            c.prepare(h);
            h.ClearCalls();
            float pt[3];
            vt::Fill(pt, 3);
            EXPECT_EQ(c.hr, p->Seek(4, 5, 0.5f, 1, pt));
            if (c.bPointWritten) {
                EXPECT_VEC3_NEAR(pt, V3(6, 0, 2), 0.0);
            } else {
                EXPECT_EQ(vt::kSentinel, pt[0]);
            }
            for (const char* m : {"SetEye", "SetTarget", "Translate", "SetHeight", "Interpolate", "Redraw"})
                EXPECT_EQ(0u, h.Count(m)) << m;
            EXPECT_EQ(c.bSnapshotHeld ? 1 : 0, h.LiveSnapshots());
            // Snapshots count as live references as well; without them the three references of the
            // binding must remain.
            EXPECT_EQ(3, h.LiveReferences() - h.LiveSnapshots());

            // The orbit point, read back as SetRotatePoint(0) returns to it.
            h.SetResult("GetFrame", S_OK);
            // Animation is turned off so that the return to the orbit point is a plain camera
            // move.
            ASSERT_EQ(S_OK, p->SetInterpolateCameraEnabled(0));
            ASSERT_EQ(S_OK, p->SetCenterRotatePointEnabled(1));
            // Far from both possible orbit points, so the target sent next cannot be mistaken for
            // the camera's current one.
            SetVec(h.pose.target, 1e7f, 1e7f, 1e7f);
            h.ClearCalls();
            ASSERT_EQ(S_OK, p->SetRotatePoint(0));
            if (c.bPointWritten) {
                EXPECT_EQ((std::vector<double>{6, 0, 2}), vt::ArgsOf(h, "SetTarget"));
            } else {
                EXPECT_EQ((std::vector<double>{1, 2, 3}), vt::ArgsOf(h, "SetTarget"));
            }

            // The zoom re-base flag is untouched: the next re-sync re-bases.
            h.SetResult("GetCamera", S_OK);
            // Taken after SetRotatePoint has changed the target, since the zoom works from this
            // pose. A re-based zoom of 0.5 halves it, for example from 10 to 5.
            const double dBefore = h.Distance();
            ASSERT_EQ(S_OK, p->MotionStarting());
            ASSERT_EQ(S_OK, p->Zoom(0.5f));
            ASSERT_EQ(1u, h.Count("SetDistance"));
            EXPECT_NEAR(0.5, vt::ArgsOf(h, "SetDistance")[0] / dBefore, 1e-4);
        }
        EXPECT_EQ(0, h.LiveReferences());
        EXPECT_EQ(0, h.LiveSnapshots());
    }
}

// The fixture's host is bound to another object, so its empty call list shows that the unbound one
// did not reach it.
TEST_F(Seek, WithoutAHostViewFailsAndWritesNothing) {
    auto unbound = vt::CreateVantor();
    float pt[3];
    vt::Fill(pt, 3);
    EXPECT_EQ(E_FAIL, unbound->Seek(0, 0, 0.5f, 1, pt));
    EXPECT_EQ(vt::kSentinel, pt[0]);
    EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
