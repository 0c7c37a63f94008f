// The kit's input mapping: one bindings table for mouse and keys, fixed touch
// gestures, all in pixels of the view.
#include "vantor/kit/InputMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "vantor/kit/CameraHost.h"

namespace vantor {
namespace kit {
namespace {

using T = Binding::Trigger;
// Buttons are held as int because a binding's iCode carries a button or a key, and the row's
// trigger tells which.
constexpr int kLeft = static_cast<int>(Button::Left);
constexpr int kMiddle = static_cast<int>(Button::Middle);
constexpr int kRight = static_cast<int>(Button::Right);

// Every row of vantor-demo and vantor-osgviewer, in the order the help shows them.
const Binding kDefaultBindings[] = {
    {T::Drag, kLeft, 0, Action::Orbit, 0, "left drag", "orbit as a turntable: the horizon stays level, stops short of the poles (Orbit)"},
    {T::Key, 'k', 0, Action::ToggleOrbitStyle, 0, "K", "turntable or trackball orbit (SetOrbitStyle; trackball is Examine)"},
    {T::Key, 'i', 0, Action::ToggleInertia, 0, "I", "inertia on or off: a flick keeps turning and slows down (SetInertiaEnabled)"},
    {T::Drag, kRight, 0, Action::Pan, 0, "right drag, ctrl+left drag", "pan (Pan)"},
    {T::Drag, kLeft, kModCtrl, Action::Pan, 0, nullptr, nullptr},
    {T::Wheel, 0, 0, Action::ZoomToPointer, 0, "wheel", "zoom toward the pointer, one factor per notch (ZoomToPixel)"},
    {T::Drag, kMiddle, 0, Action::Zoom, 0, "middle drag", "zoom (Zoom)"},
    {T::Drag, kLeft, kModShift, Action::ZoomBand, 0, "shift+left drag", "zoom to a rectangle, rubber band (ZoomWindow)"},
    {T::DoubleClick, kLeft, 0, Action::Seek, 0, "double-click", "seek to the point (Seek); ctrl: square to it"},
    {T::DoubleClick, kLeft, kModCtrl, Action::SeekAligned, 0, nullptr, nullptr},
    {T::Key, 'a', 0, Action::ViewAll, 0, "A", "view all (ViewAll)"},
    {T::Key, kKeyHome, 0, Action::GoHome, 0, "Home", "go home: the stored view, else view all (GoHome)"},
    {T::Key, kKeyHome, kModShift, Action::SetHome, 0, "shift+Home", "store the view as home (SetHomeView)"},
    {T::Key, 'y', 0, Action::ToggleAutoRotate, 0, "Y", "auto-rotate on or off, 20 degrees a second (SetAutoRotateSpeed)"},
    {T::Key, '1', 0, Action::AlignView, 0, "1 to 6", "look along +X +Y +Z -X -Y -Z (AlignView)"},
    {T::Key, '2', 0, Action::AlignView, 1, nullptr, nullptr},
    {T::Key, '3', 0, Action::AlignView, 2, nullptr, nullptr},
    {T::Key, '4', 0, Action::AlignView, 3, nullptr, nullptr},
    {T::Key, '5', 0, Action::AlignView, 4, nullptr, nullptr},
    {T::Key, '6', 0, Action::AlignView, 5, nullptr, nullptr},
    {T::Key, 'l', 0, Action::Level, 0, "L", "level: no pitch, no roll (Level)"},
    {T::Key, 'u', 0, Action::UndoRoll, 0, "U", "undo roll (UndoRoll)"},
    {T::Key, 'q', 0, Action::Host, kHostRoll, "Q, E", "roll left, right (Twist; roll in fly mode)"},
    {T::Key, 'e', 0, Action::Host, kHostRoll, nullptr, nullptr},
    {T::Key, 'w', 0, Action::Host, kHostWalk, "W, S, up, down", "walk (Navigate; Fly in fly mode); shift: faster"},
    {T::Key, 's', 0, Action::Host, kHostWalk, nullptr, nullptr},
    {T::Key, kKeyUp, 0, Action::Host, kHostWalk, nullptr, nullptr},
    {T::Key, kKeyDown, 0, Action::Host, kHostWalk, nullptr, nullptr},
    {T::Key, kKeyLeft, 0, Action::Host, kHostTurn, "left, right", "turn left, right"},
    {T::Key, kKeyRight, 0, Action::Host, kHostTurn, nullptr, nullptr},
    {T::Key, kKeyPageUp, 0, Action::Host, kHostPitch, "page up, page down", "pitch up, down (Pitch)"},
    {T::Key, kKeyPageDown, 0, Action::Host, kHostPitch, nullptr, nullptr},
    {T::Key, 'f', 0, Action::Host, kHostFly, "F", "fly mode on or off"},
    {T::Key, 't', 0, Action::Host, kHostTerrain, "T", "terrain following: eye 1.7 m above ground"},
    {T::Key, 'c', 0, Action::Host, kHostCollision, "C", "collision detection on or off (1 m)"},
    {T::Key, 'g', 0, Action::Host, kHostAccel, "G", "acceleration by frame time on or off"},
    {T::Key, 'x', 0, Action::ToggleCrosshair, 0, "X", "crosshair on or off (follows the pointer)"},
    {T::Key, 'r', 0, Action::RecordView, 0, "R", "record the view (SetSequenceView)"},
    {T::Key, '[', 0, Action::PreviousView, 0, "[, ]", "previous, next recorded view"},
    {T::Key, ']', 0, Action::NextView, 0, nullptr, nullptr},
    {T::Key, 'z', kModCtrl, Action::PreviousView, 0, "ctrl+Z, ctrl+shift+Z", "undo, redo a whole gesture (drags, seek, align, level, view all, home)"},
    {T::Key, 'z', kModCtrl | kModShift, Action::NextView, 0, nullptr, nullptr},
    {T::Key, 'm', 0, Action::TogglePivot, 0, "M", "pivot indicator on or off: a marker where an orbit or zoom turns (SetPivotIndicatorEnabled)"},
    {T::Key, 'b', 0, Action::Host, kHostSaveBookmark, "B", "save the view as a bookmark: to the --bookmark file, else printed (GetBookmark)"},
    {T::Key, 'j', 0, Action::Host, kHostLoadBookmark, "J", "go to the bookmark: from the --bookmark file, else the one saved last (GoToBookmark)"},
    {T::Key, 'n', 0, Action::ToggleTransitions, 0, "N", "animated transitions on or off"},
    {T::Key, 'o', 0, Action::Host, kHostProjection, "O", "orthographic or perspective projection"},
    {T::Key, 'p', 0, Action::Host, kHostPrintCamera, "P", "print the camera to the terminal"},
    {T::Key, 'h', 0, Action::Host, kHostHelp, "H, F1", "show or hide this help"},
    {T::Key, kKeyF1, 0, Action::Host, kHostHelp, nullptr, nullptr},
    {T::Key, kKeyEscape, 0, Action::Host, kHostEscape, "Esc", "close the help, else quit"},
};

// The help text of the auto-rotate row states this number too, so the two have to change together.
constexpr float kAutoRotateDegreesPerSecond = 20.0f;
// A band smaller than this each way is a click, not a rectangle.
constexpr float kSmallestBand = 2.0f;
// Centroid and ApplyPair are written for exactly two fingers; a third one is turned away in
// TouchDown.
constexpr int kMaxTouches = 2;

// Floor, not a plain cast, keeps pixels evenly spaced left of and above the view: -0.5 becomes -1,
// where a cast would give 0.
LONG PixelOf(float f) { return static_cast<LONG>(std::floor(f)); }

// One finger on the view. The down position stays fixed for the tap test, while x and y advance as
// movement is used up.
struct Touch {
    int iId = -1;
    float x = 0.0f, y = 0.0f;
    float downX = 0.0f, downY = 0.0f;
    double dDownTime = 0.0;
    // Stays set until the finger lifts, so a finger that wanders off and returns to its starting
    // point is still no tap.
    bool bMoved = false;
};

}  // namespace

// Holds the state of one mouse drag and of up to two touches, and turns pointer events into calls
// on the component. The mouse side runs from MouseDown through MouseMove to MouseUp, with m_drag
// telling whether a drag is under way. The touch side orbits with one finger and pans and zooms
// with two. Both sides refuse to start without m_v, which is why the move and release code uses it
// unchecked.
class InputMap::Impl {
public:
    // The query results are dropped because an interface may be absent; the code that needs the
    // later ones tests the pointer first and skips the action.
    Impl(IUnknown* pVantor, CameraHost* pHost, std::vector<Binding> bindings, InputSettings settings)
        : m_pHost(pHost), m_bindings(std::move(bindings)), m_settings(settings) {
        if (pVantor) {
            (void)QueryTo(pVantor, m_v);
            (void)QueryTo(pVantor, m_v3);
            (void)QueryTo(pVantor, m_v4);
            (void)QueryTo(pVantor, m_utils);
        }
        // The setting can switch inertia on, but a false value leaves the component's own state as
        // it is.
        if (m_v4 && m_settings.bTouchInertia) (void)m_v4->SetInertiaEnabled(1);
    }

