// The replay player: a session recorded on one reference host, replayed on
// another with the manual clock, ends with the same camera bit for bit; a bad
// log is refused at its first bad line with nothing called.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Replay.h"
#include "platform/vantor_platform.h"
#include "reference/ReferenceHost.h"
#include "scene/BuiltinScene.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"

namespace {

// The built-in scene in a 320 x 240 view, every frame 16 ms of the manual clock.
void Prepare(refhost::CReferenceHost& host) {
    // First: without it a transition on the manual clock would never end.
    host.SetFrameCallback([](LONG) { PlatformAdvanceClock(16); });
    refhost::BuiltinSceneInfo info;
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_EQ(S_OK, refhost::BuildBuiltinScene(host.Scene(), &info));
    ASSERT_EQ(S_OK, host.SetWindowSize(320, 240));
    const float eye[3] = {0, 30, 90}, target[3] = {0, 5, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
}

// A session that touches every kind of input: motions, animated transitions,
// the timer with a client, a drag with inertia, bookmarks, the history.
void Session(IUnknown* pView, IVantor2* v, const std::string& strLog) {
    ComPtr<IVantor2> pv(v);
    auto v3 = vt::Query<IVantor3>(pv);
    auto v4 = vt::Query<IVantor4>(pv);
    auto utils = vt::Query<INavUtils>(pv);
    // Recording starts before the view is bound, so the binding falls within the recorded session.
    // The replaying test does not bind a view itself but hands its own to Play.
    ASSERT_EQ(S_OK, v4->StartRecording(strLog.c_str()));
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(pView));
    vt::TimerSink sink;
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(1));
    ASSERT_EQ(S_OK, v4->SetTransitionAvoidanceEnabled(1));
    for (int i = 0; i < 30; ++i) {
        // Uneven steps of 7 to 11 ms, 270 ms over the 30 rounds, so a replay that assumed a fixed
        // interval would not match. Frames drawn meanwhile add 16 ms each through the callback set
        // in Prepare.
        PlatformAdvanceClock(7 + i % 5);
        vt::PumpMessages();
        (void)v->Examine(0.01f * static_cast<float>(i % 7), -0.003f, 0.0f);
        (void)v->Zoom(0.01f);
        (void)v->Pan(0.002f, -0.001f);
    }
    (void)v->Seek(160, 130, 0.4f, 0, nullptr);
    PlatformAdvanceClock(40);
    vt::PumpMessages();
    ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    ASSERT_EQ(S_OK, v4->BeginGesture());
    for (int i = 0; i < 6; ++i) {
        // The clock moves between the calls so that the drag has a duration: six turns of 0.02
        // over at least 96 ms.
        PlatformAdvanceClock(16);
        ASSERT_EQ(S_OK, v4->Orbit(0.02f, 0.005f));
    }
    ASSERT_EQ(S_OK, v4->EndGesture());
    // Half a second of clock time in 25 steps, with messages pumped after each, lets the motion
    // that follows the released drag run before the next calls.
    for (int i = 0; i < 25; ++i) {
        PlatformAdvanceClock(20);
        vt::PumpMessages();
    }
    LONG n = 0;
    (void)v4->GetBookmark(0, nullptr, &n);
    // The first GetBookmark call passes no buffer and only asks for the length; the second fills a
    // string of that size.
    std::string text(static_cast<size_t>(n), '\0');
    ASSERT_EQ(S_OK, v4->GetBookmark(n, &text[0], &n));
    (void)v->AlignView(1);
    (void)v4->ZoomToPixel(200, 100, 1.3f);
    (void)v3->PreviousView();
    (void)v4->GoToBookmark(text.c_str(), 1);
    (void)v->Navigate(0.2f, 0.05f);
    // The sink is a local variable, so it is unregistered before it goes out of scope, and while
    // recording is still on.
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v4->StopRecording());
}

