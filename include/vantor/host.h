// Host viewer interfaces that Vantor calls.
//
// A host 3D viewer implements these; the component reaches the host only
// through them. Every method returns an HRESULT (negative = failure) and hands
// out interfaces with a reference that the caller releases. Vectors are
// float[3] (x, y, z) in world units unless a method says otherwise; angles are
// in degrees; view space has x right, y up and z from the target toward the eye.
#pragma once

#include "com.h"

VANTOR_DECLARE_IID(IHostView, 0xAD9C7981, 0xD93B, 0x4285, 0x86, 0x37, 0x33, 0x42, 0x56, 0x2F, 0xF0, 0x85);
VANTOR_DECLARE_IID(IHostCamera, 0xD6AD9D38, 0xEDA8, 0x45F4, 0x8F, 0xD4, 0xF6, 0xAE, 0x22, 0xFB, 0xBD, 0x8B);
VANTOR_DECLARE_IID(IHostCameraFrame, 0x5A286961, 0x3D7B, 0x494B, 0x8D, 0xBF, 0xC6, 0x21, 0x06, 0xEF, 0xE9, 0x63);
VANTOR_DECLARE_IID(IHostCameraState, 0x6D39B924, 0x1C6E, 0x4DBE, 0x90, 0x4D, 0xA7, 0x01, 0x6F, 0x8E, 0x34, 0x2A);
VANTOR_DECLARE_IID(IHostPerspectiveCamera, 0x573DB63C, 0x3DDF, 0x40B9, 0xB5, 0xF8, 0x0E, 0xDB, 0x73, 0x8B, 0xF9, 0xD8);
VANTOR_DECLARE_IID(IHostOrthoCamera, 0xA9568433, 0xC9C7, 0x4B21, 0x9A, 0xD1, 0xFA, 0xA1, 0x96, 0xCD, 0xC5, 0xCE);
VANTOR_DECLARE_IID(IHostViewport, 0xF4523C3A, 0x2E62, 0x4135, 0xAA, 0xBD, 0xE5, 0x3D, 0xE2, 0xA0, 0xC6, 0x76);
VANTOR_DECLARE_IID(IHostUnitsSource, 0x96E77F02, 0x2E01, 0x450B, 0xBA, 0xF6, 0xFC, 0xDB, 0x19, 0x2A, 0xEB, 0xEB);
VANTOR_DECLARE_IID(IHostListenerList, 0x83CF1EB4, 0x23D4, 0x4A63, 0xB0, 0x29, 0x97, 0x92, 0x9D, 0xE9, 0xDE, 0xA8);
VANTOR_DECLARE_IID(IHostFrameListener, 0x966364DC, 0xB491, 0x4654, 0xAB, 0xC0, 0xDE, 0x12, 0x17, 0x0F, 0x42, 0xF9);
VANTOR_DECLARE_IID(IHostOverlay, 0xC682669D, 0x3FE6, 0x4E66, 0x8C, 0xF6, 0x06, 0xDB, 0xA3, 0x02, 0xF2, 0xC5);
VANTOR_DECLARE_IID(IHostOverlayGraphics, 0x42800FF0, 0x3C5F, 0x42FD, 0x9B, 0x34, 0xB1, 0x8B, 0xA0, 0xE1, 0x4F, 0x8B);

// Redraw flags of IHostView::Redraw.
enum : LONG {
    HOST_REDRAW_INTERIM = 1,    // an interim frame of a motion or transition
    HOST_REDRAW_IMMEDIATE = 2,  // draw before Redraw returns
};

// Descriptor of an overlay element: the eight words of a line element.
struct HostOverlayElementDesc {
    DWORD dwKind;          // element kind; 0x1004 for a polyline
    DWORD dwReserved0;     // 0
    DWORD nPoints;         // number of points
    DWORD nCoordinates;    // coordinates per point
    const float* pPoints;  // nPoints * nCoordinates floats; copied during CreateElement
    DWORD dwReserved1[3];  // 0
};

struct IHostCameraState;
struct IHostCamera;
struct IHostCameraFrame;
struct IHostUnitsSource;
struct IHostFrameListener;
struct IHostOverlayGraphics;

// The host's 3D view. Also answers IHostViewport, IHostListenerList, IHostOverlay.
struct IHostView : IUnknown {
    // The state object of the view's camera (pose and projection).
    virtual HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** ppState) = 0;
    // Scene bounds as last computed by UpdateBBox: pMin and pMax, 3 floats each.
    virtual HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** ppCamera) = 0;
    // Recomputes the scene bounds.
    virtual HRESULT STDMETHODCALLTYPE UpdateBBox() = 0;
    // lFlags: bit 0 interim frame, bit 1 immediate.
    virtual HRESULT STDMETHODCALLTYPE Redraw(LONG lFlags) = 0;
    // Surface point and normal under the pixel; a failure means nothing was hit.
    virtual HRESULT STDMETHODCALLTYPE Pick(const POINT* pPixel, float* pPoint, float* pNormal) = 0;
};

