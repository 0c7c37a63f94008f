#include "View.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "DemoHost.h"
#include "DisplayProbe.h"
#include "Font.h"
#include "ViewOverlay.h"
#include "text/ViewText.h"
#include "vantor/kit/InputMap.h"

namespace demo {
namespace {

// Pixel rows below the scene for the status line. Window and texture are this much taller than the
// host's picture, so sizes must be converted when going from one to the other.
constexpr int kStatusRows = 20;
constexpr float kEyeHeight = 1.7f;
// The wheel's zoom per notch.
constexpr float kWheelFactor = 1.2f;

class CView {
public:
    CView(CDemoHost& host, const ViewOptions& o) : m_h(host), m_o(o) {}
    ~CView();
    bool Open(std::string* pError);
    int Loop();

private:
    void OnDrawn();
    void Present();
    void OnFrameTime();
    std::string StatusText();
    // Prints the camera with its reason (null: a deferred one, once nothing moves).
    void PrintCamera(const char* why);
    void SaveBookmark();
    void LoadBookmark();
    void OnKey(const SDL_KeyboardEvent& e);
    void OnButton(const SDL_MouseButtonEvent& e, bool bDown);
    void OnMotion(const SDL_MouseMotionEvent& e);
    void OnFinger(const SDL_TouchFingerEvent& e);
    void Held();
    bool FollowTerrain();
    bool GroundBelowEye(float* pAbove);
    void Changed() { m_bDirty = true; }
    // A message for a few seconds; it also goes when the next input comes.
    void Say(const std::string& text) {
        if (m_o.bPrintCamera) std::printf("message %s\n", text.c_str());
        m_message = text;
        m_dMessageUntil = Now() + kMessageSeconds;
        m_bOverlayDirty = true;
    }
    void Unsay() {
        if (!m_message.empty()) m_bOverlayDirty = true;
        m_message.clear();
    }
    IVantor2* V() const { return m_h.Vantor(); }
    IVantor4* V4() const { return m_v4.Get(); }
    INT UpAxis() const {
        INT i = 2;
        m_h.Utils()->GetCurrentUpAxis(&i);
        return i;
    }
    // Navigate/Fly amount for a step of dMetres (the inverse of the component's
    // step length, which stays below the scene size).
    float WalkAmount(double dMetres) const {
        const double d = std::min(dMetres, 0.9 * m_fSceneSize);
        return static_cast<float>(0.5 * (1.0 / (1.0 - d / m_fSceneSize) - 1.0));
    }
    // Walking speed in metres per second: a fraction of the distance to the
    // target, so that W moves visibly from a close view and from the overview.
    double WalkSpeed(bool bFast) const { return m_h.WalkSpeed(m_h.Host().GetDistance(), m_fSceneSize, bFast); }

    static constexpr double kMessageSeconds = 3.0;

