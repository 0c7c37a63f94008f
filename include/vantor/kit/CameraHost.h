// vantor::kit::CameraHost: every host interface of host.h, ready, over a plain
// camera value (kit/Camera.h) and a few engine callbacks. An engine that
// draws with a look-at camera and can pick a pixel hosts Vantor with it:
//
//   vantor::kit::Camera camera;                        // the engine draws with it
//   vantor::kit::Engine engine;
//   engine.pCamera = &camera;
//   engine.pick = [&](const vantor::kit::Camera& c, LONG x, LONG y, vantor::kit::Hit* pHit) { ... };
//   engine.bounds = [&](float* pMin, float* pMax) { ...; return true; };
//   engine.redraw = [&](bool, bool) { wanted = true; };
//   vantor::kit::CameraHost host(std::move(engine));
//   host.Bind(pVantor);                                 // SetView3DObjectInterface
//   ... each frame: draw with camera, then host.Frame(seconds since the last frame)
//
// What the host objects do (the contract the component relies on):
// - IHostView::Pick calls engine.pick with the integer pixel (pixel convention
//   in kit/Camera.h; its ray through the centre is PixelRay(c, x + 0.5, y + 0.5));
//   a miss is E_FAIL with nothing written. GetBBox reports the box of the last
//   UpdateBBox, which calls engine.bounds (an empty scene: min +FLT_MAX, max
//   -FLT_MAX). Redraw calls engine.redraw(interim, immediate).
// - GetCameraState and IHostCamera::GetState hand out the same live state: it
//   reads and writes the camera itself. Clone makes a snapshot that later camera
//   changes leave alone; CopyFrom takes pose and projection (not the viewport)
//   from a state of any CameraHost and refuses foreign states with
//   E_INVALIDARG. A state answers IHostPerspectiveCamera or IHostOrthoCamera
//   after its projection.
// - The camera verbs are those of kit/Camera.h on the engine's camera. With
//   engine.pCamera the value is read and written in place; otherwise
//   engine.read runs before a method reads the camera and engine.write after
//   it changed it.
// - IHostViewport: GetWindowSize is the camera's viewport; GetFrameTimes gives
//   engine.frameTimes, else 0 and the time given to the last Frame (1/60 s
//   before the first); GetRenderSetting gives engine.fRenderSetting;
//   GetUnitsSource answers engine.iUnits; SetNotifyDMSinks and
//   PrepareZoomWindow accept and keep nothing.
// - IHostListenerList keeps its listeners (one reference each) until they are
//   removed or the host goes; FrameEnd(0, 0) reaches each after every frame:
//   each Frame() call and each immediate Redraw.
// - IHostOverlay: the component's overlay elements (crosshair arms, pivot
//   rings) and the zoom band of InputMap reach engine.overlay as 2D shapes in
//   pixels, all visible shapes at once, whenever one changes.
// - Nothing throws across an interface; out of memory is E_OUTOFMEMORY; null
//   out-pointers give E_POINTER. Once warm, camera, frame and state reads,
//   the verbs, Pick, Redraw and Frame allocate nothing (Clone makes a snapshot).
#pragma once

#include <functional>

#include "vantor/ComPtr.h"
#include "vantor/host.h"
#include "vantor/kit/Camera.h"

namespace vantor {
namespace kit {

// A surface point and its unit normal, world space.
struct Hit {
    float point[3];
    float normal[3];
};

// A 2D shape of the overlay, for the engine to draw its own way.
struct OverlayShape {
    enum class Kind {
        Crosshair,  // an arm of the crosshair (a two-point line)
        Pivot,      // a ring of the pivot indicator
        Band,       // the zoom rectangle being dragged (a closed polyline of 5 points)
    };
    Kind kind;
    const float* pPoints;  // nPoints (x, y) pairs, pixels (pixel convention); a polyline
    int nPoints;
    float color[3];     // red, green, blue, 0..1
    float fLineWidth;   // pixels
};

// What the engine gives. Only a camera (pCamera, or read and write) is required.
struct Engine {
    // The camera: read and written in place...
    Camera* pCamera = nullptr;
    // ... or copied out and back: read fills the kit's copy, write hands a change back.
    std::function<void(Camera* pCamera)> read;
    std::function<void(const Camera& camera)> write;
    // The surface under integer pixel (x, y) as seen by camera: true with the
    // hit, false for a miss. Without it every pick misses.
    std::function<bool(const Camera& camera, LONG x, LONG y, Hit* pHit)> pick;
    // Scene bounds, world box: false for an empty scene. Without it the scene is empty.
    std::function<bool(float* pMin, float* pMax)> bounds;
    // A frame is wanted: an interim one (a motion goes on) or the final one;
    // bImmediate: draw before returning (the kit then counts it as a frame).
    // Otherwise the engine draws when it can and calls CameraHost::Frame.
    std::function<void(bool bInterim, bool bImmediate)> redraw;
    // Optional. The overlay: every visible shape, whenever one changes (the
    // points are valid during the call only). nShapes 0: nothing to draw.
    std::function<void(const OverlayShape* pShapes, int nShapes)> overlay;
    // Optional. The two times of the last frame, seconds (time2 is its duration).
    std::function<void(double* pTime1, double* pTime2)> frameTimes;
    float fRenderSetting = 0.0f;  // what GetRenderSetting reports
    INT iUnits = 0;               // the engine's unit code (0: none)
};

class CameraHost {
public:
    // Throws std::bad_alloc; std::invalid_argument when the engine gives no camera.
    explicit CameraHost(Engine engine);
    // Drops the engine's callbacks and the bound component; host objects the
    // component still holds live on, answering E_FAIL, until released.
    ~CameraHost();
    CameraHost(const CameraHost&) = delete;
    CameraHost& operator=(const CameraHost&) = delete;

    // The view to bind (borrowed while the host lives; AddRef to keep it).
    IHostView* View() const;
    // Binds a component object (any of its interfaces): SetView3DObjectInterface
    // with View(). With a component that offers IVantor5, Bind switches it to
    // the frame clock (SetClockMode(1)) and Frame advances it: transitions,
    // inertia and auto-rotate then move with the engine's frames, not with
    // message-loop timers. Replaces a bound one.
    HRESULT Bind(IUnknown* pVantor);
    // Lets the component go: the kit releases its references to it. The component
    // keeps the view it was bound to (SetView3DObjectInterface refuses a null one)
    // until the host releases it.
    HRESULT Unbind();

    // The engine drew a frame dSeconds after the previous one: the component's
    // clock advances by dSeconds (IVantor5::Advance), then every listener hears
    // FrameEnd. Negative or non-finite times count as 0.
    void Frame(double dSeconds);
    // Whether another frame is wanted without input: a Redraw came since the
    // last Frame, or the component moves by itself (IVantor5::IsAnimating: a
    // transition, inertia, auto-rotate).
    bool Animating() const;

    // The camera as the kit sees it now (after engine.read).
    const Camera& CurrentCamera() const;
    // The zoom band being dragged, view pixels; Clear removes it. InputMap calls these.
    void SetBand(float x0, float y0, float x1, float y1);
    void ClearBand();

    // Host objects of every CameraHost alive (views, states, parts handed out):
    // 0 once the component and the host released everything.
    static LONG LiveObjects();

    class Impl;

private:
    Impl* m_pImpl;
};

}  // namespace kit
}  // namespace vantor
