// Frame listener: frame-time sampling and its mean (seen through the timer
// client's rate), listener registration, Draw, MotionStarting and the
// rubber band's redraw after a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FrameFixture.h"

using frame_test::BoundFrameTest;
using frame_test::RateFor;

namespace {

// Checks how frame ends reported by a fake host become the rate a timer client receives, and what
// else a frame end does. FrameSampling sets the host's frame time, no-sample mark and render
// setting, fires a frame end, then reads the mean indirectly: the next tick hands the client the
// reciprocal of that mean. FrameListenerRegistration starts unbound, so its tests choose when to
// bind and which host interfaces or calls fail. Registering a timer client is what puts the object
// on the host's listener list.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// With only a time given, a frame is an ordinary one: it may be sampled and keeps render setting
// 0.
struct Frame {
    double dTime;                // the second time GetFrameTimes reports, seconds
    BOOL bNoSample = FALSE;      // the host marks the frame as not to be sampled
    float fRenderSetting = 0.0f;
};

class FrameSampling : public BoundFrameTest {
protected:
    void SetUp() override {
        BoundFrameTest::SetUp();
        Bind();
        ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
        ASSERT_EQ(1u, host.ListenerCount());
    }
    // The client must leave before the base TearDown, which expects no timer to remain on the
    // thread.
    void TearDown() override {
        EXPECT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
        BoundFrameTest::TearDown();
    }
    // FrameEnd pulls its data from the host, so the three values have to be in place before it
    // fires. The result 1 shows that exactly one listener was reached.
    void Render(const Frame& f) {
        host.frameTime2 = f.dTime;
        host.noSample = f.bNoSample;
        host.renderSetting = f.fRenderSetting;
        ASSERT_EQ(1, host.FireFrameEnd());
    }
};

// With no samples the mean falls back to the initial frame time of 0.1 s, hence 1 / 0.1 = 10. The
// tick works from stored data and does not ask the host for times.
TEST_F(FrameSampling, MeanIsATenthOfASecondBeforeAnyFrame) {
    EXPECT_FLOAT_EQ(10.0f, NextRate());
    EXPECT_EQ(0u, host.Count("GetFrameTimes"));
}

// The first sample after a restart fills every slot, and later ones replace one slot each. With a
// window of 3, 0.03 gives {0.03, 0.03, 0.03}; 0.06 and 0.09 take slots 1 and 2, and 0.12 wraps to
// slot 0. The mean is then 0.27 / 3 = 0.09, a rate of about 11.1.
TEST_F(FrameSampling, MeanOfTheWindow) {
    struct Case {
        const char* what;
        INT iWindow;
        BOOL bForce;
        std::vector<Frame> frames;
        double dMean;
    };
    // NaN compares unequal even to itself, so each frame looks like a change of render setting and
    // refills the window.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"window of 50 filled by the first sample", 50, 0, {{0.05}}, 0.05},
        {"second sample u gives (49 t + u) / 50", 50, 0, {{0.05}, {0.1}}, (49 * 0.05 + 0.1) / 50},
        {"window of 1 follows every sample", 1, 0, {{0.05}, {0.025}, {0.04}}, 0.04},
        {"window of 3 wraps round", 3, 0, {{0.03}, {0.06}, {0.09}, {0.12}}, (0.12 + 0.06 + 0.09) / 3},
        {"render setting change refills the window", 50, 0, {{0.05}, {0.1}, {0.2, FALSE, 1.0f}}, 0.2},
        {"samples after the change go on normally", 50, 0, {{0.05}, {0.2, FALSE, 1.0f}, {0.1, FALSE, 1.0f}}, (49 * 0.2 + 0.1) / 50},
        {"a NaN render setting restarts every frame", 50, 0, {{0.05, FALSE, fNaN}, {0.1, FALSE, fNaN}}, 0.1},
        {"no-sample frame leaves a running window alone", 50, 0, {{0.05}, {0.2, TRUE}}, 0.05},
        {"no-sample frame while restarting: the latest time", 50, 0, {{0.2, TRUE}}, 0.2},
        {"no-sample frame after a render change: the latest time", 50, 0, {{0.05}, {0.3, TRUE, 1.0f}}, 0.3},
        {"forcing samples the marked frames", 50, 1, {{0.05}, {0.2, TRUE}}, (49 * 0.05 + 0.2) / 50},
        {"time 0 is replaced by the last valid one", 1, 0, {{0.04}, {0.0}}, 0.04},
        {"negative time is replaced", 1, 0, {{0.04}, {-0.5}}, 0.04},
        {"time below 1e-6 is replaced", 1, 0, {{0.04}, {5e-7}}, 0.04},
        {"time of 1e-6 is taken (mean below 0.0001: rate 10)", 1, 0, {{0.04}, {1e-6}}, 1e-6},
        {"NaN time is replaced", 1, 0, {{0.04}, {kNaN}}, 0.04},
        {"infinite time is replaced", 1, 0, {{0.04}, {kInf}}, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a known frame time and render setting, restarting.
        ASSERT_EQ(S_OK, v->ForceFramerateSampleEnabled(0));
        // Forcing is switched off first, or this marked frame would be sampled. As it stands it
        // only sets the last frame time to 0.1 and the render setting to 0; setting the window
        // size afterwards discards the previous case's samples.
        Render({0.1, TRUE, 0.0f});
        ASSERT_EQ(S_OK, v->SetFramerateSampleSize(c.iWindow));
        ASSERT_EQ(S_OK, v->ForceFramerateSampleEnabled(c.bForce));
        for (const Frame& f : c.frames) Render(f);
        EXPECT_NEAR(RateFor(c.dMean), NextRate(), vt::FloatTol(RateFor(c.dMean)));
        ExpectOnlyBindingHeld();
    }
}

// The substitute 0.1 is stored as a real sample and fills both slots. Adding 0.05 then gives a
// mean of 0.075 and a rate of about 13.3; had the zero frame been skipped, the rate would be 20.
TEST_F(FrameSampling, TimeZeroBeforeAnyValidOneCountsAsATenth) {
    ASSERT_EQ(S_OK, v->SetFramerateSampleSize(2));
    Render({0.0});
    EXPECT_FLOAT_EQ(10.0f, NextRate());
    Render({0.05});
    EXPECT_NEAR(RateFor((0.1 + 0.05) / 2), NextRate(), vt::FloatTol(13.0));
}

TEST_F(FrameSampling, NewWindowSizeRestartsSampling) {
    Render({0.05});
    Render({0.1});
    // Before this call the mean is (49 * 0.05 + 0.1) / 50 = 0.051, a rate of about 19.6. The 10
    // expected next comes from the last frame's 0.1 alone, which shows that the old samples are
    // gone.
    ASSERT_EQ(S_OK, v->SetFramerateSampleSize(10));
    // Restarting: the mean is the last frame time until the next sample.
    EXPECT_FLOAT_EQ(10.0f, NextRate());
    Render({0.2});
    EXPECT_FLOAT_EQ(RateFor(0.2), NextRate());
    Render({0.1});
    EXPECT_NEAR(RateFor((9 * 0.2 + 0.1) / 10), NextRate(), vt::FloatTol(5.0));
}

TEST_F(FrameSampling, WindowSizeBeyondTheIndexIsRefused) {
    for (INT iSize : {0, -1, 32768, 1 << 30}) {
        SCOPED_TRACE(iSize);
        // A refused size must leave the current one in place, so the default of 50 is read back
        // after each attempt.
        EXPECT_EQ(E_FAIL, v->SetFramerateSampleSize(iSize));
        INT iGot = 0;
        ASSERT_EQ(S_OK, v->GetFramerateSampleSize(&iGot));
        EXPECT_EQ(50, iGot);
    }
    // The largest window samples round its last slot without restarting.
    ASSERT_EQ(S_OK, v->SetFramerateSampleSize(32767));
    Render({0.05});
    EXPECT_FLOAT_EQ(RateFor(0.05), NextRate());
    // The 0.05 sample filled all 32767 slots; these frames overwrite slots 1 to 32766. The
    // following 0.2 removes the last 0.05, for a rate just under 10. A restart at the wrap would
    // give 5 instead.
    for (int i = 0; i < 32766; ++i) Render({0.1});
    Render({0.2});  // back in slot 0
    EXPECT_NEAR(RateFor((0.2 + 32766 * 0.1) / 32767), NextRate(), vt::FloatTol(10.0));
}

// E_FAIL is the normal result of FrameEnd, whether or not the host calls succeed, so it says
// nothing about the sampling. The frame time is read before the render setting.
TEST_F(FrameSampling, FrameEndReadsTheViewportAndAlwaysFails) {
    host.ClearCalls();
    EXPECT_EQ(E_FAIL, listener->FrameEnd(0, 0));
    EXPECT_EQ((std::vector<std::string>{"GetFrameTimes", "GetRenderSetting"}), host.Sequence());
    host.SetResult("GetFrameTimes", E_FAIL);
    host.SetResult("GetRenderSetting", E_FAIL);
    EXPECT_EQ(E_FAIL, listener->FrameEnd(7, 9));
    host.ClearCalls();
    EXPECT_EQ(S_OK, listener->FrameBegin(1, 2));
    EXPECT_TRUE(host.Calls().empty());
    ExpectOnlyBindingHeld();
}

// ---- listener registration ---------------------------------------------------

class FrameListenerRegistration : public BoundFrameTest {};

// A single flag, not a count of clients, decides whether the host is called: registration adds the
// listener only while it is clear, and unregistration removes the listener only while it is set.
TEST_F(FrameListenerRegistration, FollowsTheTimerClients) {
    Bind();
    vt::TimerSink other{vt::kRecordRates};
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    EXPECT_EQ(1u, host.Count("AddListener"));
    EXPECT_EQ(1u, host.ListenerCount());
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&other));
    EXPECT_EQ(1u, host.Count("AddListener"));
    ExpectOnlyBindingHeld();

    // Every unregistration takes the listener off, even with clients left.
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&other));
    EXPECT_EQ(1u, host.Count("RemoveListener"));
    EXPECT_EQ(0u, host.ListenerCount());
    EXPECT_EQ(0, host.FireFrameEnd());
    // No frame end reached the object while it was listening, so the rate is still the initial 10.
    EXPECT_FLOAT_EQ(10.0f, NextRate());  // the remaining client still ticks

    // The previous removal cleared the flag, so this registration asks the host again although a
    // client was already present.
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&other));
    EXPECT_EQ(2u, host.Count("AddListener"));
    EXPECT_EQ(1u, host.ListenerCount());
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&other));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    EXPECT_EQ(2u, host.Count("RemoveListener"));  // the flag was clear for the last call
    EXPECT_EQ(0u, host.ListenerCount());
    ExpectOnlyBindingHeld();
}

