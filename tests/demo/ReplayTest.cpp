// The replay player: a session recorded on one reference host, replayed on
// another with the manual clock, ends with the same camera bit for bit; a bad
// log is refused at its first bad line with nothing called.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoTestUtil.h"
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
// the timer with a client, a drag with inertia, bookmarks, the history. Time
// passes on the manual clock with the timers pumped, or, with bFrameClock, by
// IVantor5::Advance alone.
void Session(IUnknown* pView, IVantor2* v, const std::string& strLog, bool bFrameClock = false) {
    ComPtr<IVantor2> pv(v);
    auto v3 = vt::Query<IVantor3>(pv);
    auto v4 = vt::Query<IVantor4>(pv);
    auto v5 = vt::Query<IVantor5>(pv);
    auto utils = vt::Query<INavUtils>(pv);
    auto tick = [&](DWORD dwMs) {
        if (bFrameClock) {
            EXPECT_EQ(S_OK, v5->Advance(dwMs / 1000.0));
        } else {
            PlatformAdvanceClock(dwMs);
            vt::PumpMessages();
        }
    };
    ASSERT_EQ(S_OK, v4->StartRecording(strLog.c_str()));
    ASSERT_EQ(S_OK, v->SetView3DObjectInterface(pView));
    if (bFrameClock) {
        ASSERT_EQ(S_OK, v5->SetClockMode(1));
    }
    vt::TimerSink sink;
    ASSERT_EQ(S_OK, utils->RegisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(1));
    ASSERT_EQ(S_OK, v->SetAccelEnabled(1));
    ASSERT_EQ(S_OK, v4->SetGestureHistoryEnabled(1));
    ASSERT_EQ(S_OK, v4->SetPivotIndicatorEnabled(1));
    ASSERT_EQ(S_OK, v->SetCollisionDetectionEnabled(1));
    ASSERT_EQ(S_OK, v4->SetTransitionAvoidanceEnabled(1));
    for (int i = 0; i < 30; ++i) {
        tick(static_cast<DWORD>(7 + i % 5));
        (void)v->Examine(0.01f * static_cast<float>(i % 7), -0.003f, 0.0f);
        (void)v->Zoom(0.01f);
        (void)v->Pan(0.002f, -0.001f);
    }
    (void)v->Seek(160, 130, 0.4f, 0, nullptr);
    tick(40);
    ASSERT_EQ(S_OK, v4->SetInertiaEnabled(1));
    ASSERT_EQ(S_OK, v4->SetOrbitStyle(1));
    ASSERT_EQ(S_OK, v4->BeginGesture());
    for (int i = 0; i < 6; ++i) {
        if (bFrameClock) {
            ASSERT_EQ(S_OK, v5->Advance(0.016));
        } else {
            PlatformAdvanceClock(16);
        }
        ASSERT_EQ(S_OK, v4->Orbit(0.02f, 0.005f));
    }
    ASSERT_EQ(S_OK, v4->EndGesture());
    for (int i = 0; i < 25; ++i) tick(20);
    LONG n = 0;
    (void)v4->GetBookmark(0, nullptr, &n);
    std::string text(static_cast<size_t>(n), '\0');
    ASSERT_EQ(S_OK, v4->GetBookmark(n, &text[0], &n));
    (void)v->AlignView(1);
    (void)v4->ZoomToPixel(200, 100, 1.3f);
    (void)v3->PreviousView();
    (void)v4->GoToBookmark(text.c_str(), 1);
    if (bFrameClock) tick(100);
    (void)v->Navigate(0.2f, 0.05f);
    if (bFrameClock) {
        // A transition that the frames, not input, take to its end.
        (void)v->ViewAll();
        for (int i = 0; i < 40; ++i) tick(20);
    }
    ASSERT_EQ(S_OK, utils->UnregisterInterestInTimer(&sink));
    ASSERT_EQ(S_OK, v4->StopRecording());
}

void RecordAndReplay(bool bFrameClock) {
    // One file per mode: ctest runs the two cases at once.
    const std::string log = ::testing::TempDir() +
                            (bFrameClock ? "vantor_replay_frames.log" : "vantor_replay_pump.log");
    refhost::CameraData recorded;
    {
        PlatformSetManualClock(TRUE, 123456);
        refhost::CReferenceHost host;
        Prepare(host);
        auto v = vt::CreateVantor<IVantor2>();
        Session(host.View(), v.Get(), log, bFrameClock);
        recorded = host.Camera().Data();
        v = nullptr;
        PlatformSetManualClock(FALSE, 0);
    }
    replay::CReplayLog player;
    std::string error;
    ASSERT_TRUE(player.LoadFile(log, &error)) << error;
    EXPECT_GT(player.Count(), 100u);
    {
        refhost::CReferenceHost host;
        Prepare(host);
        auto v = vt::CreateVantor<IVantor2>();
        ASSERT_TRUE(player.Play(v.Get(), host.View(), nullptr, &error)) << error;
        const refhost::CameraData& d = host.Camera().Data();
        EXPECT_EQ(0, std::memcmp(&recorded.eye, &d.eye, sizeof d.eye));
        EXPECT_EQ(0, std::memcmp(&recorded.target, &d.target, sizeof d.target));
        EXPECT_EQ(0, std::memcmp(&recorded.up, &d.up, sizeof d.up));
        EXPECT_EQ(recorded.fov, d.fov);
        EXPECT_EQ(recorded.orthoHeight, d.orthoHeight);
        v = nullptr;
        EXPECT_EQ(0, host.LiveReferences());
        PlatformSetManualClock(FALSE, 0);
    }
    std::remove(log.c_str());
}

