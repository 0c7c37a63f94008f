// The reference host: a small but real 3D view that implements every host
// interface of vantor/host.h with real geometry, for integration tests,
// benchmarks and the demo.
//
// A CReferenceHost owns one view. View() is the object a component binds to;
// it answers IHostView, IHostViewport, IHostListenerList and IHostOverlay and
// hands out the camera (IHostCamera), its frame (IHostCameraFrame), camera-state
// objects (IHostCameraState with IHostPerspectiveCamera or IHostOrthoCamera by
// the projection), the units source and the overlay graphics. The C++ methods
// below let a test read and set everything directly.
//
// Conventions:
// - View space, rotations, matrix layout and the camera's validity rules: see
//   reference/CameraModel.h. View space has x right, y up, z from the target
//   toward the eye; rotations are right-handed; m[4i + k] = world component i of
//   view axis k.
// - Pixels: (x, y) with x to the right and y downward from the top-left corner
//   of a window of w x h pixels. A pick casts the ray through the pixel centre
//   (x + 0.5, y + 0.5): in perspective from the eye; in orthographic parallel to
//   the view direction from the plane through the eye orthogonal to it. Only
//   surfaces in front of that origin count.
// - Pick normals point AWAY from the viewer: the unit geometric normal of the
//   hit triangle, turned along the ray (dot(N, ray direction) >= 0), whatever
//   the triangle's winding. Looking down at a ground gives N.y < 0.
// - An empty scene's box (GetBBox after UpdateBBox) is min = +FLT_MAX,
//   max = -FLT_MAX on every axis. GetBBox reports the box of the last
//   UpdateBBox; before the first one it is empty.
// - Redraw(flags): counts the frame and records its flags, runs the render
//   step (SetRenderCallback; the seam where a picture is drawn), then the frame
//   callback (SetFrameCallback; a test advances its clock there), then calls
//   FrameEnd(0, 0) on every registered listener. It calls a copy of the list,
//   so a listener may remove itself; a listener removed by another one during
//   the frame is not called any more. Listener results are not looked at.
// - Frame times: GetFrameTimes reports the values given to SetFrameTimes
//   (default 0, 0.05 s, sampled), or, after SetMeasureFrameTimes(true), 0 and
//   the measured duration of the last Redraw's render and frame steps.
// - Overlay: CreateElement takes polylines (kind HOST_OVERLAY_KIND_LINES) of 2 to
//   65536 points with 2 or 3 coordinates, copies the points and returns a
//   handle (never 0); elements start hidden. Attributes are kept per element and
//   id as the last float values sent. Unknown handles give E_INVALIDARG.
// - Failures: null out-pointers give E_POINTER; a pick that hits nothing gives
//   E_FAIL and writes nothing; non-finite numbers give E_INVALIDARG.
// - Threading: one thread (apartment rules); the objects take no locks.
// - Allocation: camera, frame, state reads, Pick (once the scene is built),
//   viewport reads and Redraw (up to 16 listeners) allocate nothing. Clone reuses
//   the storage of released snapshots.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "reference/CameraModel.h"
#include "reference/Scene.h"
#include "vantor/host.h"

namespace refhost {

class CHostView;

// An overlay element as the host keeps it.
struct OverlayElement {
    DWORD dwKind = 0;
    DWORD nCoordinates = 0;
    std::vector<float> points;  // nPoints * nCoordinates
    bool bVisible = false;
};

class CReferenceHost {
public:
    // A view with a 200 x 200 window, an empty scene and a perspective camera
    // (eye (0, 0, 10), target 0, up +y, 45 degrees). Throws std::bad_alloc.
    CReferenceHost();
    // Drops the listeners and callbacks; the COM objects live on until the last
    // reference handed out is released.
    ~CReferenceHost();
    CReferenceHost(const CReferenceHost&) = delete;
    CReferenceHost& operator=(const CReferenceHost&) = delete;

    // The object to bind (borrowed: valid while this host lives; AddRef to keep it).
    IUnknown* View() const;