// A look-at camera: eye, target (the orbit centre), up vector.
struct IHostCamera : IUnknown {
    // Orbits the eye about the target; axis in view space (not normalised).
    virtual HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float fDegrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** ppFrame) = 0;
    // Turns the view about the eye; axis in view space (not normalised).
    virtual HRESULT STDMETHODCALLTYPE RotateAboutEye(float x, float y, float z, float fDegrees) = 0;
    // Sets the live camera to the blend of two states; t = 0 gives pFrom, 1 gives pTo.
    virtual HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float t) = 0;
    // Moves eye and target together by a view-space vector, world units.
    virtual HRESULT STDMETHODCALLTYPE Translate(float dx, float dy, float dz) = 0;
    // Moves the target along the view line to distance d from the eye.
    virtual HRESULT STDMETHODCALLTYPE SetTargetDistance(float d) = 0;
    // Moves the eye along the view line to distance d from the target.
    virtual HRESULT STDMETHODCALLTYPE SetDistance(float d) = 0;
    // Rolls about the view direction.
    virtual HRESULT STDMETHODCALLTYPE Roll(float fDegrees) = 0;
    // Frames a sphere; how far the camera moves is the host's choice.
    virtual HRESULT STDMETHODCALLTYPE FitSphere(float x, float y, float z, float fRadius) = 0;
    // The viewing direction, world space (3 floats).
    virtual HRESULT STDMETHODCALLTYPE GetViewDirection(float* pDir) = 0;
    // Eye-to-target distance.
    virtual HRESULT STDMETHODCALLTYPE GetDistance(float* pDistance) = 0;
    // The live state object of the camera.
    virtual HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** ppState) = 0;
};

struct IHostCameraFrame : IUnknown {
    // 16 floats: m[4i + k] is world component i of view axis k (0 right, 1 up, 2 view z).
    virtual HRESULT STDMETHODCALLTYPE GetMatrix(float* pMatrix) = 0;
    // View width divided by view height.
    virtual HRESULT STDMETHODCALLTYPE GetAspect(float* pAspect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTarget(float* pV) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEye(float* pV) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUp(float* pV) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) = 0;
};

// A camera's complete state. Answers IHostPerspectiveCamera or IHostOrthoCamera.
struct IHostCameraState : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState* pFrom) = 0;
    // An independent copy that later camera changes do not alter.
    virtual HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** ppClone) = 0;
};

struct IHostPerspectiveCamera : IUnknown {
    // Vertical field of view, degrees.
    virtual HRESULT STDMETHODCALLTYPE GetFieldOfView(float* pDegrees) = 0;
};

struct IHostOrthoCamera : IUnknown {
    // Visible view height, world units.
    virtual HRESULT STDMETHODCALLTYPE GetHeight(float* pHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeight(float fHeight) = 0;
};

struct IHostViewport : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRenderSetting(float* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource** ppSource) = 0;
    // Window size, pixels.
    virtual HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pWidth, LONG* pHeight) = 0;
    // Two times of the last frame, seconds, and whether it is not to be sampled.
    virtual HRESULT STDMETHODCALLTYPE GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG bNotify) = 0;
    // Offers a zoom rectangle (view fractions) to the host before a zoom to window.
    virtual HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) = 0;
};

struct IHostUnitsSource : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetUnits(INT* pUnits) = 0;
};

struct IHostListenerList : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* pListener) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* pListener) = 0;
};

// Implemented by listeners; the host calls FrameEnd after each frame it renders.
struct IHostFrameListener : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FrameBegin(DWORD a, DWORD b) = 0;
    virtual HRESULT STDMETHODCALLTYPE FrameEnd(DWORD a, DWORD b) = 0;
};

struct IHostOverlay : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics** ppGraphics) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD dwElement, LONG bVisible) = 0;
};

struct IHostOverlayGraphics : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteElement(DWORD dwElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetElementFloat(DWORD dwElement, DWORD dwAttribute, float fValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) = 0;
};

// Overlay attribute ids used by the crosshair.
enum : DWORD {
    HOST_OVERLAY_KIND_LINES = 0x1004,
    HOST_OVERLAY_ATTR_LINE_WIDTH = 2,
    HOST_OVERLAY_ATTR_POSITION = 0x1002,
    HOST_OVERLAY_ATTR_SCALE = 0x1003,
    HOST_OVERLAY_ATTR_COLOR = 0x2005,
    HOST_OVERLAY_ATTR_COLOR2 = 0x2006,
};
