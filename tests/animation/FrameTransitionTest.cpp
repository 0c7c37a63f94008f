// Every animated operation played by the pump clock's blocking loop and by the
// frame clock's Advance at 30, 60 and 144 frames a second on the reference host:
// the same end pose bit for bit, the same number of poses within one frame, and
// no frame drawn at once from inside Advance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "animation/ReferenceHostAnimationUtil.h"
#include "platform/vantor_platform.h"
#include "support/ManualClock.h"

namespace {

using vt::V3;

constexpr float kTime = 0.5f;  // seconds of every transition

struct Session {
    refhost::CReferenceHost& host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<IVantor4> v4;
    ComPtr<IVantor5> v5;
};

struct Operation {
    const char* what;
    // Run with animations off: leaves the object and camera where the operation starts.
    std::function<void(Session&)> prepare;
    std::function<HRESULT(Session&)> run;
};

void MoveCamera(Session& s) { ASSERT_EQ(S_OK, s.host.SetCamera(V3(-3, 2, 9), V3(0.2f, -0.3f, 0), V3(0, 1, 0))); }

const Operation kOperations[] = {
    {"Seek", [](Session&) {}, [](Session& s) { return s.v->Seek(100, 100, 0.5f, 1, nullptr); }},
    {"ViewAll", [](Session&) {}, [](Session& s) { return s.v->ViewAll(); }},
    {"ZoomWindow", [](Session&) {}, [](Session& s) { return s.v->ZoomWindow(0.3f, 0.2f, 0.7f, 0.6f); }},
    {"AlignView", [](Session&) {}, [](Session& s) { return s.v->AlignView(0); }},
    {"Level", [](Session&) {}, [](Session& s) { return s.v->Level(2, 1, 1); }},
    {"GoHome",
     [](Session& s) {
         ASSERT_EQ(S_OK, s.v4->SetHomeView());
         MoveCamera(s);
     },
     [](Session& s) { return s.v4->GoHome(); }},
    {"GoToBookmark",
     [](Session& s) {
         MoveCamera(s);
     },
     [](Session& s) {
         return s.v4->GoToBookmark("{\"vantor-bookmark\":1,\"projection\":\"perspective\",\"eye\":[4,1,6],\"target\":[0,0,0],"
                                   "\"up\":[0,1,0],\"distance\":7.28011,\"fov\":45}",
                                   1);
     }},
    {"PreviousView",
     [](Session& s) {
         ASSERT_EQ(S_FALSE, s.v3->SetSequenceView());
         MoveCamera(s);
         ASSERT_EQ(S_FALSE, s.v3->SetSequenceView());
     },
     [](Session& s) { return s.v3->PreviousView(); }},
    {"NextView",
     [](Session& s) {
         ASSERT_EQ(S_FALSE, s.v3->SetSequenceView());
         MoveCamera(s);
         ASSERT_EQ(S_FALSE, s.v3->SetSequenceView());
         ASSERT_EQ(S_OK, s.v3->PreviousView());
     },
     [](Session& s) { return s.v3->NextView(); }},
    {"SetRotatePoint",
     [](Session& s) {
         // Back to the orbit point, which the target has left by far more than 5 %.
         ASSERT_EQ(S_OK, s.v->SetCenterRotatePointEnabled(1));
         ASSERT_EQ(S_OK, s.v->SetInitialRotatePoint());
         MoveCamera(s);
     },
     [](Session& s) { return s.v->SetRotatePoint(0); }},
    {"InterpolateCamera", [](Session&) {},
     [](Session& s) {
         EXPECT_EQ(S_OK, s.v->InterpolateCameraSetup());
         MoveCamera(s);
         return s.v->InterpolateCamera();
     }},
};

struct Played {
    refhost::CameraData end;
    int nPoses = 0;              // frames drawn while the transition played
    int nImmediateInAdvance = 0;  // of those, drawn at once from inside Advance
    HRESULT hr = E_UNEXPECTED;
};

// One operation from the same start: blocking (fps frames of the manual clock,
// whole milliseconds as the tick count has them) or moved on by Advance(1 / fps).
Played Play(const Operation& op, bool bFrameClock, int fps) {
    vt::ManualClock clock;
    refhost::CReferenceHost host;
    Played out;
    {
        const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
        EXPECT_EQ(S_OK, host.Scene().AddBox(lo, hi));
        EXPECT_EQ(S_OK, host.SetCamera(V3(2, 1.5f, 8), V3(0.3f, 0.2f, 0), V3(0.1f, 1, 0.05f)));
        Session s{host, vt::BoundTo(host), nullptr, nullptr, nullptr};
        s.v3 = vt::Query<IVantor3>(s.v);
        s.v4 = vt::Query<IVantor4>(s.v);
        s.v5 = vt::Query<IVantor5>(s.v);
        op.prepare(s);
        EXPECT_EQ(S_OK, s.v->SetInterpolateCameraTime(kTime));
        EXPECT_EQ(S_OK, s.v->SetInterpolateCameraEnabled(1));
        if (bFrameClock) {
            EXPECT_EQ(S_OK, s.v5->SetClockMode(1));
        }
        bool bInAdvance = false;
        int nFrame = 0;
        host.SetFrameCallback([&](LONG lFlags) {
            ++out.nPoses;
            if (bInAdvance && (lFlags & HOST_REDRAW_IMMEDIATE)) ++out.nImmediateInAdvance;
            if (!bFrameClock) {
                // The frame's whole milliseconds: 1000 k / fps, rounded down.
                ++nFrame;
                PlatformAdvanceClock(static_cast<DWORD>(1000 * nFrame / fps - 1000 * (nFrame - 1) / fps));
            }
        });
        out.hr = op.run(s);
        if (bFrameClock) {
            // The call only started it: at most its start frame is drawn.
            EXPECT_LE(out.nPoses, 1);
            bInAdvance = true;
            LONG bAnimating = 1;
            for (int i = 0; i < 10 * fps && bAnimating; ++i) {
                EXPECT_EQ(S_OK, s.v5->Advance(1.0 / fps));
                EXPECT_EQ(S_OK, s.v5->IsAnimating(&bAnimating));
            }
            EXPECT_EQ(0, bAnimating);
        }
        host.SetFrameCallback(nullptr);
        out.end = host.Camera().Data();
        LONG bAnimating = 1;
        EXPECT_EQ(S_OK, s.v5->IsAnimating(&bAnimating));
        EXPECT_EQ(0, bAnimating);
    }
    EXPECT_EQ(0, host.LiveReferences());
    EXPECT_EQ(0u, PlatformGetThreadTimerCount());
    return out;
}

TEST(FrameTransitions, EveryAnimatedOperationEndsBitForBitAsTheBlockingLoopAtEveryRate) {
    for (const Operation& op : kOperations) {
        for (int fps : {30, 60, 144}) {
            SCOPED_TRACE(::testing::Message() << op.what << " at " << fps << " fps");
            const Played blocking = Play(op, false, fps);
            const Played frames = Play(op, true, fps);
            ASSERT_EQ(S_OK, blocking.hr);
            EXPECT_EQ(blocking.hr, frames.hr);
            EXPECT_TRUE(vt::SameCameraData(blocking.end, frames.end));
            // About 0.5 s of frames and the last one: 16, 31 and 73 poses.
            EXPECT_GE(blocking.nPoses, static_cast<int>(kTime * fps));
            EXPECT_LE(blocking.nPoses, static_cast<int>(kTime * fps) + 3);
            EXPECT_NEAR(blocking.nPoses, frames.nPoses, 1);
            EXPECT_EQ(0, frames.nImmediateInAdvance);
        }
    }
}

}  // namespace