    CDemoHost& m_h;
    ViewOptions m_o;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    std::vector<COLORREF> m_upload;
    bool m_bDirty = true;          // the scene must be drawn again
    bool m_bOverlayDirty = false;  // only what is drawn over it changed
    bool m_bQuit = false;
    bool m_bHelp = false;
    // Pointer, wheel and touch input: the host kit's mapping; the last pointer position.
    std::unique_ptr<vantor::kit::InputMap> m_pInput;
    int m_iLastX = 0, m_iLastY = 0;
    // Modes.
    bool m_bFly = false, m_bTerrain = false, m_bCollision = false, m_bAccel = true, m_bAnimate = true, m_bCrosshair = false;
    bool m_bTrackball = false, m_bInertia = false, m_bAutoRotate = false;
    ComPtr<IVantor4> m_v4;
    ComPtr<IVantor5> m_v5;  // with the frame clock
    const char* m_pszPendingPrint = nullptr;  // PrintCamera's reason, until the change has arrived
    std::string m_bookmark;  // the one saved last
    float m_fSceneSize = 1.0f;
    double m_dLastFrame = -1.0;
    std::string m_message;
    double m_dMessageUntil = 0.0;
    CFrameMeter m_frames;  // the renderer's time per drawn frame
    // The status line on screen, compared with a fresh one to find out whether a present is
    // needed.
    std::string m_shownStatus;
};

// The host lives on after the view, so its callbacks into this object are cleared first. The
// pointers may be null, since Open can fail part way, and the SDL objects go in reverse order of
// creation.
CView::~CView() {
    m_h.Host().SetFrameCallback(nullptr);
    m_h.SetFrameObserver(nullptr);
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
}

bool CView::Open(std::string* pError) {
    m_pWindow = SDL_CreateWindow("Vantor demo - H for help", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_o.lWidth,
                                 m_o.lHeight + kStatusRows, SDL_WINDOW_RESIZABLE);
    if (!m_pWindow) {
        *pError = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!m_pRenderer) m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!m_pRenderer) {
        *pError = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    // The platform window's COLORREF pixels (0x00BBGGRR) are SDL's XBGR8888.
    m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, m_o.lWidth,
                                   m_o.lHeight + kStatusRows);
    if (!m_pTexture) {
        *pError = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    float centre[3];
    m_h.Utils()->GetBBoxData(centre, &m_fSceneSize);
    if (!(m_fSceneSize > 0.0f)) m_fSceneSize = 1.0f;
    // Walking moves eye and target together; the host applies the component's
    // frame-time factors through the listener and the timer.
    V()->SetNavYawEnabled(0);
    // The gestures of modern viewers: a turntable about the scene's up axis (the
    // demo's scenes are y-up), zoom to the pointer on the wheel.
    if (FAILED(QueryTo(V(), m_v4))) {
        *pError = "the component does not answer IVantor4";
        return false;
    }
    V4()->SetOrbitStyle(1);
    V4()->SetOrbitUpAxis(2);
    // The frame clock: the loop hands the component each frame's time.
    if (m_o.bFrameClock && (FAILED(QueryTo(V(), m_v5)) || FAILED(m_v5->SetClockMode(1)))) {
        *pError = "the component does not answer IVantor5 (the frame clock); use --clock pump";
        return false;
    }
    // The band is drawn by the component in the window and zooms at the nearest
    // surface in it (type 5); inertia follows the I key.
    vantor::kit::InputSettings input;
    input.fWheelFactor = kWheelFactor;
    input.bTouchInertia = false;
    input.iBandZoomAt = 5;
    m_pInput = std::make_unique<vantor::kit::InputMap>(V(), nullptr, vantor::kit::DefaultBindings(), input);
    m_pInput->SetBandWindow(m_h.Window());
    m_pInput->SetViewport(m_h.Width(), m_h.Height());
    // Drags and jumps are one step each of the history (undo, redo), and transitions
    // keep out of buildings while collision detection is on.
    V4()->SetGestureHistoryEnabled(1);
    V4()->SetTransitionAvoidanceEnabled(1);
    V()->SetInterpolateCameraEnabled(1);
    V()->SetInterpolateCameraTime(0.6f);
    V()->SetCollisionMinDistance(m_h.HasModel() ? m_h.Nav().fCollisionDistance : 1.0f);
    m_h.Terrain()->SetAboveHeight(m_h.HasModel() ? m_h.Nav().fEyeHeight : kEyeHeight);
    m_h.Host().SetFrameCallback([this](LONG) { OnFrameTime(); });
    m_h.SetFrameObserver([this] { OnDrawn(); });
    return true;
}

// The frame's time as the host reports it: the time since the previous frame
// while frames follow each other, else the time this one took to draw.
void CView::OnFrameTime() {
    const double now = Now();
    double dt = m_dLastFrame < 0 ? m_h.LastRenderSeconds() : now - m_dLastFrame;
    // A gap over a quarter second is a pause, not a slow frame. After 3 s of rest and a draw of
    // 0.02 s, the step is 0.02 s instead of 3 s, so motion does not leap when it starts again. The
    // floor of 1 ms keeps the time above zero.
    if (dt > 0.25) dt = std::max(m_h.LastRenderSeconds(), 1e-3);
    m_dLastFrame = now;
    m_h.Host().SetFrameTimes(0.0, dt, FALSE);
}

// Casts a ray from the eye straight down the world's Y axis. When it hits nothing, the result is
// false and *pAbove keeps its value.
bool CView::GroundBelowEye(float* pAbove) {
    float eye[3];
    m_h.Host().GetEye(eye);
    const float down[3] = {0.0f, -1.0f, 0.0f};
    refhost::RayHit hit;
    if (!m_h.Host().Scene().Intersect(eye, down, 1e6f, &hit)) return false;
    *pAbove = hit.t;
    return true;
}

std::string CView::StatusText() {
    refhost::CReferenceHost& host = m_h.Host();
    StatusInfo s;
    s.bOrthographic = host.GetProjection() != refhost::Projection::Perspective;
    s.dDistance = host.GetDistance();
    s.unit = m_h.UnitSuffix();
    s.bFly = m_bFly;
    s.bTerrain = m_bTerrain;
    float above = 0.0f;
    if (m_bTerrain) s.bGround = GroundBelowEye(&above);
    s.dAbove = above;
    s.bDrawing = m_frames.MsPerFrame(Now(), &s.dMsPerFrame);
    INT nViews = 0, iView = 0;
    m_h.Vantor3()->NumSequenceViews(&nViews);
    m_h.Vantor3()->SequenceView(&iView);
    s.nViews = nViews;
    s.iView = iView;
    s.bCollision = m_bCollision;
    s.bAccel = m_bAccel;
    s.bAnimate = m_bAnimate;
    return demo::StatusText(s);
}

void CView::OnDrawn() {
    m_frames.Drawn(Now(), m_h.LastRenderSeconds());
    Present();
}

void CView::Present() {
    LONG w = 0, h = 0;
    const DWORD* p = m_h.Pixels(&w, &h);
    m_upload.resize(static_cast<size_t>(w) * (h + kStatusRows));
    std::copy(p, p + static_cast<size_t>(w) * h, m_upload.begin());
    COLORREF* view = m_upload.data();
    const refhost::ViewBasis b = m_h.Host().Camera().Basis();
    const double right[3] = {b.right.x, b.right.y, b.right.z}, up[3] = {b.up.x, b.up.y, b.up.z};
    DrawAxisTriad(view, w, h, right, up);
    if (!m_message.empty() && Now() >= m_dMessageUntil) m_message.clear();
    if (!m_message.empty()) DrawMessage(view, w, h, m_message);
    if (m_bHelp) {
        DrawHelp(view, w, h, "Vantor demo: keys and mouse (H to close)", ViewHelpRows());
    }
    const std::string status = StatusText();
    if (m_o.bPrintCamera && status != m_shownStatus) {
        std::printf("status %s\n", status.c_str());
        std::fflush(stdout);
    }
    m_shownStatus = status;
    DrawStatusLine(view + static_cast<size_t>(w) * h, w, kStatusRows, m_shownStatus);
    SDL_UpdateTexture(m_pTexture, nullptr, m_upload.data(), static_cast<int>(w * sizeof(COLORREF)));
    SDL_RenderClear(m_pRenderer);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
    m_bOverlayDirty = false;
}

void CView::PrintCamera(const char* why) {
    if (!m_o.bPrintCamera) return;
    // With the frame clock an animated change has only started: its camera is
    // printed once it has arrived (the loop calls again with null).
    LONG bAnimating = 0;
    if (m_v5) m_v5->IsAnimating(&bAnimating);
    if (m_pszPendingPrint && (why || !bAnimating)) {
        std::fputs(m_h.CameraLine(m_pszPendingPrint).c_str(), stdout);
        m_pszPendingPrint = nullptr;
    }
    if (why && bAnimating) {
        m_pszPendingPrint = why;
    } else if (why) {
        std::fputs(m_h.CameraLine(why).c_str(), stdout);
    }
    std::fflush(stdout);
}

// Asks for the bookmark's length with a null buffer, then fetches the text into one of that size.
// The result is kept in memory, printed, and written to the file if a path was given.
void CView::SaveBookmark() {
    LONG n = 0;
    (void)V4()->GetBookmark(0, nullptr, &n);
    // At least one character, so that taking the address of the first stays valid when the length
    // came back as zero.
    std::string text(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n <= 0 || FAILED(V4()->GetBookmark(n, &text[0], &n))) {
        Say("GetBookmark failed");
        return;
    }
    // Cuts the text at its terminating null, which was part of the buffer and must not be kept or
    // compared as content.
    text.resize(std::strlen(text.c_str()));
    m_bookmark = text;
    std::printf("bookmark %s\n", text.c_str());
    std::fflush(stdout);
    if (m_o.bookmarkPath.empty()) {
        Say("bookmark printed to the terminal");
        return;
    }
    std::FILE* f = std::fopen(m_o.bookmarkPath.c_str(), "wb");
    const bool bOk = f && std::fprintf(f, "%s\n", text.c_str()) > 0;
    // A failed close means a failed write. A file that did not open, or a failed print, falls
    // through to the second line with bOk false.
    if (f && std::fclose(f) != 0) Say("cannot write " + m_o.bookmarkPath);
    else Say(bOk ? "bookmark saved to " + m_o.bookmarkPath : "cannot write " + m_o.bookmarkPath);
}

void CView::LoadBookmark() {
    // The bookmark in memory counts only when no path was given; with a path the first line of the
    // file replaces it, and an unreadable or empty file ends the attempt.
    std::string text = m_bookmark;
    if (!m_o.bookmarkPath.empty()) {
        std::ifstream in(m_o.bookmarkPath, std::ios::binary);
        if (!in || !std::getline(in, text)) {
            Say("cannot read a bookmark from " + m_o.bookmarkPath);
            return;
        }
    }
    if (text.empty()) {
        Say("no bookmark yet: B saves one");
        return;
    }
    const HRESULT hr = V4()->GoToBookmark(text.c_str(), 1);
    m_h.Pump();
    // E_INVALIDARG is itself a failure code, so it has to be tested before the general FAILED.
    Say(hr == E_INVALIDARG ? "not a valid bookmark" : FAILED(hr) ? "GoToBookmark failed" : "went to the bookmark");
}

// False when there is no ground under the eye to follow.
bool CView::FollowTerrain() {
    // Being switched off counts as success, so Held can call this after each step without asking
    // for the mode.
    if (!m_bTerrain) return true;
    float adjust = 0.0f;
    if (FAILED(m_h.Terrain()->Update(m_h.Width() / 2, m_h.Height() / 2, &adjust))) return false;
    ComPtr<IHostCamera> camera;
    m_h.View()->GetCamera(&camera);
    ComPtr<IHostCameraFrame> frame;
    if (!camera || FAILED(camera->GetFrame(&frame))) return false;
    float e[3], t[3];
    frame->GetEye(e);
    frame->GetTarget(t);
    // Eye and target move by the same amount, which keeps the viewing direction. With an
    // adjustment of -3.3, an eye at height 5.0 and a target at 4.0 come to 1.7 and 0.7.
    frame->SetTarget(t[0], t[1] + adjust, t[2]);
    frame->SetEye(e[0], e[1] + adjust, e[2]);
    return true;
}

namespace {

// Labels of the table's rows: the kit's actions, and the window's own (Action::Host rows) beside them.
constexpr int ActionLabel(vantor::kit::Action a) { return static_cast<int>(a); }
constexpr int HostLabel(int iCode) { return 1000 + iCode; }

unsigned ModifiersOf(SDL_Keymod mod) {
    return ((mod & KMOD_SHIFT) ? vantor::kit::kModShift : 0u) | ((mod & KMOD_CTRL) ? vantor::kit::kModCtrl : 0u) |
           ((mod & KMOD_ALT) ? vantor::kit::kModAlt : 0u);
}

// SDL's key codes as the kit's: letters, digits and punctuation are the same.
int KeyOf(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE: return vantor::kit::kKeyEscape;
    case SDLK_HOME: return vantor::kit::kKeyHome;
    case SDLK_PAGEUP: return vantor::kit::kKeyPageUp;
    case SDLK_PAGEDOWN: return vantor::kit::kKeyPageDown;
    case SDLK_LEFT: return vantor::kit::kKeyLeft;
    case SDLK_RIGHT: return vantor::kit::kKeyRight;
    case SDLK_UP: return vantor::kit::kKeyUp;
    case SDLK_DOWN: return vantor::kit::kKeyDown;
    case SDLK_F1: return vantor::kit::kKeyF1;
    default: return k >= 0 && k < 128 ? static_cast<int>(k) : -1;
    }
}

vantor::kit::Button ButtonOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return vantor::kit::Button::Left;
    case SDL_BUTTON_MIDDLE: return vantor::kit::Button::Middle;
    case SDL_BUTTON_RIGHT: return vantor::kit::Button::Right;
    default: return vantor::kit::Button::None;
    }
}

}  // namespace

