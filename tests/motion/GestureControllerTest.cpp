// The gesture controller on its own, over a camera in memory: a fling's
// travel at several frame rates and half-lives, auto-rotate, the turntable's
// angles of an orbit drag, and what stops the motion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/GestureController.h"

namespace {

using Result = CGestureController::StepResult;

// A camera whose pose follows the moves made on it; each move is summed, and a
// read or a move fails on request.
class CMemoryGestureCamera final : public IGestureMotionAccess {
public:
    Vec3 avPose[3] = {Vec3(0, 0, 30), Vec3(), Vec3(0, 1, 0)};
    double adPan[2] = {0.0, 0.0};
    double dDegrees = 0.0;  // trackball turns
    Vec3 vLastAxis;
    double dYaw = 0.0, dPitch = 0.0;
    int nPivotNotes = 0, nMoves = 0;
    HRESULT hrRead = S_OK, hrMove = S_OK;

    HRESULT ReadPose(Vec3 a[3]) override {
        if (FAILED(hrRead)) return hrRead;
        for (int i = 0; i < 3; ++i) a[i] = avPose[i];
        return S_OK;
    }
    HRESULT RotateAboutTarget(const float afAxis[3], float fDegrees) override {
        vLastAxis = Vec3(afAxis[0], afAxis[1], afAxis[2]);
        dDegrees += fDegrees;
        return Moved(fDegrees);
    }
    HRESULT TurntableStep(double dY, double dP) override {
        dYaw += dY;
        dPitch += dP;
        return Moved(static_cast<float>(dY + dP));
    }
    HRESULT Translate(float dx, float dy) override {
        adPan[0] += dx;
        adPan[1] += dy;
        return Moved(dx + dy);
    }
    void NotePivotAtTarget() override { ++nPivotNotes; }

private:
    // Every move changes the pose, so that the controller's check of the pose between steps sees its own moves.
    HRESULT Moved(float f) {
        ++nMoves;
        if (FAILED(hrMove)) return hrMove;
        avPose[0].x += f;
        return S_OK;
    }
};

// A drag bracketed from 0 ms with one motion every 10 ms up to the release at
// 100 ms: a velocity of a x 100 per second.
void Drag(CGestureController& gestures, inertia::Kind kind, double a0, double a1, double a2) {
    gestures.BeginGesture(0);
    for (DWORD t = 10; t <= 100; t += 10) gestures.AddDragSample(t, kind, a0, a1, a2);
    ASSERT_TRUE(gestures.EndGesture());
}

TEST(GestureController, AFlingTravelsTheSameAtEveryFrameRateAndHalfLife) {
    const double kLn2 = std::log(2.0);
    for (float fHalfLife : {0.1f, 0.25f, 1.0f}) {
        for (int iRate : {10, 30, 60, 144}) {
            SCOPED_TRACE(std::to_string(fHalfLife) + " s half-life at " + std::to_string(iRate) + " Hz");
            CGestureController gestures;
            ASSERT_FALSE(gestures.SetInertiaEnabled(true));
            gestures.SetInertiaHalfLife(fHalfLife);
            CMemoryGestureCamera camera;
            Drag(gestures, inertia::Kind::Pan, 0.02, -0.01, 0.0);
            ASSERT_TRUE(gestures.Fling(camera, 100));
            ASSERT_TRUE(gestures.Moving());
            // v0 = (2, -1) units a second; the whole travel v0 h / ln 2.
            const double dTotal = 2.0 * fHalfLife / kLn2;
            const double dFrame = 1.0 / iRate;
            int nFrames = 0;
            Result r = Result::Moved;
            bool bHalfSeen = false;
            while (r == Result::Moved && nFrames < 100000) {
                r = gestures.Step(camera, dFrame);
                ++nFrames;
                // After one half-life (to the frame), half the travel is done.
                const double t = nFrames * dFrame;
                if (!bHalfSeen && t >= fHalfLife) {
                    bHalfSeen = true;
                    EXPECT_NEAR(dTotal * (1.0 - std::exp2(-t / fHalfLife)), camera.adPan[0], 1e-5);
                }
            }
            EXPECT_EQ(Result::Ended, r);
            EXPECT_FALSE(gestures.Moving());
            EXPECT_NEAR(dTotal, camera.adPan[0], 1e-4);
            EXPECT_NEAR(-0.5 * dTotal, camera.adPan[1], 1e-4);
            // It ends once less than 1e-4 of the travel is left: log2(1e4) half-lives, to the frame.
            EXPECT_NEAR(std::log2(1e4) * fHalfLife, nFrames * dFrame, dFrame + 1e-9);
            // A pan turns about nothing: no pivot.
            EXPECT_EQ(0, camera.nPivotNotes);
            EXPECT_EQ(Result::Idle, gestures.Step(camera, dFrame));
        }
    }
}

TEST(GestureController, AnOrbitsFlingTurnsAboutTheTargetWithThePivotShown) {
    struct Case {
        const char* name;
        inertia::Kind kind;
        double a[3];
        double dDegrees, dYaw, dPitch;  // whole travels, at 0.25 s half-life
    };
    const double k = 0.25 / std::log(2.0) * 100.0;  // whole travel per amount of one sample
    const Case cases[] = {
        {"trackball: the rotation vector's length", inertia::Kind::Trackball, {0.0, 0.3, 0.4}, 0.5 * k, 0.0, 0.0},
        {"turntable: yaw and pitch", inertia::Kind::Turntable, {-0.2, 0.1, 0.0}, 0.0, -0.2 * k, 0.1 * k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGestureController gestures;
        gestures.SetInertiaEnabled(true);
        CMemoryGestureCamera camera;
        Drag(gestures, c.kind, c.a[0], c.a[1], c.a[2]);
        ASSERT_TRUE(gestures.Fling(camera, 100));
        int nFrames = 0;
        while (gestures.Step(camera, 1.0 / 60.0) == Result::Moved) ++nFrames;
        ++nFrames;
        EXPECT_NEAR(c.dDegrees, camera.dDegrees, 1e-3);
        EXPECT_NEAR(c.dYaw, camera.dYaw, 1e-4);
        EXPECT_NEAR(c.dPitch, camera.dPitch, 1e-4);
        if (c.kind == inertia::Kind::Trackball) {
            // The axis keeps the drag's direction.
            EXPECT_FLOAT_EQ(0.0f, camera.vLastAxis.x);
            EXPECT_NEAR(4.0 / 3.0, static_cast<double>(camera.vLastAxis.z) / camera.vLastAxis.y, 1e-3);
        }
        // Every frame but the last shows the pivot at the target.
        EXPECT_EQ(nFrames - 1, camera.nPivotNotes);
    }
}

TEST(GestureController, AutoRotateSpinsByTheClockUntilItsSpeedIsZero) {
    for (int iRate : {10, 30, 60, 144}) {
        SCOPED_TRACE(std::to_string(iRate) + " Hz");
        CGestureController gestures;
        CComponentClock clock;
        clock.SetMode(CComponentClock::kFrames);
        CMemoryGestureCamera camera;
        gestures.SetAutoRotateSpeed(-30.0f);
        EXPECT_FALSE(gestures.Moving()) << "a speed alone starts nothing";
        ASSERT_EQ(S_OK, gestures.StartAutoRotate(camera, clock));
        ASSERT_TRUE(gestures.AutoRotating());
        for (int i = 0; i < 2 * iRate; ++i) ASSERT_EQ(Result::Moved, gestures.Step(camera, 1.0 / iRate));
        EXPECT_NEAR(-60.0, camera.dYaw, 1e-9);
        EXPECT_EQ(0.0, camera.dPitch);
        EXPECT_EQ(0, camera.nPivotNotes);
        gestures.SetAutoRotateSpeed(0.0f);
        EXPECT_FALSE(gestures.Moving());
        EXPECT_EQ(Result::Idle, gestures.Step(camera, 1.0 / iRate));
        EXPECT_EQ(0.0f, gestures.AutoRotateSpeed());
    }
}

TEST(GestureController, TheSpinOutlastsAFlingAndTicksByTheTickCount) {
    CGestureController gestures;
    gestures.SetInertiaEnabled(true);
    CMemoryGestureCamera camera;
    // The tick counter wraps during the motion.
    const DWORD dwRelease = 0xFFFFFF00u;
    gestures.BeginGesture(dwRelease - 100);
    for (DWORD t = 10; t <= 100; t += 10) gestures.AddDragSample(dwRelease - 100 + t, inertia::Kind::Pan, 0.01, 0.0, 0.0);
    ASSERT_TRUE(gestures.EndGesture());
    ASSERT_TRUE(gestures.Fling(camera, dwRelease));
    CComponentClock clock;  // the spin joins the fling's time: the clock is not read
    gestures.SetAutoRotateSpeed(10.0f);
    ASSERT_EQ(S_OK, gestures.StartAutoRotate(camera, clock));
    DWORD dwNow = dwRelease;
    Result r = Result::Moved;
    for (int i = 0; i < 500 && r == Result::Moved; ++i) r = gestures.Tick(camera, dwNow += 20);
    // The fling has ended long before; the spin goes on.
    EXPECT_EQ(Result::Moved, r);
    EXPECT_NEAR(1.0 * 0.25 / std::log(2.0), camera.adPan[0], 1e-4);
    EXPECT_NEAR(10.0 * 500 * 0.020, camera.dYaw, 1e-6);
    EXPECT_TRUE(gestures.Unbind()) << "a new binding stops the spin";
    EXPECT_EQ(Result::Idle, gestures.Tick(camera, dwNow + 20));
}

TEST(GestureController, OtherInputARefusalOrAnUnreadablePoseStopsTheMotion) {
    struct Case {
        const char* name;
        int iWhat;  // 0: the camera moved by someone else, 1: a move refused, 2: the pose unreadable
        int nMoves;  // moves asked for in the step
    };
    const Case cases[] = {
        {"the camera moved by other input", 0, 0},
        {"the host refuses a step", 1, 1},
        {"the pose cannot be read", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGestureController gestures;
        gestures.SetInertiaEnabled(true);
        CMemoryGestureCamera camera;
        Drag(gestures, inertia::Kind::Pan, 0.01, 0.0, 0.0);
        ASSERT_TRUE(gestures.Fling(camera, 100));
        ASSERT_EQ(Result::Moved, gestures.Step(camera, 0.02));
        camera.nMoves = 0;
        if (c.iWhat == 0) camera.avPose[1].y = 1.0f;
        if (c.iWhat == 1) camera.hrMove = E_FAIL;
        if (c.iWhat == 2) camera.hrRead = E_FAIL;
        EXPECT_EQ(Result::Stopped, gestures.Step(camera, 0.02));
        EXPECT_EQ(c.nMoves, camera.nMoves);
        EXPECT_FALSE(gestures.Moving());
        EXPECT_EQ(Result::Idle, gestures.Step(camera, 0.02));
    }
}

TEST(GestureController, AFlingNeedsMotionInTheDragsLastMomentsAndAReadablePose) {
    CMemoryGestureCamera camera;
    {
        // Come to rest: the last motion 100 ms before the release.
        CGestureController gestures;
        gestures.BeginGesture(0);
        gestures.AddDragSample(50, inertia::Kind::Pan, 1.0, 0.0, 0.0);
        gestures.EndGesture();
        EXPECT_FALSE(gestures.Fling(camera, 150));
        EXPECT_FALSE(gestures.Moving());
    }
    {
        // Motions outside a bracket are no drag's.
        CGestureController gestures;
        gestures.AddDragSample(50, inertia::Kind::Pan, 1.0, 0.0, 0.0);
        EXPECT_FALSE(gestures.EndGesture());
        EXPECT_FALSE(gestures.Fling(camera, 60));
    }
    {
        CGestureController gestures;
        Drag(gestures, inertia::Kind::Pan, 0.01, 0.0, 0.0);
        camera.hrRead = E_FAIL;
        EXPECT_FALSE(gestures.Fling(camera, 100));
        EXPECT_FALSE(gestures.Moving());
        EXPECT_EQ(E_FAIL, gestures.StartAutoRotate(camera, CComponentClock()));
        EXPECT_FALSE(gestures.AutoRotating());
        camera.hrRead = S_OK;
    }
    {
        // Inertia switched off mid-flight stops it, and says so.
        CGestureController gestures;
        Drag(gestures, inertia::Kind::Pan, 0.01, 0.0, 0.0);
        ASSERT_TRUE(gestures.Fling(camera, 100));
        EXPECT_TRUE(gestures.SetInertiaEnabled(false));
        EXPECT_FALSE(gestures.Moving());
        EXPECT_FALSE(gestures.SetInertiaEnabled(false));
    }
}

TEST(GestureController, AnOrbitDragsTurntableAnglesFollowExaminesFactors) {
    struct Case {
        const char* name;
        BOOL bAccel;
        float fAccelScale;
        BOOL bLimit;
        float fRotationScale;
        double dYaw, dPitch;  // for a drag of (0.1, -0.05)
    };
    const Case cases[] = {
        {"the fixed gain: right turns the eye left", FALSE, 0.0f, FALSE, 1.0f, -20.0, -10.0},
        {"acceleration", TRUE, 2.5f, FALSE, 1.0f, -20.0 * 0.1, -10.0 * 0.1},
        {"the transformation limit", FALSE, 0.0f, TRUE, 0.5f, -10.0, -5.0},
        {"both", TRUE, 2.5f, TRUE, 0.5f, -1.0, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMotionScales scales;
        scales.bAccelEnabled = c.bAccel;
        scales.fAccelScale = c.fAccelScale;
        scales.bTransformationLimit = c.bLimit;
        scales.fRotationScale = c.fRotationScale;
        double dYaw = 0.0, dPitch = 0.0;
        CGestureController::TurntableAngles(scales, 0.1f, -0.05f, &dYaw, &dPitch);
        EXPECT_NEAR(c.dYaw, dYaw, 1e-6);
        EXPECT_NEAR(c.dPitch, dPitch, 1e-6);
    }
    EXPECT_TRUE(CGestureController::IsOrbitStyle(CGestureController::kTrackball));
    EXPECT_TRUE(CGestureController::IsOrbitStyle(CGestureController::kTurntable));
    EXPECT_FALSE(CGestureController::IsOrbitStyle(2));
    EXPECT_FALSE(CGestureController::IsOrbitStyle(-1));
}

}  // namespace
