/*
 * Drives an OpenSceneGraph view's camera from a COM navigation component. The viewer sends its
 * events to handle(), which turns presses, moves, wheel steps and keys into calls on the input
 * map; a FRAME event instead advances the held keys and the component's clock. The component
 * reaches back through the host's callbacks to read or write the camera value, pick, measure the
 * scene and draw overlay lines. That camera value is shared state: the viewer reads its pose as
 * the view matrix, while its projection is kept in step with the matrix on the view's camera. A
 * component must be bound before input does anything, and the view is learnt from the events or
 * from init and home.
 */
#include "vantor/osg/Manipulator.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/LineWidth>
#include <osg/observer_ptr>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/HeldKeys.h"
#include "vantor/kit/InputMap.h"

using vantor::ComPtr;
namespace kit = vantor::kit;
using GA = osgGA::GUIEventAdapter;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Two left presses this close in time and place are a double click.
constexpr double kDoubleClickSeconds = 0.4;
// Measured per axis, so the second press may lie anywhere in a square reaching 4 pixels each way
// from the first.
constexpr float kDoubleClickPixels = 4.0f;

// Seconds on a clock that never runs backwards, used to time a press against its release. The
// double click test compares event times instead, so the two scales are not to be mixed.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One NaN or infinite component rejects the whole vector.
bool Finite(const osg::Vec3d& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// No exception leaves a method of the manipulator.
template <class F>
bool Guard(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        // An exception reads as false, which from handle() means the event was not consumed and
        // stays available to other handlers.
        return false;
    }
}

}  // namespace

// Holds the camera value, the component with its host and input map, and the HUD. While m_pInput
// exists m_v is set too, since the map is built only after a component is bound; code reached
// through the map relies on this.
class vantor::osg::Manipulator::Impl {
public:
    explicit Impl(Manipulator* pOwner) : m_pOwner(pOwner) {
        kit::Engine e;
        // The callbacks capture this, so the host must not outlive this object.
        e.read = [this](kit::Camera* p) { ReadCamera(p); };
        e.write = [this](const kit::Camera& c) { WriteCamera(c); };
        e.pick = [this](const kit::Camera& c, LONG x, LONG y, kit::Hit* pHit) { return Pick(c, x, y, pHit); };
        e.bounds = [this](float* pMin, float* pMax) { return Bounds(pMin, pMax); };
        // Both arguments are ignored: whatever changed, one new frame of the view shows it.
        e.redraw = [this](bool, bool) { WantFrame(); };
        e.overlay = [this](const kit::OverlayShape* p, int n) { Overlay(p, n); };
        m_pHost.reset(new kit::CameraHost(std::move(e)));
        // Comes before the component is bound, because the overlay callback writes into the geode
        // made here.
        BuildHud();
        (void)UseComponent(nullptr);
    }

    ~Impl() {
        // The input map goes first because it was built from plain pointers to the component and
        // the host. The host is unbound while the component is still referenced, and is itself
        // deleted last.
        m_pInput.reset();
        if (m_pHost) (void)m_pHost->Unbind();
        m_v.Reset();
        m_v4.Reset();
        // The view's camera holds a reference to the HUD, so without this the overlay would stay
        // in the viewer's scene after the manipulator is gone.
        DetachHud();
        m_pHost.reset();
    }

