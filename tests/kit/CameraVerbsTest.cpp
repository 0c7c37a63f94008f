// The kit's camera verbs against the reference host's camera model: the same
// verb from the same pose gives the same camera to float precision, in both
// projections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "reference/CameraModel.h"
#include "vantor/kit/Camera.h"

namespace {

using refhost::CCameraModel;
using refhost::DVec3;
using vantor::kit::Camera;
using vantor::kit::Projection;

// A start pose in floats, so both cameras begin from identical numbers; the reference widens them
// to double without loss.
struct Pose {
    const char* name;
    float eye[3];
    float target[3];
    float up[3];
};

// Poses: the default, an oblique one with a tilted up, one far from the origin,
// one looking straight down with up not orthogonal to the view.
const Pose kPoses[] = {
    {"front", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
    {"oblique", {3.5f, -2.25f, 7.0f}, {0.5f, 1.0f, -1.5f}, {0.2f, 0.9f, 0.3f}},
    {"far", {10000.0f, 2000.0f, -5000.0f}, {10010.0f, 2003.0f, -5020.0f}, {0, 0, 1}},
    {"down", {1, 20, 1}, {1, 0, 1.001f}, {0.3f, 0.5f, -1}},
};

// Fed to Translate to see both sides treat it alike. A NaN that got into a position would also
// fail EXPECT_NEAR, which no NaN can satisfy.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One operation in three forms: on the reference model, on the float camera and on the double
// camera. The reference takes the aspect ratio as an argument, which only the FitSphere entries
// use; the kit cameras carry their own, as width and height or as dAspect.
struct Verb {
    const char* name;
    std::function<HRESULT(CCameraModel&, double dAspect)> ref;
    std::function<HRESULT(Camera&)> kit;
    std::function<HRESULT(vantor::kit::CameraD&)> kitD;
};

// Each verb's kit call, for the float and the double camera value alike.
template <class F>
Verb MakeVerb(const char* name, std::function<HRESULT(CCameraModel&, double)> ref, F kit) {
    // kit is a generic lambda, so the one object fills both members and is compiled once for
    // Camera and once for CameraD.
    return Verb{name, std::move(ref), kit, kit};
}

// No entry states an expected result: the reference's return code and camera are the expectation.
// Besides ordinary values the table has edge cases, such as a zero axis, a zero distance, a
// negative radius and a field of view of 180, where both sides must refuse or accept alike. A new
// verb is covered by adding an entry here.
const Verb kVerbs[] = {
    MakeVerb("RotateAboutTarget", [](CCameraModel& m, double) { return m.RotateAboutTarget(0.3f, 1.0f, -0.2f, 37.5f); },
     [](auto& c) { return vantor::kit::RotateAboutTarget(c, 0.3f, 1.0f, -0.2f, 37.5f); }),
    MakeVerb("RotateAboutTarget pole", [](CCameraModel& m, double) { return m.RotateAboutTarget(1, 0, 0, 90.0f); },
     [](auto& c) { return vantor::kit::RotateAboutTarget(c, 1, 0, 0, 90.0f); }),
    MakeVerb("RotateAboutEye", [](CCameraModel& m, double) { return m.RotateAboutEye(-1.0f, 0.5f, 0.25f, -12.0f); },
     [](auto& c) { return vantor::kit::RotateAboutEye(c, -1.0f, 0.5f, 0.25f, -12.0f); }),
    MakeVerb("RotateAboutEye zero axis", [](CCameraModel& m, double) { return m.RotateAboutEye(0, 0, 0, 30.0f); },
     [](auto& c) { return vantor::kit::RotateAboutEye(c, 0, 0, 0, 30.0f); }),
    MakeVerb("Translate", [](CCameraModel& m, double) { return m.Translate(1.5f, -0.75f, 2.0f); },
     [](auto& c) { return vantor::kit::Translate(c, 1.5f, -0.75f, 2.0f); }),
    MakeVerb("Translate NaN", [](CCameraModel& m, double) { return m.Translate(kNaN, 0, 0); },
     [](auto& c) { return vantor::kit::Translate(c, kNaN, 0, 0); }),
    MakeVerb("SetDistance", [](CCameraModel& m, double) { return m.SetDistance(3.25f); },
     [](auto& c) { return vantor::kit::SetDistance(c, 3.25f); }),
    MakeVerb("SetDistance 0", [](CCameraModel& m, double) { return m.SetDistance(0.0f); },
     [](auto& c) { return vantor::kit::SetDistance(c, 0.0f); }),
    MakeVerb("SetTargetDistance", [](CCameraModel& m, double) { return m.SetTargetDistance(42.0f); },
     [](auto& c) { return vantor::kit::SetTargetDistance(c, 42.0f); }),
    MakeVerb("Roll", [](CCameraModel& m, double) { return m.Roll(-63.0f); },
     [](auto& c) { return vantor::kit::Roll(c, -63.0f); }),
    MakeVerb("FitSphere", [](CCameraModel& m, double a) { return m.FitSphere(1.0f, 2.0f, -3.0f, 2.5f, a); },
     [](auto& c) { return vantor::kit::FitSphere(c, 1.0f, 2.0f, -3.0f, 2.5f); }),
    MakeVerb("FitSphere radius 0", [](CCameraModel& m, double a) { return m.FitSphere(-4.0f, 0.0f, 1.0f, 0.0f, a); },
     [](auto& c) { return vantor::kit::FitSphere(c, -4.0f, 0.0f, 1.0f, 0.0f); }),
    MakeVerb("FitSphere negative", [](CCameraModel& m, double a) { return m.FitSphere(0, 0, 0, -1.0f, a); },
     [](auto& c) { return vantor::kit::FitSphere(c, 0, 0, 0, -1.0f); }),
    MakeVerb("SetTarget", [](CCameraModel& m, double) { return m.SetTarget(2.0f, -1.0f, 0.5f); },
     [](auto& c) { return vantor::kit::SetTarget(c, 2.0f, -1.0f, 0.5f); }),
    MakeVerb("SetEye", [](CCameraModel& m, double) { return m.SetEye(-6.0f, 4.0f, 3.0f); },
     [](auto& c) { return vantor::kit::SetEye(c, -6.0f, 4.0f, 3.0f); }),
    MakeVerb("SetEye onto the target", [](CCameraModel& m, double) {
         // The target is read from the camera at call time, which makes the entry fit each pose.
         // Both sides narrow it to float before passing it.
         float t[3];
         m.Data().target.ToFloats(t);
         return m.SetEye(t[0], t[1], t[2]);
     },
     [](auto& c) { return vantor::kit::SetEye(c, static_cast<float>(c.target[0]), static_cast<float>(c.target[1]), static_cast<float>(c.target[2])); }),
    MakeVerb("SetUp", [](CCameraModel& m, double) { return m.SetUp(1.0f, 1.0f, 0.0f); },
     [](auto& c) { return vantor::kit::SetUp(c, 1.0f, 1.0f, 0.0f); }),
    MakeVerb("SetUp zero", [](CCameraModel& m, double) { return m.SetUp(0, 0, 0); },
     [](auto& c) { return vantor::kit::SetUp(c, 0, 0, 0); }),
    MakeVerb("SetUp along the view", [](CCameraModel& m, double) {
         // An up vector parallel to the view fixes no roll, so this is a degenerate input. It is
         // tripled so that it is not simply a unit vector.
         const DVec3 d = m.ViewDirection();
         return m.SetUp(static_cast<float>(d.x) * 3, static_cast<float>(d.y) * 3, static_cast<float>(d.z) * 3);
     },
     [](auto& c) {
         // The casts are needed for CameraD, whose members are doubles: narrowing them inside
         // braces would not compile.
         const float d[3] = {static_cast<float>(c.target[0] - c.eye[0]), static_cast<float>(c.target[1] - c.eye[1]),
                             static_cast<float>(c.target[2] - c.eye[2])};
         return vantor::kit::SetUp(c, d[0] * 3, d[1] * 3, d[2] * 3);
     }),
    MakeVerb("SetFieldOfView", [](CCameraModel& m, double) { return m.SetFieldOfView(70.0f); },
     [](auto& c) { return vantor::kit::SetFieldOfView(c, 70.0f); }),
    MakeVerb("SetFieldOfView 180", [](CCameraModel& m, double) { return m.SetFieldOfView(180.0f); },
     [](auto& c) { return vantor::kit::SetFieldOfView(c, 180.0f); }),
    MakeVerb("SetOrthoHeight", [](CCameraModel& m, double) { return m.SetOrthoHeight(3.5f); },
     [](auto& c) { return vantor::kit::SetHeight(c, 3.5f); }),
    MakeVerb("SetOrthoHeight 0", [](CCameraModel& m, double) { return m.SetOrthoHeight(0.0f); },
     [](auto& c) { return vantor::kit::SetHeight(c, 0.0f); }),
};

// The kit camera for a pose. Field of view, height and the 800 by 500 viewport must agree with
// RefCamera and with the 800.0 / 500.0 handed to the reference verbs; a change in one place alone
// makes the comparisons fail.
Camera KitCamera(const Pose& p, Projection projection) {
    Camera c;
    for (int i = 0; i < 3; ++i) c.eye[i] = p.eye[i], c.target[i] = p.target[i], c.up[i] = p.up[i];
    c.projection = projection;
    c.fFieldOfView = 40.0f;
    c.fHeight = 6.0f;
    c.lWidth = 800;
    c.lHeight = 500;
    return c;
}

// The reference camera for the same pose, with the same 40 degrees and height 6 as KitCamera. It
// is given no viewport, since its verbs take the aspect ratio as an argument.
CCameraModel RefCamera(const Pose& p, Projection projection) {
    CCameraModel m;
    EXPECT_EQ(m.SetPose(DVec3::FromFloats(p.eye), DVec3::FromFloats(p.target), DVec3::FromFloats(p.up)), S_OK);
    m.SetFieldOfView(40.0f);
    m.SetOrthoHeight(6.0f);
    // The kit and the reference each have their own Projection enum, so the value is mapped
    // instead of cast.
    m.SetProjection(projection == Projection::Perspective ? refhost::Projection::Perspective
                                                          : refhost::Projection::Orthographic);
    return m;
}

// Float precision at the scale of the pose.
void ExpectSame(const CCameraModel& ref, const Camera& kit, const std::string& what) {
    // Adds the pose, projection and verb to each failure reported from here.
    SCOPED_TRACE(what);
    const DVec3 e = ref.Data().eye, t = ref.Data().target;
    // The largest coordinate, and at least 1 so that a camera near the origin does not get a bound
    // of almost zero.
    const double scale = std::max({1.0, refhost::MaxAbs(e), refhost::MaxAbs(t)});
    // For the far pose the scale is 10010 and the bound about 0.04, where neighbouring floats are
    // about 0.001 apart; for the front pose it is 10 and 4e-5.
    const double tol = 4e-6 * scale;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(kit.eye[i], e[i], tol) << "eye " << i;
        EXPECT_NEAR(kit.target[i], t[i], tol) << "target " << i;
    }
    // The axes come from float positions: their error grows as eye and target near each other.
    const double axisTol = std::max(4e-6, tol / refhost::Length(t - e));
    float mk[16], mr[16];
    vantor::kit::GetMatrix(kit, mk);
    ref.GetMatrix(mr);
    // Entries from 12 on hold the translation, where an error in the axes is multiplied by the
    // size of the positions, so they get a wider bound. For the front pose axisTol is 4e-5 / 10 =
    // 4e-6, and the bound is 4e-5 + 4e-6 * 10 = 8e-5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mk[i], mr[i], i >= 12 ? tol + axisTol * scale : axisTol) << "matrix " << i;
    EXPECT_FLOAT_EQ(kit.fFieldOfView, static_cast<float>(ref.Data().fov));
    EXPECT_FLOAT_EQ(kit.fHeight, static_cast<float>(ref.Data().orthoHeight));
    // The enums are different types, so each is first turned into a yes or no.
    EXPECT_EQ(kit.projection == Projection::Perspective, ref.Data().projection == refhost::Projection::Perspective);
    // Holds after refused verbs too: no verb may leave the kit camera in an invalid state.
    EXPECT_TRUE(vantor::kit::IsValid(kit));
}

const Projection kProjections[] = {Projection::Perspective, Projection::Orthographic};

TEST(KitCameraVerbs, EveryVerbMatchesTheReferenceCameraInEveryPoseAndProjection) {
    for (const Pose& pose : kPoses)
        for (Projection projection : kProjections)
            for (const Verb& verb : kVerbs) {
                const std::string what = std::string(pose.name) + (projection == Projection::Perspective ? " persp " : " ortho ") + verb.name;
                // New cameras for each verb, so one verb's result or error does not carry over
                // into the next.
                Camera kit = KitCamera(pose, projection);
                CCameraModel ref = RefCamera(pose, projection);
                // Compared before the verb as well, so that a difference in the setup is not
                // mistaken for one made by the verb.
                ExpectSame(ref, kit, what + " (start)");
                const HRESULT hrRef = verb.ref(ref, 800.0 / 500.0);
                const HRESULT hrKit = verb.kit(kit);
                // Return codes must agree on refusals too, and the comparison that follows then
                // shows that both cameras were left in the same state.
                EXPECT_EQ(hrKit, hrRef) << what;
                ExpectSame(ref, kit, what);
            }
}

// The double value keeps what the reference camera keeps: the same verb gives
// the same camera to double precision, degenerate distances included.
TEST(KitCameraVerbs, TheDoubleValueIsTheReferenceCameraToDoublePrecision) {
    for (const Pose& pose : kPoses)
        for (Projection projection : kProjections)
            for (const Verb& verb : kVerbs) {
                const std::string what = std::string(pose.name) + (projection == Projection::Perspective ? " persp " : " ortho ") + verb.name;
                vantor::kit::CameraD kit;
                CCameraModel ref = RefCamera(pose, projection);
                const refhost::CameraData& d0 = ref.Data();
                // Copied from the reference's data and not from the pose, so both start from the
                // same doubles. It has to happen before the verb runs: d0 refers into ref and
                // would show the moved camera afterwards.
                for (int i = 0; i < 3; ++i) kit.eye[i] = d0.eye[i], kit.target[i] = d0.target[i], kit.up[i] = d0.up[i];
                kit.projection = projection;
                kit.dFieldOfView = d0.fov;
                kit.dHeight = d0.orthoHeight;
                // Stands in for the viewport size that the float camera has; FitSphere is compared
                // at the same 1.6 on both sides.
                kit.dAspect = 800.0 / 500.0;
                EXPECT_EQ(verb.ref(ref, 800.0 / 500.0), verb.kitD(kit)) << what;
                const refhost::CameraData& d = ref.Data();
                // Relative to the size of the positions, as in ExpectSame but far tighter: about
                // 1e-8 at the start of the far pose.
                const double tol = 1e-12 * std::max({1.0, refhost::MaxAbs(d.eye), refhost::MaxAbs(d.target)});
                const refhost::ViewBasis rb = ref.Basis();
                double up[3], back[3];
                // Compares the derived axes, not the stored up, since an up that is tilted towards
                // the view can differ in its numbers and still give the same camera. The first
                // axis is not asked for: it follows from the other two.
                vantor::kit::GetAxes(kit, nullptr, up, back);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(kit.eye[i], d.eye[i], tol) << what;
                    EXPECT_NEAR(kit.target[i], d.target[i], tol) << what;
                    EXPECT_NEAR(up[i], rb.up[i], 1e-9) << what;
                    EXPECT_NEAR(back[i], rb.back[i], 1e-9) << what;
                }
                // Exact, whereas the height below has a relative bound.
                EXPECT_EQ(d.fov, kit.dFieldOfView) << what;
                EXPECT_NEAR(d.orthoHeight, kit.dHeight, 1e-12 * d.orthoHeight) << what;
            }
}

