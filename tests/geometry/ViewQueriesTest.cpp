/*
 * Checks picking, ray intersection, bounds, screen extents, up axis and measurement units against
 * the fake host. A test sets the host's fields or makes one of its calls fail, runs a query, then
 * compares the result code, the outputs and often the logged calls. The object starts unbound, so
 * queries made before Bind() show the answer without a view; the RayIntersect fixture binds during
 * set-up. Outputs on failure differ between queries: some are left untouched, others get a fixed
 * default, and callers may rely on either.
 */
#include <cmath>

#include "BoundFixture.h"

namespace {

using ViewQueries = BoundVantor;

TEST_F(ViewQueries, Pick3DPointPassesPixelAndResult) {
    float p[3];
    vt::Fill(p, 3);
    EXPECT_EQ(E_FAIL, utils->Pick3DPoint(1, 2, p));  // not bound
    Bind();
    EXPECT_EQ(E_FAIL, utils->Pick3DPoint(1, 2, nullptr));
    EXPECT_EQ(0u, host.Count("Pick"));

    host.pickResult = S_OK;
    host.pickPoint[0] = 4;
    host.pickPoint[1] = 5;
    host.pickPoint[2] = 6;
    // The pixel goes to the host unclipped, negative y included.
    EXPECT_EQ(S_OK, utils->Pick3DPoint(17, -3, p));
    EXPECT_VEC3_NEAR(p, V3(4, 5, 6), 0.0);
    EXPECT_EQ((std::vector<double>{17, -3}), vt::ArgsOf(host, "Pick"));

    // A failure code other than E_FAIL, so that replacing the host's code with a general one would
    // be noticed.
    const HRESULT hrMiss = static_cast<HRESULT>(0x80040001u);
    host.pickResult = hrMiss;
    vt::Fill(p, 3);
    EXPECT_EQ(hrMiss, utils->Pick3DPoint(0, 0, p));
    EXPECT_EQ(vt::kSentinel, p[0]);
    ExpectOnlyBindingHeld();
}

// Eye at (0, 0, 10) looking at the origin; the pick reports a hit 12 units away.
class RayIntersect : public BoundVantor {
protected:
    void SetUp() override {
        BoundVantor::SetUp();
        Bind();
        // Stands in for the host's pick and notes where the camera is aimed at that moment. The
        // target is put back before RayIntersect returns, so the test could not see the aim
        // afterwards.
        host.pick = [this](const POINT&, float* pPoint, float* pNormal) {
            const float* t = host.pose.target;
            aimedAt = {t[0], t[1], t[2]};
            // Returns before writing, so whatever a miss leaves in the normal comes from
            // RayIntersect itself.
            if (FAILED(pickResult)) return pickResult;
            pPoint[0] = 0;
            pPoint[1] = 0;
            pPoint[2] = -2;
            pNormal[0] = 0;
            pNormal[1] = 0;
            pNormal[2] = 1;
            return pickResult;
        };
    }
    HRESULT pickResult = S_OK;
    // Stays empty until a pick happens, hence the size check before its elements are read.
    std::vector<float> aimedAt;
};

TEST_F(RayIntersect, HitGivesDistanceAndRestoresTarget) {
    // Moved off the origin, so that restoring the old target cannot be confused with resetting it
    // to zero.
    host.pose.target[0] = 1;  // eye (0, 0, 10), target (1, 0, 0)
    // View space to world: view x = world x, view y = world -z, view z = world y.
    for (int i = 0; i < 16; ++i) host.matrix[i] = 0;
    host.matrix[0] = 1;   // world x of right
    host.matrix[9] = -1;  // world z of up (i = 2, k = 1)
    host.matrix[6] = 1;   // world y of view z (i = 1, k = 2)
    float ray[3] = {0, 1, 0};  // view up = world -z
    float point[3], normal[3], dist = -1;
    EXPECT_EQ(S_OK, utils->RayIntersect(100, 50, ray, point, normal, &dist));
    // Measured from the eye at z = 10 to the hit at z = -2. From the aim point at z = 9 it would
    // be 11.
    EXPECT_FLOAT_EQ(12.0f, dist);
    EXPECT_VEC3_NEAR(point, V3(0, 0, -2), 0.0);
    EXPECT_VEC3_NEAR(normal, V3(0, 0, 1), 0.0);
    ASSERT_EQ(3u, aimedAt.size());
    EXPECT_VEC3_NEAR(aimedAt.data(), V3(0, 0, 9), 1e-6);  // eye + ray in world space, not normalised
    EXPECT_VEC3_NEAR(host.pose.target, V3(1, 0, 0), 0.0);
    EXPECT_EQ((std::vector<double>{100, 50}), vt::ArgsOf(host, "Pick"));
    EXPECT_EQ((std::vector<std::string>{"SetTarget", "Pick", "SetTarget"}), host.Sequence({"SetTarget", "Pick"}));
    // Index 1 is the second SetTarget, the one that restores; the first carried the aim point.
    EXPECT_EQ((std::vector<double>{1, 0, 0}), vt::ArgsOf(host, "SetTarget", 1));
    ExpectOnlyBindingHeld();
}

TEST_F(RayIntersect, MissZeroesDistanceAndNormalAndRestoresTarget) {
    pickResult = E_FAIL;
    float ray[3] = {0, 0, -3};
    float point[3], normal[3], dist = -1;
    vt::Fill(point, 3);
    vt::Fill(normal, 3);
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, ray, point, normal, &dist));
    EXPECT_EQ(0.0f, dist);
    EXPECT_VEC3_NEAR(normal, V3(0, 0, 0), 0.0);
    EXPECT_EQ(vt::kSentinel, point[0]);  // as the host left it
    // 10 - 3 = 7: the ray's full length goes into the aim point. A unit ray would have aimed at 9.
    EXPECT_VEC3_NEAR(aimedAt.data(), V3(0, 0, 7), 1e-6);
    EXPECT_VEC3_NEAR(host.pose.target, V3(0, 0, 0), 0.0);
    EXPECT_EQ(2u, host.Count("SetTarget"));
    ExpectOnlyBindingHeld();
}