    // Tears down the old binding before trying the new one, so a failure leaves no component at
    // all rather than the former one. The caller must hold its own reference to pVantor, as the
    // one kept here is dropped first.
    HRESULT UseComponent(IUnknown* pVantor) {
        m_pInput.reset();
        (void)m_pHost->Unbind();
        m_v.Reset();
        m_v4.Reset();
        ComPtr<IVantor2> v;
        HRESULT hr = S_OK;
        if (pVantor) {
            hr = vantor::QueryTo(pVantor, v);
        } else {
            ComPtr<IClassFactory> factory;
            // Asks the library's class factory directly, so the component is created without a COM
            // registration lookup.
            hr = DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory));
            if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v));
        }
        if (SUCCEEDED(hr)) hr = m_pHost->Bind(v.Get());
        // Up to here the new component sits in a local pointer only; returning early releases it
        // and leaves m_v and m_pInput null, which makes Handle ignore all input.
        if (FAILED(hr)) return hr;
        m_v = v;
        (void)m_v.As(m_v4);
        // Left drags turn as a turntable about the world axis nearest the view's up.
        if (m_v4) (void)m_v4->SetOrbitStyle(1);
        // Built last, from the bound component and the stored settings, so settings given while no
        // component was bound take effect here.
        m_pInput.reset(new kit::InputMap(m_v.Get(), m_pHost.get(), kit::DefaultBindings(), m_settings));
        return S_OK;
    }

    void UseSettings(const kit::InputSettings& settings) {
        m_settings = settings;
        // Without a component the settings are only remembered; UseComponent applies them when one
        // is bound.
        if (!m_v) return;
        // The map is about to be replaced, so a drag in progress is cancelled on the old one
        // first; the new map has no record of that press. Clearing m_iPointer then makes the later
        // release go unforwarded.
        if (m_pInput && m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
        m_iPointer = -1;
        m_pInput.reset(new kit::InputMap(m_v.Get(), m_pHost.get(), kit::DefaultBindings(), m_settings));
    }

    // ---- the view and its camera ---------------------------------------------------
    ::osg::Camera* OsgCamera() const {
        // Null until an event, init or home has supplied a view, and again once that view has been
        // destroyed, because m_view only observes it.
        osgViewer::View* view = m_view.get();
        return view ? view->getCamera() : nullptr;
    }

    // Starts from the last known size and replaces it only with a viewport of at least 1 by 1, so
    // a missing or collapsed viewport never yields a zero size from here.
    void Viewport(LONG* pW, LONG* pH) const {
        *pW = m_camera.lWidth;
        *pH = m_camera.lHeight;
        ::osg::Camera* c = OsgCamera();
        if (c && c->getViewport() && c->getViewport()->width() >= 1 && c->getViewport()->height() >= 1) {
            *pW = static_cast<LONG>(c->getViewport()->width());
            *pH = static_cast<LONG>(c->getViewport()->height());
        }
    }

    // Size and projection from the view's camera; the pose is the manipulator's own.
    void ReadCamera(kit::Camera* p) {
        // Passes the stored camera's own fields as outputs, so the size is refreshed in place even
        // when the projection below is unchanged.
        Viewport(&m_camera.lWidth, &m_camera.lHeight);
        if (::osg::Camera* c = OsgCamera()) {
            const ::osg::Matrixd& proj = c->getProjectionMatrix();
            // The matrix is decoded only when someone else has changed it. Decoding our own matrix
            // again would replace the exact field of view or height with a rounded one.
            if (proj != m_written) {
                double fovy, aspect, zn, zf, l, r, b, t;
                // Edits go to a copy, so a matrix that decodes to an invalid camera leaves the
                // previous projection in place.
                kit::Camera k = m_camera;
                if (c->getProjectionMatrixAsPerspective(fovy, aspect, zn, zf) && std::isfinite(fovy) && fovy > 0) {
                    k.projection = kit::Projection::Perspective;
                    k.fFieldOfView = static_cast<float>(fovy);
                } else if (proj(3, 3) == 1.0 && c->getProjectionMatrixAsOrtho(l, r, b, t, zn, zf) && std::isfinite(t - b) &&
                           t > b) {
                    k.projection = kit::Projection::Orthographic;
                    k.fHeight = static_cast<float>(t - b);
                }
                if (kit::IsValid(k)) m_camera = k;
                // Recorded even when the matrix was rejected, so the same matrix is not decoded
                // again on each read.
                m_written = proj;
            }
        }
        *p = m_camera;
    }

    // Stores the whole camera, but touches the view's projection matrix only when the projection
    // itself changed. A mere change of pose needs no write, since the viewer fetches the view
    // matrix by itself.
    void WriteCamera(const kit::Camera& k) {
        // Must be worked out before m_camera is overwritten on the next step, or the comparison
        // would always find no change.
        const bool bProjection = k.projection != m_camera.projection || k.fFieldOfView != m_camera.fFieldOfView ||
                                 k.fHeight != m_camera.fHeight;
        m_camera = k;
        ::osg::Camera* c = OsgCamera();
        if (!bProjection || !c) return;
        // Near and far are the viewer's (by default computed from the scene each frame).
        double fovy, aspect, zn = 1.0, zf = 1000.0, l, r, b, t;
        // Reads the near and far planes out of the current matrix, whichever kind it is, so that
        // they carry over into the new one.
        if (!c->getProjectionMatrixAsPerspective(fovy, aspect, zn, zf)) (void)c->getProjectionMatrixAsOrtho(l, r, b, t, zn, zf);
        const double a = kit::GetAspect(k);
        if (k.projection == kit::Projection::Perspective) {
            // An orthographic near plane may be zero or negative, which a perspective matrix
            // cannot take. At a distance of 10 the near plane then becomes 0.01, and if the far
            // plane is not beyond it, that becomes 100.
            if (!(zn > 0)) zn = 1e-3 * kit::GetDistance(k);
            if (!(zf > zn)) zf = zn * 1e4;
            c->setProjectionMatrixAsPerspective(k.fFieldOfView, a, zn, zf);
        } else {
            // Half the view height: a height of 10 with an aspect of 2 spans -10 to 10 across and
            // -5 to 5 upward.
            const double h = 0.5 * k.fHeight;
            c->setProjectionMatrixAsOrtho(-h * a, h * a, -h, h, zn, zf);
        }
        // Keeps the matrix as the camera now holds it, so the next ReadCamera recognises it as our
        // own.
        m_written = c->getProjectionMatrix();
    }

    // Replaces the pose and leaves size and projection alone. Input that is not finite, or that
    // makes an invalid camera, is dropped without notice and the old pose stays.
    void SetPose(const ::osg::Vec3d& eye, const ::osg::Vec3d& target, const ::osg::Vec3d& up) {
        if (!Finite(eye) || !Finite(target) || !Finite(up)) return;
        kit::Camera k = m_camera;
        for (int i = 0; i < 3; ++i) {
            k.eye[i] = static_cast<float>(eye[i]);
            k.target[i] = static_cast<float>(target[i]);
            k.up[i] = static_cast<float>(up[i]);
        }
        if (kit::IsValid(k)) m_camera = k;
    }

    ::osg::Matrixd ViewMatrix() const {
        const kit::Camera& k = m_camera;
        return ::osg::Matrixd::lookAt(::osg::Vec3d(k.eye[0], k.eye[1], k.eye[2]),
                                      ::osg::Vec3d(k.target[0], k.target[1], k.target[2]),
                                      ::osg::Vec3d(k.up[0], k.up[1], k.up[2]));
    }

    // ---- picks and bounds ----------------------------------------------------------
    bool Pick(const kit::Camera& k, LONG x, LONG y, kit::Hit* pHit) {
        ::osg::Node* node = m_node.get();
        // Without a scene or a known size there is no ray to cast, and false reports a miss; pHit
        // is written only on success.
        if (!node || k.lWidth <= 0 || k.lHeight <= 0) return false;
        // Geometries that have no KdTree get one: the intersector then walks it
        // instead of every triangle. Those that have one keep it.
        ::osg::ref_ptr<::osg::KdTreeBuilder> builder = new ::osg::KdTreeBuilder;
        // Runs at each pick, so geometry added to the scene since the last one gets its tree as
        // well.
        node->accept(*builder);
        float o[3], d[3];
        if (!kit::PixelRay(k, x + 0.5, y + 0.5, o, d)) return false;
        const ::osg::BoundingSphere& bs = node->getBound();
        // A scene with no geometry has no valid sphere, and its radius could not be used for the
        // length below.
        if (!bs.valid()) return false;
        const ::osg::Vec3d origin(o[0], o[1], o[2]), dir(d[0], d[1], d[2]);
        // Makes the segment long enough to pass through the whole scene. With a unit direction, an
        // origin 10 from the centre of a sphere of radius 3 gives 16, beyond the far side at 13.
        const double reach = (origin - bs.center()).length() + 2.0 * bs.radius();
        ::osg::ref_ptr<osgUtil::LineSegmentIntersector> hits =
            new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, origin, origin + dir * reach);
        hits->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
        osgUtil::IntersectionVisitor iv(hits.get());
        iv.setUseKdTreeWhenAvailable(true);
        node->accept(iv);
        if (!hits->containsIntersections()) return false;
        const osgUtil::LineSegmentIntersector::Intersection& hit = hits->getFirstIntersection();
        const ::osg::Vec3d p = hit.getWorldIntersectPoint();
        ::osg::Vec3d n = hit.getWorldIntersectNormal();
        // Normalises as part of the test: a zero length normal, as from a degenerate triangle, has
        // no direction and counts as a miss.
        if (!Finite(p) || !Finite(n) || n.normalize() == 0.0) return false;
        if (n * dir < 0) n = -n;  // away from the viewer
        for (int i = 0; i < 3; ++i) {
            pHit->point[i] = static_cast<float>(p[i]);
            pHit->normal[i] = static_cast<float>(n[i]);
        }
        return true;
    }

    // Returns the scene's axis-aligned box. With no node or no geometry it returns false and
    // leaves both outputs untouched.
    bool Bounds(float* pMin, float* pMax) {
        ::osg::Node* node = m_node.get();
        if (!node) return false;
        ::osg::ComputeBoundsVisitor cbv;
        node->accept(cbv);
        const ::osg::BoundingBox& b = cbv.getBoundingBox();
        if (!b.valid()) return false;
        for (int i = 0; i < 3; ++i) {
            pMin[i] = static_cast<float>(b._min[i]);
            pMax[i] = static_cast<float>(b._max[i]);
        }
        return true;
    }

    // ---- the HUD ---------------------------------------------------------------------
    void BuildHud() {
        m_hud = new ::osg::Camera;
        // Keeps the view's own camera motion from applying to the overlay, whose points are given
        // in pixels.
        m_hud->setReferenceFrame(::osg::Transform::ABSOLUTE_RF);
        m_hud->setViewMatrix(::osg::Matrixd::identity());
        // Clears neither colour nor depth, so the lines are drawn over the finished scene instead
        // of replacing it.
        m_hud->setClearMask(0);
        m_hud->setRenderOrder(::osg::Camera::POST_RENDER);
        // Otherwise the viewer could take this camera as the one under the mouse and report event
        // coordinates relative to it.
        m_hud->setAllowEventFocus(false);
        // The lines all lie at depth 0, so a computed near and far would be meaningless; the
        // planes of the pixel projection are kept.
        m_hud->setComputeNearFarMode(::osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        m_hud->setName("vantor overlay");
        ::osg::StateSet* ss = m_hud->getOrCreateStateSet();
        // PROTECTED stops an OVERRIDE set further up the scene, such as a global lighting or depth
        // switch, from changing how the overlay looks.
        ss->setMode(GL_LIGHTING, ::osg::StateAttribute::OFF | ::osg::StateAttribute::PROTECTED);
        ss->setMode(GL_DEPTH_TEST, ::osg::StateAttribute::OFF | ::osg::StateAttribute::PROTECTED);
        ss->setMode(GL_CULL_FACE, ::osg::StateAttribute::OFF);
        m_hudGeode = new ::osg::Geode;
        m_hudGeode->setCullingActive(false);
        m_hud->addChild(m_hudGeode.get());
    }

    // The HUD is a child of the view's camera: setSceneData drops it, so each
    // frame puts it back; on a frame's event traversal nothing draws yet.
    void AttachHud() {
        ::osg::Camera* c = OsgCamera();
        // The view was replaced or is gone, so the HUD leaves its old parent before joining a new
        // one.
        if (c != m_hudParent.get()) DetachHud();
        if (!c) return;
        // The test prevents adding the HUD a second time, which would draw it twice.
        if (!c->containsNode(m_hud.get())) c->addChild(m_hud.get());
        m_hudParent = c;
        LONG w = 0, h = 0;
        Viewport(&w, &h);
        // Set on each frame so that a resize is followed. In an 800 by 600 view, y 0 is the top
        // edge and y 600 the bottom.
        m_hud->setProjectionMatrix(::osg::Matrixd::ortho2D(0.0, double(w), double(h), 0.0));  // pixels, y down
    }

    void DetachHud() {
        ::osg::ref_ptr<::osg::Camera> parent;
        // Locking turns the observer into a real reference for the length of the removal; if the
        // parent has already been destroyed there is nothing to remove.
        if (m_hudParent.lock(parent) && m_hud) parent->removeChild(m_hud.get());
        m_hudParent = nullptr;
    }

    // Replaces the whole overlay at each call, so passing no shapes clears it. Points are copied
    // into new arrays and pShapes is not kept.
    void Overlay(const kit::OverlayShape* pShapes, int nShapes) {
        m_hudGeode->removeDrawables(0, m_hudGeode->getNumDrawables());
        for (int i = 0; i < nShapes; ++i) {
            const kit::OverlayShape& s = pShapes[i];
            // A line strip needs two points to draw anything.
            if (s.nPoints < 2) continue;
            ::osg::ref_ptr<::osg::Vec3Array> v = new ::osg::Vec3Array;
            // Points come as x, y pairs in one flat array: point 3 is at elements 6 and 7.
            for (int j = 0; j < s.nPoints; ++j) v->push_back({s.pPoints[2 * j], s.pPoints[2 * j + 1], 0.0f});
            ::osg::ref_ptr<::osg::Vec4Array> c = new ::osg::Vec4Array;
            c->push_back({s.color[0], s.color[1], s.color[2], 1.0f});
            ::osg::ref_ptr<::osg::Geometry> g = new ::osg::Geometry;
            // Tells a multithreaded viewer that this drawable can change between frames, so it
            // finishes drawing it before the next update.
            g->setDataVariance(::osg::Object::DYNAMIC);
            g->setUseDisplayList(false);
            g->setVertexArray(v.get());
            g->setColorArray(c.get(), ::osg::Array::BIND_OVERALL);
            g->addPrimitiveSet(new ::osg::DrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(v->size())));
            // Limits the width to 1 to 32: 0.5 becomes 1, 50 becomes 32, and a NaN or infinite
            // width becomes 1.
            const float fWidth = std::isfinite(s.fLineWidth) ? std::min(std::max(s.fLineWidth, 1.0f), 32.0f) : 1.0f;
            g->getOrCreateStateSet()->setAttributeAndModes(new ::osg::LineWidth(fWidth));
            m_hudGeode->addDrawable(g.get());
        }
        WantFrame();
    }

    // ---- frames ----------------------------------------------------------------------
    void WantFrame() {
        // The flag lets Handle ask its action adapter for a redraw as well, which also covers the
        // time before a view is known.
        m_bFrameWanted = true;
        if (osgViewer::View* view = m_view.get()) view->requestRedraw();
    }

    bool Held() const { return !m_walk.held.Empty(); }

    // One step of the clock: attach the overlay, move by the held keys, advance the host, then
    // decide whether more frames are needed. It works without input, so motion goes on by itself.
    void Frame(double dTime) {
        AttachHud();
        // The first frame and a clock that goes backwards give a step of 0, and a long gap is cut
        // to one second: frames at 10.0 and 15.0 advance by 1, not 5, so motion does not jump
        // after an idle spell.
        const double dt = m_dLastFrame > 0 && dTime > m_dLastFrame ? std::min(dTime - m_dLastFrame, 1.0) : 0.0;
        m_dLastFrame = dTime;
        // Cleared before the steps below, so a frame they ask for is not lost.
        m_bFrameWanted = false;
        StepHeld(dt);
        m_pHost->Frame(dt);
        // Called with false too, which lets a viewer that runs on demand go idle again once motion
        // ends.
        if (osgViewer::View* view = m_view.get()) view->requestContinuousUpdate(m_pHost->Animating() || Held());
        if (m_pHost->Animating() || Held()) WantFrame();
    }

    // ---- input -----------------------------------------------------------------------
    static unsigned Modifiers(const GA& ea) {
        const unsigned m = ea.getModKeyMask();
        // Each OSG mask covers the left and the right key, so either one sets the modifier.
        return ((m & GA::MODKEY_SHIFT) ? kit::kModShift : 0u) | ((m & GA::MODKEY_CTRL) ? kit::kModCtrl : 0u) |
               ((m & GA::MODKEY_ALT) ? kit::kModAlt : 0u);
    }

    // The event's position in view pixels from the top-left corner.
    void Pixel(const GA& ea, float* pX, float* pY) const {
        LONG w = 0, h = 0;
        Viewport(&w, &h);
        const double rx = ea.getXmax() - ea.getXmin(), ry = ea.getYmax() - ea.getYmin();
        // An empty input range would divide by zero, so it is taken as fraction 0.
        double fx = rx > 0 ? (ea.getX() - ea.getXmin()) / rx : 0.0;
        double fy = ry > 0 ? (ea.getY() - ea.getYmin()) / ry : 0.0;
        if (ea.getMouseYOrientation() == GA::Y_INCREASING_UPWARDS) fy = 1.0 - fy;
        *pX = static_cast<float>(fx * w);
        *pY = static_cast<float>(fy * h);
    }

    static kit::Button ButtonOf(const GA& ea) {
        switch (ea.getButton()) {
        case GA::LEFT_MOUSE_BUTTON: return kit::Button::Left;
        case GA::MIDDLE_MOUSE_BUTTON: return kit::Button::Middle;
        case GA::RIGHT_MOUSE_BUTTON: return kit::Button::Right;
        default: return kit::Button::None;
        }
    }

    // Gives the input table's code for a key, or 0 when the table can have none. Named keys are
    // matched first because their OSG codes lie outside the printable range accepted at the end.
    static int KeyCode(const GA& ea) {
        static const struct {
            int osg, code;
        } kNamed[] = {{GA::KEY_Escape, kit::kKeyEscape}, {GA::KEY_Home, kit::kKeyHome},   {GA::KEY_Page_Up, kit::kKeyPageUp},
                      {GA::KEY_Page_Down, kit::kKeyPageDown}, {GA::KEY_Left, kit::kKeyLeft}, {GA::KEY_Right, kit::kKeyRight},
                      {GA::KEY_Up, kit::kKeyUp},         {GA::KEY_Down, kit::kKeyDown},   {GA::KEY_F1, kit::kKeyF1}};
        // Prefers the key without modifiers, so shift changes the modifier bits and not the code;
        // some events lack it and fall back to the plain key.
        const int key = ea.getUnmodifiedKey() ? ea.getUnmodifiedKey() : ea.getKey();
        for (const auto& k : kNamed)
            if (key == k.osg) return k.code;
        int c = key;
        // Control characters 1 to 26 become letters, so 3 turns into 'c'. Together with the next
        // step this gives one lower case code per letter, and a press and its release therefore
        // match.
        if (c >= 1 && c <= 26) c = c - 1 + 'a';  // ctrl+letter
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        return c > ' ' && c < 127 ? c : 0;
    }

    // Returns true only for events it consumed, so the rest reach other handlers. Each case that
    // reaches the end with break counts as consumed.
    bool Handle(const GA& ea, osgGA::GUIActionAdapter& aa) {
        if (osgViewer::View* view = dynamic_cast<osgViewer::View*>(aa.asView())) m_view = view;
        if (ea.getEventType() == GA::FRAME) {
            // Handled before the check for an input map, so the HUD and the clock are served even
            // without a component. False lets other handlers see the frame too.
            Frame(ea.getTime());
            return false;
        }
        if (!m_pInput) return false;
        float x = 0, y = 0;
        switch (ea.getEventType()) {
        case GA::PUSH: {
            const kit::Button b = ButtonOf(ea);
            if (b == kit::Button::None) return false;
            Pixel(ea, &x, &y);
            // Only one press is tracked at a time: a second button cancels the drag of the first
            // before starting its own.
            if (m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
            m_iPointer = -1;
            if (b == kit::Button::Left && m_dLastLeftPress >= 0 && ea.getTime() - m_dLastLeftPress < kDoubleClickSeconds &&
                std::fabs(x - m_lastPressX) <= kDoubleClickPixels && std::fabs(y - m_lastPressY) <= kDoubleClickPixels) {
                // Clearing the time makes a third quick press start afresh instead of counting as
                // another double click. No pointer is down after this, so the release that follows
                // is not forwarded.
                m_dLastLeftPress = -1;
                (void)m_pInput->DoubleClick(kit::Button::Left, Modifiers(ea), x, y);
                break;
            }
            // A press of another button breaks the pair: left, right, left is no double click
            // however fast.
            m_dLastLeftPress = b == kit::Button::Left ? ea.getTime() : -1;
            m_lastPressX = x;
            m_lastPressY = y;
            m_iPointer = 0;
            m_pInput->PointerDown(0, kit::PointerKind::Mouse, b, Modifiers(ea), x, y, Now());
            break;
        }
        case GA::DRAG:
        case GA::MOVE:
            Pixel(ea, &x, &y);
            // No button is held, so this only moves the crosshair and leaves the event to others.
            if (m_iPointer < 0) {
                FollowPointer(x, y);
                return false;
            }
            m_pInput->PointerMove(0, x, y);
            break;
        case GA::RELEASE:
            if (m_iPointer < 0) return false;
            Pixel(ea, &x, &y);
            m_pInput->PointerUp(0, x, y, Now());
            m_iPointer = -1;
            break;
        case GA::DOUBLECLICK:
            if (ButtonOf(ea) != kit::Button::Left) return false;
            // The window system reported the double click itself. A press still tracked is
            // cancelled, and the stored press time is cleared so the next single press is not
            // paired with an old one.
            if (m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
            m_iPointer = -1;
            m_dLastLeftPress = -1;
            Pixel(ea, &x, &y);
            (void)m_pInput->DoubleClick(kit::Button::Left, Modifiers(ea), x, y);
            break;
        case GA::SCROLL: {
            float f = 0;
            switch (ea.getScrollingMotion()) {
            case GA::SCROLL_UP: f = 1.0f; break;
            case GA::SCROLL_DOWN: f = -1.0f; break;
            // Smooth scrolling is reduced to its sign: a delta of 3.5 and one of 0.2 both count as
            // one step up. Purely horizontal scrolling gives 0 and is not consumed.
            case GA::SCROLL_2D: f = ea.getScrollingDeltaY() > 0 ? 1.0f : ea.getScrollingDeltaY() < 0 ? -1.0f : 0.0f; break;
            default: break;
            }
            if (f == 0) return false;
            Pixel(ea, &x, &y);
            m_pInput->Wheel(x, y, f, Modifiers(ea));
            break;
        }
        case GA::KEYDOWN: {
            const int key = KeyCode(ea);
            if (!key) return false;
            // The map looks up the row before anything is reported, so StateOf below reads the
            // state that results from the key. No row means the key is left to other handlers.
            const kit::Binding* row = m_pInput->Key(key, Modifiers(ea));
            if (!row) return false;
            if (row->action == kit::Action::Host) {
                if (!HostRow(key, row->iParam)) return false;
            } else {
                // The callback is told of rows other than toggles as well, with a null text, so it
                // must accept null.
                Say(0, StateOf(row->action));
            }
            break;
        }
        case GA::KEYUP:
            if (!m_walk.held.Release(KeyCode(ea))) return false;
            break;
        default: return false;
        }
        // Asks for a redraw only if handling the event wanted one, which keeps an on-demand viewer
        // idle otherwise.
        if (m_bFrameWanted) aa.requestRedraw();
        return true;
    }

    void Say(int iCommand, const char* text) {
        if (m_callback) m_callback(iCommand, text);
    }

    // What a toggle of the table left the component doing (null for other rows).
    const char* StateOf(kit::Action a) {
        LONG l = 0;
        INT i = 0;
        float f = 0;
        switch (a) {
        case kit::Action::ToggleOrbitStyle:
            if (!m_v4 || FAILED(m_v4->GetOrbitStyle(&i))) return nullptr;
            return i ? "turntable orbit: the horizon stays level" : "trackball orbit: drags turn about the view's axes";
        case kit::Action::ToggleInertia:
            if (!m_v4 || FAILED(m_v4->GetInertiaEnabled(&l))) return nullptr;
            return l ? "inertia on: a flick keeps turning" : "inertia off";
        case kit::Action::ToggleAutoRotate:
            if (!m_v4 || FAILED(m_v4->GetAutoRotateSpeed(&f))) return nullptr;
            return f != 0 ? "auto-rotate on: any input stops it" : "auto-rotate off";
        case kit::Action::ToggleTransitions:
            if (FAILED(m_v->GetInterpolateCameraEnabled(&l))) return nullptr;
            return l ? "animated transitions on" : "animated transitions off";
        case kit::Action::ToggleCrosshair:
            if (FAILED(m_v->GetCrosshairsEnabled(&l))) return nullptr;
            // Places a newly shown crosshair under the last known pointer position at once,
            // without waiting for the mouse to move.
            if (l) FollowPointer(m_lastPointerX, m_lastPointerY);
            return l ? "crosshair on" : "crosshair off";
        case kit::Action::TogglePivot:
            if (!m_v4 || FAILED(m_v4->GetPivotIndicatorEnabled(&l))) return nullptr;
            return l ? "pivot indicator on" : "pivot indicator off";
        case kit::Action::SetHome: return "home view stored";
        case kit::Action::RecordView: {
            ComPtr<IVantor3> v3;
            if (FAILED(m_v.As(v3)) || FAILED(v3->NumSequenceViews(&i))) return nullptr;
            // Kept in a member because the returned pointer refers to its text; it holds until the
            // next recorded view.
            m_message = "recorded view " + std::to_string(i);
            return m_message.c_str();
        }
        default: return nullptr;
        }
    }

    // The crosshair, while shown, stands under the pointer.
    void FollowPointer(float x, float y) {
        // Stored even while the crosshair is hidden, so StateOf can place it when it is switched
        // on.
        m_lastPointerX = x;
        m_lastPointerY = y;
        LONG l = 0;
        if (m_v && SUCCEEDED(m_v->GetCrosshairsEnabled(&l)) && l)
            (void)m_v->SetCrosshairPos(static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y)));
    }

    // A window row; false when it is left to the viewer (Esc without a callback).
    bool HostRow(int key, int iCommand) {
        // The walk rows get the first chance at the command; the switch below sees only what they
        // do not take.
        if (!m_walk.Act(m_v.Get(), m_v4.Get(), key, iCommand, [this](int c, const char* t) { Say(c, t); },
                        [this] { StartTerrain(); })) {
            switch (iCommand) {
            case kit::kHostProjection: ToggleProjection(); break;
            case kit::kHostEscape:
                // False travels back through Handle as not consumed, so the viewer still receives
                // the key. No frame is requested in that case.
                if (!m_callback) return false;
                Say(iCommand, nullptr);
                break;
            default: Say(iCommand, nullptr); break;
            }
        }
        WantFrame();
        return true;
    }

    void StartTerrain() {
        kit::StartTerrain(m_v.Get(), m_camera);
    }

    void FollowTerrain() {
        if (!m_walk.bTerrain) return;
        kit::Camera k;
        ReadCamera(&k);
        // Works on a copy and writes it back only when the terrain step reports a change.
        if (kit::FollowTerrain(m_v.Get(), &k)) WriteCamera(k);
    }

    void ToggleProjection() {
        kit::Camera k;
        ReadCamera(&k);
        if (k.projection == kit::Projection::Perspective) {
            // The height that shows the target's plane as the perspective view did.
            const float d = kit::GetDistance(k);
            // The field of view is in degrees, so multiplying by pi / 360 gives its half in
            // radians. A distance of 10 and 60 degrees give 2 * 10 * tan(30) = 11.55.
            const float hgt = static_cast<float>(2.0 * d * std::tan(k.fFieldOfView * kPi / 360.0));
            // An unusable result keeps the height stored before.
            if (hgt > 0 && std::isfinite(hgt)) k.fHeight = hgt;
            k.projection = kit::Projection::Orthographic;
        } else {
            // The field of view was kept during the orthographic phase and returns as it was; a
            // change of the orthographic height is not carried into it.
            k.projection = kit::Projection::Perspective;
        }
        WriteCamera(k);
        Say(kit::kHostProjection, k.projection == kit::Projection::Orthographic ? "orthographic" : "perspective");
    }

    float SceneSize() {
        float mn[3], mx[3];
        // An empty scene counts as size 1, so the walk still has a length to scale by.
        return Bounds(mn, mx) ? kit::GetSceneSize(mn, mx) : 1.0f;
    }

    // The walk of the held keys, one step per frame.
    void StepHeld(double dSeconds) {
        if (m_walk.held.Empty() || !m_v) return;
        // A drag takes priority: the walk pauses while one is active and resumes if the keys are
        // still held.
        if (m_pInput && m_pInput->Dragging() != kit::Action::None) return;
        if (!m_walk.held.Moves(m_walk.bFly)) return;
        (void)m_walk.held.Step(m_v.Get(), m_walk.bFly, m_walk.bAccel, m_dWalkSpeed, SceneSize(), dSeconds);
        // Runs after the step, so it starts from the pose the step left.
        FollowTerrain();
    }

    Manipulator* m_pOwner;
    std::unique_ptr<kit::CameraHost> m_pHost;
    // Null whenever no component is bound; Handle uses this to decide whether input is taken at
    // all.
    std::unique_ptr<kit::InputMap> m_pInput;
    ComPtr<IVantor2> m_v;
    // The same component through a newer interface, null if it lacks that one. Code using it
    // checks for null and goes without the feature.
    ComPtr<IVantor4> m_v4;
    // The pose held here is authoritative; size and projection are refreshed from the view's
    // camera by ReadCamera.
    kit::Camera m_camera;
    ::osg::Matrixd m_written;  // the projection matrix last read or written
    ::osg::observer_ptr<osgViewer::View> m_view;
    ::osg::ref_ptr<::osg::Node> m_node;
    ::osg::ref_ptr<::osg::Camera> m_hud;
    ::osg::ref_ptr<::osg::Geode> m_hudGeode;
    ::osg::observer_ptr<::osg::Camera> m_hudParent;
    // Set by WantFrame and cleared at the start of each frame's work.
    bool m_bFrameWanted = false;
    // Event time of the last frame; 0 means none yet, which gives the first one a step of 0.
    double m_dLastFrame = 0;
    // 0 while a press is being tracked, -1 otherwise.
    int m_iPointer = -1;
    kit::WalkRows m_walk;  // the held keys, the walk's modes and the saved bookmark
    double m_dWalkSpeed = 0;
    kit::InputSettings m_settings;
    // Event time of a left press that could still become a double click, or -1 when there is none.
    double m_dLastLeftPress = -1;
    float m_lastPressX = 0, m_lastPressY = 0;
    float m_lastPointerX = 0, m_lastPointerY = 0;
    std::string m_message;
    std::function<void(int, const char*)> m_callback;
};