// A chain of verbs keeps matching: each step rounds to float in the kit only.
TEST(KitCameraVerbs, AChainOfVerbsStaysWithTheReferenceCamera) {
    for (const Pose& pose : kPoses)
        for (Projection projection : kProjections) {
            Camera kit = KitCamera(pose, projection);
            CCameraModel ref = RefCamera(pose, projection);
            for (int step = 0; step < 20; ++step) {
                // Runs from 0 to 19 * 0.37 = 7.03 radians, a little over a full turn, so the
                // rotation axis sweeps through all directions in its plane.
                const float a = static_cast<float>(step) * 0.37f;
                // ASSERT, because once one side has refused a step the two chains are no longer
                // comparable.
                ASSERT_EQ(vantor::kit::RotateAboutTarget(kit, std::cos(a), std::sin(a), 0.1f, 4.5f),
                          ref.RotateAboutTarget(std::cos(a), std::sin(a), 0.1f, 4.5f));
                ASSERT_EQ(vantor::kit::Translate(kit, 0.01f * a, -0.02f, 0.05f), ref.Translate(0.01f * a, -0.02f, 0.05f));
                ASSERT_EQ(vantor::kit::Roll(kit, 1.5f), ref.Roll(1.5f));
            }
            // Twenty float roundings of each value: allow a few more steps.
            const DVec3 e = ref.Data().eye;
            // Ten times the factor used for a single verb in ExpectSame.
            const double tol = 4e-5 * std::max(1.0, refhost::MaxAbs(e));
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(kit.eye[i], e[i], tol) << pose.name << " eye " << i;
        }
}

