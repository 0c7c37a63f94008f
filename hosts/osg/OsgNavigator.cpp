/*
 * Turns OSG window events into camera calls on the Vantor component and walks the camera while
 * keys are held. handle() converts coordinates and modifiers, feeds pointer events to the kit's
 * InputMap and sends key presses to OnKey, which looks the key up in the same bindings table that
 * the help text is built from. The resulting calls pass through Post, so on one clock they run
 * inside handle() and on the other they wait in m_pending until RunPending, which must then be
 * called once per frame. RunPending finishes with Held, which reads the set of pressed keys that
 * handle() maintains. The mode flags are shared by OnKey, Held and the posted calls, and m_bDirty
 * tells the loop that another frame is due.
 */
#include "osg/OsgNavigator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using vantor::ComPtr;

namespace osghost {
namespace {

// Handed to the terrain interface as its height above ground. The message OnKey prints for terrain
// following spells out 1.7 m as well, so change both together.
constexpr float kEyeHeight = 1.7f;
// The wheel's zoom per notch, as in vantor-demo view.
constexpr float kWheelFactor = 1.2f;
// Compared with event times in handle(), which also requires the two presses to lie within 4
// pixels of each other in x and in y.
constexpr double kDoubleClickSeconds = 0.4;

// The table's rows, but where this handler does otherwise: it keeps no
// bookmark file and prints its help instead of overlaying it.
const NavBinding kOwnActions[] = {
    {"B", "print the view as a bookmark and keep it (GetBookmark)"},
    {"J", "go to the bookmark kept last (GoToBookmark)"},
    {"H, F1", "print this help"},
    {"Esc", "quit"},
};

using GA = osgGA::GUIEventAdapter;

// OSG's key codes as the kit's: letters, digits and punctuation are the same.
int KitKeyOf(int key) {
    // The navigation keys have OSG codes outside the ASCII range, so each needs its own case
    // before the kit's table can be searched for it.
    switch (key) {
    case GA::KEY_Escape: return vantor::kit::kKeyEscape;
    case GA::KEY_Home: return vantor::kit::kKeyHome;
    case GA::KEY_Page_Up: return vantor::kit::kKeyPageUp;
    case GA::KEY_Page_Down: return vantor::kit::kKeyPageDown;
    case GA::KEY_Left: return vantor::kit::kKeyLeft;
    case GA::KEY_Right: return vantor::kit::kKeyRight;
    case GA::KEY_Up: return vantor::kit::kKeyUp;
    case GA::KEY_Down: return vantor::kit::kKeyDown;
    case GA::KEY_F1: return vantor::kit::kKeyF1;
    // ASCII codes pass through unchanged, so 'w' (119) stays 119. Any other code without a case
    // above becomes -1.
    default: return key >= 0 && key < 128 ? key : -1;
    }
}

// Labels of the table's rows: the kit's actions, and the viewer's own (Action::Host rows) beside them.
constexpr int ActionLabel(vantor::kit::Action a) { return static_cast<int>(a); }
// The offset keeps host codes apart from the kit's action values, so OnKey can use one switch for
// both: host code 3 becomes label 1003. It has to stay constexpr to serve as a case label, and two
// used labels that met would fail to compile.
constexpr int HostLabel(int iCode) { return 1000 + iCode; }

}  // namespace

// Built on the first call and then shared. The rows hold plain pointers to the texts of the kit's
// table and of kOwnActions, so those strings must live as long as the program uses the rows.
const std::vector<NavBinding>& NavBindings() {
    static const std::vector<NavBinding> bindings = [] {
        std::vector<NavBinding> rows;
        // Rows without a key text are left out, so they work as bindings but do not show up in the
        // help.
        for (const vantor::kit::Binding& b : vantor::kit::DefaultBindings())
            if (b.keys) rows.push_back({b.keys, b.description});
        // An own text replaces the kit's only where the key texts match exactly. If the kit's
        // spelling changes, say from "H, F1" to "F1, H", the kit's description stays without any
        // error.
        for (NavBinding& row : rows)
            for (const NavBinding& own : kOwnActions)
                if (std::strcmp(row.keys, own.keys) == 0) row.action = own.action;
        return rows;
    }();
    return bindings;
}

std::string NavBindingsText() {
    std::string out;
    for (const NavBinding& b : NavBindings()) {
        // snprintf limits a row to 199 characters and the terminator; a longer one is cut at its
        // end, where the newline is.
        char line[200];
        std::snprintf(line, sizeof line, "  %-28s %s\n", b.keys, b.action ? b.action : "");
        out += line;
    }
    return out;
}

// Queries the optional interfaces once. One that is missing leaves its pointer null, and later
// code tests the pointer before using it, so the matching keys simply do nothing. The settings
// made here must agree with the initial flags in the header: turntable with m_bTrackball false,
// transitions on with m_bAnimate true.
CNavigator::CNavigator(COsgHost& host, IVantor2* pVantor, bool bPrintCamera)
    : m_host(host), m_v(pVantor), m_bPrintCamera(bPrintCamera) {
    (void)m_v.As(m_v3);
    (void)m_v.As(m_v4);
    INT iClock = 0;
    // m_v5 does double duty as the clock flag: it survives only if the mode can be read and is 1.
    // Post and PrintCamera test the pointer alone, so a clock changed after construction is not
    // noticed here.
    if (SUCCEEDED(m_v.As(m_v5)) && (FAILED(m_v5->GetClockMode(&iClock)) || iClock != 1)) m_v5.Reset();
    (void)m_v.As(m_utils);
    (void)m_v.As(m_terrain);
    float centre[3];
    if (m_utils) (void)m_utils->GetBBoxData(centre, &m_fSceneSize);
    // Written as a negation so that NaN is caught along with zero and negative sizes. WalkAmount
    // divides by this value.
    if (!(m_fSceneSize > 0.0f)) m_fSceneSize = 1.0f;
    // As vantor-demo view: walking moves eye and target together.
    (void)m_v->SetNavYawEnabled(0);
    // As vantor-demo view: a turntable about +Y, zoom to the pointer on the wheel.
    if (m_v4) (void)m_v4->SetOrbitStyle(1);
    if (m_v4) (void)m_v4->SetOrbitUpAxis(2);
    (void)m_v->SetInterpolateCameraEnabled(1);
    (void)m_v->SetInterpolateCameraTime(0.6f);
    (void)m_v->SetCollisionMinDistance(1.0f);
    if (m_terrain) (void)m_terrain->SetAboveHeight(kEyeHeight);
    // As vantor-demo view: the band zooms at the nearest surface in it (type 5);
    // inertia follows the I key.
    vantor::kit::InputSettings input;
    input.fWheelFactor = kWheelFactor;
    input.bTouchInertia = false;
    input.iBandZoomAt = 5;
    // Uses the same table as NavBindings, so help and behaviour agree. The map gets a raw pointer
    // to the component; m_pInput is declared after m_v in the class and is therefore destroyed
    // before that reference is released.
    m_pInput = std::make_unique<vantor::kit::InputMap>(m_v.Get(), nullptr, vantor::kit::DefaultBindings(), input);
}

CNavigator::~CNavigator() = default;

// The result stays 2 when the utility interface is missing or the call leaves the value alone;
// this matches the axis given to SetOrbitUpAxis in the constructor.
INT CNavigator::UpAxis() const {
    INT i = 2;
    if (m_utils) (void)m_utils->GetCurrentUpAxis(&i);
    return i;
}

// Converts a distance into the amount Navigate and Fly take, by solving d / size = 1 - 1 / (1 +
// 2f) for f. With a scene size of 100 and a step of 0.6, 1 / 0.994 - 1 is about 0.00604, and half
// of it gives 0.00302. For small steps this is close to d / (2 * size).
float CNavigator::WalkAmount(double dMetres) const {
    return static_cast<float>(0.5 * (1.0 / (1.0 - dMetres / m_fSceneSize) - 1.0));
}

// A reason given while the camera is still moving is remembered and printed later, when a call
// finds the animation over. Only the pointer is kept, so the text must outlive the animation; the
// callers here pass string literals. Without m_v5 the animation flag stays 0 and the line is
// printed at once.
void CNavigator::PrintCamera(const char* why) {
    if (!m_bPrintCamera) return;
    auto print = [this](const char* pszWhy) {
        // The line of vantor-demo view's --print-camera.
        const CameraPose& p = m_host.Pose();
        const osg::Vec3d u = camera::Axes(p).up;
        std::printf("camera %s eye %.4f %.4f %.4f target %.4f %.4f %.4f up %.4f %.4f %.4f distance %.4f\n", pszWhy, p.eye.x(),
                    p.eye.y(), p.eye.z(), p.target.x(), p.target.y(), p.target.z(), u.x(), u.y(), u.z(), (p.target - p.eye).length());
    };
    LONG bAnimating = 0;
    if (m_v5) (void)m_v5->IsAnimating(&bAnimating);
    // A new reason flushes the waiting one first, with the pose as it is now. If "wheel" comes
    // while "seek" is still moving, the seek line is printed mid-way and "wheel" takes its place
    // as the one waiting.
    if (m_pszPendingPrint && (why || !bAnimating)) {
        print(m_pszPendingPrint);
        m_pszPendingPrint = nullptr;
    }
    if (why && bAnimating) m_pszPendingPrint = why;
    else if (why) print(why);
    std::fflush(stdout);
}

// Asks for the height correction at the centre of the view and applies it to the pose. If the
// query fails the pose is left untouched.
void CNavigator::FollowTerrain() {
    if (!m_bTerrain || !m_terrain) return;
    float adjust = 0.0f;
    if (FAILED(m_terrain->Update(m_host.Width() / 2, m_host.Height() / 2, &adjust))) return;
    CameraPose p = m_host.Pose();
    // Eye and target move by the same amount, so the viewing direction and the distance between
    // them do not change.
    p.eye.y() += adjust;
    p.target.y() += adjust;
    (void)m_host.SetPose(p);
}

// Returns true for input it has used and false for what other handlers should still see, such as
// resizing and closing. The posted calls capture plain values rather than the event, because they
// may run after the event is gone.
bool CNavigator::handle(const GA& ea, osgGA::GUIActionAdapter&) {
    const LONG w = m_host.Width(), h = m_host.Height();
    // Pixels from the top left, inside the view.
    const int x = std::max(0, std::min<int>(static_cast<int>(ea.getX() - ea.getXmin()), w - 1));
    // The kit counts y downwards, so an upward window is flipped: with a top of 600, an event at
    // 590 becomes 10.
    const int yRaw = ea.getMouseYOrientation() == GA::Y_INCREASING_UPWARDS ? static_cast<int>(ea.getYmax() - ea.getY())
                                                                             : static_cast<int>(ea.getY() - ea.getYmin());
    // The lower bound is applied last, so a view of height 0 gives 0 rather than -1.
    const int y = std::max(0, std::min<int>(yRaw, h - 1));
    const int mod = ea.getModKeyMask();
    const bool bCtrl = (mod & GA::MODKEY_CTRL) != 0, bShift = (mod & GA::MODKEY_SHIFT) != 0;
    const unsigned mods = (bShift ? vantor::kit::kModShift : 0u) | (bCtrl ? vantor::kit::kModCtrl : 0u) |
                          ((mod & GA::MODKEY_ALT) ? vantor::kit::kModAlt : 0u);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Touch: every finger of the event to the kit (one orbits, two pinch and pan,
    // a double tap seeks), in pixels from the top left as the mouse.
    if (ea.isMultiTouchEvent() && ea.getTouchData() &&
        (ea.getEventType() == GA::PUSH || ea.getEventType() == GA::DRAG || ea.getEventType() == GA::RELEASE)) {
        // Touch events return before the switch below, so they change neither m_bPressed nor the
        // record of the last left press. They are forwarded with no button and no modifiers.
        const double t = ea.getTime();
        for (const GA::TouchData::TouchPoint& tp : *ea.getTouchData()) {
            const float tx = tp.x - ea.getXmin();
            const float ty = ea.getMouseYOrientation() == GA::Y_INCREASING_UPWARDS ? ea.getYmax() - tp.y : tp.y - ea.getYmin();
            // Dropping the top bit keeps the id non-negative as an int; the same finger gets the
            // same id in all its phases.
            const int id = static_cast<int>(tp.id & 0x7fffffffu);
            switch (tp.phase) {
            case GA::TOUCH_BEGAN:
                Post([this, id, tx, ty, w, h, t] {
                    (void)m_v->SetAccelEnabled(0);
                    m_pInput->SetViewport(w, h);
                    m_pInput->PointerDown(id, vantor::kit::PointerKind::Touch, vantor::kit::Button::None, 0, tx, ty, t);
                });
                break;
            case GA::TOUCH_MOVED: Post([this, id, tx, ty] { m_pInput->PointerMove(id, tx, ty); }); break;
            case GA::TOUCH_ENDED: Post([this, id, tx, ty, t] { m_pInput->PointerUp(id, tx, ty, t); }); break;
            default: break;
            }
        }
        m_bDirty = true;
        return true;
    }
    switch (ea.getEventType()) {
    case GA::DOUBLECLICK:
        if (ea.getButton() != GA::LEFT_MOUSE_BUTTON) return false;
        // Forgetting the earlier press keeps the next one from counting as a second half. With
        // m_bPressed cleared, movement before the release is not forwarded as a drag.
        m_dLastLeftPress = -1.0;
        m_bPressed = false;
        Seek(x, y, bCtrl);
        return true;
    case GA::PUSH: {
        const int button = ea.getButton();
        // A second left press soon after the first, at the same place, is a
        // double-click whether or not the window reports one (OSG's X11 window under
        // Xvfb reported none).
        if (button == GA::LEFT_MOUSE_BUTTON && m_dLastLeftPress >= 0.0 && ea.getTime() - m_dLastLeftPress < kDoubleClickSeconds &&
            std::abs(x - m_iLastPressX) <= 4 && std::abs(y - m_iLastPressY) <= 4) {
            // A third quick press starts afresh: presses at 10.0 s and 10.3 s seek, and one at
            // 10.5 s is a first press again.
            m_dLastLeftPress = -1.0;
            m_bPressed = false;
            Seek(x, y, bCtrl);
            return true;
        }
        // Another button resets the time, so left, right, left in quick succession is not taken
        // for a double-click.
        m_dLastLeftPress = button == GA::LEFT_MOUSE_BUTTON ? ea.getTime() : -1.0;
        m_iLastPressX = x;
        m_iLastPressY = y;
        m_iLastX = x, m_iLastY = y;
        const vantor::kit::Button b = button == GA::LEFT_MOUSE_BUTTON     ? vantor::kit::Button::Left
                                      : button == GA::MIDDLE_MOUSE_BUTTON ? vantor::kit::Button::Middle
                                      : button == GA::RIGHT_MOUSE_BUTTON  ? vantor::kit::Button::Right
                                                                          : vantor::kit::Button::None;
        m_bPressed = true;
        const double t = ea.getTime();
        // Viewport and band window are refreshed before the press reaches the map, so the drag
        // that follows works with the current sizes. Acceleration goes off because Held may have
        // left it on; pointer motion should not be scaled by frame time.
        Post([this, b, mods, fx, fy, w, h, t] {
            (void)m_v->SetAccelEnabled(0);
            m_pInput->SetViewport(w, h);
            m_pInput->SetBandWindow(m_host.BandWindow());
            m_pInput->PointerDown(0, vantor::kit::PointerKind::Mouse, b, mods, fx, fy, t);
        });
        return true;
    }
    case GA::DRAG:
    case GA::MOVE: {
        if (m_bPressed) Post([this, fx, fy] { m_pInput->PointerMove(0, fx, fy); });
        // Remembered even without a button down, because switching the crosshair on places it at
        // the last pointer position.
        m_iLastX = x, m_iLastY = y;
        if (m_bCrosshair) Post([this, x, y] { (void)m_v->SetCrosshairPos(x, y); });
        if (m_bPressed || m_bCrosshair) m_bDirty = true;
        return m_bPressed;
    }
    case GA::RELEASE: {
        const double t = ea.getTime();
        Post([this, fx, fy, t] {
            // Read before PointerUp, so that it still describes the drag this release ends. A
            // plain click finds no drag and prints nothing.
            const vantor::kit::Action drag = m_pInput->Dragging();
            m_pInput->PointerUp(0, fx, fy, t);
            if (drag != vantor::kit::Action::None) PrintCamera("drag");
        });
        m_bPressed = false;
        m_bDirty = true;
        return true;
    }
    case GA::SCROLL: {
        const float f = ea.getScrollingMotion() == GA::SCROLL_UP ? 1.0f : ea.getScrollingMotion() == GA::SCROLL_DOWN ? -1.0f : 0.0f;
        // Horizontal and other scroll motions leave f at 0 and are passed on to other handlers.
        if (f == 0.0f) return false;
        Post([this, f, fx, fy] {
            (void)m_v->SetAccelEnabled(0);
            // One constant factor per notch, toward the point under the pointer.
            m_pInput->Wheel(fx, fy, f, 0);
            PrintCamera("wheel");
        });
        m_bDirty = true;
        return true;
    }
    case GA::KEYDOWN:
        // m_held both filters out repeats and supplies Held with the keys that are down, so OnKey
        // runs once per physical press.
        if (m_held.count(ea.getKey())) return true;  // auto-repeat
        m_held.insert(ea.getKey());
        m_iMod = mod;
        OnKey(ea.getKey(), mod);
        return true;
    case GA::KEYUP:
        m_held.erase(ea.getKey());
        // OSG reports letters by their character: a held W lifted with shift arrives as 'W'.
        if (ea.getKey() >= 'a' && ea.getKey() <= 'z') m_held.erase(ea.getKey() - 'a' + 'A');
        // The reverse case: a key pressed as 'W' with shift and lifted after shift arrives as 'w'.
        // An entry left in m_held would keep the camera walking.
        if (ea.getKey() >= 'A' && ea.getKey() <= 'Z') m_held.erase(ea.getKey() - 'A' + 'a');
        m_iMod = mod;
        return true;
    case GA::RESIZE:
        if (m_bCrosshair) Post([this] { (void)m_v->SetCrosshairPos(m_host.Width() / 2, m_host.Height() / 2); });
        // A drag begun in the old size is dropped, since its positions no longer fit the view.
        Post([this] { m_pInput->PointerCancel(0); });
        m_bPressed = false;
        m_bDirty = true;
        return false;
    case GA::CLOSE_WINDOW:
    case GA::QUIT_APPLICATION: m_bQuit = true; return false;
    default: return false;
    }
}

// Both double-click paths end here. bAlign, set by ctrl, is handed to the map as its ctrl
// modifier, and the viewport is set first because no PointerDown precedes this call.
void CNavigator::Seek(int x, int y, bool bAlign) {
    Post([this, x, y, bAlign] {
        (void)m_v->SetAccelEnabled(0);
        m_pInput->SetViewport(m_host.Width(), m_host.Height());
        const HRESULT hr = m_pInput->DoubleClick(vantor::kit::Button::Left, bAlign ? vantor::kit::kModCtrl : 0u,
                                                 static_cast<float>(x), static_cast<float>(y));
        if (FAILED(hr)) std::printf("nothing to seek to there\n");
        PrintCamera("seek");
    });
}

void CNavigator::Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
    if (m_onMessage) m_onMessage(text);
}

// Handles the one-time effect of a key press; continuous motion belongs to Held. Cases that break
// go on to the redraw and the camera print at the end, while those that return skip both.
void CNavigator::OnKey(int key, int mod) {
    if (key >= 'A' && key <= 'Z') key = key - 'A' + 'a';
    // The host kit's table says what the key does (ctrl+Z may come as a control character).
    unsigned mods = ((mod & GA::MODKEY_SHIFT) ? vantor::kit::kModShift : 0u) | ((mod & GA::MODKEY_CTRL) ? vantor::kit::kModCtrl : 0u) |
                    ((mod & GA::MODKEY_ALT) ? vantor::kit::kModAlt : 0u);
    // Control characters number the letters from 1, so 26 stands for Z; the ctrl bit is added in
    // case the event did not carry it.
    if (key == 26) key = 'z', mods |= vantor::kit::kModCtrl;
    const vantor::kit::Binding* row = m_pInput->Find(KitKeyOf(key), mods);
    if (!row) return;
    using vantor::kit::Action;
    auto say = [this](const char* text) { Say(text); };
    switch (row->action == Action::Host ? HostLabel(row->iParam) : ActionLabel(row->action)) {
    case HostLabel(vantor::kit::kHostEscape): m_bQuit = true; return;
    case ActionLabel(Action::ViewAll): Post([this] { (void)m_v->ViewAll(); }); break;
    case ActionLabel(Action::SetHome):
        if (m_v4) Post([this, say] { say(SUCCEEDED(m_v4->SetHomeView()) ? "home view stored" : "SetHomeView failed"); });
        break;
    case ActionLabel(Action::GoHome):
        if (m_v4) Post([this] { (void)m_v4->GoHome(); });
        break;
    case ActionLabel(Action::ToggleOrbitStyle):
        if (!m_v4) break;
        // The flag flips at once but the posted call reads it when it runs. With the pump clock,
        // two presses before RunPending make both calls send the final state, which is still the
        // right one.
        m_bTrackball = !m_bTrackball;
        Post([this] { (void)m_v4->SetOrbitStyle(m_bTrackball ? 0 : 1); });
        say(m_bTrackball ? "trackball orbit: drags turn about the view's axes" : "turntable orbit: the horizon stays level");
        break;
    case ActionLabel(Action::ToggleInertia):
        if (!m_v4) break;
        m_bInertia = !m_bInertia;
        Post([this] { (void)m_v4->SetInertiaEnabled(m_bInertia ? 1 : 0); });
        say(m_bInertia ? "inertia on: a flick keeps turning" : "inertia off");
        break;
    case ActionLabel(Action::ToggleAutoRotate):
        if (!m_v4) break;
        m_bAutoRotate = !m_bAutoRotate;
        Post([this] { (void)m_v4->SetAutoRotateSpeed(m_bAutoRotate ? 20.0f : 0.0f); });
        say(m_bAutoRotate ? "auto-rotate on: any input stops it" : "auto-rotate off");
        break;
    case ActionLabel(Action::AlignView): {
        const INT axis = row->iParam;
        Post([this, axis] { (void)m_v->AlignView(axis); });
        break;
    }
    case ActionLabel(Action::Level): Post([this] { (void)m_v->Level(UpAxis(), 1, 1); }); break;
    case ActionLabel(Action::UndoRoll): Post([this] { (void)m_v->UndoRoll(UpAxis()); }); break;
    case HostLabel(vantor::kit::kHostRoll):
        // In walk mode each press twists once by 5 in either direction. In fly mode Held rolls
        // continuously for the same keys, so nothing is done here.
        if (!m_bFly) {
            const float f = key == 'q' ? -5.0f : 5.0f;
            Post([this, f] {
                (void)m_v->SetAccelEnabled(0);
                (void)m_v->Twist(f);
            });
        }
        break;
    case HostLabel(vantor::kit::kHostFly):
        m_bFly = !m_bFly;
        say(m_bFly ? "fly mode: W/S forward and back, arrows and page up/down turn, Q/E roll" : "walk mode");
        break;
    case HostLabel(vantor::kit::kHostTerrain):
        m_bTerrain = !m_bTerrain;
        // Levels the view first and then corrects the height at once, instead of waiting for the
        // first walking step.
        if (m_bTerrain) Post([this] {
            (void)m_v->Level(UpAxis(), 1, 1);
            FollowTerrain();
        });
        say(m_bTerrain ? "terrain following on: the eye keeps 1.7 m above the ground" : "terrain following off");
        break;
    case HostLabel(vantor::kit::kHostCollision):
        m_bCollision = !m_bCollision;
        Post([this] { (void)m_v->SetCollisionDetectionEnabled(m_bCollision ? 1 : 0); });
        say(m_bCollision ? "collision detection on (1 m)" : "collision detection off");
        break;
    case HostLabel(vantor::kit::kHostAccel):
        // No call is made to the component here: Held sends the flag with each step, because
        // pointer input switches acceleration off in between.
        m_bAccel = !m_bAccel;
        say(m_bAccel ? "acceleration on: walking speed follows the frame time" : "acceleration off: a fixed step per frame");
        break;
    case ActionLabel(Action::ToggleCrosshair):
        m_bCrosshair = !m_bCrosshair;
        Post([this] {
            // The position is set before the crosshair is shown, so it does not appear at an old
            // place first.
            if (m_bCrosshair) (void)m_v->SetCrosshairPos(m_iLastX, m_iLastY);
            (void)m_v->SetCrosshairsEnabled(m_bCrosshair ? 1 : 0);
        });
        break;
    case ActionLabel(Action::RecordView):
        Post([this] {
            const HRESULT hr = m_v3 ? m_v3->SetSequenceView() : E_FAIL;
            INT n = 0;
            if (m_v3) (void)m_v3->NumSequenceViews(&n);
            // The failure text has no placeholder, so printf ignores the extra argument n. A
            // missing m_v3 is reported through the same path as E_FAIL.
            std::printf(FAILED(hr) ? "SetSequenceView failed\n" : "recorded view %d\n", n);
            std::fflush(stdout);
        });
        break;
    case ActionLabel(Action::TogglePivot):
        Post([this] {
            // The state is read back from the component rather than kept in a flag here; if the
            // query leaves b at 0, the indicator is switched on.
            LONG b = 0;
            if (!m_v4) return;
            (void)m_v4->GetPivotIndicatorEnabled(&b);
            (void)m_v4->SetPivotIndicatorEnabled(b ? 0 : 1);
        });
        break;
    case HostLabel(vantor::kit::kHostSaveBookmark):
        Post([this] {
            // The first call, with no buffer, asks for the size and the second fills the text. An
            // empty or failed answer returns early and keeps the bookmark stored before.
            LONG n = 0;
            if (!m_v4) return;
            (void)m_v4->GetBookmark(0, nullptr, &n);
            if (n <= 0) return;
            std::string text(static_cast<size_t>(n), '\0');
            if (FAILED(m_v4->GetBookmark(n, &text[0], &n))) return;
            // The count includes the terminating null, so a size of 41 leaves 40 characters.
            text.resize(static_cast<size_t>(n - 1));
            m_bookmark = text;
            std::printf("bookmark %s\n", text.c_str());
            std::fflush(stdout);
        });
        break;
    case HostLabel(vantor::kit::kHostLoadBookmark): Post([this] { if (m_v4 && !m_bookmark.empty()) (void)m_v4->GoToBookmark(m_bookmark.c_str(), 1); }); break;
    case ActionLabel(Action::PreviousView): Post([this] { if (m_v3) (void)m_v3->PreviousView(); }); break;
    case ActionLabel(Action::NextView): Post([this] { if (m_v3) (void)m_v3->NextView(); }); break;
    case ActionLabel(Action::ToggleTransitions):
        m_bAnimate = !m_bAnimate;
        Post([this] { (void)m_v->SetInterpolateCameraEnabled(m_bAnimate ? 1 : 0); });
        say(m_bAnimate ? "animated transitions on" : "animated transitions off");
        break;
    // The pose is read when the call runs, so the switch goes by the projection in use at that
    // moment.
    case HostLabel(vantor::kit::kHostProjection): Post([this] { m_host.SetOrthographic(!m_host.Pose().bOrtho, true); }); break;
    case HostLabel(vantor::kit::kHostPrintCamera): Post([this] { PrintCamera("now"); }); break;
    case HostLabel(vantor::kit::kHostHelp):
        if (m_onHelp) {
            m_onHelp();
        } else {
            std::printf("%s", NavBindingsText().c_str());
            std::fflush(stdout);
        }
        break;
    default: return;
    }
    m_bDirty = true;
    // Posted after the key's own call, so the pose printed already includes the change, or waits
    // for its animation.
    Post([this] { PrintCamera("key"); });
}

// Swapping the queue out first lets a running call post new ones safely: they go into m_pending
// for the next frame instead of altering the vector being walked.
void CNavigator::RunPending() {
    std::vector<std::function<void()>> calls;
    calls.swap(m_pending);
    for (auto& c : calls) c();
    if (!calls.empty()) m_bDirty = true;
    Held();
}

// Keys held down drive the walk and fly motions once per frame.
void CNavigator::Held() {
    auto held = [this](int k) { return m_held.count(k) != 0; };
    // Letters may be in the set in either case, depending on shift when they were pressed.
    auto letter = [&](char c) { return held(c) || held(c - 'a' + 'A'); };
    const bool bFast = (m_iMod & GA::MODKEY_SHIFT) != 0;
    float fwd = 0.0f, yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    // Forward is negative. Opposite keys add up to 0, so W and S together stand still.
    if (letter('w') || held(GA::KEY_Up)) fwd -= 1.0f;
    if (letter('s') || held(GA::KEY_Down)) fwd += 1.0f;
    if (held(GA::KEY_Left)) yaw -= 1.0f;
    if (held(GA::KEY_Right)) yaw += 1.0f;
    if (held(GA::KEY_Page_Up)) pitch += 1.0f;
    if (held(GA::KEY_Page_Down)) pitch -= 1.0f;
    if (m_bFly && letter('q')) roll -= 1.0f;
    if (m_bFly && letter('e')) roll += 1.0f;
    if (fwd == 0.0f && yaw == 0.0f && pitch == 0.0f && roll == 0.0f) return;
    // Held keys give way to a drag in progress, so the two do not move the camera at the same
    // time.
    if (m_pInput->Dragging() != vantor::kit::Action::None) return;
    (void)m_v->SetAccelEnabled(m_bAccel ? 1 : 0);
    // With acceleration the component scales each step by the mean frame time.
    const double metres = m_bAccel ? (bFast ? 64.0 : 16.0) : (bFast ? 0.6 : 0.15);
    const float f = fwd * WalkAmount(metres);
    if (m_bFly) {
        const float turn = m_bAccel ? 0.01f : 0.0025f;
        (void)m_v->Fly(f, yaw * turn, pitch * turn, roll * turn);
    } else {
        const float turn = m_bAccel ? 0.03f : 0.005f;
        // Walking and turning share one call, while pitch needs its own; each is skipped when its
        // keys are idle.
        if (f != 0.0f || yaw != 0.0f) (void)m_v->Navigate(f, yaw * turn);
        if (pitch != 0.0f) (void)m_v->Pitch(pitch * (m_bAccel ? 0.5f : 0.004f));
    }
    FollowTerrain();
    // Requests another frame, which is what keeps the motion going while the key stays down.
    m_bDirty = true;
}

}  // namespace osghost
