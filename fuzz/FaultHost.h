// A host that forwards every call to the reference host and can fail any of
// them, or refuse an interface, on demand. Every object it hands out wraps one
// reference-host object; camera states passed back in are unwrapped, so the
// reference host only ever sees its own objects. Wrappers are recycled through
// free lists, so a warm component can be checked for allocations per call.
#pragma once

#include <cstdint>

#include "vantor/host.h"

namespace fuzzhost {

// Host methods that can be made to fail, one code each.
enum Method : uint8_t {
    kGetCameraState,
    kGetBBox,
    kGetCamera,
    kUpdateBBox,
    kRedraw,
    kPick,
    kGetRenderSetting,
    kGetUnitsSource,
    kGetWindowSize,
    kGetFrameTimes,
    kSetNotifyDMSinks,
    kPrepareZoomWindow,
    kAddListener,
    kRemoveListener,
    kGetGraphics,
    kSetElementVisible,
    kRotateAboutTarget,
    kGetFrame,
    kRotateAboutEye,
    kInterpolate,
    kTranslate,
    kSetTargetDistance,
    kSetDistance,
    kRoll,
    kFitSphere,
    kGetViewDirection,
    kGetDistance,
    kGetState,
    kGetMatrix,
    kGetAspect,
    kGetTarget,
    kSetTarget,
    kGetEye,
    kSetEye,
    kGetUp,
    kSetUp,
    kCopyFrom,
    kClone,
    kGetFieldOfView,
    kGetHeight,
    kSetHeight,
    kGetUnits,
    kCreateElement,
    kDeleteElement,
    kSetElementFloat,
    kSetElementFloats,
    kMethodCount
};

// Interfaces a wrapping view refuses (bit masks), fixed when the view is made
// and handed on to every object it gives out: COM requires that the set of
// interfaces an object answers never changes.
enum Missing : uint32_t {
    kMissingViewport = 1u << 0,
    kMissingListenerList = 1u << 1,
    kMissingOverlay = 1u << 2,
    kMissingPerspective = 1u << 3,
    kMissingOrtho = 1u << 4,
};

// Fault plan and counters, shared by all wrappers of the process (one thread).
struct Faults {
    // Method m fails its next aRemaining[m] calls with ahr[m].
    uint8_t aRemaining[kMethodCount] = {};
    HRESULT ahr[kMethodCount] = {};
    uint32_t anInjected[kMethodCount] = {};  // failures injected per method
    bool bSuspended = false;  // no faults while set
    uint64_t nCalls = 0;
    uint64_t nInjected = 0;
    // Milliseconds between two frames of the reference host; blocking transitions
    // see time pass through them.
    uint32_t dwMsPerFrame = 16;
    uint64_t nFramesThisCall = 0;

    void Reset();
    // Milliseconds to advance the clock for the next Redraw.
    DWORD NextFrameStep();
    // True (and *phr set) when this call of m is to fail.
    bool Fail(Method m, HRESULT* phr);
};

Faults& GetFaults();

// Wrapper objects alive (handed out and not yet released), and releases of a
// wrapper that had no reference out.
long LiveWrappers();
long OverReleasedWrappers();

// A new wrapper of pInner (a view of the reference host), with one reference,
// refusing the interfaces of dwMissing.
IUnknown* WrapView(IUnknown* pInner, uint32_t dwMissing);

}  // namespace fuzzhost