TEST(KitCameraVerbs, InterpolateMatchesTheReferenceBlendAcrossPosesAndProjections) {
    // Includes values outside 0 to 1: whatever the reference does with them, the kit must do as
    // well.
    const float ts[] = {-0.5f, 0.0f, 0.25f, 0.5f, 0.8f, 1.0f, 2.0f};
    for (const Pose& a : kPoses)
        for (const Pose& b : kPoses)
            for (Projection pa : kProjections)
                for (float t : ts) {
                    // The second camera has the other projection, so each blend crosses between
                    // the two; the outer loop over pa covers both directions.
                    const Projection pb = pa == Projection::Perspective ? Projection::Orthographic : Projection::Perspective;
                    Camera ka = KitCamera(a, pa), kb = KitCamera(b, pb);
                    // The second camera's lens differs from the first's 40 degrees and height 6,
                    // so these values have to be blended too, even where a and b are the same
                    // pose.
                    kb.fFieldOfView = 60.0f;
                    kb.fHeight = 2.0f;
                    CCameraModel ra = RefCamera(a, pa), rb = RefCamera(b, pb);
                    rb.SetFieldOfView(60.0f);
                    rb.SetOrthoHeight(2.0f);
                    Camera out = ka;
                    // Neither input has this width, since both are 800 wide; if the blend wrote
                    // the viewport, the 123 would be lost.
                    out.lWidth = 123;
                    vantor::kit::Interpolate(ka, kb, t, out);
                    refhost::CameraData r;
                    CCameraModel::Interpolate(ra.Data(), rb.Data(), t, &r);
                    CCameraModel rOut;
                    // The reference blend yields plain data, while ExpectSame needs a model for
                    // its matrix.
                    rOut.Assign(r);
                    ExpectSame(rOut, out, std::string(a.name) + " to " + b.name + " t " + std::to_string(t));
                    EXPECT_EQ(out.lWidth, 123) << "the viewport is kept";
                    // In double: the reference blend itself.
                    auto toD = [](const refhost::CameraData& data) {
                        vantor::kit::CameraD c;
                        for (int i = 0; i < 3; ++i) c.eye[i] = data.eye[i], c.target[i] = data.target[i], c.up[i] = data.up[i];
                        c.projection = data.projection == refhost::Projection::Perspective ? Projection::Perspective : Projection::Orthographic;
                        c.dFieldOfView = data.fov;
                        c.dHeight = data.orthoHeight;
                        return c;
                    };
                    vantor::kit::CameraD outD;
                    vantor::kit::Interpolate(toD(ra.Data()), toD(rb.Data()), t, outD);
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_NEAR(outD.eye[i], r.eye[i], 1e-9 * std::max(1.0, refhost::MaxAbs(r.eye)));
                        EXPECT_NEAR(outD.up[i], r.up[i], 1e-9);
                    }
                    // An absolute bound is enough here, as the heights that go in are only 6 and
                    // 2.
                    EXPECT_NEAR(outD.dHeight, r.orthoHeight, 1e-12);
                    EXPECT_EQ(outD.projection == Projection::Perspective, r.projection == refhost::Projection::Perspective);
                }
}

