// The gestures' arithmetic without a host: turntable steps and their limits,
// factor zooms that return exactly, the drag's velocity and the decay of inertia.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion/Inertia.h"
#include "motion/Turntable.h"
#include "motion/ZoomToPixel.h"

namespace {

using turntable::DVec;

double Roll(const DVec& eye, const DVec& target, const DVec& camUp, const DVec& worldUp) {
    // The view's right vector is horizontal exactly when there is no roll.
    const DVec dir = target - eye;
    const DVec right = dir.Cross(camUp);
    return right.Dot(worldUp) / right.Length();
}

TEST(TurntableMath, YawKeepsDistanceElevationAndLevel) {
    const DVec target(1.0, -2.0, 0.5);
    const DVec up = turntable::AxisVector(2);
    // A camera 30 degrees above the horizon, rolled: the first step levels it.
    const double e = 30.0 * turntable::kRadiansPerDegree;
    const DVec eye = target + DVec(std::cos(e) * 0.6, std::sin(e), std::cos(e) * 0.8) * 7.0;
    const DVec rolledUp(0.3, 1.0, 0.1);
    for (double yaw : {-170.0, -45.0, 0.5, 90.0, 181.0}) {
        SCOPED_TRACE(yaw);
        const turntable::Pose p = turntable::Step(eye, target, rolledUp, up, yaw, 0.0, -89.0, 89.0);
        EXPECT_NEAR(7.0, (p.eye - target).Length(), 1e-12);
        EXPECT_NEAR(30.0, turntable::Elevation(p.eye - target, up), 1e-9);
        EXPECT_NEAR(0.0, Roll(p.eye, target, p.up, up), 1e-12);
        // The level up vector is a unit vector orthogonal to the view direction.
        EXPECT_NEAR(1.0, p.up.Length(), 1e-12);
        EXPECT_NEAR(0.0, p.up.Dot(p.eye - target), 1e-12);
        // Right-handed about the up axis: the horizontal direction turned by yaw.
        const DVec h0(0.6, 0.0, 0.8), h1 = p.eye - target;
        const double turned = std::atan2(h0.Cross(h1).Dot(up), h0.Dot(h1)) / turntable::kRadiansPerDegree;
        EXPECT_NEAR(std::remainder(yaw, 360.0), turned, 1e-9);
    }
}

TEST(TurntableMath, ElevationStepsHoldTheLimits) {
    struct Case {
        const char* what;
        double elevation, pitch, min, max, expected;
    } cases[] = {
        {"free step", 10, 15, -89, 89, 25},
        {"stops at the upper limit", 80, 30, -89, 89, 89},
        {"stops at the lower limit", -10, -50, -30, 60, -30},
        {"at the limit, further does nothing", 60, 5, -30, 60, 60},
        {"at the limit, back moves", 60, -5, -30, 60, 55},
        {"beyond the limit: no jump back", 75, 1, -30, 60, 75},
        {"beyond the limit: moves toward it", 75, -5, -30, 60, 70},
        {"beyond the limit: not past the other side", 75, -200, -30, 60, -30},
        {"no pitch keeps an elevation beyond the limits", -80, 0, -30, 60, -80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.expected, turntable::StepElevation(c.elevation, c.pitch, c.min, c.max));
    }
    // Through Step: a long pitch stops at the limit; the view never passes over the pole.
    const DVec target(0, 0, 0), up(0, 0, 1);
    DVec eye(5, 0, 0), camUp(0, 0, 1);
    for (int i = 0; i < 100; ++i) {
        const turntable::Pose p = turntable::Step(eye, target, camUp, up, 3.0, 7.0, -20.0, 70.0);
        eye = p.eye;
        camUp = p.up;
        ASSERT_LE(turntable::Elevation(eye - target, up), 70.0 + 1e-9);
        ASSERT_NEAR(0.0, Roll(eye, target, camUp, up), 1e-9);
    }
    EXPECT_NEAR(70.0, turntable::Elevation(eye - target, up), 1e-9);
}

TEST(TurntableMath, StraightAboveTheTargetTheCameraUpGivesTheAzimuth) {
    // Looking straight down with +X up on the screen: tilting down brings the eye
    // to the -X side, as a small trackball pitch would.
    const DVec target(0, 0, 0), up(0, 1, 0);
    const turntable::Pose p = turntable::Step(DVec(0, 4, 0), target, DVec(1, 0, 0), up, 0.0, -30.0, -89.0, 89.0);
    EXPECT_NEAR(60.0, turntable::Elevation(p.eye, up), 1e-9);
    EXPECT_LT(p.eye.x, -1.0);
    EXPECT_NEAR(0.0, p.eye.z, 1e-12);
    // The camera's up along the axis as well: still a horizontal direction, no NaN.
    const turntable::Pose q = turntable::Step(DVec(0, 4, 0), target, DVec(0, 1, 0), up, 10.0, -10.0, -89.0, 89.0);
    EXPECT_NEAR(4.0, q.eye.Length(), 1e-12);
    EXPECT_NEAR(80.0, turntable::Elevation(q.eye, up), 1e-9);
}

TEST(TurntableMath, SinCosIsTheLibrarysToDoublePrecision) {
    for (double x : {0.0, 1e-9, -0.003, 0.05, -0.0999, 0.1, 0.1000001, -0.7, 2.5, 400.0}) {
        double s = 0, c = 0;
        turntable::SinCos(x, &s, &c);
        EXPECT_NEAR(std::sin(x), s, 4e-16) << x;
        EXPECT_NEAR(std::cos(x), c, 4e-16) << x;
    }
}

TEST(TurntableMath, DominantAxisFollowsTheUpAxisRules) {
    struct Case {
        float x, y, z;
        int code;
    } cases[] = {{0, 1, 0, 2}, {0, -1, 0, 3}, {0.9f, 0.1f, 0, 0}, {-0.9f, 0.1f, 0.2f, 1},
                 {0, 0.2f, 0.9f, 4}, {0, 0, -1, 5}, {0.5f, 0.5f, 0, 0}, {0, 0.5f, 0.5f, 2}};
    for (const Case& c : cases) EXPECT_EQ(c.code, turntable::DominantAxisCode(Vec3(c.x, c.y, c.z))) << c.x << " " << c.y << " " << c.z;
}

// The host is given floats and reports what it was given.
float DollySteps(zoomstep::CDollyLength& d, float fLength, float fFactor, int n, double dExponent = 1.0) {
    for (int i = 0; i < n; ++i) {
        const double next = d.Step(fLength, fFactor, dExponent);
        d.Commit(next);
        fLength = static_cast<float>(next);
    }
    return fLength;
}

TEST(ZoomStepMath, NStepsInThenOutReturnExactly) {
    // Factors whose float reciprocal does not round-trip (1.5, 1.7) included.
    for (float f : {1.1f, 1.25f, 1.5f, 1.7f, 2.0f, 1.05f}) {
        for (float fStart : {10.0f, 3.3f, 123.456f, 0.77f}) {
            for (int n : {1, 7, 40}) {
                for (double dExponent : {1.0, 0.5}) {
                    // Within the limits (a limit reached is where symmetry ends).
                    const double dSpan = std::pow(static_cast<double>(f), dExponent * n);
                    if (fStart / dSpan < 1e-4 || fStart * dSpan > 1e6) continue;
                    SCOPED_TRACE(::testing::Message() << "f " << f << " start " << fStart << " n " << n << " exp " << dExponent);
                    zoomstep::CDollyLength d;
                    const float fIn = DollySteps(d, fStart, f, n, dExponent);
                    EXPECT_LT(fIn, fStart);
                    EXPECT_EQ(fStart, DollySteps(d, fIn, 1.0f / f, n, dExponent));
                    // Out first, then in.
                    zoomstep::CDollyLength e;
                    const float fOut = DollySteps(e, fStart, 1.0f / f, n, dExponent);
                    EXPECT_GT(fOut, fStart);
                    EXPECT_EQ(fStart, DollySteps(e, fOut, f, n, dExponent));
                }
            }
        }
    }
}

TEST(ZoomStepMath, LengthChangedByOthersStartsAfresh) {
    zoomstep::CDollyLength d;
    d.Commit(d.Step(10.0f, 2.0f, 1.0));
    // The host now reports 8 (another motion): 8 / 2, not 5 / 2.
    EXPECT_DOUBLE_EQ(4.0, d.Step(8.0f, 2.0f, 1.0));
    d.Forget();
    EXPECT_DOUBLE_EQ(2.5, d.Step(5.0f, 2.0f, 1.0));
}

TEST(ZoomStepMath, LimitsHoldInTheDirectionOfMotion) {
    struct Case {
        const char* what;
        double length, factor, expected;
    } cases[] = {
        {"free", 10, 2, 5},
        {"in to the nearest distance", 0.00015, 2, 0.0001},
        {"below the nearest, in: stays", 0.00005, 2, 0.00005},
        {"below the nearest, out: moves", 0.00005, 0.5, 0.0001},
        {"out to the largest", 7e5, 0.5, 1e6},
        {"beyond the largest, out: stays", 2e6, 0.5, 2e6},
        {"beyond the largest, in: moves", 2e6, 2, 1e6},
        {"factor 1", 3, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.expected, zoomstep::LimitedQuotient(c.length, c.factor));
    }
    // Toward a point 0.0003 away the eye stops 0.0001 short of it.
    EXPECT_DOUBLE_EQ(3.0, zoomstep::LimitedFactor(10.0, 10.0, 0.0003));
    EXPECT_DOUBLE_EQ(2.0, zoomstep::LimitedFactor(2.0, 10.0, 5.0));
    EXPECT_DOUBLE_EQ(0.5, zoomstep::LimitedFactor(0.5, 10.0, 5.0));
}

TEST(ZoomStepMath, PixelCentresInViewFractions) {
    struct Case {
        long x, y;
        double sx, sy;
    } cases[] = {{0, 0, -0.995, 0.995}, {199, 0, 0.995, 0.995}, {0, 199, -0.995, -0.995}, {199, 199, 0.995, -0.995}, {100, 100, 0.005, -0.005}};
    for (const Case& c : cases) {
        double sx = 0, sy = 0;
        zoomstep::PixelToView(c.x, c.y, 200, 200, &sx, &sy);
        EXPECT_NEAR(c.sx, sx, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(c.sy, sy, 1e-12) << c.x << "," << c.y;
    }
    // A point scaled about by 1/f: the target moves (1 - 1/f) of the way; depth only in perspective.
    const Vec3 t = zoomstep::ZoomTranslation(4.0, -2.0, 6.0, 2.0, false);
    EXPECT_FLOAT_EQ(2.0f, t.x);
    EXPECT_FLOAT_EQ(-1.0f, t.y);
    EXPECT_FLOAT_EQ(3.0f, t.z);
    EXPECT_FLOAT_EQ(0.0f, zoomstep::ZoomTranslation(4.0, -2.0, 6.0, 2.0, true).z);
}

// A drag of constant speed (units per second) sampled every dwStep ms for dwLength ms.
bool DragVelocity(uint32_t dwStep, uint32_t dwLength, double dSpeed, uint32_t dwRest, double* pV) {
    inertia::CDragVelocity d;
    uint32_t t = 5000;
    d.Begin(t);
    for (uint32_t e = 0; e < dwLength; e += dwStep) {
        t += dwStep;
        const double a[3] = {dSpeed * dwStep * 0.001, -0.5 * dSpeed * dwStep * 0.001, 0.0};
        d.Add(t, inertia::Kind::Turntable, a);
    }
    inertia::Kind k = inertia::Kind::None;
    double v[3] = {0, 0, 0};
    const bool b = d.Velocity(t + dwRest, &k, v);
    if (b) {
        EXPECT_EQ(inertia::Kind::Turntable, k);
    }
    *pV = v[0];
    if (b) {
        EXPECT_NEAR(-0.5 * v[0], v[1], 1e-9);
    }
    return b;
}

TEST(InertiaMath, DragVelocityDoesNotDependOnTheEventRate) {
    for (uint32_t dwStep : {100u, 33u, 16u, 5u, 1u}) {
        SCOPED_TRACE(dwStep);
        double v = 0;
        ASSERT_TRUE(DragVelocity(dwStep, 600, 90.0, 0, &v));
        EXPECT_NEAR(90.0, v, 1e-9);
        // Released a little after the last motion: slower, but still moving.
        ASSERT_TRUE(DragVelocity(dwStep, 600, 90.0, 20, &v));
        EXPECT_LT(v, 90.0);
        EXPECT_GT(v, 90.0 * 0.3);
        // Held still for the whole window before the release: no fling.
        EXPECT_FALSE(DragVelocity(dwStep, 600, 90.0, 100, &v));
    }
}

TEST(InertiaMath, OnlyTheLastKindOfMotionGoesOn) {
    inertia::CDragVelocity d;
    d.Begin(0);
    const double a[3] = {1.0, 0.0, 0.0};
    const double b[3] = {0.0, 2.0, 0.0};
    d.Add(10, inertia::Kind::Trackball, a);
    d.Add(20, inertia::Kind::Trackball, a);
    d.Add(30, inertia::Kind::Pan, b);
    inertia::Kind k = inertia::Kind::None;
    double v[3];
    ASSERT_TRUE(d.Velocity(30, &k, v));
    EXPECT_EQ(inertia::Kind::Pan, k);
    // The pan's one sample spans the 10 ms since the last trackball sample.
    EXPECT_DOUBLE_EQ(0.0, v[0]);
    EXPECT_DOUBLE_EQ(200.0, v[1]);
    // No motion at all, or none of measurable length: nothing goes on.
    inertia::CDragVelocity e;
    e.Begin(100);
    EXPECT_FALSE(e.Velocity(150, &k, v));
    e.Add(100, inertia::Kind::Pan, b);
    EXPECT_FALSE(e.Velocity(100, &k, v));
}

TEST(InertiaMath, DecayTravelsTheSameAtAnyFrameRate) {
    const double v0[3] = {120.0, -30.0, 0.0};
    const double h = 0.25;
    const double lambda = std::log(2.0) / h;
    for (double fps : {10.0, 30.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        inertia::CInertia in;
        in.Start(inertia::Kind::Trackball, v0, h);
        double sum[3] = {0, 0, 0}, t = 0;
        int nSteps = 0;
        bool bEnd = false;
        while (!bEnd && nSteps < 10000) {
            double a[3];
            bEnd = in.Step(1.0 / fps, a);
            t += 1.0 / fps;
            for (int i = 0; i < 3; ++i) sum[i] += a[i];
            ++nSteps;
            // Until the end, the travel so far is the integral of v up to t.
            if (!bEnd) {
                ASSERT_NEAR(v0[0] / lambda * (1.0 - std::exp(-lambda * t)), sum[0], 1e-9);
            }
        }
        ASSERT_TRUE(bEnd);
        EXPECT_FALSE(in.Active());
        EXPECT_NEAR(v0[0] / lambda, sum[0], 1e-9);
        EXPECT_NEAR(v0[1] / lambda, sum[1], 1e-9);
        // It ends once a ten-thousandth of the travel is left: about 13.3 half-lives.
        EXPECT_NEAR(std::log(1e4) / lambda, t, 1.0 / fps + 1e-9);
    }
}

}  // namespace