namespace vantor {
namespace osg {

Manipulator::Manipulator() : m_pImpl(new Impl(this)) {}

Manipulator::~Manipulator() { delete m_pImpl; }

// Callers across the COM style interface get an error code in place of an exception, with lack of
// memory told apart from other failures.
HRESULT Manipulator::SetComponent(IUnknown* pVantor) {
    try {
        return m_pImpl->UseComponent(pVantor);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The pointer is valid only while this component stays bound; a caller that keeps it longer must
// add a reference of its own.
IVantor2* Manipulator::GetComponent() const { return m_pImpl->m_v.Get(); }
kit::CameraHost* Manipulator::GetCameraHost() const { return m_pImpl->m_pHost.get(); }
// Changes with each SetComponent and SetInputSettings, as both rebuild the map, so it should be
// fetched anew and not stored.
kit::InputMap* Manipulator::GetInputMap() const { return m_pImpl->m_pInput.get(); }
void Manipulator::SetHostCommandCallback(std::function<void(int, const char*)> callback) {
    m_pImpl->m_callback = std::move(callback);
}
void Manipulator::SetInputSettings(const kit::InputSettings& settings) {
    (void)Guard([&] {
        m_pImpl->UseSettings(settings);
        return true;
    });
}

void Manipulator::SetOrthographic(bool bOrthographic) {
    (void)Guard([&] {
        kit::Camera k;
        // Reads first, so a projection the application has set directly on the camera is taken
        // into account.
        m_pImpl->ReadCamera(&k);
        // Toggles only on a difference, so repeating the same call changes nothing and sends no
        // message to the callback.
        if ((k.projection == kit::Projection::Orthographic) != bOrthographic) m_pImpl->ToggleProjection();
        return true;
    });
}

bool Manipulator::IsAnimating() const { return m_pImpl->m_pHost->Animating() || m_pImpl->Held(); }
// Zero, negative and non-finite speeds all become 0, which selects the default pace.
void Manipulator::SetWalkSpeed(double d) { m_pImpl->m_dWalkSpeed = std::isfinite(d) && d > 0 ? d : 0.0; }

void Manipulator::setByMatrix(const ::osg::Matrixd& matrix) {
    (void)Guard([&] {
        // The matrix places the camera in the world. With OSG's row vectors, row 1 is the camera's
        // up, row 2 points backward and the translation is the eye, hence the minus sign for the
        // view direction.
        const ::osg::Vec3d eye = matrix.getTrans();
        ::osg::Vec3d dir = -::osg::Vec3d(matrix(2, 0), matrix(2, 1), matrix(2, 2));
        const ::osg::Vec3d up(matrix(1, 0), matrix(1, 1), matrix(1, 2));
        if (dir.normalize() == 0.0) return false;
        const double d = kit::GetDistance(m_pImpl->m_camera);
        // A matrix holds no target, so one is set at the current distance: an unrotated camera at
        // (0, 0, 5) with distance 10 gets the target (0, 0, -5). An unusable distance counts as 1.
        m_pImpl->SetPose(eye, eye + dir * (d > 0 && std::isfinite(d) ? d : 1.0), up);
        return true;
    });
}

// A view matrix is the inverse of the camera's placement, so inverting it gives what setByMatrix
// expects.
void Manipulator::setByInverseMatrix(const ::osg::Matrixd& matrix) { setByMatrix(::osg::Matrixd::inverse(matrix)); }
::osg::Matrixd Manipulator::getMatrix() const { return ::osg::Matrixd::inverse(m_pImpl->ViewMatrix()); }
::osg::Matrixd Manipulator::getInverseMatrix() const { return m_pImpl->ViewMatrix(); }

void Manipulator::setNode(::osg::Node* pNode) {
    m_pImpl->m_node = pNode;
    // Uses no camera here, as the view may not be known yet; home() computes the position again
    // with the view's camera.
    if (pNode && getAutoComputeHomePosition()) computeHomePosition(nullptr, false);
}
const ::osg::Node* Manipulator::getNode() const { return m_pImpl->m_node.get(); }
::osg::Node* Manipulator::getNode() { return m_pImpl->m_node.get(); }

void Manipulator::home(double) {
    (void)Guard([&] {
        // Computed afresh at each call, so the home view follows changes in the scene and the
        // camera's projection. With automatic computation off, the application's own home position
        // is used as it stands.
        if (getAutoComputeHomePosition() && m_pImpl->m_node) computeHomePosition(m_pImpl->OsgCamera(), false);
        m_pImpl->SetPose(_homeEye, _homeCenter, _homeUp);
        m_pImpl->WantFrame();
        return true;
    });
}

void Manipulator::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    // The view is taken over before home(double) runs, because that call needs its camera to
    // compute the position.
    if (osgViewer::View* view = dynamic_cast<osgViewer::View*>(aa.asView())) m_pImpl->m_view = view;
    home(ea.getTime());
    aa.requestRedraw();
}

void Manipulator::init(const osgGA::GUIEventAdapter&, osgGA::GUIActionAdapter& aa) {
    if (osgViewer::View* view = dynamic_cast<osgViewer::View*>(aa.asView())) m_pImpl->m_view = view;
}

bool Manipulator::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
    // Guard turns an exception into false, so a failing event is treated as not consumed.
    return Guard([&] { return m_pImpl->Handle(ea, aa); });
}

}  // namespace osg
}  // namespace vantor