// The pixel convention: the ray of a pixel's centre lands where WorldToPixel
// puts the point, and the view centre is the view direction.
TEST(KitCameraVerbs, PixelRaysAndProjectionAgreeOnThePixelConvention) {
    for (const Pose& pose : kPoses)
        for (Projection projection : kProjections) {
            const Camera c = KitCamera(pose, projection);
            float o[3], d[3], dir[3];
            // Pixel coordinates are continuous and run from 0 to 800 and from 0 to 500, so the
            // middle is (400, 250), on the edge between two pixels and not at the centre of one.
            ASSERT_TRUE(vantor::kit::PixelRay(c, 400.0, 250.0, o, d));
            vantor::kit::GetViewDirection(c, dir);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], dir[i], 1e-6) << pose.name;
            // A whole number plus 0.5 is a pixel's centre: 0.5 is the first column and 799.5 the
            // last. The corners and edges are where an offset of half a pixel or a wrong aspect
            // ratio shows most.
            const double pixels[][2] = {{0.5, 0.5}, {799.5, 0.5}, {13.5, 401.5}, {400.0, 499.5}};
            for (const auto& px : pixels) {
                ASSERT_TRUE(vantor::kit::PixelRay(c, px[0], px[1], o, d));
                // Near the eye, where float positions still resolve the pixel.
                const float depth = 0.5f * vantor::kit::GetDistance(c);
                // A point on the pixel's ray, halfway between the eye and the target's distance,
                // which WorldToPixel must bring back to the pixel it came from.
                const float p[3] = {o[0] + d[0] * depth, o[1] + d[1] * depth, o[2] + d[2] * depth};
                double x = 0, y = 0;
                ASSERT_TRUE(vantor::kit::WorldToPixel(c, p, &x, &y));
                // Wider for the far pose, where coarse float positions shift the pixel: an eye x
                // of 10000 gives 2e-3 * 100 = 0.2 pixels, while the other poses start from 0.002.
                const double tol = 2e-3 * std::max(1.0, std::fabs(c.eye[0]) / 100.0);
                EXPECT_NEAR(x, px[0], tol) << pose.name;
                EXPECT_NEAR(y, px[1], tol) << pose.name;
            }
        }
}

}  // namespace
