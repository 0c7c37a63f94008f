#include "View.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DemoHost.h"
#include "Font.h"

namespace demo {
namespace {

constexpr int kStatusRows = 20;
constexpr float kEyeHeight = 1.7f;

struct Binding {
    const char* keys;
    const char* action;
};

const Binding kBindings[] = {
    {"left drag", "orbit about the target (Examine)"},
    {"right drag, ctrl+left drag", "pan (Pan)"},
    {"middle drag, wheel", "zoom (Zoom)"},
    {"shift+left drag", "zoom to the rectangle, with the rubber band (ZoomArea, ZoomWindow)"},
    {"double-click", "seek to the point (Seek); with ctrl: align to the surface normal"},
    {"A, Home", "view all (ViewAll)"},
    {"1 to 6", "align view: +X, +Y, +Z, -X, -Y, -Z (AlignView)"},
    {"L", "level: take out pitch and roll (Level)"},
    {"U", "undo roll (UndoRoll)"},
    {"Q, E", "roll left, right (Twist; Fly's roll in fly mode)"},
    {"W, S, up, down", "walk forward, back (Navigate; Fly in fly mode); shift: faster"},
    {"left, right", "turn left, right"},
    {"page up, page down", "pitch up, down (Pitch; Fly's pitch in fly mode)"},
    {"F", "fly mode on or off"},
    {"T", "terrain following on or off (eye 1.7 m above the ground)"},
    {"C", "collision detection on or off (1 m)"},
    {"G", "timer-driven acceleration of walking and flying on or off"},
    {"X", "crosshair on or off (it follows the pointer)"},
    {"R", "record the view (SetSequenceView)"},
    {"[, ]", "previous, next recorded view"},
    {"N", "animated transitions on or off"},
    {"O", "orthographic or perspective projection (the host's)"},
    {"P", "print the camera"},
    {"H, F1", "print these bindings"},
    {"Esc", "quit"},
};

class CView {
public:
    CView(CDemoHost& host, const ViewOptions& o) : m_h(host), m_o(o) {}
    ~CView();
    bool Open(std::string* pError);
    int Loop();

private:
    void Present();
    void OnFrameTime();
    void DrawStatus(std::vector<COLORREF>& rows, LONG w);
    void PrintCamera(const char* why);
    void OnKey(const SDL_KeyboardEvent& e);
    void OnButton(const SDL_MouseButtonEvent& e, bool bDown);
    void OnMotion(const SDL_MouseMotionEvent& e);
    void Held();
    void FollowTerrain();
    void Changed() { m_bDirty = true; }
    void Say(const std::string& text) {
        m_message = text;
        m_dMessageUntil = Now() + 2.5;
        Changed();
    }
    IVantor2* V() const { return m_h.Vantor(); }
    INT UpAxis() const {
        INT i = 2;
        m_h.Utils()->GetCurrentUpAxis(&i);
        return i;
    }
    float WalkAmount(double dMetres) const { return static_cast<float>(0.5 * (1.0 / (1.0 - dMetres / m_fSceneSize) - 1.0)); }