// Moving the target is the only change made to the host, so everything that can be missing has to
// be found out before the first SetTarget.
TEST_F(RayIntersect, MissingPiecesFailBeforeTheCameraMoves) {
    float ray[3] = {0, 0, -1};
    float point[3], normal[3], dist = -1;
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, nullptr, point, normal, &dist));
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, ray, nullptr, normal, &dist));
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, ray, point, nullptr, &dist));
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, ray, point, normal, nullptr));
    EXPECT_EQ(0u, host.Calls().size());
    host.SetResult("GetFrame", E_FAIL);
    // A frame failure becomes E_FAIL, whereas the GetTarget failure below keeps the host's code.
    EXPECT_EQ(E_FAIL, utils->RayIntersect(1, 1, ray, point, normal, &dist));
    host.SetResult("GetFrame", S_OK);
    // Without the target the camera could not be put back: nothing is moved.
    host.SetResult("GetTarget", E_UNEXPECTED);
    EXPECT_EQ(E_UNEXPECTED, utils->RayIntersect(1, 1, ray, point, normal, &dist));
    EXPECT_EQ(0u, host.Count("SetTarget"));
    EXPECT_EQ(0u, host.Count("Pick"));
    // These early failures leave the distance alone; only a pick that was tried and missed sets it
    // to zero.
    EXPECT_EQ(-1.0f, dist);
    ExpectOnlyBindingHeld();
}

TEST_F(ViewQueries, BBoxCentreAndDiagonal) {
    Bind();
    host.bboxMax[0] = 2;
    host.bboxMax[1] = 3;
    host.bboxMax[2] = 6;
    float c[3], r = 0;
    EXPECT_EQ(S_OK, utils->GetBBoxData(c, &r));
    EXPECT_VEC3_NEAR(c, V3(1, 1.5f, 3), 0.0);
    // sqrt(4 + 9 + 36) = 7, the whole diagonal rather than a radius.
    EXPECT_FLOAT_EQ(7.0f, r);
    // The order matters: the box is brought up to date before it is read.
    EXPECT_EQ((std::vector<std::string>{"UpdateBBox", "GetBBox"}), host.Sequence());
    // Either output may be left out.
    r = 0;
    EXPECT_EQ(S_OK, utils->GetBBoxData(nullptr, &r));
    EXPECT_FLOAT_EQ(7.0f, r);
    // With nothing to write the call still succeeds.
    EXPECT_EQ(S_OK, utils->GetBBoxData(nullptr, nullptr));
    ExpectOnlyBindingHeld();
}