void CView::OnKey(const SDL_KeyboardEvent& e) {
    const SDL_Keycode k = e.keysym.sym;
    // The host kit's table says what the key does; the view says how it went.
    const vantor::kit::Binding* row = m_pInput->Find(KeyOf(k), ModifiersOf(static_cast<SDL_Keymod>(e.keysym.mod)));
    if (!row) return;
    using vantor::kit::Action;
    // A message describes the input before; the next one makes it stale.
    Unsay();
    auto animated = [&](HRESULT hr, const char* what) {
        m_h.Pump();
        Changed();
        if (FAILED(hr)) Say(std::string(what) + " failed");
    };
    switch (row->action == Action::Host ? HostLabel(row->iParam) : ActionLabel(row->action)) {
    case HostLabel(vantor::kit::kHostEscape):
        if (m_bHelp) {
            m_bHelp = false;
            m_bOverlayDirty = true;
            return;
        }
        m_bQuit = true;
        return;
    case ActionLabel(Action::ViewAll): animated(V()->ViewAll(), "ViewAll"); break;
    case ActionLabel(Action::SetHome): Say(SUCCEEDED(V4()->SetHomeView()) ? "home view stored" : "SetHomeView failed"); break;
    case ActionLabel(Action::GoHome): animated(V4()->GoHome(), "GoHome"); break;
    case ActionLabel(Action::ToggleOrbitStyle):
        m_bTrackball = !m_bTrackball;
        V4()->SetOrbitStyle(m_bTrackball ? 0 : 1);
        Say(m_bTrackball ? "trackball orbit: drags turn about the view's axes" : "turntable orbit: the horizon stays level");
        break;
    case ActionLabel(Action::ToggleInertia):
        m_bInertia = !m_bInertia;
        V4()->SetInertiaEnabled(m_bInertia ? 1 : 0);
        Say(m_bInertia ? "inertia on: a flick keeps turning" : "inertia off");
        break;
    case ActionLabel(Action::ToggleAutoRotate):
        m_bAutoRotate = !m_bAutoRotate;
        V4()->SetAutoRotateSpeed(m_bAutoRotate ? 20.0f : 0.0f);
        Say(m_bAutoRotate ? "auto-rotate on: any input stops it" : "auto-rotate off");
        break;
    case ActionLabel(Action::AlignView): animated(V()->AlignView(row->iParam), "AlignView"); break;
    case ActionLabel(Action::Level): animated(V()->Level(UpAxis(), 1, 1), "Level"); break;
    case ActionLabel(Action::UndoRoll): animated(V()->UndoRoll(UpAxis()), "UndoRoll"); break;
    case HostLabel(vantor::kit::kHostRoll):
        if (!m_bFly) {
            V()->SetAccelEnabled(0);
            V()->Twist(k == SDLK_q ? -5.0f : 5.0f);
            Changed();
        }
        break;
    case HostLabel(vantor::kit::kHostFly):
        m_bFly = !m_bFly;
        Say(FlyMessage(m_bFly));
        break;
    case HostLabel(vantor::kit::kHostTerrain):
        m_bTerrain = !m_bTerrain;
        if (m_bTerrain) {
            // Walking on the ground: level to the world's up (+Y), whatever the view's up is now.
            V()->Level(2, 1, 1);
            m_h.Pump();
            // The frame clock's level is a transition: it ends at once, so the
            // ground is measured from the levelled view.
            if (m_v5) V4()->StopMotion();
            // The component measures along a ray that leans a little, so a long drop
            // lands beside the point it measured: a few more steps settle the height.
            bool bGround = FollowTerrain();
            for (int i = 0; i < 4 && bGround; ++i) bGround = FollowTerrain();
            Say(TerrainMessage(true, bGround, m_h.HasModel() ? m_h.Nav().fEyeHeight : kEyeHeight, m_h.UnitSuffix()));
        } else {
            Say(TerrainMessage(false, false, 0.0, ""));
        }
        Changed();
        break;
    case HostLabel(vantor::kit::kHostCollision):
        m_bCollision = !m_bCollision;
        V()->SetCollisionDetectionEnabled(m_bCollision ? 1 : 0);
        Say(CollisionMessage(m_bCollision, m_h.HasModel() ? m_h.Nav().fCollisionDistance : 1.0f, m_h.UnitSuffix()));
        break;
    case HostLabel(vantor::kit::kHostAccel):
        m_bAccel = !m_bAccel;
        Say(AccelMessage(m_bAccel));
        break;
    case ActionLabel(Action::ToggleCrosshair):
        m_bCrosshair = !m_bCrosshair;
        if (m_bCrosshair) V()->SetCrosshairPos(m_iLastX, m_iLastY);
        V()->SetCrosshairsEnabled(m_bCrosshair ? 1 : 0);
        Changed();
        break;
    case ActionLabel(Action::RecordView): {
        const HRESULT hr = m_h.Vantor3()->SetSequenceView();
        INT n = 0;
        m_h.Vantor3()->NumSequenceViews(&n);
        Say(FAILED(hr) ? "SetSequenceView failed" : "recorded view " + std::to_string(n));
        break;
    }
    case ActionLabel(Action::PreviousView): animated(m_h.Vantor3()->PreviousView(), k == SDLK_z ? "undo (PreviousView)" : "PreviousView"); break;
    case ActionLabel(Action::NextView): animated(m_h.Vantor3()->NextView(), k == SDLK_z ? "redo (NextView)" : "NextView"); break;
    case ActionLabel(Action::TogglePivot): {
        LONG b = 0;
        V4()->GetPivotIndicatorEnabled(&b);
        V4()->SetPivotIndicatorEnabled(b ? 0 : 1);
        Say(b ? "pivot indicator off" : "pivot indicator on: a marker where an orbit or zoom turns");
        break;
    }
    case HostLabel(vantor::kit::kHostSaveBookmark): SaveBookmark(); break;
    case HostLabel(vantor::kit::kHostLoadBookmark): LoadBookmark(); break;
    case ActionLabel(Action::ToggleTransitions):
        m_bAnimate = !m_bAnimate;
        V()->SetInterpolateCameraEnabled(m_bAnimate ? 1 : 0);
        Say(TransitionsMessage(m_bAnimate));
        break;
    case HostLabel(vantor::kit::kHostProjection): {
        refhost::CReferenceHost& host = m_h.Host();
        if (host.GetProjection() == refhost::Projection::Perspective) {
            host.SetOrthoHeight(2.0f * host.GetDistance() * std::tan(0.5f * host.GetFieldOfView() * 3.14159265f / 180.0f));
            host.SetProjection(refhost::Projection::Orthographic);
        } else {
            host.SetProjection(refhost::Projection::Perspective);
        }
        Changed();
        break;
    }
    case HostLabel(vantor::kit::kHostPrintCamera): PrintCamera("now"); break;
    case HostLabel(vantor::kit::kHostHelp):
        m_bHelp = !m_bHelp;
        m_bOverlayDirty = true;
        std::printf(m_bHelp ? "help shown\n" : "help hidden\n");
        std::fflush(stdout);
        return;
    default: return;
    }
    PrintCamera("key");
}
void CView::OnButton(const SDL_MouseButtonEvent& e, bool bDown) {
    if (e.which == SDL_TOUCH_MOUSEID) return;  // the finger events carry touch
    const LONG w = m_h.Width(), h = m_h.Height();
    const SDL_Keymod mod = SDL_GetModState();
    const int x = std::min<int>(e.x, w - 1), y = std::min<int>(e.y, h - 1);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (bDown) {
        Unsay();
        if (e.button == SDL_BUTTON_LEFT && e.clicks == 2 && y < h) {
            V()->SetAccelEnabled(0);
            const HRESULT hr = m_pInput->DoubleClick(ButtonOf(e.button), ModifiersOf(mod), fx, fy);
            m_h.Pump();
            Say(FAILED(hr) ? "nothing to seek to there" : (mod & KMOD_CTRL) ? "seek with normal alignment" : "seek");
            PrintCamera("seek");
            return;
        }
        if (y >= h) return;
        V()->SetAccelEnabled(0);
        m_iLastX = x, m_iLastY = y;
        m_pInput->PointerDown(0, vantor::kit::PointerKind::Mouse, ButtonOf(e.button), ModifiersOf(mod), fx, fy, Now());
        return;
    }
    const vantor::kit::Action drag = m_pInput->Dragging();
    m_pInput->PointerUp(0, static_cast<float>(m_iLastX), static_cast<float>(m_iLastY), Now());
    if (drag == vantor::kit::Action::ZoomBand) {
        m_h.Pump();
        Changed();
    }
    if (drag != vantor::kit::Action::None) PrintCamera("drag");
}

