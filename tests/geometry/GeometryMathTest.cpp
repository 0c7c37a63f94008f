// The arithmetic of the navigation utilities on its own, without the object:
// the cases where float arithmetic would go wrong and the tie rules.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "geometry/VectorUtils.h"
#include "geometry/ViewQueries.h"

namespace {

TEST(GeometryMath, UpAxisCodeTiesGoToXOverYAndToXOrYOverZ) {
    struct Case {
        float u[3];
        INT iCode;
    } cases[] = {
        {{0, 1, 0}, 2},  {{0, -1, 0}, 3},   {{0.2f, 0.1f, -0.9f}, 5}, {{-0.9f, 0.1f, 0.2f}, 1},
        {{1, 1, 0}, 0},  {{0, -1, 1}, 3},   {{-1, 0, -1}, 1},         {{1, -1, 1}, 0},
        {{0, 0, 0}, 0},  {{0, -0.0f, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.iCode, viewquery::UpAxisCode(c.u)) << c.u[0] << " " << c.u[1] << " " << c.u[2];
}

TEST(GeometryMath, TheBoxCentreAndDiagonalRunInDouble) {
    // Mid-points and lengths whose float sums would overflow.
    const float aMin[3] = {-FLT_MAX, FLT_MAX, 0.0f}, aMax[3] = {FLT_MAX, FLT_MAX, 4.0f};
    float c[3] = {7, 7, 7}, d = 7;
    ASSERT_EQ(S_OK, viewquery::BoxCentreAndDiagonal(aMin, aMax, c, &d));
    EXPECT_EQ(0.0f, c[0]);
    EXPECT_EQ(FLT_MAX, c[1]);
    EXPECT_EQ(2.0f, c[2]);
    EXPECT_TRUE(std::isinf(d));  // 2 FLT_MAX is no float: the caller sees it is not finite
    // Either output may be left out.
    const float bMin[3] = {0, 0, 0}, bMax[3] = {3, 4, 12};
    ASSERT_EQ(S_OK, viewquery::BoxCentreAndDiagonal(bMin, bMax, nullptr, &d));
    EXPECT_EQ(13.0f, d);
    ASSERT_EQ(S_OK, viewquery::BoxCentreAndDiagonal(bMin, bMax, c, nullptr));
    EXPECT_EQ(6.0f, c[2]);
    // Empty or undecidable on one axis: nothing written.
    const float nanMax[3] = {3, NAN, 12}, inverted[3] = {3, -1, 12};
    for (const float* pMax : {nanMax, inverted}) {
        float c2[3] = {7, 7, 7}, d2 = 7;
        EXPECT_EQ(E_FAIL, viewquery::BoxCentreAndDiagonal(bMin, pMax, c2, &d2));
        EXPECT_EQ(7.0f, c2[0]);
        EXPECT_EQ(7.0f, d2);
    }
}

TEST(GeometryMath, VectorsFarApartAndTheViewRotationInPlace) {
    const float a[3] = {FLT_MAX, 0, 0}, b[3] = {-FLT_MAX, 0, 0};
    EXPECT_TRUE(std::isinf(vectorutil::Distance(a, b)));
    const float p[3] = {3e38f, 3e38f, 0}, q[3] = {2e38f, 2e38f, 0};
    EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(2.0) * 1e38), vectorutil::Distance(p, q));
    EXPECT_FLOAT_EQ(static_cast<float>(std::sqrt(2.0) * 3e38), vectorutil::Magnitude(p));
    EXPECT_EQ(Vec3(), vectorutil::Normalized(Vec3().Data()));
    // Tiny components: normalised in double, not through an overflowing reciprocal.
    const float tiny[3] = {1e-40f, 0, 0};
    EXPECT_EQ(Vec3(1, 0, 0), vectorutil::Normalized(tiny));

    // View x is world -z, view y world x, view z world -y; rotated in place.
    const float m[16] = {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    float v[3] = {1, 2, 3};
    vectorutil::RotateByViewMatrix(m, v, v);
    EXPECT_EQ(Vec3(2, -3, -1), Vec3::From(v));
    float bad[3] = {1, INFINITY, 0};
    EXPECT_FALSE(vectorutil::Finite3(bad));
}

TEST(GeometryMath, CursorDeltaAngleKeepsOnlyTheDirectionWhenAccelerated) {
    // A quarter turn counterclockwise about the centre is -90 degrees.
    EXPECT_FLOAT_EQ(-90.0f, vectorutil::CursorDeltaAngle(0.5f, 1.0f, 1.0f, 0.5f, false));
    EXPECT_FLOAT_EQ(static_cast<float>(-3.14 * 57.29578), vectorutil::CursorDeltaAngle(0.5f, 1.0f, 1.0f, 0.5f, true));
    // Across the -x axis the plain difference is nearly a whole turn; the short way
    // round is the other direction.
    const float fPlain = vectorutil::CursorDeltaAngle(0.0f, 0.49f, 0.0f, 0.51f, false);
    EXPECT_GT(fPlain, 180.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(-3.14 * 57.29578), vectorutil::CursorDeltaAngle(0.0f, 0.49f, 0.0f, 0.51f, true));
}

}  // namespace
