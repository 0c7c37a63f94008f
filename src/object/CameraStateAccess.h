// The bound view as the transitions, the view history, the home view and the
// bookmarks see it: the view whose camera states they snapshot, blend and copy,
// its redraw and size, and the little of the object a transition depends on
// (the clock mode, the collision setting, stopping the gesture motions). The
// blocking loop times its frames with the platform's tick counter itself. The object
// implements it over its members for one method call
// (object/HostCameraStateAccess.h); the controllers' tests over a fake host.
#pragma once

#include "vantor/host.h"

class ICameraStateAccess {
public:
    // The bound view, null before binding and after release. Asked again at each
    // use: a host may bind another view from inside a redraw.
    virtual IHostView* View() = 0;
    // Redraws the bound view; E_FAIL when none is bound.
    virtual HRESULT Redraw(LONG lFlags) = 0;
    // The view's size in pixels: the host's window size, else the last one known.
    virtual void GetViewSize(LONG* plWidth, LONG* plHeight) = 0;
    // True when the host's frames move transitions on (IVantor5::Advance).
    virtual bool FrameDriven() = 0;
    // True when collision detection is on: only then does a transition avoid geometry.
    virtual bool CollisionDetection() = 0;
    // A transition starting stops inertia and auto-rotate.
    virtual void StopGestureMotion() = 0;

protected:
    ~ICameraStateAccess() = default;
};