    CDemoHost& m_h;
    ViewOptions m_o;
    SDL_Window* m_pWindow = nullptr;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    std::vector<COLORREF> m_upload;
    bool m_bDirty = true;
    bool m_bQuit = false;
    // Drag state.
    enum class Drag { None, Orbit, Pan, Zoom, Band } m_drag = Drag::None;
    int m_iLastX = 0, m_iLastY = 0, m_iOrigX = 0, m_iOrigY = 0, m_iPrevX = 0, m_iPrevY = 0;
    // Modes.
    bool m_bFly = false, m_bTerrain = false, m_bCollision = false, m_bAccel = true, m_bAnimate = true, m_bCrosshair = false;
    float m_fSceneSize = 1.0f;
    double m_dLastFrame = -1.0;
    std::string m_message;
    double m_dMessageUntil = 0.0;
    unsigned m_nFrames = 0;
};

CView::~CView() {
    m_h.Host().SetFrameCallback(nullptr);
    m_h.SetFrameObserver(nullptr);
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
    SDL_Quit();
}

bool CView::Open(std::string* pError) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *pError = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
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
    // Walking moves eye and target together; the host applies the component's
    // frame-time factors through the listener and the timer.
    V()->SetNavYawEnabled(0);
    V()->SetInterpolateCameraEnabled(1);
    V()->SetInterpolateCameraTime(0.6f);
    V()->SetCollisionMinDistance(1.0f);
    m_h.Terrain()->SetAboveHeight(kEyeHeight);
    m_h.Host().SetFrameCallback([this](LONG) { OnFrameTime(); });
    m_h.SetFrameObserver([this] { Present(); });
    return true;
}

// The frame's time as the host reports it: the time since the previous frame
// while frames follow each other, else the time this one took to draw.
void CView::OnFrameTime() {
    const double now = Now();
    double dt = m_dLastFrame < 0 ? m_h.LastRenderSeconds() : now - m_dLastFrame;
    if (dt > 0.25) dt = std::max(m_h.LastRenderSeconds(), 1e-3);
    m_dLastFrame = now;
    m_h.Host().SetFrameTimes(0.0, dt, FALSE);
}

void CView::DrawStatus(std::vector<COLORREF>& rows, LONG w) {
    std::fill(rows.begin(), rows.end(), RGB(28, 31, 38));
    INT nViews = 0, iView = 0;
    m_h.Vantor3()->NumSequenceViews(&nViews);
    m_h.Vantor3()->SequenceView(&iView);
    char text[256];
    std::snprintf(text, sizeof text, "%5.1f fps (NavTimer)  draw %4.1f ms  %s%s%s%s%s%s views %d/%d", m_h.RateSink().Rate(),
                  m_h.LastRenderSeconds() * 1000.0, m_bFly ? "fly " : "walk ", m_bTerrain ? "terrain " : "",
                  m_bCollision ? "collision " : "", m_bAccel ? "accel " : "", m_bAnimate ? "anim " : "",
                  m_bCrosshair ? "crosshair " : "", nViews ? iView + 1 : 0, nViews);
    std::string line = text;
    if (!m_message.empty() && Now() < m_dMessageUntil) line = m_message;
    const int scale = TextWidth(line, 2) + 12 <= w ? 2 : 1;
    DrawText(rows.data(), w, kStatusRows, 6, scale == 2 ? 1 : 5, line, scale, RGB(225, 228, 235));
}

void CView::Present() {
    ++m_nFrames;
    LONG w = 0, h = 0;
    const DWORD* p = m_h.Pixels(&w, &h);
    m_upload.resize(static_cast<size_t>(w) * (h + kStatusRows));
    std::copy(p, p + static_cast<size_t>(w) * h, m_upload.begin());
    std::vector<COLORREF> status(static_cast<size_t>(w) * kStatusRows);
    DrawStatus(status, w);
    std::copy(status.begin(), status.end(), m_upload.begin() + static_cast<size_t>(w) * h);
    SDL_UpdateTexture(m_pTexture, nullptr, m_upload.data(), static_cast<int>(w * sizeof(COLORREF)));
    SDL_RenderClear(m_pRenderer);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
}

void CView::PrintCamera(const char* why) {
    if (!m_o.bPrintCamera) return;
    float e[3], t[3];
    m_h.Host().GetEye(e);
    m_h.Host().GetTarget(t);
    std::printf("camera %s eye %.4f %.4f %.4f target %.4f %.4f %.4f distance %.4f\n", why, e[0], e[1], e[2], t[0], t[1], t[2],
                m_h.Host().GetDistance());
    std::fflush(stdout);
}

void CView::FollowTerrain() {
    if (!m_bTerrain) return;
    float adjust = 0.0f;
    if (FAILED(m_h.Terrain()->Update(m_h.Width() / 2, m_h.Height() / 2, &adjust))) return;
    ComPtr<IHostCamera> camera;
    m_h.View()->GetCamera(&camera);
    ComPtr<IHostCameraFrame> frame;
    if (!camera || FAILED(camera->GetFrame(&frame))) return;
    float e[3], t[3];
    frame->GetEye(e);
    frame->GetTarget(t);
    frame->SetTarget(t[0], t[1] + adjust, t[2]);
    frame->SetEye(e[0], e[1] + adjust, e[2]);
}

void CView::OnKey(const SDL_KeyboardEvent& e) {
    const SDL_Keycode k = e.keysym.sym;
    auto animated = [&](HRESULT hr, const char* what) {
        m_h.Pump();
        Changed();
        if (FAILED(hr)) Say(std::string(what) + " failed");
    };
    switch (k) {
    case SDLK_ESCAPE: m_bQuit = true; return;
    case SDLK_a:
    case SDLK_HOME: animated(V()->ViewAll(), "ViewAll"); break;
    case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4: case SDLK_5: case SDLK_6:
        animated(V()->AlignView(static_cast<INT>(k - SDLK_1)), "AlignView");
        break;
    case SDLK_l: animated(V()->Level(UpAxis(), 1, 1), "Level"); break;
    case SDLK_u: animated(V()->UndoRoll(UpAxis()), "UndoRoll"); break;
    case SDLK_q:
    case SDLK_e:
        if (!m_bFly) {
            V()->SetAccelEnabled(0);
            V()->Twist(k == SDLK_q ? -5.0f : 5.0f);
            Changed();
        }
        break;
    case SDLK_f:
        m_bFly = !m_bFly;
        Say(m_bFly ? "fly mode: W/S forward and back, arrows and page up/down turn, Q/E roll" : "walk mode");
        break;
    case SDLK_t:
        m_bTerrain = !m_bTerrain;
        if (m_bTerrain) {
            V()->Level(UpAxis(), 1, 1);
            FollowTerrain();
        }
        Say(m_bTerrain ? "terrain following on: the eye keeps 1.7 m above the ground" : "terrain following off");
        break;
    case SDLK_c:
        m_bCollision = !m_bCollision;
        V()->SetCollisionDetectionEnabled(m_bCollision ? 1 : 0);
        Say(m_bCollision ? "collision detection on (1 m)" : "collision detection off");
        break;
    case SDLK_g:
        m_bAccel = !m_bAccel;
        Say(m_bAccel ? "acceleration on: walking speed follows the frame time" : "acceleration off: a fixed step per frame");
        break;
    case SDLK_x:
        m_bCrosshair = !m_bCrosshair;
        if (m_bCrosshair) V()->SetCrosshairPos(m_iLastX, m_iLastY);
        V()->SetCrosshairsEnabled(m_bCrosshair ? 1 : 0);
        Changed();
        break;
    case SDLK_r: {
        const HRESULT hr = m_h.Vantor3()->SetSequenceView();
        INT n = 0;
        m_h.Vantor3()->NumSequenceViews(&n);
        Say(FAILED(hr) ? "SetSequenceView failed" : "recorded view " + std::to_string(n));
        break;
    }
    case SDLK_LEFTBRACKET: animated(m_h.Vantor3()->PreviousView(), "PreviousView"); break;
    case SDLK_RIGHTBRACKET: animated(m_h.Vantor3()->NextView(), "NextView"); break;
    case SDLK_n:
        m_bAnimate = !m_bAnimate;
        V()->SetInterpolateCameraEnabled(m_bAnimate ? 1 : 0);
        Say(m_bAnimate ? "animated transitions on" : "animated transitions off");
        break;
    case SDLK_o: {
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
    case SDLK_p: PrintCamera("now"); break;
    case SDLK_h:
    case SDLK_F1: std::printf("%s", ViewBindings().c_str()); break;
    default: return;
    }
    PrintCamera("key");
}

void CView::OnButton(const SDL_MouseButtonEvent& e, bool bDown) {
    const LONG w = m_h.Width(), h = m_h.Height();
    const SDL_Keymod mod = SDL_GetModState();
    const int x = std::min<int>(e.x, w - 1), y = std::min<int>(e.y, h - 1);
    if (bDown) {
        if (e.button == SDL_BUTTON_LEFT && e.clicks == 2 && y < h) {
            V()->SetAccelEnabled(0);
            float p[3];
            const HRESULT hr = V()->Seek(x, y, 0.5f, (mod & KMOD_CTRL) ? 1 : 0, p);
            m_h.Pump();
            Say(FAILED(hr) ? "nothing to seek to there" : (mod & KMOD_CTRL) ? "seek with normal alignment" : "seek");
            m_drag = Drag::None;
            PrintCamera("seek");
            return;
        }
        if (y >= h) return;
        V()->SetAccelEnabled(0);
        V()->MotionStarting();
        m_iLastX = m_iOrigX = m_iPrevX = x;
        m_iLastY = m_iOrigY = m_iPrevY = y;
        if (e.button == SDL_BUTTON_LEFT && (mod & KMOD_SHIFT)) {
            m_drag = Drag::Band;
        } else if (e.button == SDL_BUTTON_RIGHT || (e.button == SDL_BUTTON_LEFT && (mod & KMOD_CTRL))) {
            m_drag = Drag::Pan;
        } else if (e.button == SDL_BUTTON_MIDDLE) {
            m_drag = Drag::Zoom;
        } else if (e.button == SDL_BUTTON_LEFT) {
            m_drag = Drag::Orbit;
        }
        return;
    }
    if (m_drag == Drag::Band) {
        V()->ZoomAreaErase(m_h.Window(), m_iOrigX, m_iOrigY, m_iPrevX, m_iPrevY);
        if (std::abs(m_iPrevX - m_iOrigX) > 2 && std::abs(m_iPrevY - m_iOrigY) > 2) {
            V()->ZoomWindow(static_cast<float>(m_iOrigY) / h, static_cast<float>(m_iOrigX) / w, static_cast<float>(m_iPrevY) / h,
                            static_cast<float>(m_iPrevX) / w);
            m_h.Pump();
        }
        Changed();
    }
    if (m_drag != Drag::None) PrintCamera("drag");
    m_drag = Drag::None;
}

void CView::OnMotion(const SDL_MouseMotionEvent& e) {
    const LONG w = m_h.Width(), h = m_h.Height();
    const int x = std::max(0, std::min<int>(e.x, w - 1)), y = std::max(0, std::min<int>(e.y, h - 1));
    const float dx = static_cast<float>(x - m_iLastX) / w, dy = static_cast<float>(y - m_iLastY) / h;
    switch (m_drag) {
    case Drag::Orbit: V()->Examine(dx, dy, 0.0f); break;
    case Drag::Pan: V()->Pan(dx, dy); break;
    case Drag::Zoom: V()->Zoom(-2.0f * dy); break;
    case Drag::Band:
        V()->ZoomArea(m_h.Window(), m_iOrigX, m_iOrigY, m_iPrevX, m_iPrevY, x, y);
        m_iPrevX = x, m_iPrevY = y;
        break;
    case Drag::None: break;
    }
    m_iLastX = x, m_iLastY = y;
    if (m_bCrosshair) V()->SetCrosshairPos(x, y);
    if (m_drag != Drag::None || m_bCrosshair) Changed();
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
    if (m_drag != Drag::None) return;
    V()->SetAccelEnabled(m_bAccel ? 1 : 0);
    // With acceleration the component scales each step by the mean frame time: a
    // steady 8 m/s (32 with shift) and 60 degrees/s whatever the frame rate.
    // Without it, a fixed step per frame.
    const double metres = m_bAccel ? (bFast ? 64.0 : 16.0) : (bFast ? 0.6 : 0.15);
    const float f = fwd * WalkAmount(metres);
    if (m_bFly) {
        const float turn = m_bAccel ? 0.01f : 0.0025f;
        V()->Fly(f, yaw * turn, pitch * turn, roll * turn);
    } else {
        const float turn = m_bAccel ? 0.03f : 0.005f;
        if (f != 0.0f || yaw != 0.0f) V()->Navigate(f, yaw * turn);
        if (pitch != 0.0f) V()->Pitch(pitch * (m_bAccel ? 0.5f : 0.004f));
    }
    FollowTerrain();
    Changed();
}

int CView::Loop() {
    m_h.Redraw();
    PrintCamera("start");
    double lastStatus = 0.0;
    while (!m_bQuit) {
        SDL_Event ev;
        // Polling with a short sleep when idle: SDL's waiting wakes itself with
        // an X event sent to the window, which can outlive the window at exit.
        bool bGot = SDL_PollEvent(&ev) != 0;
        if (!bGot && !m_bDirty) {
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
                    V()->SetAccelEnabled(0);
                    V()->MotionStarting();
                    V()->Zoom(0.1f * ev.wheel.y);
                    Changed();
                    PrintCamera("wheel");
                    break;
                case SDL_WINDOWEVENT:
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        const LONG w = std::max(16, ev.window.data1), h = std::max(16, ev.window.data2 - kStatusRows);
                        if (m_drag == Drag::Band) m_drag = Drag::None;
                        if (m_h.Resize(w, h)) {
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
        // The component's timer ticks while the thread pumps its messages.
        m_h.Pump();
        if (m_bDirty) {
            m_bDirty = false;
            m_h.Redraw();
        } else if (now - lastStatus > 0.5) {
            // The status line shows the rate the timer reports.
            lastStatus = now;
            Present();
        }
    }
    PrintCamera("end");
    return 0;
}

}  // namespace

std::string ViewBindings() {
    std::string out;
    for (const Binding& b : kBindings) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-28s %s\n", b.keys, b.action);
        out += line;
    }
    return out;
}

int RunView(const ViewOptions& options) {
    CDemoHost host;
    std::string error, log;
    if (!host.Init(options.lWidth, options.lHeight, &error) || !host.CreateComponent(&log, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s", log.c_str());
    // Start from the host's home view.
    const float eye[3] = {170.0f, 75.0f, 215.0f}, target[3] = {0.0f, 4.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    host.Host().SetCamera(eye, target, up);
    CView view(host, options);
    if (!view.Open(&error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("Vantor demo: H prints the key bindings, Esc quits.\n");
    std::fflush(stdout);
    return view.Loop();
}

}  // namespace demo