TEST_F(ViewQueries, BBoxEmptyOrFailingWritesNothing) {
    float c[3], r = vt::kSentinel;
    vt::Fill(c, 3);
    EXPECT_EQ(E_FAIL, utils->GetBBoxData(c, &r));  // not bound
    Bind();
    host.bboxMin[0] = 3;  // min x above max x
    EXPECT_EQ(E_FAIL, utils->GetBBoxData(c, &r));
    // Comparisons with NaN are false, so a test for min above max alone would take this box as
    // valid.
    host.bboxMin[0] = NAN;  // undecidable
    EXPECT_EQ(E_FAIL, utils->GetBBoxData(c, &r));
    host.bboxMin[0] = 0;
    // The x range is valid again, so this row fails only if z is checked as well.
    host.bboxMin[2] = 1.5f;  // min z above max z
    EXPECT_EQ(E_FAIL, utils->GetBBoxData(c, &r));
    host.bboxMin[2] = 0;
    host.SetResult("UpdateBBox", E_UNEXPECTED);
    // The host's code is passed on, while an empty box gives E_FAIL.
    EXPECT_EQ(E_UNEXPECTED, utils->GetBBoxData(c, &r));
    EXPECT_EQ(vt::kSentinel, r);
    for (float f : c) EXPECT_EQ(vt::kSentinel, f);
    // A degenerate (flat) box is not empty.
    host.SetResult("UpdateBBox", S_OK);
    // Zero thickness in y leaves sqrt(1 + 0 + 1). Emptiness therefore needs min strictly above
    // max, not equal to it.
    host.bboxMax[1] = 0;
    EXPECT_EQ(S_OK, utils->GetBBoxData(c, &r));
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), r);
    ExpectOnlyBindingHeld();
}

// The outputs are minus the width, the height and the distance. In perspective the height is 2 *
// distance * tan(fov / 2) and the width is height * aspect: 2 * 10 * tan(45) = 20, times 1.5 is
// 30. Failed host calls do not fail the query; each falls back to a default.
TEST_F(ViewQueries, ScreenExtentsTable) {
    Bind();
    // Half of the 30 degree default field of view, used when the projection is neither kind or the
    // angle or state cannot be read. At distance 10 the height is 20 * tan15, about 5.36.
    const float tan15 = static_cast<float>(std::tan(15.0 * 3.14159265358979 / 180.0));
    struct Case {
        const char* name;
        fake::Projection projection;
        float fov, height, aspect, distance;
        const char* failing;  // host call made to fail, or ""
        // The failing rows show the other defaults: distance 1 gives a height of 2, a missing
        // aspect or frame counts as 1, and a missing orthographic height gives zero width and
        // height but keeps the distance.
        float expected[3];
    } cases[] = {
        {"perspective 90", fake::Projection::Perspective, 90, 0, 1.5f, 10, "", {-30, 20, 10}},
        {"orthographic", fake::Projection::Orthographic, 0, 8, 2, 10, "", {-16, 8, 10}},
        {"orthographic near", fake::Projection::Orthographic, 0, 8, 2, 3, "", {-16, 8, 3}},
        {"neither: 30 degrees", fake::Projection::Neither, 0, 0, 2, 10, "", {-40 * tan15, 20 * tan15, 10}},
        {"no distance", fake::Projection::Perspective, 90, 0, 1, 10, "GetDistance", {-2, 2, 1}},
        {"no field of view", fake::Projection::Perspective, 90, 0, 1, 10, "GetFieldOfView", {-20 * tan15, 20 * tan15, 10}},
        {"no aspect", fake::Projection::Perspective, 90, 0, 1.5f, 10, "GetAspect", {-20, 20, 10}},
        {"no frame", fake::Projection::Perspective, 90, 0, 1.5f, 10, "GetFrame", {-20, 20, 10}},
        {"no ortho height", fake::Projection::Orthographic, 0, 8, 2, 10, "GetHeight", {0, 0, 10}},
        {"no state", fake::Projection::Orthographic, 0, 8, 2, 10, "GetState", {-40 * tan15, 20 * tan15, 10}},
    };
    for (const Case& c : cases) {
        host.pose.projection = c.projection;
        host.pose.fov = c.fov;
        host.pose.height = c.height;
        host.aspect = c.aspect;
        host.pose.eye[2] = c.distance;
        // Every listed result is set again for each row, or the failure of one row would carry
        // over into the next.
        for (const char* m : {"GetDistance", "GetFieldOfView", "GetAspect", "GetFrame", "GetHeight", "GetState"})
            host.SetResult(m, std::string(m) == c.failing ? E_FAIL : S_OK);
        float ext[3];
        vt::Fill(ext, 3);
        EXPECT_EQ(S_OK, utils->GetScreenExtents(ext)) << c.name;
        EXPECT_VEC3_NEAR(ext, c.expected, vt::FloatTol(c.expected[0])) << c.name;
        // Checked inside the loop, so a reference leaked on one fallback path is reported at that
        // row.
        ExpectOnlyBindingHeld();
    }
}