    // ---- references ------------------------------------------------------------
    // References to this view's objects (view, camera, frame, states, snapshots,
    // units source, graphics) handed out and not yet released. 0 when nobody
    // holds any.
    LONG LiveReferences() const;
    // Releases received by an object that had no reference out (caller bugs).
    LONG OverReleases() const;
    // Snapshots (clones) alive.
    LONG LiveSnapshots() const;

    // ---- camera ----------------------------------------------------------------
    CCameraModel& Camera();
    const CCameraModel& Camera() const;
    // A whole pose; E_INVALIDARG (nothing changed) for coinciding eye and target
    // or an up vector that is zero or parallel to the view direction.
    HRESULT SetCamera(const float* pEye, const float* pTarget, const float* pUp);
    void GetEye(float* pV) const;
    void GetTarget(float* pV) const;
    // The up vector as reported to components (orthogonal to the view direction).
    void GetUp(float* pV) const;
    void GetViewDirection(float* pV) const;
    float GetDistance() const;
    void GetMatrix(float* pMatrix) const;
    HRESULT SetFieldOfView(float fDegrees);
    float GetFieldOfView() const;
    HRESULT SetOrthoHeight(float fHeight);
    float GetOrthoHeight() const;
    void SetProjection(Projection projection);
    Projection GetProjection() const;
    // Window width / height.
    float GetAspect() const;

    // ---- window and picking ------------------------------------------------------
    // Both at least 1 pixel, else E_INVALIDARG.
    HRESULT SetWindowSize(LONG lWidth, LONG lHeight);
    LONG GetWindowWidth() const;
    LONG GetWindowHeight() const;
    // The ray through window position (dX, dY) in pixels (the centre of pixel
    // (x, y) is (x + 0.5, y + 0.5)); pDir is unit length.
    void GetRay(double dX, double dY, float* pOrigin, float* pDir) const;
    // IHostView::Pick without COM: the hit under pixel (x, y).
    HRESULT Pick(LONG x, LONG y, float* pPoint, float* pNormal);

    // ---- scene -------------------------------------------------------------------
    CScene& Scene();
    const CScene& Scene() const;

    // ---- viewport ----------------------------------------------------------------
    void SetFrameTimes(double dTime1, double dTime2, BOOL bNoSample);
    void GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) const;
    void SetMeasureFrameTimes(bool bMeasure);
    void SetRenderSetting(float fValue);
    float GetRenderSetting() const;
    void SetUnits(INT iUnits);
    // Whether GetUnitsSource hands out a source (else it fails with E_FAIL).
    void SetUnitsSourceAvailable(bool bAvailable);
    LONG GetNotifyDMSinks() const;
    uint32_t NotifyDMSinksCalls() const;
    // PrepareZoomWindow stores its rectangle and returns hr (S_OK by default).
    void SetPrepareZoomWindowResult(HRESULT hr);
    uint32_t PrepareZoomWindowCalls() const;
    // top, left, bottom, right of the last PrepareZoomWindow.
    void GetZoomWindow(float* pRect) const;

    // ---- frames and listeners ----------------------------------------------------
    uint64_t FrameCount() const;
    LONG LastRedrawFlags() const;
    // The render step of Redraw (flags of the frame); empty by default.
    void SetRenderCallback(std::function<void(CReferenceHost& host, LONG lFlags)> render);
    // Called after the render step of every Redraw, e.g. to advance a manual clock.
    void SetFrameCallback(std::function<void(LONG lFlags)> onFrame);
    // Replaces the camera model's fit in IHostCamera::FitSphere (e.g. a host that
    // frames its scene's box rather than the sphere it is given); empty: the model's.
    void SetFitSphereCallback(std::function<HRESULT(float x, float y, float z, float fRadius)> fit);
    size_t ListenerCount() const;

    // ---- overlay -----------------------------------------------------------------
    std::vector<DWORD> ElementIds() const;
    bool GetElement(DWORD dwElement, OverlayElement* pElement) const;
    // The values last sent to an attribute; false when never set.
    bool GetElementAttribute(DWORD dwElement, DWORD dwAttribute, std::vector<float>* pValues) const;

private:
    CHostView* m_pView;
};

}  // namespace refhost