TEST(Replay, ASessionReplaysToTheSameCameraBitForBit) { RecordAndReplay(false); }

// Advance is recorded with its time in full, so the frames replay as they came.
TEST(Replay, AFrameClockSessionReplaysToTheSameCameraBitForBit) { RecordAndReplay(true); }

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

// vantor-demo replay on logs a user might hand it, under a memory limit: each
// plays (exit 0) or stops with one line (exit 2); none takes memory out of
// proportion to the log or runs a call for ever.
TEST(Replay, LogsOfEveryKindPlayOrStopWithOneLineWithinBoundedMemory) {
    demotest::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.Path() + "/" + name, std::ios::binary) << text;
        return dir.Path() + "/" + name;
    };
    // 20 MB of timer ticks: held as text and parsed calls of 400 bytes each, as
    // once, it took some 500 MB.
    std::string ticks = "vantor-record 1\n";
    size_t nTicks = 0;
    for (uint32_t clock = 1000; ticks.size() < (20u << 20); clock += 20, ++nTicks) ticks += std::to_string(clock) + " Vantor.Timer\n";
    const std::string bind = "vantor-record 1\n1 IVantor.SetView3DObjectInterface view\n";
    const std::string endless = bind + "2 IVantor.SetInterpolateCameraEnabled 1\n3 IVantor.SetInterpolateCameraTime 2147483\n4 IVantor.ViewAll\n5 IVantor.Zoom 0.5\n";
    const struct {
        const char* pszWhy;
        std::string log;
        std::string options;
        int iExit;
        std::string line;  // the start of the only line, or of the last line when played
    } cases[] = {
        {"20 MB of ticks", write("ticks.log", ticks), "", 0, "replayed " + std::to_string(nTicks) + " calls"},
        {"ticks cut short", write("cut.log", ticks.substr(0, ticks.size() - 1)), "", 2, "vantor-demo: "},
        {"a bad line after many", write("late.log", ticks + "1 IVantor.Zoom x\n"), "", 2, "vantor-demo: "},
        {"a line of 20 000 bytes", write("long.log", bind + "2 IVantor.Zoom " + std::string(20000, '1') + "\n"), "", 2, "vantor-demo: "},
        {"a transition of 2 147 483 s", write("endless.log", endless), "", 2, "vantor-demo: "},
        {"the same, drawn", dir.Path() + "/endless.log", "--size 16x16 --out " + demotest::Quote(dir.Path() + "/frames"), 2, "vantor-demo: "},
        {"a short transition, drawn", write("short.log", bind + "2 IVantor.SetInterpolateCameraEnabled 1\n3 IVantor.ViewAll\n"),
         "--size 16x16 --out " + demotest::Quote(dir.Path() + "/short"), 0, "replayed 3 calls"},
    };
    const std::map<std::string, std::string> reasons = {
        {"ticks cut short", "line " + std::to_string(nTicks + 1) + ": no line end"},
        {"a bad line after many", "line " + std::to_string(nTicks + 2) + ": "},
        {"a line of 20 000 bytes", "line 3: line too long"},
        {"a transition of 2 147 483 s", "line 5: the call draws more than 3600 frames"},
        {"the same, drawn", "line 5: the call draws more than 3600 frames"},
    };
#if defined(__SANITIZE_ADDRESS__)
    const std::string limits[] = {""};  // the sanitizers reserve terabytes of address space
#else
    const std::string as = "prlimit --as=" + std::to_string(256u << 20);
    // The second: a thread's stack of half the address space, so that no
    // worker thread can start and the calling thread does all the work.
    const std::string limits[] = {as + " -- ", as + " --stack=" + std::to_string(128u << 20) + " -- "};
    ASSERT_TRUE(demotest::HaveProgram("prlimit"));
#endif
    for (const std::string& limit : limits)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        SCOPED_TRACE(limit);
        const demotest::CommandResult r = demotest::Run("VANTOR_REGISTRY=" + demotest::Quote(dir.Path() + "/registry.reg") + " " + limit +
                                                        demotest::Quote(VANTOR_DEMO_PATH) + " replay " + demotest::Quote(c.log) +
                                                        " --size 64x48 " + c.options);
        ASSERT_EQ(c.iExit, r.iExit) << r.output;
        if (c.iExit == 0) {
            EXPECT_NE(std::string::npos, r.output.find(c.line)) << r.output;
            continue;
        }
        EXPECT_EQ(0u, r.output.find(c.line)) << r.output;
        EXPECT_EQ(1, std::count(r.output.begin(), r.output.end(), '\n')) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(reasons.at(c.pszWhy))) << r.output;
    }
    // The drawn transition stopped at the bound: as many frames as it allows.
    size_t nFrames = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/frames")) nFrames += e.path().extension() == ".png";
    EXPECT_EQ(3600u, nFrames);
}

}  // namespace
