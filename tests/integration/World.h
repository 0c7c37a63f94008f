// A Vantor object bound to the reference host with a small scene, and the
// observable state of both, for "refused and nothing changed" checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reference/ReferenceHost.h"
#include "support/ManualClock.h"
#include "support/TestSinks.h"
#include "support/TestUtil.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace it {

using vt::TimerSink;

// A test creates a World, calls Create(), and compares the vector from State() before and after a
// call that should be refused. The constructor prepares clock, scene and camera, and the
// destructor checks that nothing is left on the host. Copying is deleted because those end checks
// belong to one host and one set of references.
struct World {
    World() {
        // The manual clock is in place before Create() can make an object, and the destructor
        // restores the real one last, after the object is gone.
        PlatformSetManualClock(TRUE, 1000);
        const float lo[3] = {-5, -1, -5}, hi[3] = {5, 0, 5};
        host.Scene().AddBox(lo, hi);
        // This box stands on the first one: the slab's top and this box's bottom are both at y =
        // 0.
        const float lo2[3] = {-1, 0, -1}, hi2[3] = {1, 2, 1};
        host.Scene().AddBox(lo2, hi2);
        host.Scene().Build();
        // Each frame moves the manual clock on by 16, so time passes while frames are drawn
        // without any real waiting.
        host.SetFrameCallback([](LONG) { PlatformAdvanceClock(16); });
        const float eye[3] = {3, 4, 12}, target[3] = {0, 0.5f, 0}, up[3] = {0, 1, 0};
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(S_OK, host.SetCamera(eye, target, up));
    }
    ~World() {
        // The pointers are members and would otherwise be released only after this body, too late
        // for the counts below.
        Release();
        EXPECT_EQ(0, host.LiveReferences());
        EXPECT_EQ(0, host.OverReleases());
        EXPECT_EQ(0u, host.ListenerCount());
        EXPECT_EQ(0u, PlatformGetThreadTimerCount());
        PlatformSetManualClock(FALSE, 0);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Creates and binds the object; false when creation failed.
    bool Create() {
        v = vt::CreateVantor();
        if (!v) return false;
        v3 = vt::Query<IVantor3>(v);
        u = vt::Query<INavUtils>(v);
        terrain = vt::Query<INavTerrain>(v);
        collision = vt::Query<INavCollision>(v);
        // A failed binding also gives false, but the pointers stay set until Release().
        return SUCCEEDED(v->SetView3DObjectInterface(host.View()));
    }
    void Release() {
        // Drops the pointers in the reverse order of Create(), the main interface last.
        collision = nullptr;
        terrain = nullptr;
        u = nullptr;
        v3 = nullptr;
        v = nullptr;
    }
    // One 20 ms period and the due timers.
    void Tick() { vt::Tick(); }

    // Everything a host or a client can see of the object and the host, in a fixed order.
    std::vector<double> State() {
        std::vector<double> s;
        float f3[3];
        host.GetEye(f3);
        s.insert(s.end(), f3, f3 + 3);
        host.GetTarget(f3);
        s.insert(s.end(), f3, f3 + 3);
        host.GetUp(f3);
        s.insert(s.end(), f3, f3 + 3);
        s.push_back(host.GetFieldOfView());
        s.push_back(host.GetOrthoHeight());
        // Counters are part of the state, so an extra frame shows even when the camera ends where
        // it began.
        s.push_back(static_cast<double>(host.FrameCount()));
        s.push_back(host.PrepareZoomWindowCalls());
        s.push_back(static_cast<double>(host.ElementIds().size()));
        s.push_back(host.LiveSnapshots());
        s.push_back(static_cast<double>(host.ListenerCount()));
        s.push_back(PlatformGetThreadTimerCount());
        // Without an object the vector ends here with 17 entries; with one it has 65, so the two
        // never compare equal.
        if (!v) return s;
        float f = 0;
        LONG l = 0;
        INT i = 0;
        DWORD dw = 0;
        auto push = [&s](HRESULT hr, double value) {
            // The result code is stored too, so a getter that starts to fail counts as a change.
            s.push_back(hr);
            s.push_back(value);
        };
        push(v->GetInterpolateCameraTime(&f), f);
        push(v->GetInterpolateCameraEnabled(&l), l);
        push(v->GetAccelEnabled(&l), l);
        push(v->GetAccelMultiplier(&f), f);
        push(v->GetNavYawEnabled(&l), l);
        push(v->GetCollisionMinDistance(&f), f);
        push(v->GetCollisionCheckBackwardsEnabled(&l), l);
        push(v->GetCollisionDetectionEnabled(&l), l);
        push(v->GetCrosshairsEnabled(&l), l);
        push(v->GetCrosshairColor(&dw), dw);
        push(v->GetCrosshairLineWidth(&i), i);
        push(v->GetSeekOrbitPointEnabled(&l), l);
        push(v->GetCenterRotatePointEnabled(&l), l);
        push(v->GetFramerateSampleSize(&i), i);
        push(v->GetAutoOrbitPoint(f3), f3[0] + 3 * f3[1] + 7 * f3[2]);
        push(v->GetTranslationPercentage(&f), f);
        push(v->GetRotationPercentage(&f), f);
        push(v->GetEnableTransformationLimit(&l), l);
        push(v3->NumSequenceViews(&i), i);
        push(v3->SequenceView(&i), i);
        push(terrain->GetAboveHeight(&f), f);
        push(terrain->GetFollowNormalEnabled(&l), l);
        push(collision->GetMinimumDistance(&f), f);
        push(collision->GetDirection(&i), i);
        return s;
    }

    // Declared before the pointers and so destroyed after them.
    refhost::CReferenceHost host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor3> v3;
    ComPtr<INavUtils> u;
    ComPtr<INavTerrain> terrain;
    ComPtr<INavCollision> collision;
};

}  // namespace it
