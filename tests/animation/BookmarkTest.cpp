// Bookmarks through IVantor4 as a host uses them: written on one host, restored
// on another, in either projection, refused without a host call when bad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "animation/AnimationTestUtil.h"
#include "animation/BookmarkText.h"
#include "animation/ReferenceHostAnimationUtil.h"

namespace {

// Takes a camera pose as text from one bound host with GetBookmark, gives it to another with
// GoToBookmark and compares the two cameras, mostly by their bits. Reference hosts supply a camera
// that moves and can refuse a pose; the fake host records calls and fails chosen ones. The helper
// here reads the text in two calls, first for the length and then for the characters, and the
// tests that need a written bookmark start from it. Several tests release the component before
// they count the host's live references, since a bound component may still hold some.
std::string Bookmark(IVantor4* v) {
    LONG n = 0;
    EXPECT_EQ(E_INVALIDARG, v->GetBookmark(0, nullptr, &n));
    EXPECT_GT(n, 1);
    std::string s(static_cast<size_t>(n), 'x');
    EXPECT_EQ(S_OK, v->GetBookmark(n, &s[0], &n));
    // Cuts the string at the terminator the call wrote, so that the length check below compares
    // the reported count, terminator included, with the real text.
    s.resize(std::strlen(s.c_str()));
    EXPECT_EQ(static_cast<size_t>(n), s.size() + 1);
    return s;
}

// Each pointer needs room for three floats. The parts may lie in one larger array, as in the
// animated test, which passes pa and pa + 3.
void EyeTarget(const refhost::CReferenceHost& host, float* eye, float* target) {
    host.GetEye(eye);
    host.GetTarget(target);
}

TEST(Bookmarks, RestoreOnAnotherHostBitForBitInEachProjection) {
    for (refhost::Projection projection : {refhost::Projection::Perspective, refhost::Projection::Orthographic}) {
        refhost::CReferenceHost a, b;
        a.SetProjection(projection);
        b.SetProjection(projection);
        // Values such as 1/3 and -0.1 have no exact binary form, so a digit lost in the text would
        // show as a different bit after the restore.
        const float eye[3] = {1.0f / 3.0f, 2.7182817f, -8.125f}, target[3] = {-0.1f, 0.2f, 0.3f}, up[3] = {0.1f, 1.0f, 0.2f};
        ASSERT_EQ(S_OK, a.SetCamera(eye, target, up));
        // Set in both projections but compared only in the orthographic one; a perspective
        // bookmark carries a field of view and no height.
        ASSERT_EQ(S_OK, a.SetOrthoHeight(3.3f));
        auto va = vt::BoundTo<IVantor4>(a);
        auto vb = vt::BoundTo<IVantor4>(b);
        ASSERT_TRUE(va && vb);
        const std::string text = Bookmark(va.Get());
        EXPECT_EQ(0u, text.find("{\"vantor-bookmark\":1,"));

        // The 0 asks for a jump without animation, which is why the last redraw is expected to be
        // an immediate one.
        ASSERT_EQ(S_OK, vb->GoToBookmark(text.c_str(), 0));
        float ea[3], ta[3], eb[3], tb[3];
        EyeTarget(a, ea, ta);
        EyeTarget(b, eb, tb);
        EXPECT_EQ(0, std::memcmp(ea, eb, sizeof ea));
        EXPECT_EQ(0, std::memcmp(ta, tb, sizeof ta));
        if (projection == refhost::Projection::Orthographic) {
            EXPECT_EQ(3.3f, b.GetOrthoHeight());
        }
        // Writing the bookmark again from the second host also covers what the comparisons above
        // leave out: the up vector and the field of view.
        EXPECT_EQ(text, Bookmark(vb.Get()));
        EXPECT_EQ(HOST_REDRAW_IMMEDIATE, b.LastRedrawFlags());
        va = nullptr;
        vb = nullptr;
        EXPECT_EQ(0, a.LiveReferences());
        EXPECT_EQ(0, b.LiveReferences());
    }
}

TEST(Bookmarks, TheOtherProjectionKeepsTheViewHeightAtTheTarget) {
    const float eye[3] = {0, 0, 12}, target[3] = {0, 0, 2}, up[3] = {0, 1, 0};
    // Turns a full angle in degrees into half of it in radians: 45 * kRad is 22.5 degrees, the
    // half angle the view height formula needs.
    const double kRad = 3.14159265358979323846 / 360.0;
    // Perspective (45 degrees, distance 10) onto an orthographic camera.
    {
        refhost::CReferenceHost a, b;
        ASSERT_EQ(S_OK, a.SetCamera(eye, target, up));
        b.SetProjection(refhost::Projection::Orthographic);
        auto va = vt::BoundTo<IVantor4>(a);
        auto vb = vt::BoundTo<IVantor4>(b);
        ASSERT_EQ(S_OK, vb->GoToBookmark(Bookmark(va.Get()).c_str(), 0));
        // The height seen at the target: 2 * 10 * tan(22.5 degrees) is about 8.284. The distance
        // 10 is the eye's z of 12 less the target's 2.
        EXPECT_NEAR(2.0 * 10.0 * std::tan(45.0 * kRad), b.GetOrthoHeight(), 1e-5);
        EXPECT_NEAR(12.0f, b.Camera().Data().eye.z, 1e-6);
    }
    // Orthographic (height 5) onto a perspective camera of 30 degrees: the eye
    // moves along the view line to where 30 degrees show 5 units.
    {
        refhost::CReferenceHost a, b;
        ASSERT_EQ(S_OK, a.SetCamera(eye, target, up));
        a.SetProjection(refhost::Projection::Orthographic);
        ASSERT_EQ(S_OK, a.SetOrthoHeight(5.0f));
        ASSERT_EQ(S_OK, b.SetFieldOfView(30.0f));
        auto va = vt::BoundTo<IVantor4>(a);
        auto vb = vt::BoundTo<IVantor4>(b);
        ASSERT_EQ(S_OK, vb->GoToBookmark(Bookmark(va.Get()).c_str(), 0));
        const refhost::CameraData& d = b.Camera().Data();
        EXPECT_NEAR(2.0, d.target.z, 1e-6);
        EXPECT_NEAR(0.0, d.eye.x, 1e-6);
        // The distance at which 30 degrees show 5 units is 5 / (2 * tan(15 degrees)), about 9.330.
        // Added to the target's z of 2 it puts the eye at about 11.330.
        EXPECT_NEAR(2.0 + 5.0 / (2.0 * std::tan(30.0 * kRad)), d.eye.z, 1e-4);
    }
}

TEST(Bookmarks, AnimatedWhenAskedAndTransitionsAreOn) {
    refhost::CReferenceHost a, b;
    vt::ManualClock clock;
    // Time passes only when a frame is drawn, 30 ms for each, so the number of frames in a
    // transition is the same on every run.
    b.SetFrameCallback([](LONG) { PlatformAdvanceClock(30); });
    const float eye[3] = {4, 3, 9}, target[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(S_OK, a.SetCamera(eye, target, up));
    auto va = vt::BoundTo<IVantor4>(a);
    auto vb = vt::BoundTo<IVantor4>(b);
    const std::string text = Bookmark(va.Get());
    // The call below asks for animation in both rounds. With the setting off it still jumps in a
    // single frame, so both the setting and the argument have to be on.
    for (LONG bInterpolate : {0, 1}) {
        ASSERT_EQ(S_OK, vt::Query<IVantor2>(vb)->SetInterpolateCameraEnabled(bInterpolate));
        const float eye0[3] = {0, 0, 10}, target0[3] = {0, 0, 0};
        // The round before left the camera at the bookmark; without this reset the second round
        // would have no way to travel.
        ASSERT_EQ(S_OK, b.SetCamera(eye0, target0, up));
        // Read after the camera is reset, so that only frames drawn by GoToBookmark are counted.
        const uint64_t nFrames = b.FrameCount();
        ASSERT_EQ(S_OK, vb->GoToBookmark(text.c_str(), 1));
        EXPECT_EQ(bInterpolate ? 18u : 1u, b.FrameCount() - nFrames);
        // The same pose as the components see it: eye, target and the reported up.
        float pa[9], pb[9];
        // Fills the array as eye, target and up, three floats each, so that one memcmp covers the
        // whole pose. An animated move must end on the exact bits too, not merely close to them.
        EyeTarget(a, pa, pa + 3);
        a.GetUp(pa + 6);
        EyeTarget(b, pb, pb + 3);
        b.GetUp(pb + 6);
        EXPECT_EQ(0, std::memcmp(pa, pb, sizeof pa));
    }
    EXPECT_EQ(0, b.LiveSnapshots());
}

TEST(Bookmarks, BadTextIsRefusedBeforeAnyHostCall) {
    fake::FakeHost host;
    auto v = vt::CreateVantor<IVantor4>();
    ASSERT_TRUE(v);
    ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetView3DObjectInterface(host.View()));
    const std::string good = "{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[0,0,10],\"target\":[0,0,0],"
                             "\"up\":[0,1,0],\"distance\":10,\"fov\":45}";
    // Cutting two characters leaves the text ending in a bare 4 with no brace. The NaN replaces a
    // letter inside the word perspective, which gives an unknown projection. Leading spaces alone
    // are legal, so the last text is refused for its length.
    const std::string bad[] = {
        "", "{", good.substr(0, good.size() - 2), good + "\n{}", "{\"vantor-bookmark\":1}", good.substr(0, 40) + "NaN" + good.substr(41),
        std::string(2000, ' ') + good,
    };
    for (const std::string& text : bad) {
        // Calls made while binding, or for the text before, must not count against this one.
        host.ClearCalls();
        EXPECT_EQ(E_INVALIDARG, v->GoToBookmark(text.c_str(), 0)) << text;
        EXPECT_TRUE(host.Calls().empty()) << text;
    }
    // A null text has its own result, apart from the E_INVALIDARG of a text that is present but
    // bad.
    EXPECT_EQ(E_POINTER, v->GoToBookmark(nullptr, 0));
    EXPECT_TRUE(host.Calls().empty());
    // The good one reaches the host and leaves nothing held.
    EXPECT_EQ(S_OK, v->GoToBookmark(good.c_str(), 0));
    // Shows that calls do get recorded on this host; without it the empty lists above would prove
    // nothing.
    EXPECT_FALSE(host.Calls().empty());
    v = nullptr;
    EXPECT_EQ(0, host.LiveReferences());
}

// Pastes the numbers in as spelled, so the caller chooses their exact text and must give a
// distance that fits eye and target. The version part is the first 20 characters, which the
// version cases below cut off with substr(20) and replace.
std::string PerspectiveText(const char* eye, const char* target, const char* distance) {
    return std::string("{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[") + eye + "],\"target\":[" + target +
           "],\"up\":[0,1,0],\"distance\":" + distance + ",\"fov\":45}";
}

// One text can have two results, because a camera of the other projection needs a converted pose
// that may not fit in its floats.
struct HostBookmarkCase {
    const char* name;
    std::string text;
    HRESULT hrPerspective, hrOrthographic;  // on a host camera of that projection
};

// Far out, near the float range and at magnitudes where float steps are coarse:
// each bookmark either lands exactly (eye and target bit for bit, the height too
// in the same projection) or is refused with the camera as it was, animated or not.
TEST(Bookmarks, FarViewsApplyExactlyOrChangeNothing) {
    // In the first case a perspective camera of 45 degrees would have to stand 3e38 / (2 *
    // tan(22.5 degrees)), about 3.62e38, from the target, more than the largest float of about
    // 3.40e38. The orthographic camera takes the height as it is. In the case across the float
    // range, eye and target are 6e38 apart, which no float distance can hold.
    const HostBookmarkCase kCases[] = {
        {"an orthographic view 3e38 long",
         "{\"vantor-bookmark\":1,\"projection\":\"orthographic\",\"eye\":[0,0,0],\"target\":[0,0,3e38],\"up\":[0,1,0],"
         "\"distance\":3e38,\"height\":3e38}",
         E_INVALIDARG, S_OK},
        // Float steps of 2 at 2^24: 4 apart is below the host's least distance there, 16 is not.
        {"4 apart at 2^24", PerspectiveText("0,0,16777216", "0,0,16777220", "4"), E_INVALIDARG, E_INVALIDARG},
        {"16 apart at 2^24", PerspectiveText("0,0,16777216", "0,0,16777232", "16"), S_OK, S_OK},
        {"far from the origin", PerspectiveText("1e30,-2e29,5e29", "1e30,-2e29,4e29", "1e29"), S_OK, S_OK},
        {"across the float range", PerspectiveText("0,0,-3e38", "0,0,3e38", "3.4e38"), E_INVALIDARG, E_INVALIDARG},
        {"version 0.999999991", "{\"vantor-bookmark\":0.999999991" + PerspectiveText("0,0,5", "0,0,0", "5").substr(20), E_INVALIDARG,
         E_INVALIDARG},
        {"version 1.00000001", "{\"vantor-bookmark\":1.00000001" + PerspectiveText("0,0,5", "0,0,0", "5").substr(20), E_INVALIDARG,
         E_INVALIDARG},
        {"version 1.0", "{\"vantor-bookmark\":1.0" + PerspectiveText("0,0,5", "0,0,0", "5").substr(20), E_INVALIDARG, E_INVALIDARG},
        {"version 1e0", "{\"vantor-bookmark\":1e0" + PerspectiveText("0,0,5", "0,0,0", "5").substr(20), E_INVALIDARG, E_INVALIDARG},
        {"version 1", PerspectiveText("0,0,5", "0,0,0", "5"), S_OK, S_OK},
    };
    // From the host's first camera (eye (0, 0, 10), target 0) and from another one.
    const float eyes0[2][3] = {{0, 0, 10}, {3, 2, 10}}, targets0[2][3] = {{0, 0, 0}, {1, 0, 0}}, up0[3] = {0, 1, 0};
    for (const HostBookmarkCase& tc : kCases) {
      // The second start looks in a slanted direction from a target off the origin, so a result
      // that depends on the old pose would differ between the two.
      for (int iStart = 0; iStart < 2; ++iStart) {
        for (refhost::Projection projection : {refhost::Projection::Perspective, refhost::Projection::Orthographic}) {
            for (LONG bAnimate : {0, 1}) {
                SCOPED_TRACE(std::string(tc.name) + (iStart ? ", second start" : "") + (projection == refhost::Projection::Orthographic ? ", orthographic" : ", perspective") +
                             (bAnimate ? ", animated" : ""));
                const bool bOrtho = projection == refhost::Projection::Orthographic;
                // A new host for each combination, so that no camera state is carried from one
                // bookmark to the next.
                refhost::CReferenceHost host;
                vt::ManualClock clock;
                host.SetFrameCallback([](LONG) { PlatformAdvanceClock(30); });
                host.SetProjection(projection);
                ASSERT_EQ(S_OK, host.SetCamera(eyes0[iStart], targets0[iStart], up0));
                auto v = vt::BoundTo<IVantor4>(host);
                ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetInterpolateCameraEnabled(bAnimate));
                // Holds the full camera data, not just eye and target, so that a refusal which
                // changed any compared part is noticed.
                const refhost::CameraData before = host.Camera().Data();
                const HRESULT hr = v->GoToBookmark(tc.text.c_str(), bAnimate);
                EXPECT_EQ(bOrtho ? tc.hrOrthographic : tc.hrPerspective, hr);
                const refhost::CameraData after = host.Camera().Data();
                if (FAILED(hr)) {
                    EXPECT_TRUE(vt::SameCameraData(before, after));
                } else {
                    BookmarkView view;
                    // The parser supplies the exact floats the text stands for, and the camera
                    // must hold those bits. The accepted cases are perspective bookmarks and an
                    // orthographic one on its own projection, so the eye stays as written in each
                    // of them.
                    ASSERT_TRUE(ParseBookmark(tc.text.c_str(), &view, nullptr));
                    float eye[3], target[3];
                    EyeTarget(host, eye, target);
                    EXPECT_EQ(0, std::memcmp(view.afTarget, target, sizeof target));
                    // A perspective bookmark on an orthographic camera keeps its eye; the
                    // other way round the eye moves along the view line.
                    EXPECT_EQ(0, std::memcmp(view.afEye, eye, sizeof eye));
                }
                v = nullptr;
                EXPECT_EQ(0, host.LiveReferences());
                EXPECT_EQ(0, host.LiveSnapshots());
            }
        }
      }
    }
}

