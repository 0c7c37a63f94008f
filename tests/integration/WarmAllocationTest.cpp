// Once warm, a motion, a frame or a timer tick makes no allocation in the
// component. Normal build only (the counting allocator; see FailingAllocator.h).
#include <gtest/gtest.h>

#include <functional>

#include "FailingAllocator.h"
#include "World.h"

namespace {

// Runs each step twice on the same World: the first run may allocate whatever it wants to keep,
// and the second is counted and must reach zero.
TEST(WarmAllocation, MotionsFramesAndTicksAllocateNothing) {
    // The stub Count() returns 0, so without this skip the test would pass while measuring
    // nothing.
    if (!failalloc::Available()) GTEST_SKIP() << "allocator replaced by the sanitizer";
    it::World w;
    ASSERT_TRUE(w.Create());
    it::TimerSink sink;
    ASSERT_EQ(S_OK, w.u->RegisterInterestInTimer(&sink));
    // Crosshairs, eye height and collision detection are switched on so that the steps are
    // measured with these features active.
    ASSERT_EQ(S_OK, w.v->SetCrosshairsEnabled(1));
    ASSERT_EQ(S_OK, w.terrain->SetAboveHeight(1.5f));
    ASSERT_EQ(S_OK, w.v->SetCollisionDetectionEnabled(1));
    ComPtr<IHostView> view;
    ASSERT_EQ(S_OK, QueryTo(w.host.View(), view));
    ComPtr<IVantor4> v4 = vt::Query<IVantor4>(w.v);
    // A flick released with inertia on, for the ticks that carry it on.
    auto flick = [&] {
        v4->SetOrbitStyle(1);
        v4->BeginGesture();
        for (int i = 0; i < 4; ++i) {
            // Time has to pass between moves for the gesture to have a speed: four moves of 0.02
            // over 4 * 16 = 64 on the clock.
            PlatformAdvanceClock(16);
            v4->Orbit(0.02f, 0.005f);
        }
        v4->EndGesture();
    };
    // Steps build on each other: inertia, once switched on, stays on for those that follow.
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"Examine", [&] { w.v->Examine(0.01f, 0.02f, 0); }},
        {"Pan", [&] { w.v->Pan(0.01f, 0.01f); }},
        {"Zoom", [&] { w.v->Zoom(0.01f); }},
        {"Pitch", [&] { w.v->Pitch(0.01f); }},
        {"Twist", [&] { w.v->Twist(1); }},
        {"RotateViewpoint", [&] { w.v->RotateViewpoint(0.01f, 0, 0); }},
        {"Navigate", [&] { w.v->Navigate(0.01f, 0.01f); }},
        {"Explore", [&] { w.v3->Explore(0.01f, 0.01f); }},
        {"Fly", [&] { w.v->Fly(0.01f, 0.01f, 0.01f, 0.01f); }},
        {"Slide", [&] { w.v3->Slide(0.01f, 0.01f); }},
        {"Draw", [&] { w.v->Draw(0, 1, 0); }},
        {"host frame", [&] { view->Redraw(0); }},
        {"timer tick", [&] { w.Tick(); }},
        {"Dolly", [&] { v4->Dolly(1.1f); }},
        {"ZoomToPixel", [&] { v4->ZoomToPixel(120, 90, 1.1f); }},
        {"turntable Orbit", [&] {
             v4->SetOrbitStyle(1);
             v4->Orbit(0.01f, 0.01f);
         }},
        {"a flick with inertia", [&] {
             v4->SetInertiaEnabled(1);
             flick();
         }},
        {"an inertia tick", [&] {
             // Flicks afresh on both runs, so the tick has a newly released motion to work on.
             flick();
             w.Tick();
         }},
        {"an auto-rotate tick", [&] {
             v4->SetAutoRotateSpeed(30.0f);
             w.Tick();
         }},
        {"GoHome", [&] {
             w.v->SetInterpolateCameraEnabled(0);
             v4->GoHome();
         }},
    };
    for (const auto& s : steps) {
        s.step();  // warm
        // 0 fails nothing; it only restarts the count after the warm run.
        failalloc::FailFrom(0);
        s.step();
        EXPECT_EQ(0u, failalloc::Count()) << s.name;
    }
    // Shows that ticks did reach the client, so the zero count does not come from an idle timer.
    EXPECT_GT(sink.ticks, 0);
    EXPECT_EQ(S_OK, w.u->UnregisterInterestInTimer(&sink));
}

}  // namespace
