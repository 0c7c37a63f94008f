// The OpenSceneGraph host: every host interface of vantor/host.h over an
// osgViewer::View, so that the component navigates a real engine's camera.
//
// A COsgHost is made over a view; View() is the object a component binds to.
// It answers IHostView, IHostViewport, IHostListenerList and IHostOverlay and
// hands out the camera, its frame, camera states (IHostPerspectiveCamera or
// IHostOrthoCamera by the projection), the units source and the overlay graphics.
//
// - Camera: eye, target and up live in the OSG camera's view matrix; the
//   target's distance along the view direction, which a view matrix does not
//   hold, is kept beside it. A view matrix changed by anyone else (a
//   manipulator, the application) is read back at the next call, keeping that
//   distance. The projection lives in the projection matrix: perspective
//   (vertical field of view, aspect of the window) or orthographic (view
//   height); the value of the projection not in use is kept for switching back.
//   Only valid, finite states ever reach the OSG camera (see osg/OsgCamera.h).
// - Depth range: the host sets near and far before each frame from the scene's
//   bounding sphere; in orthographic views nothing behind the eye's plane is
//   drawn, so what is drawn is what a pick can hit.
// - Pixels: (x, y) from the top-left corner of the view. A pick casts the ray
//   through the pixel centre (x + 0.5, y + 0.5), from the eye (perspective) or
//   parallel to the view direction from the eye's plane (orthographic), with
//   osgUtil::LineSegmentIntersector over the view's scene data. The normal is
//   the unit geometric normal of the hit, turned away from the viewer
//   (dot(N, ray) >= 0), as the reference host gives it: the component's terrain
//   following takes the negated normal as up.
// - Bounds: UpdateBBox measures the scene data's bounding box
//   (osg::ComputeBoundsVisitor); empty: min +FLT_MAX, max -FLT_MAX.
// - Frames: Frame() renders one frame of the viewer and then calls FrameEnd(0, 0)
//   on every listener; Redraw does the same (inside a frame it only asks for
//   another). Frame times: 0 and the time between the last two frames' frame
//   stamps, or the last frame's own duration after a pause of over 0.25 s.
// - Render setting: the camera's LOD scale. Window size: the graphics
//   context's, else the camera's viewport, else SetWindowSize's.
// - Overlay: polylines in view fractions (x right, y down from the top left),
//   placed as position + point * scale and drawn by a HUD camera over the scene.
// - Rubber band: the component draws it with GetDC and DrawFocusRect into the
//   platform pixel window BandWindow(), which has the view's size. Each frame
//   shows that window's pixels over the scene by inverting the frame where they
//   are set, as DrawFocusRect inverts a window's pixels, so exactly the
//   component's pixels show. The frame then counts as having painted over the
//   band (the window is cleared) and the component draws it again at FrameEnd.
// - Threading: the viewer runs single-threaded, on the component's thread.
// - References handed out are counted; the objects live until the last one is
//   released, even after the COsgHost is gone.
#pragma once

#include <osg/Camera>
#include <osg/ref_ptr>
#include <osgViewer/View>

#include <functional>

#include "osg/OsgCamera.h"
#include "vantor/host.h"

namespace osghost {

class CHostView;

class COsgHost {
public:
    // Takes over the view's camera: its projection becomes the host's (resize
    // policy fixed, near and far set by the host) and, when the camera has a
    // graphics context, a HUD camera for the overlay and the band is added as a
    // slave of the view (so make the host once the view has its window). The
    // view's present pose is kept. Throws std::bad_alloc.
    explicit COsgHost(osgViewer::View* pView);
    // Removes the HUD and drops the listeners; the COM objects live on until the
    // last reference handed out is released (they then no longer touch the view).
    ~COsgHost();
    COsgHost(const COsgHost&) = delete;
    COsgHost& operator=(const COsgHost&) = delete;

    // The object to bind (borrowed: valid while this host lives; AddRef to keep it).
    IUnknown* View() const;
    osgViewer::View* OsgView() const;

    // ---- references ------------------------------------------------------------
    LONG LiveReferences() const;
    LONG OverReleases() const;
    LONG LiveSnapshots() const;

    // ---- frames ------------------------------------------------------------------
    // How a frame is rendered; by default the view's own frame() when it is an
    // osgViewer::Viewer, else nothing.
    void SetFrameFunction(std::function<void()> frame);
    // Renders one frame (band, HUD, depth range, the frame function) and calls the listeners.
    void Frame();
    uint64_t FrameCount() const;
    // Called after every frame, once the listeners have run.
    void SetFrameObserver(std::function<void()> observer);

    // ---- camera ------------------------------------------------------------------
    const CameraPose& Pose() const;
    // A whole pose; E_INVALIDARG (nothing changed) when it is not valid.
    HRESULT SetPose(const CameraPose& pose);
    // Switches projection; the other value is kept. An orthographic switch with
    // bMatchPerspective sets the height that shows the target's plane as the
    // perspective view did.
    void SetOrthographic(bool bOrtho, bool bMatchPerspective = true);
    // FitSphere (the component's ViewAll) fits the sphere grown by fFactor (at
    // least 1; 1 by default), leaving a margin around the scene.
    void SetFitMargin(float fFactor);
    // The ray through window position (dX, dY) in pixels; pDir unit length.
    void GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir) const;

    // ---- window and picking ------------------------------------------------------
    // The size used when the camera has neither a graphics context nor a viewport.
    HRESULT SetWindowSize(LONG lWidth, LONG lHeight);
    LONG Width() const;
    LONG Height() const;
    // The pixel window the component draws the rubber band in (view-sized).
    HWND BandWindow() const;
    // IHostView::Pick without COM.
    HRESULT Pick(LONG x, LONG y, float* pPoint, float* pNormal);
    // Recomputes the bounds and the depth range after the scene changed.
    void SceneChanged();

    // ---- viewport ----------------------------------------------------------------
    void SetUnits(INT iUnits);
    LONG GetNotifyDMSinks() const;
    // top, left, bottom, right of the last PrepareZoomWindow.
    void GetZoomWindow(float* pRect) const;
    size_t ListenerCount() const;
    size_t ElementCount() const;

private:
    CHostView* m_pView;
};

}  // namespace osghost
