/*
 * Checks the vector arithmetic, the cursor angle and the rotation from view to world space, mostly
 * against values worked out by hand. The object starts unbound: the arithmetic and the cursor
 * angle work without a view, while the rotation tests call Bind() when they need one. Those tests
 * shape the fake host through its matrix and the results set for its calls, then look at the calls
 * it logged and the references still held. Outputs are filled with a sentinel first where a
 * refusal must leave them alone.
 */
#include <cmath>

#include "BoundFixture.h"

namespace {

// About 179.909 degrees, not 180: the accelerated turn is 3.14 radians, so a more exact pi here
// would miss the 1e-4 tolerance below.
constexpr float kAccelTurnDegrees = static_cast<float>(3.14 * 57.29578);

using VectorUtils = BoundVantor;

// The zero vector has no direction, yet it succeeds and gives zeros. For (3, 0, 4) the length is
// 5, hence (0.6, 0, 0.8).
TEST_F(VectorUtils, NormalizeTable) {
    struct Case {
        float in[3];
        float out[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1, 1, 1}, {0.57735027f, 0.57735027f, 0.57735027f}},
    };
    for (const Case& c : cases) {
        // A copy, because the in-place call below overwrites its input while the table must keep
        // the original for comparison.
        float in[3] = {c.in[0], c.in[1], c.in[2]};
        float out[3];
        vt::Fill(out, 3);
        EXPECT_EQ(S_OK, utils->VectorNormalize(in, out));
        EXPECT_VEC3_NEAR(out, c.out, 1e-6);
        EXPECT_VEC3_NEAR(in, c.in, 0.0);  // input untouched
        // In place gives the same result.
        EXPECT_EQ(S_OK, utils->VectorNormalize(in, in));
        EXPECT_VEC3_NEAR(in, c.out, 1e-6);
    }
}

TEST_F(VectorUtils, ArithmeticTable) {
    float a[3] = {1, 2, 3}, b[3] = {4, -2, 15};
    float out[3];
    EXPECT_EQ(S_OK, utils->VectorSubtract(a, b, out));
    EXPECT_VEC3_NEAR(out, V3(-3, 4, -12), 0.0);
    float d = 0, m = 0;
    EXPECT_EQ(S_OK, utils->VectorDistance(a, b, &d));
    // The difference is (-3, 4, -12) and 9 + 16 + 144 = 169, whose root is 13. The magnitude below
    // reads the same difference from out, so the two calls must agree.
    EXPECT_FLOAT_EQ(13.0f, d);
    EXPECT_EQ(S_OK, utils->VectorMagnitude(out, &m));
    EXPECT_FLOAT_EQ(13.0f, m);
    EXPECT_EQ(S_OK, utils->VectorInit(out));
    EXPECT_VEC3_NEAR(out, V3(0, 0, 0), 0.0);

    // Subtraction in place, into either input.
    float c[3] = {1, 2, 3};
    EXPECT_EQ(S_OK, utils->VectorSubtract(c, b, c));
    EXPECT_VEC3_NEAR(c, V3(-3, 4, -12), 0.0);
    float e[3] = {4, -2, 15};
    EXPECT_EQ(S_OK, utils->VectorSubtract(a, e, e));
    EXPECT_VEC3_NEAR(e, V3(-3, 4, -12), 0.0);

    // Large components whose squares overflow a float still give a finite length.
    float big[3] = {3e20f, 0, 4e20f};
    EXPECT_EQ(S_OK, utils->VectorMagnitude(big, &m));
    EXPECT_FLOAT_EQ(5e20f, m);
}