// Registration succeeds even when the host cannot supply frame ends: ticks depend on the timer,
// not on the listener.
TEST_F(FrameListenerRegistration, HostRefusals) {
    struct Case {
        const char* what;
        const char* missing;
        const char* failing;
        size_t removeCalls;  // RemoveListener calls at the unregistration
    };
    const Case cases[] = {
        {"AddListener fails: the flag is set anyway", nullptr, "AddListener", 1},
        {"no listener list", "IHostListenerList", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeHost h;
        if (c.missing) h.SetMissing(c.missing);
        if (c.failing) h.SetResult(c.failing, E_FAIL);
        {
            // The inner scope destroys the object before the host's references are counted for the
            // last time.
            auto o = vt::CreateVantor<INavUtils>();
            ASSERT_EQ(S_OK, vt::Query<IVantor2>(o)->SetView3DObjectInterface(h.View()));
            vt::TimerSink s{vt::kRecordRates};
            EXPECT_EQ(S_OK, o->RegisterInterestInTimer(&s));
            EXPECT_EQ(0u, h.ListenerCount());
            EXPECT_EQ(S_OK, o->RegisterInterestInTimer(&s));
            EXPECT_EQ(c.failing ? 1u : 0u, h.Count("AddListener"));  // asked once
            frame_test::Tick();
            // The same client is registered twice, so one tick calls it twice.
            EXPECT_EQ(2u, s.rates.size());
            EXPECT_EQ(S_OK, o->UnregisterInterestInTimer(&s));
            EXPECT_EQ(S_OK, o->UnregisterInterestInTimer(&s));
            EXPECT_EQ(c.removeCalls, h.Count("RemoveListener"));
            EXPECT_EQ(3, h.LiveReferences());
        }
        EXPECT_EQ(0, h.LiveReferences());
    }
}

// A host view without a viewport: nothing is sampled, the rubber band is still redrawn.
TEST_F(FrameListenerRegistration, FrameEndWithoutViewport) {
    host.SetMissing("IHostViewport");
    // The call reports E_NOINTERFACE but the object still keeps the view, which is why the
    // listener can be added below.
    ASSERT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
    host.ClearCalls();
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(1u, host.ListenerCount());

    HWND hWnd = PlatformCreatePixelWindow(80, 60);
    ASSERT_NE(nullptr, hWnd);
    LONG w = 0, h = 0;
    DWORD* pPixels = PlatformGetWindowPixels(hWnd, &w, &h);
    ASSERT_EQ(S_OK, v->ZoomArea(hWnd, 10, 20, 10, 20, 50, 40));
    const std::vector<DWORD> drawn(pPixels, pPixels + w * h);
    // Clearing the pixels makes the later comparison meaningful: without it the band from ZoomArea
    // would still be there even if FrameEnd drew nothing.
    std::fill(pPixels, pPixels + w * h, 0u);  // the frame paints over the window

    host.frameTime2 = 0.05;
    EXPECT_EQ(1, host.FireFrameEnd());
    EXPECT_EQ(drawn, std::vector<DWORD>(pPixels, pPixels + w * h));
    EXPECT_EQ(0u, host.Count("GetFrameTimes"));
    EXPECT_EQ(0u, host.Count("GetRenderSetting"));
    // Sampling the 0.05 set above would have given 20.
    EXPECT_FLOAT_EQ(10.0f, NextRate());
    EXPECT_EQ(0, PlatformGetWindowDCCount(hWnd));

    // Erasing ends the redraw on frame ends, so it comes before the window is destroyed.
    ASSERT_EQ(S_OK, v->ZoomAreaErase(hWnd, 10, 20, 50, 40));
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    PlatformDestroyWindow(hWnd);
    EXPECT_EQ(1, host.LiveReferences());  // the view alone is bound
}

// ---- rubber band -------------------------------------------------------------

TEST_F(FrameListenerRegistration, FrameEndRedrawsTheRubberBandWhileShown) {
    Bind();
    HWND hWnd = PlatformCreatePixelWindow(100, 80);
    ASSERT_NE(nullptr, hWnd);
    LONG w = 0, h = 0;
    DWORD* pPixels = PlatformGetWindowPixels(hWnd, &w, &h);
    const std::vector<DWORD> blank(static_cast<size_t>(w * h), 0u);
    // Copies the pixels on each call, so a saved picture does not change with the window.
    auto pixels = [&] { return std::vector<DWORD>(pPixels, pPixels + w * h); };

    ASSERT_EQ(S_OK, v->ZoomArea(hWnd, 10, 20, 10, 20, 50, 60));
    const std::vector<DWORD> drawn = pixels();
    ASSERT_NE(blank, drawn);
    // Each frame paints over the window; FrameEnd draws the band once again.
    for (int i = 0; i < 2; ++i) {
        std::fill(pPixels, pPixels + w * h, 0u);
        // Called directly, without a timer client: the redraw depends on the band being shown, not
        // on the listener being registered.
        EXPECT_EQ(E_FAIL, listener->FrameEnd(0, 0));
        EXPECT_EQ(drawn, pixels());
    }
    // A drag toward the upper left: the stored corners are redrawn as given.
    ASSERT_EQ(S_OK, v->ZoomArea(hWnd, 10, 20, 50, 60, 5, 8));
    const std::vector<DWORD> moved = pixels();
    std::fill(pPixels, pPixels + w * h, 0u);
    EXPECT_EQ(E_FAIL, listener->FrameEnd(0, 0));
    EXPECT_EQ(moved, pixels());

    ASSERT_EQ(S_OK, v->ZoomAreaErase(hWnd, 10, 20, 5, 8));
    EXPECT_EQ(blank, pixels());
    // After the erase no band is stored, so another frame end must leave the window blank.
    EXPECT_EQ(E_FAIL, listener->FrameEnd(0, 0));
    EXPECT_EQ(blank, pixels());
    EXPECT_EQ(0, PlatformGetWindowDCCount(hWnd));
    PlatformDestroyWindow(hWnd);
    ExpectOnlyBindingHeld();
}

// ---- Draw and MotionStarting -------------------------------------------------

TEST_F(FrameListenerRegistration, DrawFlags) {
    Bind();
    // Bit 0 of the flags is set when bFinal is zero and bit 1 when bImmediate is nonzero, so (0,
    // 1, 0) gives 1 + 2 = 3. The row with 7, -1 and 5 shows that any nonzero value counts as true
    // for the flags, while bNotify reaches the host unchanged as 5.
    struct Case {
        LONG bFinal, bImmediate, bNotify;
        LONG lFlags;
    };
    const Case cases[] = {
        {0, 1, 0, 3}, {1, 0, 0, 0}, {1, 1, 1, 2}, {0, 0, 0, 1}, {7, -1, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Draw(" << c.bFinal << ", " << c.bImmediate << ", " << c.bNotify << ")");
        host.ClearCalls();
        EXPECT_EQ(S_OK, v->Draw(c.bFinal, c.bImmediate, c.bNotify));
        EXPECT_EQ((std::vector<std::string>{"SetNotifyDMSinks", "Redraw"}), host.Sequence());
        EXPECT_EQ(std::vector<double>{static_cast<double>(c.bNotify)}, vt::ArgsOf(host, "SetNotifyDMSinks"));
        EXPECT_EQ(std::vector<double>{static_cast<double>(c.lFlags)}, vt::ArgsOf(host, "Redraw"));
    }
    // Host failures are not reported.
    host.SetResult("Redraw", E_FAIL);
    host.SetResult("SetNotifyDMSinks", E_FAIL);
    EXPECT_EQ(S_OK, v->Draw(1, 1, 1));
    ExpectOnlyBindingHeld();
}

TEST_F(FrameListenerRegistration, DrawNeedsAView) {
    EXPECT_EQ(E_FAIL, v->Draw(0, 1, 0));
    EXPECT_TRUE(host.Calls().empty());
    // Without a viewport only the redraw is asked for.
    host.SetMissing("IHostViewport");
    ASSERT_EQ(E_NOINTERFACE, v->SetView3DObjectInterface(host.View()));
    host.ClearCalls();
    // The notify value has nowhere to go without a viewport, yet Draw still returns S_OK.
    EXPECT_EQ(S_OK, v->Draw(0, 1, 1));
    EXPECT_EQ(std::vector<std::string>{"Redraw"}, host.Sequence());
    EXPECT_EQ(std::vector<double>{3.0}, vt::ArgsOf(host, "Redraw"));
}

TEST_F(FrameListenerRegistration, MotionStartingTouchesNoHost) {
    EXPECT_EQ(S_OK, v->MotionStarting());
    Bind();
    EXPECT_EQ(S_OK, v->MotionStarting());
    // The log is not cleared after Bind, so this also relies on Bind leaving it empty.
    EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