// Only a missing camera or output pointer makes this query fail; then it writes nothing and asks
// the host nothing.
TEST_F(ViewQueries, ScreenExtentsNeedCameraAndPointer) {
    float ext[3];
    vt::Fill(ext, 3);
    EXPECT_EQ(E_FAIL, utils->GetScreenExtents(ext));
    Bind();
    EXPECT_EQ(E_FAIL, utils->GetScreenExtents(nullptr));
    EXPECT_EQ(0u, host.Calls().size());
    EXPECT_EQ(vt::kSentinel, ext[0]);
}

// The code is twice the axis index, plus one when the component is negative, for the component of
// largest size. So (0, 0, -1) gives 2 * 2 + 1 = 5. Ties go to the earlier axis: (0, -0.5, 0.5)
// picks y and gives 3. A zero vector gives 0.
TEST_F(ViewQueries, CurrentUpAxisTable) {
    Bind();
    struct Case {
        float up[3];
        INT code;
    } cases[] = {
        {{0, 0, -1}, 5}, {{0.7f, 0.7f, 0}, 0}, {{-0.6f, 0.8f, 0}, 2}, {{0, 0, 0}, 0},  {{1, 0, 0}, 0},
        {{-1, 0, 0}, 1}, {{0, -1, 0}, 3},      {{0, 0, 1}, 4},          {{0.5f, 0, -0.5f}, 0}, {{0, -0.5f, 0.5f}, 3},
        {{-0.5f, 0.1f, 0.5f}, 1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) host.pose.up[i] = c.up[i];
        INT code = -1;
        EXPECT_EQ(S_OK, utils->GetCurrentUpAxis(&code));
        EXPECT_EQ(c.code, code) << "up (" << c.up[0] << ", " << c.up[1] << ", " << c.up[2] << ")";
    }
    ExpectOnlyBindingHeld();
}

TEST_F(ViewQueries, CurrentUpAxisWithoutCameraOrFrameGivesPlusY) {
    INT code = -1;
    EXPECT_EQ(E_FAIL, utils->GetCurrentUpAxis(&code));
    // The output is written even though the call fails, so a caller that ignores the result still
    // gets +y.
    EXPECT_EQ(2, code);
    Bind();
    EXPECT_EQ(E_INVALIDARG, utils->GetCurrentUpAxis(nullptr));
    // Reading this vector would give 3, so the 2 below can only be the default.
    host.pose.up[1] = -1;
    host.SetResult("GetFrame", E_UNEXPECTED);
    code = -1;
    EXPECT_EQ(E_UNEXPECTED, utils->GetCurrentUpAxis(&code));
    EXPECT_EQ(2, code);
    ExpectOnlyBindingHeld();
}

TEST_F(ViewQueries, MeasurementUnits) {
    INT units = -1;
    // Without a view the call is refused and the output left alone, unlike the host failures
    // below, which succeed with 0.
    EXPECT_EQ(E_INVALIDARG, utils->GetMeasurementUnits(&units));  // no view
    EXPECT_EQ(-1, units);
    Bind();
    EXPECT_EQ(E_INVALIDARG, utils->GetMeasurementUnits(nullptr));
    host.units = 7;
    EXPECT_EQ(S_OK, utils->GetMeasurementUnits(&units));
    EXPECT_EQ(7, units);
    host.SetResult("GetUnits", E_FAIL);
    EXPECT_EQ(S_OK, utils->GetMeasurementUnits(&units));
    EXPECT_EQ(0, units);
    host.SetResult("GetUnits", S_OK);
    host.SetResult("GetUnitsSource", E_FAIL);
    // Reset because units already holds 0 from the previous failure, which would hide a missing
    // write.
    units = -1;
    EXPECT_EQ(S_OK, utils->GetMeasurementUnits(&units));
    EXPECT_EQ(0, units);
    ExpectOnlyBindingHeld();
}

TEST_F(ViewQueries, MeasurementUnitsWithViewButNoViewport) {
    host.SetMissing("IHostViewport");
    // Binding reports failure, yet the view is kept: the units query then succeeds instead of
    // giving the E_INVALIDARG of an object with no view.
    EXPECT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
    host.units = 7;
    INT units = -1;
    EXPECT_EQ(S_OK, utils->GetMeasurementUnits(&units));
    // Zero is the default, not the host's 7; without a viewport the units source is not even asked
    // for.
    EXPECT_EQ(0, units);
    EXPECT_EQ(0u, host.Count("GetUnitsSource"));
}

}  // namespace
