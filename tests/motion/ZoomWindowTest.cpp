/*
 * Runs zoom to window against a fake host and checks which camera calls it sends, in what order
 * and with what values. A rectangle in view fractions becomes one Translate; in target mode
 * SetDistance follows, and SetHeight too for an orthographic camera. The zoom point type decides
 * which point the distance is measured to. The other tests cover what stops a zoom (a thin or
 * non-finite rectangle, a refusing host, a missing camera, frame or viewport), whether the next
 * zoom keeps its reference, and the animated path.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "SeekTestSupport.h"

namespace {

using seektest::SetVec;
using seektest::V3;

// Differs from E_FAIL and E_INVALIDARG, so a test can tell a host code that is passed through from
// one that is replaced.
const HRESULT kRefused = static_cast<HRESULT>(0x80004004u);

// Perspective camera, field of view 90 degrees, eye (0, 0, 10) looking at the
// origin, aspect 1.5: the view is 20 high and 30 wide at the target.
class ZoomWindow : public seektest::BoundFixture {
protected:
    // The distance of 10 and the 90 degree field of view give round numbers: the visible height is
    // 2 x 10 x tan 45 = 20, and aspect 1.5 makes the width 30.
    void SetUp() override {
        BoundFixture::SetUp();
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 0);
        host.pose.fov = 90;
        host.aspect = 1.5f;
        Bind();
    }
    // The size check guards the indexing below when no Translate was recorded. An ASSERT in a
    // helper ends only the helper, so the calling test continues after a failure here.
    void ExpectTranslate(float x, float y, float z) {
        const std::vector<double> t = vt::ArgsOf(host, "Translate");
        ASSERT_EQ(3u, t.size());
        EXPECT_VEC3_NEAR(V3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])), V3(x, y, z),
                         vt::FloatTol(10.0));
    }
};

// In target mode the lower right quarter has its centre at 0.75, which is 0.25 off the view's
// centre: 30 x 0.25 = 7.5 to the right and 20 x 0.25 = 5 down. Its sides are 0.5, so the distance
// 10 becomes 5. Swapped corners describe the same rectangle and must give the same move. In point
// mode the distance to the chosen point is scaled instead, and the difference goes into the z
// translation.
TEST_F(ZoomWindow, PerspectiveRectanglesByZoomPoint) {
    struct Case {
        const char* name;
        float rect[4];  // top, left, bottom, right
        INT iAtType;
        // Runs after the pose is reset and before the recorded calls are cleared, so it may call
        // the object without upsetting the counts.
        std::function<void(fake::FakeHost&, IVantor2*)> prepare;
        float translate[3];
        float fSetDistance;  // < 0: none sent (point mode)
    };
    // A real callable that does nothing, because the loop calls prepare for every case and an
    // empty std::function would throw.
    auto none = [](fake::FakeHost&, IVantor2*) {};
    const Case cases[] = {
        {"centred half", {0.25f, 0.25f, 0.75f, 0.75f}, 0, none, {0, 0, 0}, 5},
        {"lower right quarter", {0.5f, 0.5f, 1.0f, 1.0f}, 0, none, {7.5f, -5, 0}, 5},
        {"centred half, corners swapped", {0.75f, 0.75f, 0.25f, 0.25f}, 0, none, {0, 0, 0}, 5},
        {"lower right quarter, corners swapped", {1.0f, 1.0f, 0.5f, 0.5f}, 0, none, {7.5f, -5, 0}, 5},
        {"unknown type 7 as 0", {0.5f, 0.5f, 1.0f, 1.0f}, 7, none, {7.5f, -5, 0}, 5},
        {"taller than wide: the height counts", {0.0f, 0.4f, 0.8f, 0.6f}, 0, none, {0, 2, 0}, 8},
        {"larger than the view: zoom out", {-0.5f, -0.5f, 1.5f, 1.5f}, 0, none, {0, 0, 0}, 20},
        {"field of view unreadable: 28 degrees",
         {0.5f, 0.5f, 1.0f, 1.0f},
         0,
         [](fake::FakeHost& h, IVantor2*) { h.SetResult("GetFieldOfView", E_FAIL); },
         {static_cast<float>(1.5 * 20 * std::tan(14.0 * 3.14159265358979 / 180) * 0.25),
          static_cast<float>(-20 * std::tan(14.0 * 3.14159265358979 / 180) * 0.25), 0},
         5},
        {"type 2: orbit point 8 from the eye",
         {0.25f, 0.25f, 0.75f, 0.75f},
         2,
         [](fake::FakeHost& h, IVantor2* p) {
             // The orbit point is taken while the target is at z = 2, 8 from the eye, and the
             // target then goes back to the origin. The expected -4 = 0.5 x 8 - 8 can therefore
             // only come from the stored orbit point; the target would give -5.
             SetVec(h.pose.target, 0, 0, 2);
             ASSERT_EQ(S_OK, p->SetInitialRotatePoint());
             SetVec(h.pose.target, 0, 0, 0);
         },
         {0, 0, -4},
         -1},
        {"type 1: box centre 4 from the eye",
         {0.25f, 0.25f, 0.75f, 0.75f},
         1,
         [](fake::FakeHost& h, IVantor2*) {
             // The centre of this box is (0, 0, 6), 4 from the eye at z = 10. Half of that is 2,
             // hence a z move of 2 - 4 = -2.
             SetVec(h.bboxMin, -1, -1, 4);
             SetVec(h.bboxMax, 1, 1, 8);
         },
         {0, 0, -2},
         -1},
        {"type 1 without a box: the origin",
         {0.25f, 0.25f, 0.75f, 0.75f},
         1,
         [](fake::FakeHost& h, IVantor2*) { h.SetResult("UpdateBBox", E_FAIL); },
         {0, 0, -5},
         -1},
        {"type 3: automatic point 6 from the eye",
         {0.25f, 0.25f, 0.75f, 0.75f},
         3,
         [](fake::FakeHost& h, IVantor2* p) {
             // The pick hits (0, 0, 4), 6 from the eye, so the z move is 3 - 6 = -3. The target is
             // set to the origin again so that the result depends on the picked point and not on
             // the target.
             h.pickResult = S_OK;
             SetVec(h.pickPoint, 0, 0, 4);
             ASSERT_EQ(S_OK, p->SetRotatePoint(1));
             SetVec(h.pose.target, 0, 0, 0);
         },
         {0, 0, -3},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same pose, so nothing an earlier zoom did to the camera
        // carries over. This has to come before prepare, which may set the target itself.
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 0);
        c.prepare(host, v.Get());
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->ZoomWindowExt(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.iAtType));
        ExpectTranslate(c.translate[0], c.translate[1], c.translate[2]);
        if (c.fSetDistance >= 0) {
            EXPECT_EQ((std::vector<std::string>{"Translate", "SetDistance"}), host.Sequence({"Translate", "SetDistance"}));
            EXPECT_NEAR(c.fSetDistance, vt::ArgsOf(host, "SetDistance")[0], vt::FloatTol(c.fSetDistance));
        } else {
            // In point mode the z part of Translate has already brought the camera closer; a
            // SetDistance on top would change the distance a second time.
            EXPECT_EQ(0u, host.Count("SetDistance"));
        }
        EXPECT_EQ(0u, host.Count("SetHeight"));
        EXPECT_EQ(0u, host.Count("PrepareZoomWindow"));
        EXPECT_EQ(0u, host.Count("Redraw"));
        ExpectOnlyBindingHeld();
        // Clears the failures a case may have forced, since the host is shared by all the cases in
        // the loop.
        host.SetResult("GetFieldOfView", S_OK);
        host.SetResult("UpdateBBox", S_OK);
    }
}

// The view is 10 high and 2 x 10 = 20 wide. The rectangle's centre is (0.125, 0.25), so x moves 20
// x -0.375 = -7.5 and y moves 10 x 0.25 = 2.5. Its height of 0.5 is the larger side and scales
// both the distance and the view height.
TEST_F(ZoomWindow, OrthographicScalesTheHeight) {
    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 10;
    host.aspect = 2;
    EXPECT_EQ(S_OK, v->ZoomWindowExt(0.0f, 0.0f, 0.5f, 0.25f, 0));
    ExpectTranslate(-7.5f, 2.5f, 0);
    EXPECT_EQ((std::vector<std::string>{"Translate", "SetDistance", "SetHeight"}),
              host.Sequence({"Translate", "SetDistance", "SetHeight"}));
    EXPECT_NEAR(5.0, vt::ArgsOf(host, "SetDistance")[0], vt::FloatTol(5.0));  // 0.5 x the distance 10
    EXPECT_NEAR(5.0, vt::ArgsOf(host, "SetHeight")[0], vt::FloatTol(5.0));
    ExpectOnlyBindingHeld();
}

// When the projection gives no height, the one remembered from the previous zoom is used. That is
// the height read before scaling, 12, and not the 6 that zoom arrived at. Both passes expect 12,
// so the fallback does not overwrite the remembered value either.
TEST_F(ZoomWindow, NeitherProjectionUsesTheLastHeight) {
    host.pose.projection = fake::Projection::Orthographic;
    host.pose.height = 12;
    host.aspect = 2;
    ASSERT_EQ(S_OK, v->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 0));  // leaves the height 12
    for (const char* how : {"neither", "no state object"}) {
        SCOPED_TRACE(how);
        SetVec(host.pose.eye, 0, 0, 10);
        SetVec(host.pose.target, 0, 0, 0);
        host.pose.projection = fake::Projection::Neither;
        if (std::string(how) == "no state object") {
            // The camera is perspective here, yet the field of view must stay unread: without a
            // state object the projection cannot be known, and the remembered height is used as
            // before.
            host.pose.projection = fake::Projection::Perspective;
            host.SetResult("GetState", E_FAIL);
        }
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->ZoomWindowExt(0.5f, 0.5f, 1.0f, 1.0f, 0));
        ExpectTranslate(2 * 12 * 0.25f, -12 * 0.25f, 0);
        EXPECT_EQ(0u, host.Count("SetHeight"));
        EXPECT_EQ(0u, host.Count("GetFieldOfView"));
    }
    host.SetResult("GetState", S_OK);
    ExpectOnlyBindingHeld();
}

// The thinness check comes after the camera is fetched but before anything else. Animation is
// switched on to show that not even a snapshot is taken, and the ZoomWindow call shows that the
// host is not asked to prepare for a rectangle that will be dropped.
TEST_F(ZoomWindow, ThinRectangleSendsNothing) {
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    host.ClearCalls();
    EXPECT_EQ(S_OK, v->ZoomWindowExt(0.5f, 0.25f, 0.50005f, 0.75f, 0));
    EXPECT_EQ(S_OK, v->ZoomWindowExt(0.25f, 0.5f, 0.75f, 0.5f, 0));
    EXPECT_EQ(S_OK, v->ZoomWindow(0.25f, 0.5f, 0.75f, 0.50009f));
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetCamera", "GetCamera"}), host.Sequence());
    EXPECT_EQ(0, host.LiveSnapshots());
    // In these tests a ratio of 0.5 means the next zoom re-based on the current distance, and 1.0
    // means it kept its earlier reference.
    EXPECT_NEAR(0.5, ZoomRatioAfterMotionStart(), 1e-4);  // re-base flag untouched
    ExpectOnlyBindingHeld();
}

// ZoomWindow takes the path of type 4. The target is read after PrepareZoomWindow, so a target the
// host changes during that call is the one the zoom works with.
TEST_F(ZoomWindow, ZoomWindowPreparesTheHostFirst) {
    EXPECT_EQ(S_OK, v->ZoomWindow(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 1.0, 1.0}), vt::ArgsOf(host, "PrepareZoomWindow"));
    EXPECT_EQ((std::vector<std::string>{"PrepareZoomWindow", "GetTarget", "Translate", "SetDistance"}),
              host.Sequence({"PrepareZoomWindow", "GetTarget", "Translate", "SetDistance"}));
    ExpectTranslate(7.5f, -5, 0);
    EXPECT_NEAR(1.0, ZoomRatioAfterMotionStart(), 1e-4);  // completed: the reference is kept
    ExpectOnlyBindingHeld();
}

// The host's own code is returned unchanged, both from ZoomWindow and from an explicit type 4.
// Animation is enabled so that a stray Interpolate or Redraw would show up as well.
TEST_F(ZoomWindow, RefusedByTheHostChangesNothing) {
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    host.SetResult("PrepareZoomWindow", kRefused);
    EXPECT_EQ(kRefused, v->ZoomWindow(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(kRefused, v->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 4));
    for (const char* m : {"Translate", "SetDistance", "SetHeight", "Interpolate", "Redraw"}) EXPECT_EQ(0u, host.Count(m)) << m;
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(0));
    EXPECT_NEAR(0.5, ZoomRatioAfterMotionStart(), 1e-4);  // refused: the flag is untouched
}

// An object without a view answers E_INVALIDARG. Failures of GetCamera and GetFrame are reported
// as E_FAIL whatever code the host gave, unlike a refusal by PrepareZoomWindow, which keeps its
// code.
TEST_F(ZoomWindow, FailuresOfViewCameraFrameAndViewport) {
    auto unbound = vt::CreateVantor();
    EXPECT_EQ(E_INVALIDARG, unbound->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 0));
    EXPECT_EQ(E_INVALIDARG, unbound->ZoomWindow(0.25f, 0.25f, 0.75f, 0.75f));

    host.SetResult("GetCamera", E_NOINTERFACE);
    EXPECT_EQ(E_FAIL, v->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 0));
    host.SetResult("GetCamera", S_OK);
    host.SetResult("GetFrame", kRefused);
    EXPECT_EQ(E_FAIL, v->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 0));
    host.SetResult("GetFrame", S_OK);
    EXPECT_EQ(0u, host.Count("Translate"));
    EXPECT_EQ(0u, host.Count("SetDistance"));
    ExpectOnlyBindingHeld();

    // Type 4 needs the viewport.
    fake::FakeHost h;
    {
        auto p = vt::CreateVantor();
        h.SetMissing("IHostViewport");
        (void)p->SetView3DObjectInterface(h.View());
        // Binding stopped at the missing viewport but kept the view. Type 4 needs the viewport and
        // fails before moving anything; type 0 still works because each zoom asks the view for its
        // camera again.
        EXPECT_EQ(E_FAIL, p->ZoomWindow(0.25f, 0.25f, 0.75f, 0.75f));
        EXPECT_EQ(0u, h.Count("Translate"));
        EXPECT_EQ(S_OK, p->ZoomWindowExt(0.25f, 0.25f, 0.75f, 0.75f, 0));  // the others do not
        EXPECT_EQ(1u, h.Count("Translate"));
    }
    EXPECT_EQ(0, h.LiveReferences());
}

// Puts each bad value in each of the four positions, for both entry points. The empty call list
// shows that this check precedes even GetCamera, so it comes earlier than the one for thin
// rectangles.
TEST_F(ZoomWindow, NonFiniteRectangleIsRefusedBeforeTheHost) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 4; ++i) {
        for (float bad : {nan, inf, -inf}) {
            float r[4] = {0.25f, 0.25f, 0.75f, 0.75f};
            r[i] = bad;
            EXPECT_EQ(E_INVALIDARG, v->ZoomWindowExt(r[0], r[1], r[2], r[3], 0)) << i;
            EXPECT_EQ(E_INVALIDARG, v->ZoomWindow(r[0], r[1], r[2], r[3])) << i;
        }
    }
    EXPECT_TRUE(host.Calls().empty());
    ExpectOnlyBindingHeld();
}

// The first Clone captures the camera before the move and the second after it; Interpolate then
// works between the two. With an animation time of 0 the fraction passed is 1.0 at once, so the
// camera ends at the new pose. This path sends a Redraw, which the direct zoom leaves out. Both
// snapshots must be released by the time the call returns.
TEST_F(ZoomWindow, IsAnimatedWhenEnabled) {
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraTime(0));
    EXPECT_EQ(S_OK, v->ZoomWindowExt(0.5f, 0.5f, 1.0f, 1.0f, 0));
    EXPECT_EQ((std::vector<std::string>{"Clone", "Translate", "SetDistance", "Clone", "Interpolate", "Redraw"}),
              host.Sequence({"Clone", "Translate", "SetDistance", "Interpolate", "Redraw"}));
    EXPECT_EQ(1.0, vt::ArgsOf(host, "Interpolate")[2]);
    EXPECT_EQ(0, host.LiveSnapshots());
    ExpectOnlyBindingHeld();
}

}  // namespace