void CView::OnMotion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    const LONG w = m_h.Width(), h = m_h.Height();
    const int x = std::max(0, std::min<int>(e.x, w - 1)), y = std::max(0, std::min<int>(e.y, h - 1));
    m_pInput->PointerMove(0, static_cast<float>(x), static_cast<float>(y));
    m_iLastX = x, m_iLastY = y;
    if (m_bCrosshair) V()->SetCrosshairPos(x, y);
    if (m_pInput->Dragging() != vantor::kit::Action::None || m_bCrosshair) Changed();
}

// Fingers, in fractions of the window (its status rows included): one orbits,
// two pinch and pan, a double tap seeks.
void CView::OnFinger(const SDL_TouchFingerEvent& e) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m_pWindow, &ww, &wh);
    const float x = e.x * static_cast<float>(ww), y = e.y * static_cast<float>(wh);
    const int id = static_cast<int>(e.fingerId & 0x7fffffff);
    if (e.type == SDL_FINGERDOWN) {
        if (y >= static_cast<float>(m_h.Height())) return;
        Unsay();
        V()->SetAccelEnabled(0);
        m_pInput->PointerDown(id, vantor::kit::PointerKind::Touch, vantor::kit::Button::None, 0, x, y, Now());
    } else if (e.type == SDL_FINGERMOTION) {
        m_pInput->PointerMove(id, x, y);
    } else {
        m_pInput->PointerUp(id, x, y, Now());
        m_h.Pump();
    }
    Changed();
}