    // A host's camera size takes precedence over the size from SetViewport. The floor of 1
    // protects the divisions that turn pixels into fractions of the view.
    float Width() const {
        const LONG w = m_pHost ? m_pHost->CurrentCamera().lWidth : m_lWidth;
        return static_cast<float>(w > 0 ? w : 1);
    }
    float Height() const {
        const LONG h = m_pHost ? m_pHost->CurrentCamera().lHeight : m_lHeight;
        return static_cast<float>(h > 0 ? h : 1);
    }
    // Axis 2 stands when the navigation interface is absent.
    INT UpAxis() const {
        INT i = 2;
        if (m_utils) (void)m_utils->GetCurrentUpAxis(&i);
        return i;
    }

    // Modifiers must match exactly, so in the default table ctrl+shift+left drag finds nothing.
    // With duplicate rows the first one wins. The pointer refers into m_bindings and lasts as long
    // as that vector is left unchanged.
    const Binding* Find(T trigger, int iCode, unsigned modifiers) const {
        for (const Binding& b : m_bindings)
            if (b.trigger == trigger && b.iCode == iCode && b.modifiers == modifiers) return &b;
        return nullptr;
    }

    // ---- mouse ------------------------------------------------------------------
    void MouseDown(int iId, Button button, unsigned modifiers, float x, float y) {
        // A second button pressed during a drag is ignored, so the first drag keeps its action,
        // pointer id and origin.
        if (m_drag != Action::None || !m_v) return;
        const Binding* b = Find(T::Drag, static_cast<int>(button), modifiers);
        if (!b) return;
        m_iMouse = iId;
        m_drag = b->action;
        m_originX = m_lastX = x;
        m_originY = m_lastY = y;
        m_lBandX = PixelOf(x);
        m_lBandY = PixelOf(y);
        (void)m_v->MotionStarting();
        // The gesture opened here is closed in MouseUp under the same IsGesture test. A band drag
        // opens none, since the view stays put until the release.
        if (IsGesture(m_drag) && m_v4) (void)m_v4->BeginGesture();
    }
    void MouseMove(float x, float y) {
        // Movement is measured from the previous event and as a fraction of the view: 100 pixels
        // across a view 800 wide give 0.125.
        const float dx = (x - m_lastX) / Width(), dy = (y - m_lastY) / Height();
        m_lastX = x;
        m_lastY = y;
        switch (m_drag) {
        case Action::Orbit:
            if (m_v4) (void)m_v4->Orbit(dx, dy);
            break;
        case Action::Pan: (void)m_v->Pan(dx, dy); break;
        // Screen y grows downward, so dragging up makes dy negative and the zoom amount positive:
        // a quarter of the height upward gives 0.5.
        case Action::Zoom: (void)m_v->Zoom(-2.0f * dy); break;
        case Action::ZoomBand:
            if (m_pHost) m_pHost->SetBand(m_originX, m_originY, x, y);
            // The call takes the fixed corner, the corner drawn last and the new one. The stored
            // corner is therefore updated after the call, not before.
            if (m_hBandWindow) {
                (void)m_v->ZoomArea(m_hBandWindow, PixelOf(m_originX), PixelOf(m_originY), m_lBandX, m_lBandY, PixelOf(x), PixelOf(y));
                m_lBandX = PixelOf(x);
                m_lBandY = PixelOf(y);
            }
            break;
        default: break;
        }
    }
    void MouseUp(bool bCancelled) {
        // The drag state is cleared before any outside call, so a host that asks Dragging() from
        // within ClearBand already gets None.
        const Action drag = m_drag;
        m_drag = Action::None;
        m_iMouse = -1;
        // This runs on a cancel as well, so that a gesture begun in MouseDown does not stay open.
        if (IsGesture(drag) && m_v4) (void)m_v4->EndGesture();
        if (drag != Action::ZoomBand) return;
        if (m_pHost) m_pHost->ClearBand();
        // The erase needs the corner of the last drawing, which is why m_lBandX and m_lBandY are
        // kept apart from m_lastX and m_lastY.
        if (m_hBandWindow) (void)m_v->ZoomAreaErase(m_hBandWindow, PixelOf(m_originX), PixelOf(m_originY), m_lBandX, m_lBandY);
        // The band may be dragged in any direction; sorting the corners gives a proper rectangle
        // even when the release lies above and left of the press.
        const float left = std::min(m_originX, m_lastX), right = std::max(m_originX, m_lastX);
        const float top = std::min(m_originY, m_lastY), bottom = std::max(m_originY, m_lastY);
        // Both sides have to exceed the limit: a band 300 wide and 2 high is dropped. A cancelled
        // drag gets this far too, so that its band is removed from the screen.
        if (bCancelled || !(right - left > kSmallestBand) || !(bottom - top > kSmallestBand)) return;
        const float w = Width(), h = Height();
        // Edges go in as fractions in the order top, left, bottom, right. In an 800 by 600 view a
        // band from (200,150) to (600,450) becomes 0.25, 0.25, 0.75, 0.75. A negative iBandZoomAt
        // selects the plain call.
        if (m_settings.iBandZoomAt >= 0)
            (void)m_v->ZoomWindowExt(top / h, left / w, bottom / h, right / w, m_settings.iBandZoomAt);
        else
            (void)m_v->ZoomWindow(top / h, left / w, bottom / h, right / w);
    }

