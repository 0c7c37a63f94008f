// The camera-state access of the transition, history, home and bookmark
// controllers' own tests: the fake host's view, the manual clock (which the
// test sets up) moved on by a chosen step at each redraw, the clock mode and collision setting as plain
// fields, and a count of the gesture motions stopped.
#pragma once

#include "object/CameraStateAccess.h"
#include "support/FakeHost.h"
#include "support/ManualClock.h"

namespace animtest {

class CStateAccessFake final : public ICameraStateAccess {
public:
    // Every redraw of the host (the blocking loop's own included) moves the clock on.
    explicit CStateAccessFake(fake::FakeHost& host) {
        (void)QueryTo(host.View(), pView);
        host.onRedraw = [this](LONG) { PlatformAdvanceClock(dwStepPerRedraw); };
    }
    CStateAccessFake(const CStateAccessFake&) = delete;
    CStateAccessFake& operator=(const CStateAccessFake&) = delete;

    ComPtr<IHostView> pView;  // the bound view (reset: unbound)
    DWORD dwStepPerRedraw = 20;
    bool bFrameDriven = false;
    bool bCollision = false;
    int nStops = 0;  // StopGestureMotion calls
    LONG lLastWidth = 64, lLastHeight = 48;

    IHostView* View() override { return pView.Get(); }
    HRESULT Redraw(LONG lFlags) override {
        return pView ? pView->Redraw(lFlags) : E_FAIL;
    }
    void GetViewSize(LONG* plWidth, LONG* plHeight) override {
        *plWidth = lLastWidth;
        *plHeight = lLastHeight;
    }
    bool FrameDriven() override { return bFrameDriven; }
    bool CollisionDetection() override { return bCollision; }
    void StopGestureMotion() override { ++nStops; }
};

}  // namespace animtest