// Keys held down drive the walk and fly motions once per frame.
void CView::Held() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool bFast = keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT];
    float fwd = 0.0f, yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    if (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) fwd -= 1.0f;
    if (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]) fwd += 1.0f;
    if (keys[SDL_SCANCODE_LEFT]) yaw -= 1.0f;
    if (keys[SDL_SCANCODE_RIGHT]) yaw += 1.0f;
    if (keys[SDL_SCANCODE_PAGEUP]) pitch += 1.0f;
    if (keys[SDL_SCANCODE_PAGEDOWN]) pitch -= 1.0f;
    if (m_bFly && keys[SDL_SCANCODE_Q]) roll -= 1.0f;
    if (m_bFly && keys[SDL_SCANCODE_E]) roll += 1.0f;
    if (fwd == 0.0f && yaw == 0.0f && pitch == 0.0f && roll == 0.0f) return;
    if (m_pInput->Dragging() != vantor::kit::Action::None) return;
    V()->SetAccelEnabled(m_bAccel ? 1 : 0);
    // With acceleration the component scales each step by the mean frame time
    // (half the step per second), so the speed holds whatever the frame rate.
    // Without it, a fixed step per frame, the speed at 60 frames per second.
    const double speed = WalkSpeed(bFast);
    const double metres = m_bAccel ? 2.0 * speed : speed / 60.0;
    const float f = fwd * WalkAmount(metres);
    if (m_bFly) {
        const float turn = m_bAccel ? 0.01f : 0.0025f;
        V()->Fly(f, yaw * turn, pitch * turn, roll * turn);
    } else {
        const float turn = m_bAccel ? 0.03f : 0.005f;
        if (f != 0.0f || yaw != 0.0f) V()->Navigate(f, yaw * turn);
        if (pitch != 0.0f) V()->Pitch(pitch * (m_bAccel ? 0.5f : 0.004f));
    }
    if (!FollowTerrain() && m_message.empty()) Say("no ground below the eye to follow");
    Changed();
}