// A host that refuses a step of the pose half way: the camera goes back to where
// it was, and the failure is reported.
TEST(Bookmarks, AHostRefusingHalfWayIsPutBack) {
    // Eye and target differ by 3 on each axis, so the distance is the square root of 27, about
    // 5.196152. A distance that did not match would be refused before the host's setters were
    // reached.
    const std::string text = PerspectiveText("4,5,6", "1,2,3", "5.196152");
    for (const char* method : {"SetTarget", "SetEye", "SetUp"}) {
        SCOPED_TRACE(method);
        fake::FakeHost host;
        auto v = vt::CreateVantor<IVantor4>();
        ASSERT_EQ(S_OK, vt::Query<IVantor2>(v)->SetView3DObjectInterface(host.View()));
        const fake::CameraPose before = host.pose;
        // Fails one setter per round, so that the pose is interrupted at each of its three parts.
        host.SetResult(method, E_FAIL);
        EXPECT_EQ(E_FAIL, v->GoToBookmark(text.c_str(), 0));
        EXPECT_EQ(0, std::memcmp(before.eye, host.pose.eye, sizeof before.eye));
        EXPECT_EQ(0, std::memcmp(before.target, host.pose.target, sizeof before.target));
        EXPECT_EQ(0, std::memcmp(before.up, host.pose.up, sizeof before.up));
        // One CopyFrom is expected for the way back, and no Redraw, so the half-set pose is never
        // shown.
        EXPECT_EQ(1u, host.Count("CopyFrom"));
        EXPECT_EQ(0u, host.Count("Redraw"));
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.LiveSnapshots());
    }
}