TEST(Replay, ASessionReplaysToTheSameCameraBitForBit) {
    const std::string log = ::testing::TempDir() + "vantor_replay_session.log";
    refhost::CameraData recorded;
    {
        // The clock is process-wide, not part of the host, so each block that uses it switches it
        // back at its end.
        PlatformSetManualClock(TRUE, 123456);
        refhost::CReferenceHost host;
        Prepare(host);
        auto v = vt::CreateVantor<IVantor2>();
        Session(host.View(), v.Get(), log);
        // A copy, because this host is gone by the time the replayed camera is compared.
        recorded = host.Camera().Data();
        v = nullptr;
        PlatformSetManualClock(FALSE, 0);
    }
    replay::CReplayLog player;
    std::string error;
    ASSERT_TRUE(player.LoadFile(log, &error)) << error;
    // Guards against a nearly empty log passing: the motion loop alone makes 30 x 3 = 90 calls and
    // the drag six more, before set-up and transitions are counted.
    EXPECT_GT(player.Count(), 100u);
    {
        refhost::CReferenceHost host;
        Prepare(host);
        auto v = vt::CreateVantor<IVantor2>();
        ASSERT_TRUE(player.Play(v.Get(), host.View(), nullptr, &error)) << error;
        const refhost::CameraData& d = host.Camera().Data();
        // Compares bytes, not values, so even 0.0 against -0.0 counts as a difference. No
        // tolerance is allowed, since a small drift would mean that some call or clock step was
        // replayed differently.
        EXPECT_EQ(0, std::memcmp(&recorded.eye, &d.eye, sizeof d.eye));
        EXPECT_EQ(0, std::memcmp(&recorded.target, &d.target, sizeof d.target));
        EXPECT_EQ(0, std::memcmp(&recorded.up, &d.up, sizeof d.up));
        EXPECT_EQ(recorded.fov, d.fov);
        EXPECT_EQ(recorded.orthoHeight, d.orthoHeight);
        v = nullptr;
        // Meaningful only after the object is released above; a reference it failed to give back
        // would show here.
        EXPECT_EQ(0, host.LiveReferences());
        PlatformSetManualClock(FALSE, 0);
    }
    std::remove(log.c_str());
}

TEST(Replay, ABadLogIsRefusedAtItsFirstBadLineWithNothingCalled) {
    const std::string header = "vantor-record 1\n";
    const std::string good = "10 IVantor.Zoom 0.5\n";
    const struct {
        const char* pszWhy;
        std::string text;
        size_t nLine;
    } cases[] = {
        {"empty", "", 1},
        {"no header", good, 1},
        {"other version", "vantor-record 2\n" + good, 1},
        {"header with a space", "vantor-record 1 \n" + good, 1},
        {"bad second call", header + good + "11 IVantor.Zoom x\n" + good, 3},
        {"unknown method", header + "5 IVantor.Warp 1\n", 2},
        {"empty line", header + good + "\n" + good, 3},
        {"CRLF", header + "10 IVantor.Zoom 0.5\r\n", 2},
        {"cut short", header + good + "12 IVantor.Zo", 3},
        {"missing argument", header + "1 IVantor.Seek 1 2 0.5 0\n", 2},
        {"binary", header + std::string("1 IVantor.Zoom \x01\xFF\n"), 2},
    };
    for (const auto& c : cases) {
        replay::CReplayLog player;
        // Loads two good calls first, so that the zero count below proves a refused load also
        // discards what the player held before.
        ASSERT_TRUE(player.Load(header + good + good, nullptr));
        std::string error;
        EXPECT_FALSE(player.Load(c.text, &error)) << c.pszWhy;
        // A result of 0 from find means the message begins with the line number, not merely that
        // it contains it.
        EXPECT_EQ(0u, error.find("line " + std::to_string(c.nLine) + ": ")) << c.pszWhy << ": " << error;
        EXPECT_EQ(0u, player.Count()) << c.pszWhy << ": a refused log holds nothing";
        // Playing what is left calls nothing.
        refhost::CReferenceHost host;
        // Taken by value; a reference would follow the host's camera and the comparison below
        // could not fail.
        const refhost::CameraData before = host.Camera().Data();
        auto v = vt::CreateVantor<IVantor2>();
        ASSERT_EQ(S_OK, v->SetView3DObjectInterface(host.View()));
        // An empty log plays successfully, so the proof that nothing was called lies in the next
        // two checks: the eye has not moved and no frame was drawn.
        EXPECT_TRUE(player.Play(v.Get(), host.View(), nullptr, &error));
        EXPECT_EQ(0, std::memcmp(&before.eye, &host.Camera().Data().eye, sizeof before.eye)) << c.pszWhy;
        EXPECT_EQ(0u, host.FrameCount()) << c.pszWhy;
        PlatformSetManualClock(FALSE, 0);
    }
    // A file that cannot be opened is refused too, here with no error string to fill.
    EXPECT_FALSE(replay::CReplayLog().LoadFile(::testing::TempDir() + "no/such.log", nullptr));
}

}  // namespace