int CView::Loop() {
    m_h.Redraw();
    PrintCamera("start");
    if (m_o.bFirstFrameOnly) return 0;
    double lastStatus = 0.0;
    double lastFrame = Now();
    while (!m_bQuit) {
        SDL_Event ev;
        // Polling with a short sleep when idle: SDL's waiting wakes itself with
        // an X event sent to the window, which can outlive the window at exit.
        // With the frame clock the loop keeps going while anything moves.
        LONG bAnimating = 0;
        if (m_v5) m_v5->IsAnimating(&bAnimating);
        bool bGot = SDL_PollEvent(&ev) != 0;
        if (!bGot && !m_bDirty && !bAnimating) {
            SDL_Delay(5);
            bGot = SDL_PollEvent(&ev) != 0;
        }
        if (bGot) {
            do {
                switch (ev.type) {
                case SDL_QUIT: m_bQuit = true; break;
                case SDL_KEYDOWN:
                    if (!ev.key.repeat) OnKey(ev.key);
                    break;
                case SDL_MOUSEBUTTONDOWN: OnButton(ev.button, true); break;
                case SDL_MOUSEBUTTONUP: OnButton(ev.button, false); break;
                case SDL_MOUSEMOTION: OnMotion(ev.motion); break;
                case SDL_MOUSEWHEEL:
                    Unsay();
                    V()->SetAccelEnabled(0);
                    {
                        // One constant factor per notch, toward the point under the pointer.
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        x = std::max(0, std::min<int>(x, m_h.Width() - 1));
                        y = std::max(0, std::min<int>(y, m_h.Height() - 1));
                        m_pInput->Wheel(static_cast<float>(x), static_cast<float>(y), static_cast<float>(ev.wheel.y), 0);
                    }
                    Changed();
                    PrintCamera("wheel");
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: OnFinger(ev.tfinger); break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        const LONG w = std::max(16, ev.window.data1), h = std::max(16, ev.window.data2 - kStatusRows);
                        if (m_pInput->Dragging() == vantor::kit::Action::ZoomBand) m_pInput->PointerCancel(0);
                        if (m_h.Resize(w, h)) {
                            m_pInput->SetViewport(w, h);
                            SDL_DestroyTexture(m_pTexture);
                            m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, w,
                                                           h + kStatusRows);
                            if (m_bCrosshair) V()->SetCrosshairPos(w / 2, h / 2);
                        }
                    }
                    Changed();
                    break;
                default: break;
                }
            } while (!m_bQuit && SDL_PollEvent(&ev));
        }
        const double now = Now();
        Held();
        if (m_v5) {
            // The frame's time: transitions, inertia, auto-rotate and the timer
            // client move on, and ask for the frame drawn just below.
            m_v5->Advance(std::max(0.0, now - lastFrame));
            if (m_pszPendingPrint) PrintCamera(nullptr);
        } else {
            // The component's timer ticks while the thread pumps its messages.
            m_h.Pump();
        }
        lastFrame = now;
        if (!m_message.empty() && now >= m_dMessageUntil) m_bOverlayDirty = true;
        if (m_bDirty) {
            m_bDirty = false;
            m_h.Redraw();
        } else if (m_bOverlayDirty || (now - lastStatus > 0.25 && StatusText() != m_shownStatus)) {
            // What is drawn over the scene changed, or the status line (the rate
            // turns to "idle" when no frame is drawn): no need to draw the scene again.
            lastStatus = now;
            Present();
        }
    }
    PrintCamera("end");
    return 0;
}

