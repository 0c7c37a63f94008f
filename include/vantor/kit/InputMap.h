// vantor::kit::InputMap: pointer, wheel, double-click, touch and key input, in
// pixels (pixel convention in kit/Camera.h), turned into component calls by one
// bindings table. A window forwards its events and handles the rows the table
// marks as its own (Action::Host).
//
// Mouse (a pointer of kind Mouse; the row that matches its button and
// modifiers decides the drag, the most modifiers first):
//   Orbit     each move: IVantor4::Orbit(dx / width, dy / height)
//   Pan       each move: Pan(dx / width, dy / height): the scene follows the pointer
//   Zoom      each move: Zoom(-2 dy / height): up zooms in
//   ZoomBand  the rectangle from the press to the pointer goes to CameraHost::SetBand
//             (the overlay's Band shape), or, with a band window, to ZoomArea in
//             it (integer pixels); at the release ClearBand (ZoomAreaErase) and,
//             when it is more than 2 pixels each way, ZoomWindow(top / h, left / w,
//             bottom / h, right / w), or ZoomWindowExt with iBandZoomAt when that is >= 0
//   A press calls MotionStarting; Orbit, Pan and Zoom drags are gestures
//   (BeginGesture at the press, EndGesture at the release: inertia may carry
//   them on). Deltas are in pixels over the viewport size.
// Wheel: MotionStarting, then per whole notch IVantor4::ZoomToPixel(x, y, factor),
//   factor = fWheelFactor for a notch away from the user (positive), 1 /
//   fWheelFactor toward; a fraction of a notch (touchpads) zooms by that power.
// Double-click (left): Seek(x, y, 0.5, 0); with ctrl Seek(x, y, 0.5, 1).
// Positions given to the component as integers are the pixel that holds them
// (floor of x and y).
// Touch (pointers of kind Touch, by id):
//   one finger        orbits as a left drag (Orbit) once it is more than
//                     fTapPixels from where it landed (then by the whole way)
//   two fingers       each move: the centroid c and the spread s (distance
//                     between them); Pan(dc.x / width, dc.y / height) when c
//                     moved, then ZoomToPixel(c, s / previous s) when s changed:
//                     the point under the centroid moves with it, a pinch
//                     zooms about it. A step is taken once both fingers
//                     reported a move, or one reported twice (the other held)
//                     or lifted: a move of both fingers is one step
//   double tap        two taps (press and release within 10 pixels) within 0.3 s
//                     and 20 pixels: Seek(x, y, 0.5, 0)
//   release           the whole touch is one gesture: BeginGesture at the first
//                     finger, EndGesture at the last, so inertia carries it on
//   A third finger is ignored; lifting one of two goes back to orbiting with the
//   other, from where it is.
// Keys: the table's key rows; Key() performs the component's actions and
// answers the row, so the window handles Action::Host rows itself.
// Component calls' results are not looked at (a refused call changes nothing),
// except Seek's, which DoubleClick answers.
#pragma once

#include <string>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