    // ---- touch ------------------------------------------------------------------
    Touch* FindTouch(int iId) {
        // Slots from m_nTouches on may hold fingers already lifted, so the search stops there. The
        // pointer returned is good until the next TouchUp, which moves entries.
        for (int i = 0; i < m_nTouches; ++i)
            if (m_touches[i].iId == iId) return &m_touches[i];
        return nullptr;
    }
    // Reads both slots without checking the count, so it may be called with two fingers down and
    // not otherwise.
    void Centroid(float* pX, float* pY, float* pSpread) const {
        const Touch& a = m_touches[0];
        const Touch& b = m_touches[1];
        *pX = 0.5f * (a.x + b.x);
        *pY = 0.5f * (a.y + b.y);
        *pSpread = std::hypot(a.x - b.x, a.y - b.y);
    }
    void TouchDown(int iId, float x, float y, double dTime) {
        // An id that is already down is ignored, as a repeated press would fill both slots with
        // one finger.
        if (m_nTouches >= kMaxTouches || FindTouch(iId) || !m_v) return;
        Touch& t = m_touches[m_nTouches++];
        t = Touch{iId, x, y, x, y, dTime, false};
        if (m_nTouches == 1) {
            // The first finger opens the gesture and a second one joins it, so whatever the hand
            // does until the last finger lifts is one gesture.
            m_bTapCandidate = true;
            (void)m_v->MotionStarting();
            if (m_v4) (void)m_v4->BeginGesture();
        } else {
            // A second finger rules out a tap for the rest of the gesture, even after it lifts
            // again.
            m_bTapCandidate = false;
            m_bPending[0] = m_bPending[1] = false;
            // The pair's starting centre and spread are taken from where the fingers are now, so
            // putting down the second finger moves nothing by itself.
            Centroid(&m_centreX, &m_centreY, &m_spread);
        }
    }
    void TouchMove(Touch& t, float x, float y) {
        if (m_nTouches == 1) {
            // Within the tap distance the finger turns nothing; past it, the whole way counts.
            if (!t.bMoved && std::hypot(x - t.downX, y - t.downY) <= m_settings.fTapPixels) return;
            t.bMoved = true;
            // While the finger is within the tap distance x and y are not updated. With a limit of
            // 10, moves to 6 and then 12 pixels away give a single Orbit of 12.
            const float dx = x - t.x, dy = y - t.y;
            t.x = x;
            t.y = y;
            if (m_v4 && (dx != 0.0f || dy != 0.0f)) (void)m_v4->Orbit(dx / Width(), dy / Height());
            return;
        }
        // Windows report the fingers one at a time: the pair is applied once both
        // have reported, or when one reports again while the other held still,
        // so that a move of both is one step (a pinch about a still centroid
        // zooms about one pixel and pans nothing).
        const int k = static_cast<int>(&t - m_touches);
        // This finger has an unapplied move, so the other one held still. That move is applied
        // before the new position replaces it.
        if (m_bPending[k]) ApplyPair();
        t.x = x;
        t.y = y;
        t.bMoved = true;
        m_bPending[k] = true;
        if (m_bPending[0] && m_bPending[1]) ApplyPair();
    }
    void ApplyPair() {
        // The flags are cleared before the count is checked, so no pending move outlives this
        // call.
        m_bPending[0] = m_bPending[1] = false;
        if (m_nTouches != 2) return;
        float cx, cy, spread;
        Centroid(&cx, &cy, &spread);
        // The pan first brings the point under the old centroid to the new one; the
        // zoom about the new centroid then keeps it there.
        if (cx != m_centreX || cy != m_centreY) (void)m_v->Pan((cx - m_centreX) / Width(), (cy - m_centreY) / Height());
        // Fingers going from 100 to 150 pixels apart zoom by 1.5. A spread of zero on either side
        // is skipped, as it would give a division by zero or a factor of zero.
        if (m_v4 && m_spread > 0.0f && spread > 0.0f && spread != m_spread)
            (void)m_v4->ZoomToPixel(PixelOf(cx), PixelOf(cy), spread / m_spread);
        // The baseline advances even when the pan or zoom was skipped, so the next step is
        // measured from the present positions.
        m_centreX = cx;
        m_centreY = cy;
        m_spread = spread;
    }
    void TouchUp(int iId, bool bCancelled, double dTime) {
        Touch* t = FindTouch(iId);
        if (!t) return;
        // A move still waiting for its partner is applied while both slots are filled; after the
        // removal below there is no pair left to apply.
        if (m_bPending[0] || m_bPending[1]) ApplyPair();
        // Copied because the next line fills this slot with the last finger, after which t no
        // longer describes the one that lifted.
        const Touch lifted = *t;
        *t = m_touches[--m_nTouches];
        if (m_nTouches == 1) {
            // Back to orbiting with the finger left, from where it is.
            m_touches[0].bMoved = true;
            return;
        }
        if (m_nTouches != 0) return;
        // Closed before the tap handling, so a Seek from a double tap falls outside this gesture.
        if (m_v4) (void)m_v4->EndGesture();
        const bool bTap = m_bTapCandidate && !lifted.bMoved && !bCancelled;
        m_bTapCandidate = false;
        // Anything other than a tap also forgets an earlier one: tap, drag, tap is not a double
        // tap.
        if (!bTap) {
            m_bLastTap = false;
            return;
        }
        if (m_bLastTap && dTime - m_dLastTapTime <= m_settings.dDoubleTapSeconds &&
            std::hypot(lifted.x - m_lastTapX, lifted.y - m_lastTapY) <= m_settings.fDoubleTapPixels) {
            // The stored tap is used up, so a third quick tap starts a new pair and does not seek
            // again.
            m_bLastTap = false;
            float p[3];
            (void)m_v->Seek(PixelOf(lifted.x), PixelOf(lifted.y), 0.5f, 0, p);
            return;
        }
        m_bLastTap = true;
        m_dLastTapTime = dTime;
        m_lastTapX = lifted.x;
        m_lastTapY = lifted.y;
    }

