// Vantor: camera navigation for host 3D viewers.
//
// The component's interfaces, CLSID_Vantor, LIBID_VANTORLib and every IID.
// Conventions for every method:
//  - world units are the host scene's; view space has x right, y up, z from the
//    target toward the eye (a positive view-z step moves the eye backward);
//  - every angle is in degrees; pixel positions go to the host unchanged;
//  - float* vectors point to three floats (x, y, z) unless stated otherwise;
//  - a null out-pointer gives E_INVALIDARG in IVantor, E_POINTER in the methods
//    IVantor2 adds, E_FAIL in the INavTerrain and INavCollision getters;
//  - a method that needs a host piece that is not bound returns E_FAIL;
//  - a non-finite amount, percentage, time or multiplier gives E_INVALIDARG and
//    changes nothing.
// The object is apartment-threaded: use it from the thread that created it.
#pragma once

#include "com.h"
#include "host.h"

VANTOR_DECLARE_GUID(CLSID_Vantor, 0xBDC558DC, 0x6151, 0x4D79, 0x9D, 0xC8, 0xA0, 0xD3, 0x62, 0x1D, 0x0F, 0x2A);
VANTOR_DECLARE_GUID(LIBID_VANTORLib, 0x7486BFF4, 0x7583, 0x4BB5, 0xA4, 0x77, 0x7A, 0x0D, 0x72, 0xAF, 0x29, 0x5E);
VANTOR_DECLARE_IID(IVantor, 0x58ED7DF0, 0x412F, 0x487A, 0xB9, 0x91, 0xD4, 0x04, 0x16, 0x9B, 0x29, 0xF4);
VANTOR_DECLARE_IID(IVantor2, 0x86964C2E, 0xF49F, 0x45C8, 0x80, 0x26, 0x8A, 0x60, 0x2C, 0x00, 0x5C, 0xFF);
VANTOR_DECLARE_IID(IVantor3, 0xBF9A4C93, 0x0804, 0x45C5, 0xAC, 0x61, 0xFD, 0x92, 0x7E, 0x24, 0x90, 0x12);
VANTOR_DECLARE_IID(INavUtils, 0xE84775BA, 0xC1B9, 0x4B6E, 0x90, 0x31, 0xB4, 0x70, 0xF0, 0x96, 0xFD, 0xC2);
VANTOR_DECLARE_IID(INavTerrain, 0x356D6F3D, 0x3F07, 0x4AD1, 0x8D, 0xD2, 0x48, 0x68, 0x21, 0xCE, 0xD6, 0x4B);
VANTOR_DECLARE_IID(INavCollision, 0x18E83691, 0x03D6, 0x4390, 0xBC, 0x63, 0x01, 0x0F, 0x9A, 0xB5, 0xC2, 0xE1);
VANTOR_DECLARE_IID(INavTimerSink, 0x01BB0691, 0x5296, 0x41A5, 0x9E, 0xF4, 0xA0, 0x70, 0x9F, 0xA8, 0x0C, 0xCD);
VANTOR_DECLARE_IID(IClientRenderSink, 0x23F8E47C, 0xBF30, 0x44F5, 0xAB, 0x6D, 0xC6, 0xAC, 0x4A, 0x7B, 0xD7, 0x26);
VANTOR_DECLARE_IID(IVantor4, 0x25A76253, 0x6DF4, 0x4705, 0x92, 0xB7, 0x03, 0xCB, 0x8E, 0xC3, 0x57, 0x41);
VANTOR_DECLARE_IID(IVantor5, 0xFE96E9BC, 0x843D, 0x4D64, 0x8C, 0x92, 0x60, 0x65, 0x5E, 0x23, 0x51, 0xB2);

