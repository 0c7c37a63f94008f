// No exception crosses an interface: with every allocation the component makes
// failing (the throwing operator new throws std::bad_alloc for it), each method
// of each interface returns an HRESULT, and the object still releases everything.
// Normal build only (the failing allocator; see FailingAllocator.h).
#include <gtest/gtest.h>

#include <functional>

#include "FailingAllocator.h"
#include "World.h"

namespace {

// Puts one call per lambda in a list, arms the allocator and runs the list in order on a single
// World, so settings made by one call are in force for those after it. Only the absence of an
// exception is checked, not which HRESULT comes back. A second part repeats the check for a timer
// tick and a host redraw with a client registered.
TEST(NoException, EveryMethodReturnsWhileAllocationsFail) {
    // Without the replacement allocator Failed() stays 0, and the check after the loop could not
    // hold.
    if (!failalloc::Available()) GTEST_SKIP() << "allocator replaced by the sanitizer";
    it::World w;
    ASSERT_TRUE(w.Create());
    // Gives the test the frame callbacks directly, so FrameBegin and FrameEnd can be called
    // without a host drawing a frame.
    ComPtr<IHostFrameListener> listener = vt::Query<IHostFrameListener>(w.v);
    // Needed by ZoomArea and ZoomAreaErase, whose coordinates go up to 60 and so stay inside the
    // 200 by 200 window.
    HWND hWnd = PlatformCreatePixelWindow(200, 200);
    it::TimerSink sink;
    // Inputs a and b stay constant; o is scratch space that later calls overwrite and nobody
    // reads. RayIntersect takes three output pointers into it, at offsets 0, 3 and 6, so it must
    // not be cut down to a single vector.
    float a[3] = {0.1f, 0.2f, 0.3f}, b[3] = {1, 2, 3}, o[16];
    LONG l = 0;
    INT i = 0;
    DWORD dw = 0;
    // Borrowed pointers: the ComPtr members of w hold the references, so these are good only while
    // w keeps them.
    IVantor2* v = w.v.Get();
    IVantor3* v3 = w.v3.Get();
    INavUtils* u = w.u.Get();
    INavTerrain* t = w.terrain.Get();
    INavCollision* c = w.collision.Get();
    // Holds the reference behind v4 until the test ends; the raw pointer alone would not keep the
    // interface alive.
    ComPtr<IVantor4> pV4 = vt::Query<IVantor4>(w.v);
    IVantor4* v4 = pV4.Get();
    // The lambdas capture by reference, so the locals above must outlive the list. Order matters
    // in places: BeginGesture, Orbit and EndGesture form one gesture, and the timer sink is
    // registered just before it is unregistered. A new method goes where the state it needs has
    // been set up.
    const std::vector<std::function<HRESULT()>> calls = {
        [&] { return v->SetInterpolateCameraEnabled(1); },
        [&] { return v->InterpolateCameraSetup(); },
        [&] { return v->Examine(0.1f, 0.1f, 0); },
        [&] { return v->InterpolateCamera(); },
        [&] { return v->ViewAll(); },
        [&] { return v->AlignView(2); },
        [&] { return v->SetInterpolateCameraTime(0.1f); },
        [&] { return v->GetInterpolateCameraTime(o); },
        [&] { return v->GetInterpolateCameraEnabled(&l); },
        [&] { return v->ZoomWindow(0.2f, 0.2f, 0.7f, 0.7f); },
        [&] { return v->ZoomWindowExt(0.2f, 0.2f, 0.7f, 0.7f, 1); },
        [&] {
            // Local to the lambda, so an interface that was handed out is released before the next
            // call, still with allocations failing.
            ComPtr<IUnknown> p;
            return v->GetView3DObjectInterface(&p);
        },
        [&] { return v->Seek(100, 100, 0.5f, 1, o); },
        [&] { return v->Navigate(0.1f, 0.1f); },
        [&] { return v->Zoom(0.1f); },
        [&] { return v->Pan(0.1f, 0.1f); },
        [&] { return v->Pitch(0.1f); },
        [&] { return v->RotateViewpoint(0.1f, 0, 0); },
        [&] { return v->SetAccelEnabled(1); },
        [&] { return v->GetAccelEnabled(&l); },
        [&] { return v->SetAccelMultiplier(2); },
        [&] { return v->GetAccelMultiplier(o); },
        [&] { return v->SetNavYawEnabled(0); },
        [&] { return v->GetNavYawEnabled(&l); },
        [&] { return v->SetCollisionMinDistance(0.5f); },
        [&] { return v->GetCollisionMinDistance(o); },
        [&] { return v->SetCollisionCheckBackwardsEnabled(1); },
        [&] { return v->GetCollisionCheckBackwardsEnabled(&l); },
        [&] { return v->SetCollisionDetectionEnabled(1); },
        [&] { return v->GetCollisionDetectionEnabled(&l); },
        [&] { return v->Level(2, 1, 1); },
        [&] { return v->SelectOrbitPoint(100, 100, o); },
        [&] { return v->ZoomArea(hWnd, 10, 10, 20, 20, 50, 60); },
        [&] { return v->ZoomAreaErase(hWnd, 10, 10, 50, 60); },
        [&] { return v->SetCrosshairsEnabled(1); },
        [&] { return v->GetCrosshairsEnabled(&l); },
        [&] { return v->SetCrosshairColor(0xff); },
        [&] { return v->GetCrosshairColor(&dw); },
        [&] { return v->SetCrosshairLineWidth(3); },
        [&] { return v->GetCrosshairLineWidth(&i); },
        [&] { return v->SetCrosshairPos(50, 60); },
        [&] { return v->SetSeekOrbitPointEnabled(1); },
        [&] { return v->GetSeekOrbitPointEnabled(&l); },
        [&] { return v->SetCenterRotatePointEnabled(1); },
        [&] { return v->GetCenterRotatePointEnabled(&l); },
        [&] { return v->SetRotatePoint(1); },
        [&] { return v->SetRotatePoint(0); },
        [&] { return v->SetInitialRotatePoint(); },
        [&] { return v->ForceFramerateSampleEnabled(1); },
        [&] { return v->Draw(1, 1, 1); },
        [&] { return v->Fly(0.1f, 0.1f, 0.1f, 0.1f); },
        [&] { return v->SetFramerateSampleSize(20); },
        [&] { return v->GetFramerateSampleSize(&i); },
        [&] { return v->UndoRoll(2); },
        [&] { return v->GetAutoOrbitPoint(o); },
        [&] { return v->Twist(5); },
        [&] { return v->MotionStarting(); },
        [&] { return v->SetTranslationPercentage(120); },
        [&] { return v->GetTranslationPercentage(o); },
        [&] { return v->SetRotationPercentage(120); },
        [&] { return v->GetRotationPercentage(o); },
        [&] { return v->SetEnableTransformationLimit(1); },
        [&] { return v->GetEnableTransformationLimit(&l); },
        [&] { return v4->ZoomToPixel(100, 100, 1.2f); },
        [&] { return v4->Dolly(1.2f); },
        [&] { return v4->SetOrbitStyle(1); },
        [&] { return v4->GetOrbitStyle(&i); },
        [&] { return v4->SetElevationLimits(-30.0f, 60.0f); },
        [&] { return v4->GetElevationLimits(o, o + 1); },
        [&] { return v4->SetOrbitUpAxis(2); },
        [&] { return v4->GetOrbitUpAxis(&i); },
        [&] { return v4->SetInertiaEnabled(1); },
        [&] { return v4->GetInertiaEnabled(&l); },
        [&] { return v4->SetInertiaHalfLife(0.3f); },
        [&] { return v4->GetInertiaHalfLife(o); },
        [&] { return v4->BeginGesture(); },
        [&] { return v4->Orbit(0.1f, 0.05f); },
        [&] {
            // The timer runs between two Orbit calls of the same gesture. Being inside the lambda,
            // the tick is covered by EXPECT_NO_THROW as well.
            w.Tick();
            return v4->Orbit(0.1f, 0.05f);
        },
        [&] { return v4->EndGesture(); },
        [&] {
            // Inertia was switched on before the gesture, so this tick comes after a release that
            // may still be moving the view, and StopMotion follows it.
            w.Tick();
            return v4->StopMotion();
        },
        [&] { return v4->SetAutoRotateSpeed(30.0f); },
        [&] {
            // Ticks while the speed of 30 set by the previous entry is in force; the next entry
            // puts it back to 0 so that later calls run without the rotation.
            w.Tick();
            return v4->GetAutoRotateSpeed(o);
        },
        [&] { return v4->SetAutoRotateSpeed(0.0f); },
        [&] { return v4->SetHomeView(); },
        [&] { return v4->GoHome(); },
        [&] { return v4->ResetHomeView(); },
        [&] { return v3->Explore(0.1f, 0.1f); },
        [&] { return v3->Slide(0.1f, 0.1f); },
        [&] { return v3->SetSequenceView(); },
        [&] { return v3->NumSequenceViews(&i); },
        [&] { return v3->SequenceView(&i); },
        [&] { return v3->PreviousView(); },
        [&] { return v3->NextView(); },
        [&] { return u->VectorSubtract(a, b, o); },
        [&] { return u->VectorDistance(a, b, o); },
        [&] { return u->VectorMagnitude(a, o); },
        [&] { return u->Pick3DPoint(100, 100, o); },
        [&] { return u->VectorInit(o); },
        [&] { return u->GetBBoxData(o, o + 3); },
        [&] { return u->RegisterInterestInTimer(&sink); },
        [&] { return u->UnregisterInterestInTimer(&sink); },
        [&] { return u->RotateVectorAboutViewMatrix(a, o); },
        [&] { return u->RayIntersect(100, 100, a, o, o + 3, o + 6); },
        [&] { return u->VectorNormalize(a, o); },
        [&] { return u->GetMeasurementUnits(&i); },
        [&] { return u->GetScreenExtents(o); },
        [&] { return u->GetCurrentUpAxis(&i); },
        [&] { return u->GetCursorDeltaAngle(0.6f, 0.4f, 0.4f, 0.6f, o); },
        [&] { return t->Update(100, 100, o); },
        [&] { return t->SetAboveHeight(1.5f); },
        [&] { return t->GetAboveHeight(o); },
        [&] { return t->SetFollowNormalEnabled(1); },
        [&] { return t->GetFollowNormalEnabled(&l); },
        [&] { return c->Update(100, 100, &l, o); },
        [&] { return c->SetMinimumDistance(0.5f); },
        [&] { return c->GetMinimumDistance(o); },
        [&] { return c->SetDirection(1); },
        [&] { return c->GetDirection(&i); },
        [&] { return listener->FrameBegin(0, 0); },
        [&] { return listener->FrameEnd(0, 0); },
        [&] { return v->SetView3DObjectInterface(w.host.View()); },
    };
    // Armed only now, because creating the World and querying the interfaces need memory. Starting
    // at 1 with bEvery refuses the first allocation and all that follow, until Disarm.
    failalloc::FailFrom(1, true);
    size_t n = 0;
    for (const auto& call : calls) {
        // The number in the message is the zero-based position in the list: "call 9" is
        // ZoomWindow. EXPECT rather than ASSERT lets the remaining calls run after one has thrown.
        EXPECT_NO_THROW(call()) << "call " << n;
        ++n;
    }
    // The calls that need memory did ask for it and were refused.
    EXPECT_GT(failalloc::Failed(), 0u);
    // The same with the timer running: a tick and a frame while nothing can be allocated.
    failalloc::Disarm();
    // Registered with memory available, since a registration refused for lack of it would leave no
    // client for the tick to reach.
    ASSERT_EQ(S_OK, u->RegisterInterestInTimer(&sink));
    // Also sets the counters back to zero, so failures from the list are no longer included.
    failalloc::FailFrom(1, true);
    EXPECT_NO_THROW(w.Tick());
    ComPtr<IHostView> view;
    QueryTo(w.host.View(), view);
    EXPECT_NO_THROW(view->Redraw(0));
    // Memory is back before the clean-up, because the next line expects S_OK and the objects are
    // then torn down normally.
    failalloc::Disarm();
    EXPECT_EQ(S_OK, u->UnregisterInterestInTimer(&sink));
    // The lambdas for FrameBegin and FrameEnd refer to this pointer, so the list must not be run
    // again from here on.
    listener = nullptr;
    // The test created this window itself, apart from the World, and so has to destroy it.
    PlatformDestroyWindow(hWnd);
}

}  // namespace