    // ---- keys -------------------------------------------------------------------
    void Perform(const Binding& b) {
        LONG l = 0;
        INT i = 0;
        float f = 0.0f;
        switch (b.action) {
        case Action::ViewAll: (void)m_v->ViewAll(); break;
        case Action::GoHome:
            if (m_v4) (void)m_v4->GoHome();
            break;
        case Action::SetHome:
            if (m_v4) (void)m_v4->SetHomeView();
            break;
        case Action::ToggleOrbitStyle:
            // Style 0 becomes 1, and every other value goes back to 0.
            if (m_v4 && SUCCEEDED(m_v4->GetOrbitStyle(&i))) (void)m_v4->SetOrbitStyle(i == 0 ? 1 : 0);
            break;
        case Action::ToggleInertia:
            if (m_v4 && SUCCEEDED(m_v4->GetInertiaEnabled(&l))) (void)m_v4->SetInertiaEnabled(l ? 0 : 1);
            break;
        case Action::ToggleAutoRotate:
            if (m_v4 && SUCCEEDED(m_v4->GetAutoRotateSpeed(&f)))
                (void)m_v4->SetAutoRotateSpeed(f != 0.0f ? 0.0f : kAutoRotateDegreesPerSecond);
            break;
        // The rows for keys 1 to 6 carry 0 to 5 in iParam, which is passed on as the direction.
        case Action::AlignView: (void)m_v->AlignView(b.iParam); break;
        case Action::Level: (void)m_v->Level(UpAxis(), 1, 1); break;
        case Action::UndoRoll: (void)m_v->UndoRoll(UpAxis()); break;
        case Action::ToggleCrosshair:
            if (SUCCEEDED(m_v->GetCrosshairsEnabled(&l))) (void)m_v->SetCrosshairsEnabled(l ? 0 : 1);
            break;
        case Action::TogglePivot:
            if (m_v4 && SUCCEEDED(m_v4->GetPivotIndicatorEnabled(&l))) (void)m_v4->SetPivotIndicatorEnabled(l ? 0 : 1);
            break;
        case Action::ToggleTransitions:
            if (SUCCEEDED(m_v->GetInterpolateCameraEnabled(&l))) (void)m_v->SetInterpolateCameraEnabled(l ? 0 : 1);
            break;
        case Action::RecordView:
            if (m_v3) (void)m_v3->SetSequenceView();
            break;
        case Action::PreviousView:
            if (m_v3) (void)m_v3->PreviousView();
            break;
        case Action::NextView:
            if (m_v3) (void)m_v3->NextView();
            break;
        // Host rows end up here and do nothing; the caller of Key receives the binding and carries
        // out its command.
        default: break;
        }
    }