namespace vantor {
namespace kit {

class CameraHost;

enum Modifier : unsigned {
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
};

enum class PointerKind { Mouse, Touch };
enum class Button { None, Left, Middle, Right };

// Key codes: letters by their lower-case ASCII code, digits and the
// punctuation keys by theirs, and these.
enum Key : int {
    kKeyEscape = 27,
    kKeyHome = 0x100,
    kKeyPageUp,
    kKeyPageDown,
    kKeyLeft,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyF1,
};

enum class Action {
    None,
    // pointer drags
    Orbit,
    Pan,
    Zoom,
    ZoomBand,
    // the wheel and the double-click
    ZoomToPointer,
    Seek,         // Seek(x, y, 0.5, 0)
    SeekAligned,  // Seek(x, y, 0.5, 1): square to the surface
    // keys the map performs
    ViewAll,           // ViewAll
    GoHome,            // IVantor4::GoHome
    SetHome,           // IVantor4::SetHomeView
    ToggleOrbitStyle,  // SetOrbitStyle(1 - GetOrbitStyle)
    ToggleInertia,     // SetInertiaEnabled(!GetInertiaEnabled)
    ToggleAutoRotate,  // SetAutoRotateSpeed(0 or 20 degrees per second)
    AlignView,         // AlignView(param)
    Level,             // Level(GetCurrentUpAxis, 1, 1)
    UndoRoll,          // UndoRoll(GetCurrentUpAxis)
    ToggleCrosshair,   // SetCrosshairsEnabled(!GetCrosshairsEnabled)
    TogglePivot,       // SetPivotIndicatorEnabled(!GetPivotIndicatorEnabled)
    ToggleTransitions, // SetInterpolateCameraEnabled(!GetInterpolateCameraEnabled)
    RecordView,        // IVantor3::SetSequenceView
    PreviousView,      // IVantor3::PreviousView
    NextView,          // IVantor3::NextView
    // the window's own action (param says which); Key() answers the row
    Host,
};

// The window actions of DefaultBindings (the iParam of its Host rows).
enum HostCommand : int {
    kHostRoll = 1,     // Q, E: roll left or right (Twist; the roll of fly mode)
    kHostWalk,         // W, S, up, down: held, walk (the window steps each frame)
    kHostTurn,         // left, right: held, turn
    kHostPitch,        // page up, page down: held, pitch
    kHostFly,          // F: fly mode
    kHostTerrain,      // T: terrain following
    kHostCollision,    // C: collision detection
    kHostAccel,        // G: acceleration by frame time
    kHostSaveBookmark, // B
    kHostLoadBookmark, // J
    kHostProjection,   // O: orthographic or perspective
    kHostPrintCamera,  // P
    kHostHelp,         // H, F1
    kHostEscape,       // Esc: close the help, else quit
};

// A row of the table: what triggers it, what it does, and its help text.
struct Binding {
    enum class Trigger { Drag, Wheel, DoubleClick, Key };
    Trigger trigger;
    int iCode;            // Drag, DoubleClick: a Button; Key: a key code; Wheel: 0
    unsigned modifiers;   // exactly these modifiers (Modifier bits)
    Action action;
    int iParam;           // AlignView: the axis; Host: the window's own code
    const char* keys;     // how the help names the input; null: a further trigger of the row above
    const char* description;
};

// The table vantor-demo and vantor-osgviewer use (left drag orbits as a
// turntable, right or ctrl+left drag pans, middle drag zooms, shift+left drag
// draws the band, the wheel zooms to the pointer, ...), with the window
// actions both have as Host rows, in the order the help shows them.
const std::vector<Binding>& DefaultBindings();
// The rows, one per line ("  keys   description"), for --help and help overlays.
std::string BindingsText(const std::vector<Binding>& bindings);

struct InputSettings {
    float fWheelFactor = 1.2f;        // ZoomToPixel factor per wheel notch (> 1)
    double dDoubleTapSeconds = 0.3;   // the longest time between two taps
    float fDoubleTapPixels = 20.0f;   // the farthest two taps may be apart
    float fTapPixels = 10.0f;         // the farthest a tap may move
    bool bTouchInertia = true;        // turns the component's inertia on when attached
    int iBandZoomAt = -1;             // -1: the band zooms with ZoomWindow; else ZoomWindowExt's zoom point
};

class InputMap {
public:
    // pVantor: the component (any of its interfaces); pHost: where the band goes
    // (may be null: no band is shown). The table is copied.
    InputMap(IUnknown* pVantor, CameraHost* pHost, std::vector<Binding> bindings = DefaultBindings(),
             InputSettings settings = InputSettings());
    ~InputMap();
    InputMap(const InputMap&) = delete;
    InputMap& operator=(const InputMap&) = delete;

    // Viewport size, pixels (the divisor of drag deltas). The host's camera size
    // is taken when a CameraHost is given; call this otherwise.
    void SetViewport(LONG lWidth, LONG lHeight);
    // A window where the component draws the band itself (ZoomArea); null: none.
    void SetBandWindow(HWND hWnd);

    // dTime: seconds on any steady clock (taps and double taps are timed with it).
    void PointerDown(int iId, PointerKind kind, Button button, unsigned modifiers, float x, float y, double dTime);
    void PointerMove(int iId, float x, float y);
    void PointerUp(int iId, float x, float y, double dTime);
    // A pointer the window lost (focus, cancelled touch): ends its drag without a click.
    void PointerCancel(int iId);
    // Notches: positive away from the user.
    void Wheel(float x, float y, float fNotches, unsigned modifiers);
    // Seek's result; S_FALSE when no row matches.
    HRESULT DoubleClick(Button button, unsigned modifiers, float x, float y);
    // Performs a key's row (Find's); answers it (null: no row). Host rows are left to the caller.
    const Binding* Key(int iKey, unsigned modifiers);
    // The row of a key: the one with exactly these modifiers, else the key's row
    // without modifiers (shift+A is A when the table has no shift+A). Letters in
    // either case. Performs nothing: a window that answers keys itself asks this.
    const Binding* Find(int iKey, unsigned modifiers) const;

    // The drag in progress (Action::None when none).
    Action Dragging() const;
    const std::vector<Binding>& Bindings() const;

    class Impl;

private:
    Impl* m_pImpl;
};

}  // namespace kit
}  // namespace vantor
