// What the gesture history is lent by the object for one bracket's begin or
// end: the bound camera's pose and a snapshot of its state. The object
// implements it over the host view (object/GestureHistoryFront.cpp); the
// controller's tests give it poses in memory.
#pragma once

#include "animation/SequenceViewArray.h"
#include "vantor/com.h"

// A camera pose read from the host, compared bit for bit.
struct GesturePose {
    float af[10] = {};  // eye, target, up, field of view or orthographic height
    bool operator==(const GesturePose& o) const noexcept;
};

class IGestureHistoryAccess {
public:
    // The camera's pose now; E_FAIL without a camera or its frame.
    virtual HRESULT ReadPose(GesturePose* pPose) = 0;
    // A new snapshot of the camera's state in pSnapshot (what it held is given up).
    virtual HRESULT Snapshot(CameraSnapshot& pSnapshot) = 0;

protected:
    ~IGestureHistoryAccess() = default;
};