    // MouseDown and MouseUp both rely on this test, so each BeginGesture has its EndGesture.
    static bool IsGesture(Action a) { return a == Action::Orbit || a == Action::Pan || a == Action::Zoom; }

    // Not owned, and may be null; it must outlive this object when given.
    CameraHost* m_pHost;
    std::vector<Binding> m_bindings;
    InputSettings m_settings;
    ComPtr<IVantor> m_v;
    ComPtr<IVantor3> m_v3;
    ComPtr<IVantor4> m_v4;
    ComPtr<INavUtils> m_utils;
    // Used when there is no host to ask for the size.
    LONG m_lWidth = 1;
    LONG m_lHeight = 1;

    // While this is null the component draws no band and the host alone shows it.
    HWND m_hBandWindow = nullptr;
    LONG m_lBandX = 0, m_lBandY = 0;  // the band's corner as the component drew it last
    // None means no mouse drag is under way; the pointer id and the origin below have meaning only
    // during one.
    Action m_drag = Action::None;
    int m_iMouse = -1;
    float m_originX = 0.0f, m_originY = 0.0f, m_lastX = 0.0f, m_lastY = 0.0f;

    // The fingers that are down fill the front of the array without gaps, which the code for one
    // finger relies on when it uses slot 0.
    Touch m_touches[kMaxTouches];
    int m_nTouches = 0;
    bool m_bPending[kMaxTouches] = {false, false};  // moved since the pair was last applied
    // Centre and spread at the last applied step, against which ApplyPair measures the next.
    float m_centreX = 0.0f, m_centreY = 0.0f, m_spread = 0.0f;
    bool m_bTapCandidate = false;
    bool m_bLastTap = false;
    double m_dLastTapTime = 0.0;
    float m_lastTapX = 0.0f, m_lastTapY = 0.0f;
};

const std::vector<Binding>& DefaultBindings() {
    // Built on the first call and kept, so the reference stays good for callers that hold on to
    // it.
    static const std::vector<Binding> table(std::begin(kDefaultBindings), std::end(kDefaultBindings));
    return table;
}

std::string BindingsText(const std::vector<Binding>& bindings) {
    std::string out;
    for (const Binding& b : bindings) {
        // Rows without a key text are further triggers of an entry already listed, such as the
        // keys 2 to 6 after "1 to 6".
        if (!b.keys) continue;
        // Longer lines are cut, newline included. With a key text of up to 28 characters there is
        // room for a description of 167.
        char line[200];
        std::snprintf(line, sizeof line, "  %-28s %s\n", b.keys, b.description ? b.description : "");
        out += line;
    }
    return out;
}

InputMap::InputMap(IUnknown* pVantor, CameraHost* pHost, std::vector<Binding> bindings, InputSettings settings)
    : m_pImpl(new Impl(pVantor, pHost, std::move(bindings), settings)) {}

InputMap::~InputMap() { delete m_pImpl; }

// Has no effect on the scaling when a host was given, since Width and Height then ask its camera.
void InputMap::SetViewport(LONG lWidth, LONG lHeight) {
    m_pImpl->m_lWidth = lWidth;
    m_pImpl->m_lHeight = lHeight;
}

void InputMap::SetBandWindow(HWND hWnd) { m_pImpl->m_hBandWindow = hWnd; }

void InputMap::PointerDown(int iId, PointerKind kind, Button button, unsigned modifiers, float x, float y, double dTime) {
    // A NaN or infinity is stopped here, before it can settle in the stored positions and spoil
    // later differences.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (kind == PointerKind::Touch)
        m_pImpl->TouchDown(iId, x, y, dTime);
    else
        m_pImpl->MouseDown(iId, button, modifiers, x, y);
}

void InputMap::PointerMove(int iId, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Touches are looked up first, then the mouse. Ids that belong to neither, such as a third
    // finger's, fall through without effect.
    if (Touch* t = m_pImpl->FindTouch(iId)) return m_pImpl->TouchMove(*t, x, y);
    if (iId == m_pImpl->m_iMouse && m_pImpl->m_drag != Action::None) m_pImpl->MouseMove(x, y);
}

void InputMap::PointerUp(int iId, float x, float y, double dTime) {
    if (m_pImpl->FindTouch(iId)) {
        // The release position counts as a last move, so a jump past the tap distance at the
        // release still makes it a drag. If the position is not finite the move is dropped but the
        // finger is lifted all the same.
        PointerMove(iId, x, y);
        return m_pImpl->TouchUp(iId, false, dTime);
    }
    if (iId != m_pImpl->m_iMouse || m_pImpl->m_drag == Action::None) return;
    PointerMove(iId, x, y);
    m_pImpl->MouseUp(false);
}

void InputMap::PointerCancel(int iId) {
    // The time of 0.0 is not looked at, because a cancelled touch cannot count as a tap.
    if (m_pImpl->FindTouch(iId)) return m_pImpl->TouchUp(iId, true, 0.0);
    if (iId == m_pImpl->m_iMouse && m_pImpl->m_drag != Action::None) m_pImpl->MouseUp(true);
}

void InputMap::Wheel(float x, float y, float fNotches, unsigned modifiers) {
    Impl& m = *m_pImpl;
    if (!m.m_v4 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(fNotches) || fNotches == 0.0f) return;
    const Binding* b = m.Find(T::Wheel, 0, modifiers);
    if (!b || b->action != Action::ZoomToPointer) return;
    (void)m.m_v->MotionStarting();
    // Scrolling back uses the inverse factor, so one notch each way multiplies out to the original
    // scale. The factor in the settings must not be zero.
    const float f = fNotches > 0.0f ? m.m_settings.fWheelFactor : 1.0f / m.m_settings.fWheelFactor;
    float rest = std::fabs(fNotches);
    // Whole notches one call each, as a wheel's clicks; a fraction as its power.
    for (int n = 0; rest >= 1.0f && n < 1000; ++n, rest -= 1.0f) (void)m.m_v4->ZoomToPixel(PixelOf(x), PixelOf(y), f);
    // With a factor of 1.1, 2.5 notches make two calls with 1.1 and one with 1.1 to the power 0.5,
    // about 1.049. Beyond 1000 notches the remainder goes into this one call, which bounds the
    // loop.
    if (rest > 0.0f) (void)m.m_v4->ZoomToPixel(PixelOf(x), PixelOf(y), std::pow(f, rest));
}

HRESULT InputMap::DoubleClick(Button button, unsigned modifiers, float x, float y) {
    Impl& m = *m_pImpl;
    if (!m.m_v) return E_FAIL;
    if (!std::isfinite(x) || !std::isfinite(y)) return E_INVALIDARG;
    const Binding* b = m.Find(T::DoubleClick, static_cast<int>(button), modifiers);
    // S_FALSE tells the caller that no row applied. It passes SUCCEEDED, so a caller that needs to
    // know whether a seek was made has to compare with S_OK.
    if (!b || (b->action != Action::Seek && b->action != Action::SeekAligned)) return S_FALSE;
    float p[3];
    return m.m_v->Seek(PixelOf(x), PixelOf(y), 0.5f, b->action == Action::SeekAligned ? 1 : 0, p);
}

const Binding* InputMap::Find(int iKey, unsigned modifiers) const {
    // Letters are stored in lower case in the table, so a key code of 'W' is folded to 'w' before
    // the search.
    if (iKey >= 'A' && iKey <= 'Z') iKey += 'a' - 'A';
    const Binding* b = m_pImpl->Find(T::Key, iKey, modifiers);
    // A key with no row for its modifiers falls back to the plain one: shift+W still walks, while
    // shift+Home has its own row and does not go home.
    return b ? b : m_pImpl->Find(T::Key, iKey, 0);
}

const Binding* InputMap::Key(int iKey, unsigned modifiers) {
    const Binding* b = Find(iKey, modifiers);
    // The binding is returned even without a component, so host commands still reach the caller.
    if (b && m_pImpl->m_v) m_pImpl->Perform(*b);
    return b;
}

// Reports the mouse only; a touch gesture leaves this at None.
Action InputMap::Dragging() const { return m_pImpl->m_drag; }

const std::vector<Binding>& InputMap::Bindings() const { return m_pImpl->m_bindings; }

}  // namespace kit
}  // namespace vantor