// Each pointer is made null in turn while the others stay valid. The object is unbound, so the
// refusals cannot depend on a view.
TEST_F(VectorUtils, NullPointersGiveInvalidArgAndWriteNothing) {
    float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    float out[3];
    vt::Fill(out, 3);
    const float* sentinel = out;
    EXPECT_EQ(E_INVALIDARG, utils->VectorSubtract(nullptr, b, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorSubtract(a, nullptr, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorSubtract(a, b, nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->VectorDistance(nullptr, b, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorDistance(a, nullptr, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorDistance(a, b, nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->VectorMagnitude(nullptr, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorMagnitude(a, nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->VectorInit(nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->VectorNormalize(nullptr, out));
    EXPECT_EQ(E_INVALIDARG, utils->VectorNormalize(a, nullptr));
    EXPECT_EQ(E_INVALIDARG, utils->GetCursorDeltaAngle(0.5f, 1, 1, 0.5f, nullptr));
    // One fill covers all the calls above: a write by any of them would still show here.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vt::kSentinel, sentinel[i]);
    EXPECT_VEC3_NEAR(a, V3(1, 2, 3), 0.0);
    EXPECT_VEC3_NEAR(b, V3(4, 5, 6), 0.0);
    EXPECT_EQ(0u, host.Calls().size());
}

TEST_F(VectorUtils, CursorDeltaAngleTable) {
    // Expected angles from the geometry of each step, not from the code.
    const float fNoWrap = static_cast<float>(360.0 - 2.0 * std::atan(0.01 / 0.5) * 57.29578);
    struct Case {
        // The expected values are the previous angle minus the current one, about (0.5, 0.5): from
        // (1, 0.5) at 0 degrees to (0.5, 1) at 90 gives -90. With acceleration on, only the sign
        // of the wrapped difference counts and the size is fixed.
        LONG bAccel;
        float x, y, prevX, prevY;
        float expected;
        double tol;
    } cases[] = {
        {0, 0.5f, 1.0f, 1.0f, 0.5f, -90.0f, 1e-3},
        {0, 1.0f, 0.5f, 0.5f, 1.0f, 90.0f, 1e-3},
        {0, 0.0f, 0.49f, 0.0f, 0.51f, fNoWrap, 1e-3},  // about +357.7: no wrap-around
        {0, 0.3f, 0.3f, 0.3f, 0.3f, 0.0f, 0.0},
        {1, 0.5f, 1.0f, 1.0f, 0.5f, -kAccelTurnDegrees, 1e-4},
        {1, 1.0f, 0.5f, 0.5f, 1.0f, kAccelTurnDegrees, 1e-4},
        {1, 0.5f, 0.5001f, 1.0f, 0.5f, -kAccelTurnDegrees, 1e-4},  // size of the step does not matter
        {1, 0.0f, 0.49f, 0.0f, 0.51f, -kAccelTurnDegrees, 1e-4},  // wrapped: the short turn is the other way
        {1, 0.3f, 0.3f, 0.3f, 0.3f, -kAccelTurnDegrees, 1e-4},    // no turn at all still gives -3.14 rad
    };
    for (const Case& c : cases) {
        // The mode is kept by the object between calls, so it is set for each row.
        ASSERT_EQ(S_OK, v->SetAccelEnabled(c.bAccel));
        // A call that succeeds without writing would fail even the row that expects zero.
        float angle = vt::kSentinel;
        EXPECT_EQ(S_OK, utils->GetCursorDeltaAngle(c.x, c.y, c.prevX, c.prevY, &angle));
        EXPECT_NEAR(c.expected, angle, c.tol) << "accel " << c.bAccel << " from (" << c.prevX << ", " << c.prevY << ") to (" << c.x
                                              << ", " << c.y << ")";
    }
}

TEST_F(VectorUtils, RotateAboutViewMatrixIdentityReturnsInput) {
    Bind();
    float in[3] = {1.5f, -2, 3};
    float out[3];
    EXPECT_EQ(S_OK, utils->RotateVectorAboutViewMatrix(in, out));
    EXPECT_VEC3_NEAR(out, in, 0.0);
    // Fetched from the view each time, frame released.
    EXPECT_EQ((std::vector<std::string>{"GetCamera", "GetFrame", "GetMatrix"}), host.Sequence());
    ExpectOnlyBindingHeld();
}

TEST_F(VectorUtils, RotateAboutViewMatrixUsesColumnsAsViewAxes) {
    Bind();
    // View axes in world space: right = (0, 0, -1), up = (0, 1, 0), view z = (1, 0, 0)
    // (the camera looks along -x). m[4i + k] is world component i of axis k.
    const float right[3] = {0, 0, -1}, up[3] = {0, 1, 0}, back[3] = {1, 0, 0};
    for (int i = 0; i < 16; ++i) host.matrix[i] = 0;
    for (int i = 0; i < 3; ++i) {
        host.matrix[4 * i + 0] = right[i];
        host.matrix[4 * i + 1] = up[i];
        host.matrix[4 * i + 2] = back[i];
    }
    host.matrix[15] = 1;
    float v3[3] = {1, 2, 3};
    // The result is 1 * right + 2 * up + 3 * back = (3, 2, -1). Taking rows for columns would give
    // (-3, 2, 1) instead. World x comes from view z and the reverse, so in place works only if the
    // inputs are read before the first write.
    EXPECT_EQ(S_OK, utils->RotateVectorAboutViewMatrix(v3, v3));  // in place
    EXPECT_VEC3_NEAR(v3, V3(3, 2, -1), 0.0);
    ExpectOnlyBindingHeld();
}

TEST_F(VectorUtils, RotateAboutViewMatrixFailures) {
    float in[3] = {1, 2, 3};
    float out[3];
    vt::Fill(out, 3);
    EXPECT_EQ(E_FAIL, utils->RotateVectorAboutViewMatrix(in, out));  // not bound
    Bind();
    // Null pointers give E_FAIL here, not the E_INVALIDARG of the plain vector calls, and are
    // refused before the host is asked for anything.
    EXPECT_EQ(E_FAIL, utils->RotateVectorAboutViewMatrix(nullptr, out));
    EXPECT_EQ(E_FAIL, utils->RotateVectorAboutViewMatrix(in, nullptr));
    EXPECT_EQ(0u, host.Calls().size());

    // By this point the camera has been obtained, so the failure path has a reference to release.
    host.SetResult("GetFrame", E_FAIL);
    EXPECT_EQ(E_FAIL, utils->RotateVectorAboutViewMatrix(in, out));
    ExpectOnlyBindingHeld();  // the camera was given back
    // The host's own code is not passed on: E_NOINTERFACE comes out as E_FAIL.
    host.SetResult("GetCamera", E_NOINTERFACE);
    EXPECT_EQ(E_FAIL, utils->RotateVectorAboutViewMatrix(in, out));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vt::kSentinel, out[i]);
    ExpectOnlyBindingHeld();
}

}  // namespace