TEST(Bookmarks, BufferProtocol) {
    refhost::CReferenceHost host;
    auto v = vt::BoundTo<IVantor4>(host);
    // Starts at a value no length can have, so that a call which leaves it unwritten is caught.
    LONG n = -1;
    EXPECT_EQ(E_INVALIDARG, v->GetBookmark(0, nullptr, &n));
    ASSERT_GT(n, 1);
    std::string buf(static_cast<size_t>(n), '#');
    LONG m = -1;
    // One byte too few is refused like size 0, and the needed length is reported again.
    EXPECT_EQ(E_INVALIDARG, v->GetBookmark(n - 1, &buf[0], &m));
    EXPECT_EQ(n, m);
    EXPECT_EQ(std::string(static_cast<size_t>(n), '#'), buf) << "a short buffer receives nothing";
    // A null buffer is accepted as a length query only with size 0; with any room claimed, as
    // here, it is a pointer error.
    EXPECT_EQ(E_POINTER, v->GetBookmark(n, nullptr, &m));
    EXPECT_EQ(E_POINTER, v->GetBookmark(n, &buf[0], nullptr));
    EXPECT_EQ(E_INVALIDARG, v->GetBookmark(-1, &buf[0], &m));
    EXPECT_EQ(S_OK, v->GetBookmark(n + 10, &buf[0], &m));
    // The length n includes the terminator, so the text itself has n - 1 characters.
    EXPECT_EQ(static_cast<size_t>(n - 1), std::strlen(buf.c_str()));
    auto unbound = vt::CreateVantor<IVantor4>();
    // With no host there is no camera to describe, so the call fails although the buffer is large
    // enough.
    EXPECT_EQ(E_FAIL, unbound->GetBookmark(n, &buf[0], &m));
}

}  // namespace