// SDL's video drivers that show nothing on any screen.
bool IsInvisibleDriver(const char* name) {
    // A null name gives false.
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0);
}

int RefuseInvisible(const std::string& where, const char* driver) {
    std::fprintf(stderr,
                 "vantor-demo: cannot open a window: no display (%s), and SDL's %s driver would show nothing; run it "
                 "on a desktop or under xvfb-run, or pass --allow-offscreen\n",
                 where.c_str(), driver);
    return 2;
}

// Opens SDL's video; 0, or the exit code with one line printed. Whether there
// is a display is decided before SDL is initialised, and SDL is pointed at the
// one that is there: trying one that is not makes SDL and the libraries under it
// print lines of their own ahead of ours.
int OpenVideo(bool bAllowOffscreen) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where;
    if ((!display || !*display) && (!wayland || !*wayland)) where = "DISPLAY is not set";
    else if (display && *display) where = std::string("DISPLAY=") + display + " cannot be opened";
    else where = std::string("WAYLAND_DISPLAY=") + wayland + " cannot be opened";
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (IsInvisibleDriver(chosen) && !bAllowOffscreen) return RefuseInvisible(where, chosen);
    } else {
        const DisplayState x = ProbeX11(display);
        const DisplayState w = ProbeWayland(wayland, std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_SOCKET"));
        if (x == DisplayState::Absent && w == DisplayState::Absent) {
            if (!bAllowOffscreen) {
                std::fprintf(stderr,
                             "vantor-demo: cannot open a window: no display (%s); run it on a desktop or under xvfb-run, "
                             "or pass --allow-offscreen\n",
                             where.c_str());
                return 2;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        } else if (x == DisplayState::Present && w != DisplayState::Present) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        } else if (w == DisplayState::Present && x != DisplayState::Present) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        }
    }
    // What SDL's drivers print while they look for a display goes into our line
    // when none opens, and through to stderr when one does.
    CStderrCapture capture;
    const int iInit = SDL_Init(SDL_INIT_VIDEO);
    std::string said = capture.Restore();
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (iInit != 0) {
        std::string reason = SDL_GetError();
        if (!said.empty()) {
            std::replace(said.begin(), said.end(), '\n', ' ');
            reason += "; " + said;
        }
        std::fprintf(stderr, "vantor-demo: cannot open a window: no display (%s: %s); run it on a desktop or under xvfb-run\n",
                     where.c_str(), reason.c_str());
        return 2;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsInvisibleDriver(driver) && !bAllowOffscreen) {
        SDL_Quit();
        return RefuseInvisible(where, driver);
    }
    if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
    return 0;
}

}  // namespace

int RunView(const ViewOptions& options) {
    // The display first: without one, nothing else is worth doing (or registering).
    if (const int code = OpenVideo(options.bAllowOffscreen)) return code;
    struct SdlQuit {
        ~SdlQuit() { SDL_Quit(); }
    } quit;
    CDemoHost host;
    std::string error, log;
    if (!options.modelPath.empty()) {
        host.SetModel(options.modelPath, ModelUpOption(options.cUp));
        if (!host.LoadScene(&error)) {
            std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
            return 2;
        }
    }
    host.SetRecordPath(options.recordPath);
    if (!host.Init(options.lWidth, options.lHeight, &error) || !host.CreateComponent(&log, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s", log.c_str());
    // Start from the host's home view, stored as the component's home: Home,
    // the start and A (from the start direction) are one view.
    host.StartView();
    int code = 0;
    {
        CView view(host, options);
        if (!view.Open(&error)) {
            std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
            return 1;
        }
        std::printf("Vantor demo (video driver %s): H shows the keys and mouse bindings, Esc quits.\n",
                    SDL_GetCurrentVideoDriver());
        std::fflush(stdout);
        code = view.Loop();
    }
    return code;
}

}  // namespace demo
