// A frame-clock session on the reference host: the host calls Advance once per
// frame and never pumps messages; inertia, auto-rotate, accelerated walking, the
// pivot indicator's fade and a timer client all work with no thread timer made,
// and travel as far at 10, 30, 60 and 144 frames a second as under the pump
// clock's timer.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/ReferenceHostAnimationUtil.h"
#include "platform/vantor_platform.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"

namespace {

using vt::V3;

// One run of frames at fps, either clock.
class Runner {
public:
    Runner(bool bFrameClock, int fps) : m_bFrameClock(bFrameClock), m_fps(fps) {
        // A scene, for the walk's step size.
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        EXPECT_EQ(S_OK, host.Scene().AddBox(lo, hi));
        EXPECT_EQ(S_OK, host.SetCamera(V3(2, 3, 12), V3(0.5f, 0.5f, -1), V3(0, 1, 0)));
        // The frame time the pump clock samples from the host.
        host.SetFrameTimes(0.0, 1.0 / fps, FALSE);
        v = vt::BoundTo(host);
        v4 = vt::Query<IVantor4>(v);
        v5 = vt::Query<IVantor5>(v);
        utils = vt::Query<INavUtils>(v);
        if (bFrameClock) {
            EXPECT_EQ(S_OK, v5->SetClockMode(1));
        }
    }
    ~Runner() {
        utils = nullptr;
        v5 = nullptr;
        v4 = nullptr;
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    }
    // One frame's time passes: Advance, or the clock and the pump; then the host draws.
    void Frame() {
        ++m_nFrame;
        if (m_bFrameClock) {
            EXPECT_EQ(S_OK, v5->Advance(1.0 / m_fps));
        } else {
            PlatformAdvanceClock(static_cast<DWORD>(std::lround(m_nFrame * 1000.0 / m_fps) - std::lround((m_nFrame - 1) * 1000.0 / m_fps)));
            vt::PumpMessages();
        }
        ComPtr<IHostView> view;
        EXPECT_EQ(S_OK, QueryTo(host.View(), view));
        EXPECT_EQ(S_OK, view->Redraw(0));
    }
    void Frames(double dSeconds) {
        for (int i = 0, n = static_cast<int>(std::lround(dSeconds * m_fps)); i < n; ++i) Frame();
    }
    // A 0.4 s orbit drag, then its release.
    void Flick() {
        EXPECT_EQ(S_OK, v4->BeginGesture());
        for (int i = 0, n = static_cast<int>(std::lround(0.4 * m_fps)); i < n; ++i) {
            Frame();
            EXPECT_EQ(S_OK, v4->Orbit(0.6f / m_fps, -0.25f / m_fps));
        }
        EXPECT_EQ(S_OK, v4->EndGesture());
    }
    LONG Animating() {
        LONG b = -1;
        EXPECT_EQ(S_OK, v5->IsAnimating(&b));
        return b;
    }

    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
    ComPtr<IVantor5> v5;
    ComPtr<INavUtils> utils;

private:
    bool m_bFrameClock;
    int m_fps;
    int m_nFrame = 0;
};

struct Travel {
    refhost::CameraData inertia;
    double dAutoRotate = 0.0;  // degrees turned about +Y
    double dWalk = 0.0;        // eye travel of the accelerated walk
};

// Inertia after a flick, a second of auto-rotate, a second of accelerated walking.
Travel Measure(bool bFrameClock, int fps) {
    vt::ManualClock clock;
    Travel t;
    Runner r(bFrameClock, fps);
    vt::TimerSink sink;
    EXPECT_EQ(S_OK, r.v4->SetInertiaEnabled(1));
    EXPECT_EQ(S_OK, r.v4->SetInertiaHalfLife(0.2f));
    r.Flick();
    r.Frames(4.0);  // 13 half-lives and more
    t.inertia = r.host.Camera().Data();

    EXPECT_EQ(S_OK, r.host.SetCamera(V3(0, 4, 10), V3(0, 0, 0), V3(0, 1, 0)));
    EXPECT_EQ(S_OK, r.v4->SetAutoRotateSpeed(36.0f));
    r.Frames(1.0);
    EXPECT_EQ(S_OK, r.v4->SetAutoRotateSpeed(0.0f));
    const refhost::CameraData& d = r.host.Camera().Data();
    t.dAutoRotate = std::atan2(d.eye.x, d.eye.z) / refhost::kDegToRad;

    // The pump clock samples frames and refreshes the factors only for a timer client.
    EXPECT_EQ(S_OK, r.utils->RegisterInterestInTimer(&sink));
    EXPECT_EQ(S_OK, r.v->SetAccelEnabled(1));
    EXPECT_EQ(S_OK, r.host.SetCamera(V3(0, 0, 10), V3(0, 0, -30), V3(0, 1, 0)));
    // Long enough for the pump clock's timer to have refreshed the factors.
    r.Frames(0.1);
    for (int i = 0; i < fps; ++i) {
        r.Frame();
        EXPECT_EQ(S_OK, r.v->Navigate(-0.05f, 0.0f));
    }
    t.dWalk = 10.0 - r.host.Camera().Data().eye.z;
    EXPECT_EQ(S_OK, r.utils->UnregisterInterestInTimer(&sink));
    return t;
}

TEST(FrameClockSession, TravelsAsFarAsThePumpClockAtEveryFrameRate) {
    const Travel reference = Measure(false, 60);
    EXPECT_GT(reference.dWalk, 0.1);
    for (int fps : {10, 30, 60, 144}) {
        SCOPED_TRACE(fps);
        const Travel pump = Measure(false, fps);
        const Travel frames = Measure(true, fps);
        // The same drag, spin and walk under either clock.
        EXPECT_NEAR(0.0, refhost::Length(frames.inertia.eye - pump.inertia.eye), 1e-4);
        EXPECT_NEAR(0.0, refhost::Length(frames.inertia.target - pump.inertia.target), 1e-4);
        EXPECT_NEAR(0.0, refhost::Length(frames.inertia.up - pump.inertia.up), 1e-5);
        EXPECT_NEAR(pump.dAutoRotate, frames.dAutoRotate, 1e-4);
        EXPECT_NEAR(pump.dWalk, frames.dWalk, 1e-5);
        // And as far at every rate: 144 frames do not divide the drag's 0.4 s, so
        // only the spin and the walk are compared there. The walk sets the eye's
        // distance as a float near 40 (steps of 1.9e-6 at most) at every one of up
        // to 144 steps.
        if (fps != 144) {
            EXPECT_NEAR(0.0, refhost::Length(frames.inertia.eye - reference.inertia.eye), 1e-4);
        }
        EXPECT_NEAR(36.0, frames.dAutoRotate, 1e-3);
        EXPECT_NEAR(reference.dWalk, frames.dWalk, 144 * 1.9e-6);
    }
}

TEST(FrameClockSession, NoThreadTimerAndNoMessagePumpYetEveryMotionWorks) {
    vt::ManualClock clock;
    DWORD dwSetTimer0 = 0, dwPeek0 = 0;
    PlatformGetThreadPumpCalls(&dwSetTimer0, &dwPeek0);
    {
        Runner r(true, 60);
        vt::TimerSink sink(vt::kRecordRates);
        ASSERT_EQ(S_OK, r.utils->RegisterInterestInTimer(&sink));
        ASSERT_EQ(S_OK, r.v4->SetInertiaEnabled(1));
        ASSERT_EQ(S_OK, r.v4->SetPivotIndicatorEnabled(1));

        // Inertia, with the pivot indicator at the target while it turns.
        r.Flick();
        const refhost::CameraData released = r.host.Camera().Data();
        EXPECT_EQ(1, r.Animating());
        const std::vector<DWORD> elements = r.host.ElementIds();
        ASSERT_FALSE(elements.empty());
        int nFrames = 0;
        for (; nFrames < 600 && r.Animating(); ++nFrames) r.Frame();
        EXPECT_LT(nFrames, 600);
        EXPECT_GT(refhost::Length(r.host.Camera().Data().eye - released.eye), 0.1);
        // The marker left once the motion had stopped 0.4 s: nothing moves any more.
        refhost::OverlayElement e;
        ASSERT_TRUE(r.host.GetElement(elements[0], &e));
        EXPECT_FALSE(e.bVisible);

        // The timer client had one call per frame, with the frames' rate.
        EXPECT_EQ(static_cast<int>(0.4 * 60) + nFrames, sink.ticks);
        ASSERT_FALSE(sink.rates.empty());
        EXPECT_NEAR(60.0f, sink.rates.back(), 1e-3);

        // Auto-rotate: a quarter turn in a second.
        ASSERT_EQ(S_OK, r.host.SetCamera(V3(0, 0, 10), V3(0, 0, 0), V3(0, 1, 0)));
        ASSERT_EQ(S_OK, r.v4->SetAutoRotateSpeed(90.0f));
        r.Frames(1.0);
        EXPECT_NEAR(10.0, r.host.Camera().Data().eye.x, 1e-4);
        ASSERT_EQ(S_OK, r.v4->SetAutoRotateSpeed(0.0f));

        // Acceleration: the walk's step follows the frame time Advance reports
        // (here the mean of one frame).
        ASSERT_EQ(S_OK, r.v->SetFramerateSampleSize(1));
        ASSERT_EQ(S_OK, r.v->SetAccelEnabled(1));
        ASSERT_EQ(S_OK, r.host.SetCamera(V3(0, 0, 40), V3(0, 0, 0), V3(0, 1, 0)));
        r.Frame();
        ASSERT_EQ(S_OK, r.v->Navigate(-0.05f, 0.0f));
        const double dStep60 = 40.0 - r.host.Camera().Data().eye.z;
        EXPECT_GT(dStep60, 0.0);
        ASSERT_EQ(S_OK, r.v5->Advance(1.0 / 30));
        ASSERT_EQ(S_OK, r.v->Navigate(-0.05f, 0.0f));
        EXPECT_NEAR(2.0 * dStep60, 40.0 - r.host.Camera().Data().eye.z - dStep60, 1e-4) << "a frame twice as long, a step twice as long";
        ASSERT_EQ(S_OK, r.utils->UnregisterInterestInTimer(&sink));
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    }
    DWORD dwSetTimer1 = 0, dwPeek1 = 0;
    PlatformGetThreadPumpCalls(&dwSetTimer1, &dwPeek1);
    EXPECT_EQ(dwSetTimer0, dwSetTimer1) << "no thread timer was set";
    EXPECT_EQ(dwPeek0, dwPeek1) << "no message was pumped";
}

}  // namespace