// Main navigation interface: motions, settings, drawing.
struct IVantor : IUnknown {
    // Frames the whole scene (FitSphere about the bounding box); refreshes the scene size.
    virtual HRESULT STDMETHODCALLTYPE ViewAll() = 0;
    // Looks at the target from a world axis side: 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z.
    virtual HRESULT STDMETHODCALLTYPE AlignView(INT iAxis) = 0;
    // Snapshot of the camera before an animated change.
    virtual HRESULT STDMETHODCALLTYPE InterpolateCameraSetup() = 0;
    // Plays the transition from the snapshot to the present camera; returns when drawn.
    virtual HRESULT STDMETHODCALLTYPE InterpolateCamera() = 0;
    // Duration of an animated change, seconds (>= 0).
    virtual HRESULT STDMETHODCALLTYPE SetInterpolateCameraTime(float fTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterpolateCameraTime(float* pTime) = 0;
    // Animated changes on or off (off by default): the methods that set a pose in one
    // step (ViewAll, AlignView, Level, Seek, ZoomWindow, the view sequence, ...) then
    // play a transition of the interpolation time. Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetInterpolateCameraEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterpolateCameraEnabled(LONG* pEnabled) = 0;
    // Zooms to a rectangle given in view fractions (0 at left and top).
    virtual HRESULT STDMETHODCALLTYPE ZoomWindow(float fTop, float fLeft, float fBottom, float fRight) = 0;
    // As ZoomWindow with a zoom point: 0 target, 1 scene centre, 2 orbit point,
    // 3 automatic orbit point, 4 target after IHostViewport::PrepareZoomWindow,
    // 5 the nearest surface picked in the rectangle (the target moves onto it and
    // the eye stays in front of it; nothing picked: as 0).
    virtual HRESULT STDMETHODCALLTYPE ZoomWindowExt(float fTop, float fLeft, float fBottom, float fRight, INT iAtType) = 0;
    // Binds the object to a host view (asked for IHostView).
    virtual HRESULT STDMETHODCALLTYPE SetView3DObjectInterface(IUnknown* pIView3DObjects) = 0;
    // The bound IHostView (null before binding).
    virtual HRESULT STDMETHODCALLTYPE GetView3DObjectInterface(IUnknown** ppIView3DObjects) = 0;
    // Brings the camera to the surface under a pixel; fZoomPercent is the fraction of
    // the way to go (clamped to 0..0.99); bAlignNormal places the eye on the normal.
    virtual HRESULT STDMETHODCALLTYPE Seek(LONG x, LONG y, float fZoomPercent, LONG bAlignNormal, float* pWorldPoint) = 0;
    // Orbits about the target; amounts are dimensionless (200 degrees per unit).
    virtual HRESULT STDMETHODCALLTYPE Examine(float fX, float fY, float fZ) = 0;
    // Walks along the view axis (positive = backward) and turns (200 degrees per unit).
    virtual HRESULT STDMETHODCALLTYPE Navigate(float fZoom, float fYaw) = 0;
    // Zooms toward the target (positive = closer).
    virtual HRESULT STDMETHODCALLTYPE Zoom(float fZoom) = 0;
    // Pans by fractions of the view width and height.
    virtual HRESULT STDMETHODCALLTYPE Pan(float fX, float fY) = 0;
    // Tilts about the eye (200 degrees per unit).
    virtual HRESULT STDMETHODCALLTYPE Pitch(float fX) = 0;
    // Swings the view about the eye: fractions of view width, height and distance.
    virtual HRESULT STDMETHODCALLTYPE RotateViewpoint(float fX, float fY, float fZ) = 0;
    // Frame-rate acceleration (off by default): the motions scale their steps by the
    // mean frame time the timer service measures (10 frames per second is 1); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetAccelEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAccelEnabled(LONG* pEnabled) = 0;
    // Factor of the accelerated steps (1 by default; dimensionless); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetAccelMultiplier(float fMult) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAccelMultiplier(float* pMult) = 0;
    // Walk mode (on by default): on, a walk moves the eye alone along the view line and
    // a non-zero yaw is not applied; off, eye and target move together and turn. Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetNavYawEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNavYawEnabled(LONG* pEnabled) = 0;
    // Collision minimum distance, world units (same field as INavCollision's).
    virtual HRESULT STDMETHODCALLTYPE SetCollisionMinDistance(float fMinDist) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCollisionMinDistance(float* pMinDist) = 0;
    // Whether backward walk steps are checked for collision too (on by default); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetCollisionCheckBackwardsEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCollisionCheckBackwardsEnabled(LONG* pEnabled) = 0;
    // Collision detection of the walks (off by default): a step stops at the minimum
    // distance in front of a surface along the view axis. Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetCollisionDetectionEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCollisionDetectionEnabled(LONG* pEnabled) = 0;
    // Takes pitch and/or roll out of the view; iUpAxis as GetCurrentUpAxis (0..5).
    virtual HRESULT STDMETHODCALLTYPE Level(INT iUpAxis, LONG bUndoPitch, LONG bUndoRoll) = 0;
    // Picks the orbit point under a pixel and makes it the target; pV may be null.
    virtual HRESULT STDMETHODCALLTYPE SelectOrbitPoint(LONG x, LONG y, float* pV) = 0;
    // Moves the rubber-band rectangle (window pixels) to a new corner.
    virtual HRESULT STDMETHODCALLTYPE ZoomArea(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY, LONG iNewX, LONG iNewY) = 0;
    // Removes the rubber-band rectangle drawn last.
    virtual HRESULT STDMETHODCALLTYPE ZoomAreaErase(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY) = 0;
    // Crosshair in the host overlay (off by default); created on the first enable and
    // hidden, not deleted, when disabled. Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetCrosshairsEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCrosshairsEnabled(LONG* pEnabled) = 0;
    // COLORREF: red in the low byte, then green, then blue.
    virtual HRESULT STDMETHODCALLTYPE SetCrosshairColor(DWORD dwColorRef) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCrosshairColor(DWORD* pColorRef) = 0;
    // Crosshair line width, pixels (2 by default); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetCrosshairLineWidth(INT iLineWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCrosshairLineWidth(INT* pLineWidth) = 0;
    // Crosshair centre, view pixels.
    virtual HRESULT STDMETHODCALLTYPE SetCrosshairPos(LONG x, LONG y) = 0;
    // Whether Seek makes the sought point the orbit point (on by default); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetSeekOrbitPointEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSeekOrbitPointEnabled(LONG* pEnabled) = 0;
    // Whether SetRotatePoint(0) moves the target back to the orbit point once it has
    // drifted by more than 5 % (off by default); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetCenterRotatePointEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCenterRotatePointEnabled(LONG* pEnabled) = 0;
    // Non-zero: target to the automatic orbit point; 0: back to the orbit point.
    virtual HRESULT STDMETHODCALLTYPE SetRotatePoint(LONG bUseAutoRotatePoint) = 0;
    // Remembers the camera's present target as the orbit point.
    virtual HRESULT STDMETHODCALLTYPE SetInitialRotatePoint() = 0;
    // Samples even the frames the host marks as not to be sampled (off by default).
    virtual HRESULT STDMETHODCALLTYPE ForceFramerateSampleEnabled(LONG bEnabled) = 0;
    // Asks the host to redraw.
    virtual HRESULT STDMETHODCALLTYPE Draw(LONG bFinal, LONG bImmediate, LONG bNotifyDMSinks) = 0;
    // A walk step (as Navigate) and a free rotation about the eye.
    virtual HRESULT STDMETHODCALLTYPE Fly(float fZTrans, float fYaw, float fPitch, float fRoll) = 0;
    // Number of frame times averaged (1..32767).
    virtual HRESULT STDMETHODCALLTYPE SetFramerateSampleSize(INT iSampleSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFramerateSampleSize(INT* pSampleSize) = 0;
    // Sets the up vector to a world axis (codes as Level).
    virtual HRESULT STDMETHODCALLTYPE UndoRoll(INT iUpAxis) = 0;
    // The surface point under the centre of the view; pV may be null.
    virtual HRESULT STDMETHODCALLTYPE GetAutoOrbitPoint(float* pV) = 0;
    // Rolls about the view direction, degrees.
    virtual HRESULT STDMETHODCALLTYPE Twist(float fZAngle) = 0;
    // A motion begins: the next Zoom re-synchronises with the camera.
    virtual HRESULT STDMETHODCALLTYPE MotionStarting() = 0;
};

struct IVantor2 : IVantor {
    // Translation percentage (> 0) applied while the transformation limit is on.
    virtual HRESULT STDMETHODCALLTYPE SetTranslationPercentage(float percent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTranslationPercentage(float* pPercent) = 0;
    // Rotation percentage (> 0) applied while the transformation limit is on.
    virtual HRESULT STDMETHODCALLTYPE SetRotationPercentage(float percent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRotationPercentage(float* pPercent) = 0;
    // Transformation limit (off by default): the translation and rotation percentages
    // scale every motion. Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetEnableTransformationLimit(LONG bEnable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnableTransformationLimit(LONG* pEnabled) = 0;
};

// Walk exploration, slide and view sequences.
struct IVantor3 : IUnknown {
    // Walks as Navigate; with an eye height set, quadratic in the deflections.
    virtual HRESULT STDMETHODCALLTYPE Explore(float fZoom, float fYaw) = 0;
    // Slides in the view plane; signed deflections, 1.0 = full speed.
    virtual HRESULT STDMETHODCALLTYPE Slide(float fX, float fY) = 0;
    // Records the present view; S_FALSE on success.
    virtual HRESULT STDMETHODCALLTYPE SetSequenceView() = 0;
    // S_FALSE on success.
    virtual HRESULT STDMETHODCALLTYPE NumSequenceViews(INT* nSeqViews) = 0;
    // Index of the current view; S_FALSE on success.
    virtual HRESULT STDMETHODCALLTYPE SequenceView(INT* seqView) = 0;
    // Steps back one view in the sequence (animated when animated changes are on); no wrap-around.
    virtual HRESULT STDMETHODCALLTYPE PreviousView() = 0;
    // Steps forward one view in the sequence (animated when animated changes are on); no wrap-around.
    virtual HRESULT STDMETHODCALLTYPE NextView() = 0;
};

// Vector and view utilities for navigation clients, and the timer service.
struct INavTimerSink;
struct INavUtils : IUnknown {
    // pOut = pV1 - pV2; pOut may be either input.
    virtual HRESULT STDMETHODCALLTYPE VectorSubtract(float* pV1, float* pV2, float* pOut) = 0;
    // Distance between two points, world units.
    virtual HRESULT STDMETHODCALLTYPE VectorDistance(float* pV1, float* pV2, float* pDist) = 0;
    // Length of a vector.
    virtual HRESULT STDMETHODCALLTYPE VectorMagnitude(float* pV1, float* pMag) = 0;
    // The surface point under a pixel.
    virtual HRESULT STDMETHODCALLTYPE Pick3DPoint(LONG x, LONG y, float* pWorldPoint) = 0;
    // Sets a vector to (0, 0, 0).
    virtual HRESULT STDMETHODCALLTYPE VectorInit(float* pV1) = 0;
    // Scene bounding-box centre and diagonal length; either pointer may be null.
    virtual HRESULT STDMETHODCALLTYPE GetBBoxData(float* pCenter, float* pRadius) = 0;
    // NavTimer(frames per second) every 20 ms until unregistered; no reference is kept.
    virtual HRESULT STDMETHODCALLTYPE RegisterInterestInTimer(INavTimerSink* pINavTimerSink) = 0;
    // Removes a timer client; the timer stops once no client (nor a gesture's motion) needs it.
    virtual HRESULT STDMETHODCALLTYPE UnregisterInterestInTimer(INavTimerSink* pINavTimerSink) = 0;
    // View space to world space.
    virtual HRESULT STDMETHODCALLTYPE RotateVectorAboutViewMatrix(float* pVIn, float* pVOut) = 0;
    // Casts a view-space ray from the eye; pDist receives the distance to the hit.
    virtual HRESULT STDMETHODCALLTYPE RayIntersect(LONG x, LONG y, float* pRay, float* pWorldPoint, float* pNormal, float* pDist) = 0;
    // Unit vector of pVIn (a zero vector is handed back unchanged); pVOut may be pVIn.
    virtual HRESULT STDMETHODCALLTYPE VectorNormalize(float* pVIn, float* pVOut) = 0;
    // The host's own unit code; 0 when it gives none.
    virtual HRESULT STDMETHODCALLTYPE GetMeasurementUnits(INT* pUnits) = 0;
    // (-view width, view height, eye-to-target distance), world units.
    virtual HRESULT STDMETHODCALLTYPE GetScreenExtents(float* pVExt) = 0;
    // World axis closest to the camera's up vector: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentUpAxis(INT* pUpAxis) = 0;
    // Angle through which the cursor turned about the view centre; coordinates 0..1.
    virtual HRESULT STDMETHODCALLTYPE GetCursorDeltaAngle(float fX, float fY, float fPrevX, float fPrevY, float* pAngle) = 0;
};

// Terrain following.
struct INavTerrain : IUnknown {
    // How far the eye must rise (positive) or sink to stay at the eye height above ground.
    virtual HRESULT STDMETHODCALLTYPE Update(LONG x, LONG y, float* pHeightAdjust) = 0;
    // Eye height above the ground, world units (0 by default: no walking height); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetAboveHeight(float fHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAboveHeight(float* pHeight) = 0;
    // Whether Update turns the up vector to the ground normal (off by default); Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetFollowNormalEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFollowNormalEnabled(LONG* pEnabled) = 0;
};

// Collision check along the view axis.
struct INavCollision : IUnknown {
    // pCollision: the obstacle is nearer than the minimum; pDistance: minimum minus distance.
    virtual HRESULT STDMETHODCALLTYPE Update(LONG x, LONG y, LONG* pCollision, float* pDistance) = 0;
    // Minimum distance to an obstacle, world units (the field of SetCollisionMinDistance);
    // Get reads it.
    virtual HRESULT STDMETHODCALLTYPE SetMinimumDistance(float fMinDist) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinimumDistance(float* pMinDistance) = 0;
    // Above 0 forward, else backward.
    virtual HRESULT STDMETHODCALLTYPE SetDirection(INT iDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDirection(INT* pDir) = 0;
};

// Implemented by timer clients.
struct INavTimerSink : IUnknown {
    // Called every 20 ms with the mean frame rate, frames per second.
    virtual HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) = 0;
};

// Named in the type library's class record; not implemented by the object.
struct IClientRenderSink : IUnknown {
    // A host's render notifications (the object does not implement this interface).
    virtual HRESULT STDMETHODCALLTYPE PreSwapRender(HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostSwapRender(HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderFinished(HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreRender(HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeclareBBox(LONG* interested, float* min, float* max) = 0;
};

// Gestures of modern viewers, view bookmarks and input recording. Every method
// refuses a non-finite number with E_INVALIDARG before any host call, works in
// both projections and releases every host reference it takes.
struct IVantor4 : IUnknown {
    // Dollies toward the surface point under window pixel (x, y), or, when nothing is
    // hit, toward the point of that pixel's ray at the depth of the last surface found
    // under the pointer (else the scene box's centre, else the target), so that the point
    // stays under the pixel. The distance to the point is divided by fFactor (> 0: above
    // 1 closer, below 1 away); orthographic: the view height is divided by fFactor about
    // the point. The near and far limits and the transformation limit apply as for Zoom;
    // out, it stops at ten times the scene's view-all distance (orthographic: height).
    virtual HRESULT STDMETHODCALLTYPE ZoomToPixel(LONG x, LONG y, float fFactor) = 0;
    // Dollies toward the target: the eye-target distance (orthographic: the view
    // height) is divided by fFactor (> 0). n calls with f, then n with 1/f, return to
    // the same distance.
    virtual HRESULT STDMETHODCALLTYPE Dolly(float fFactor) = 0;
    // Orbit style of Orbit: 0 trackball (as Examine), 1 turntable. Others: E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE SetOrbitStyle(INT iStyle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrbitStyle(INT* pStyle) = 0;
    // Orbits about the target in the orbit style; amounts as Examine (200 degrees per
    // unit). Turntable: fX yaws about the up axis through the target, fY pitches about
    // the view's horizontal axis, the horizon stays level, the elevation limits hold.
    virtual HRESULT STDMETHODCALLTYPE Orbit(float fX, float fY) = 0;
    // Turntable elevation limits, degrees above the horizon (-90 < min <= max < 90).
    virtual HRESULT STDMETHODCALLTYPE SetElevationLimits(float fMinDegrees, float fMaxDegrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElevationLimits(float* pMinDegrees, float* pMaxDegrees) = 0;
    // Up axis of the turntable and auto-rotate, codes as GetCurrentUpAxis (0..5);
    // -1 (the default): the host's current up axis when the motion starts.
    virtual HRESULT STDMETHODCALLTYPE SetOrbitUpAxis(INT iUpAxis) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrbitUpAxis(INT* pUpAxis) = 0;
    // A drag begins and ends. At the end, with inertia on, the drag's last motion goes
    // on by itself; with gesture history on, the view is recorded once if it changed.
    virtual HRESULT STDMETHODCALLTYPE BeginGesture() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndGesture() = 0;
    // Inertia of orbit, turntable and pan drags (off by default); timer-driven.
    virtual HRESULT STDMETHODCALLTYPE SetInertiaEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInertiaEnabled(LONG* pEnabled) = 0;
    // Seconds in which the carried-on velocity halves (> 0).
    virtual HRESULT STDMETHODCALLTYPE SetInertiaHalfLife(float fSeconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInertiaHalfLife(float* pSeconds) = 0;
    // Turntable spin about the up axis through the target, degrees per second
    // (0, the default, is off); timer-driven, stopped by input.
    virtual HRESULT STDMETHODCALLTYPE SetAutoRotateSpeed(float fDegreesPerSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoRotateSpeed(float* pDegreesPerSecond) = 0;
    // Stops inertia and auto-rotate at once.
    virtual HRESULT STDMETHODCALLTYPE StopMotion() = 0;
    // Stores the present view as home.
    virtual HRESULT STDMETHODCALLTYPE SetHomeView() = 0;
    // Forgets the stored home: home is then the view-all pose.
    virtual HRESULT STDMETHODCALLTYPE ResetHomeView() = 0;
    // Goes home, animated when animated transitions are on.
    virtual HRESULT STDMETHODCALLTYPE GoHome() = 0;
    // Marker at the point an orbit, turntable, zoom to a pixel or inertia turns or
    // zooms about, drawn with the host's overlay elements (off by default).
    virtual HRESULT STDMETHODCALLTYPE SetPivotIndicatorEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPivotIndicatorEnabled(LONG* pEnabled) = 0;
    // COLORREF: red in the low byte, then green, then blue.
    virtual HRESULT STDMETHODCALLTYPE SetPivotIndicatorColor(DWORD dwColorRef) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPivotIndicatorColor(DWORD* pColorRef) = 0;
    // Marker size, view pixels (> 0).
    virtual HRESULT STDMETHODCALLTYPE SetPivotIndicatorSize(float fPixels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPivotIndicatorSize(float* pPixels) = 0;
    // The present view as one line of versioned JSON, NUL-terminated. *pcchRequired
    // receives its length in bytes with the NUL; a smaller cchBuffer (pszBookmark may
    // then be null) writes nothing and gives E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE GetBookmark(LONG cchBuffer, char* pszBookmark, LONG* pcchRequired) = 0;
    // Restores a view written by GetBookmark, animated when bAnimate is non-zero and
    // animated transitions are on. Malformed, truncated, non-finite or out-of-range
    // text gives E_INVALIDARG and changes nothing, and so does a view the host's camera
    // does not take exactly as written; a host failure half way puts the camera back
    // and is returned.
    virtual HRESULT STDMETHODCALLTYPE GoToBookmark(const char* pszBookmark, LONG bAnimate) = 0;
    // Gestures folded into the view history (off by default): a bracketed drag, Seek,
    // ZoomWindow, AlignView, Level, ViewAll and GoHome each record the view once.
    virtual HRESULT STDMETHODCALLTYPE SetGestureHistoryEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGestureHistoryEnabled(LONG* pEnabled) = 0;
    // Animated transitions that keep out of geometry while collision detection is on
    // (off by default): a path that would pass through a surface arcs around it, or
    // cuts to the end pose when no clear path is found.
    virtual HRESULT STDMETHODCALLTYPE SetTransitionAvoidanceEnabled(LONG bEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransitionAvoidanceEnabled(LONG* pEnabled) = 0;
    // Writes every later input call of every interface, with the component's clock, to
    // the text log at pszPath (UTF-8; created or truncated). Replaces a running recording.
    virtual HRESULT STDMETHODCALLTYPE StartRecording(const char* pszPath) = 0;
    // Ends the recording and closes its log; S_FALSE when none runs.
    virtual HRESULT STDMETHODCALLTYPE StopRecording() = 0;
};

// Time from the host's frame loop. In the pump clock (0, the default) the object
// keeps its own time: transitions play inside the call that starts them, drawn
// through IHostView::Redraw with HOST_REDRAW_IMMEDIATE, and inertia, auto-rotate,
// the pivot indicator's fade and the timer clients run on thread timers that the
// host's message pump serves. In the frame clock (1) the host calls Advance once
// per frame and the object creates no thread timer at all:
//  - an animated change (Seek, ViewAll, ZoomWindow, AlignView, Level, GoHome,
//    GoToBookmark, PreviousView, NextView, SetRotatePoint, InterpolateCamera) starts
//    its transition and returns; each Advance moves it along the same ease to the
//    same end pose, bit for bit, as the pump clock's transition. Its start pose is
//    set, and a redraw asked, as the outermost call returns, so that what the call
//    records (the view history) is its end pose;
//  - a redraw is asked through Redraw without HOST_REDRAW_IMMEDIATE: the host
//    draws its own frame after Advance;
//  - input that moves or reads the camera (every input method but the settings,
//    Draw, the rubber band, the picks, the collision check, INavTerrain::Update and
//    the timer registrations) arriving while a transition runs first ends the
//    transition at its end pose, then acts. So a second transition starts from the
//    first one's end pose, and a drag starts where the view was going;
//  - each Advance with a positive time is one frame: its time is the frame time
//    sampled for the frame rate (the host's IHostFrameListener frame times are not
//    sampled then), and the motion factors are refreshed from it.
// Each Advance with a positive time also calls every timer client once.
struct IVantor5 : IUnknown {
    // 0 pump, 1 frame clock; others E_INVALIDARG. A change ends a running transition
    // at its end pose; inertia and auto-rotate carry on under the new clock.
    virtual HRESULT STDMETHODCALLTYPE SetClockMode(INT iMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClockMode(INT* piMode) = 0;
    // Seconds since the host's last call (0 allowed: nothing moves). Negative, NaN
    // or infinite gives E_INVALIDARG before anything changes; in the pump clock the
    // call changes nothing and gives S_FALSE. Unbound, only the timer clients run.
    // Order within a frame: the transition, the timer clients, inertia and
    // auto-rotate, the pivot indicator's fade.
    virtual HRESULT STDMETHODCALLTYPE Advance(double dSeconds) = 0;
    // Non-zero while something moves by itself: a transition, inertia, auto-rotate,
    // or the pivot indicator waiting to fade. Walk and fly acceleration moves only
    // with the host's input, so it alone never counts. Either clock.
    virtual HRESULT STDMETHODCALLTYPE IsAnimating(LONG* pbAnimating) = 0;
};

// Library exports.
#ifdef __cplusplus
extern "C" {
#endif
HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT STDAPICALLTYPE DllCanUnloadNow(void);
HRESULT STDAPICALLTYPE DllRegisterServer(void);
HRESULT STDAPICALLTYPE DllUnregisterServer(void);
#ifdef __cplusplus
}
#endif
