#include "Tour.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "DemoHost.h"
#include "Font.h"
#include "Png.h"
#include "vantor_platform.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr double kTourFrameSeconds = 1.0 / 30.0;
constexpr float kEyeHeight = 1.7f;

std::string Format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string Vec3Text(const float* v) { return Format("(%.2f, %.2f, %.2f)", v[0], v[1], v[2]); }

std::string Html(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FrameName(int n) { return Format("frame_%05d.png", n); }

// Writes PNG files on worker threads, so that encoding overlaps rendering.
class CPngWriter {
public:
    CPngWriter(int iLevel, unsigned nThreads) : m_iLevel(iLevel) {
        for (unsigned i = 0; i < nThreads; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~CPngWriter() { Finish(); }

    void Write(std::string path, const COLORREF* p, LONG w, LONG h) {
        Job job{std::move(path), std::vector<COLORREF>(p, p + static_cast<size_t>(w) * h), w, h};
        std::unique_lock<std::mutex> lk(m_mx);
        m_cvRoom.wait(lk, [&] { return m_jobs.size() < kMaxQueued; });
        m_jobs.push_back(std::move(job));
        m_cvWork.notify_one();
    }
    // Waits for every file; returns the first error, or "".
    std::string Finish() {
        {
            std::lock_guard<std::mutex> lk(m_mx);
            m_bDone = true;
        }
        m_cvWork.notify_all();
        for (auto& t : m_threads) t.join();
        m_threads.clear();
        return m_error;
    }

private:
    struct Job {
        std::string path;
        std::vector<COLORREF> pixels;
        LONG w, h;
    };
    static constexpr size_t kMaxQueued = 32;

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lk(m_mx);
                m_cvWork.wait(lk, [&] { return m_bDone || !m_jobs.empty(); });
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_cvRoom.notify_one();
            }
            std::string error;
            if (!WritePng(job.path, job.pixels.data(), job.w, job.h, m_iLevel, &error)) {
                std::lock_guard<std::mutex> lk(m_mx);
                if (m_error.empty()) m_error = error;
            }
        }
    }

    int m_iLevel;
    std::vector<std::thread> m_threads;
    std::mutex m_mx;
    std::condition_variable m_cvWork, m_cvRoom;
    std::deque<Job> m_jobs;
    bool m_bDone = false;
    std::string m_error;
};

struct StepRecord {
    int index = 0;
    std::string name, title, caption;
    bool bSelected = false;
    int firstFrame = -1, lastFrame = -1, keyFrame = -1;  // numbers of the files written
    int nFrames = 0;                                     // frames drawn, written or not
    std::vector<std::pair<std::string, std::string>> facts;
    float eye[3] = {0, 0, 0}, target[3] = {0, 0, 0}, distance = 0;
    Image key;
};

class CTour;
struct StepDef {
    const char* name;
    const char* title;
    void (CTour::*run)();
    int nExpectedFrames;  // for the progress bar
};

class CTour {
public:
    CTour(CDemoHost& host, const TourOptions& o) : m_h(host), m_o(o) {}
    int Run();

    static const StepDef kSteps[];
    static const size_t kStepCount;

    // ---- the steps ----
    void Start();
    void ViewAll();
    void Orbit();
    void Pan();
    void Zoom();
    void Seek();
    void SeekNormal();
    void ZoomWindow();
    void Align();
    void Level();
    void Walk();
    void Fly();
    void Terrain();
    void Views();
    void Crosshair();
    void Acceleration();

private:
    // A frame drawn by the host itself (after the tour's own camera change).
    void Frame() {
        m_h.Redraw(HOST_REDRAW_IMMEDIATE);
        m_h.Pump();
    }
    void Hold(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void OnFrame();
    void OnClock();
    void Check(HRESULT hr, const char* what) {
        if (FAILED(hr)) {
            m_problems += Format("  step %s: %s failed: 0x%08X\n", m_pStep->name.c_str(), what, static_cast<unsigned>(hr));
        }
    }
    void Fact(const std::string& key, const std::string& value) { m_pStep->facts.push_back({key, value}); }
    void Caption(const std::string& text) { m_pStep->caption = text; }
    void MarkKey();
    void Cut(float ex, float ey, float ez, float tx, float ty, float tz);
    void Animate(bool bOn, float fSeconds) {
        Check(V()->SetInterpolateCameraEnabled(bOn ? 1 : 0), "SetInterpolateCameraEnabled");
        Check(V()->SetInterpolateCameraTime(fSeconds), "SetInterpolateCameraTime");
    }
    void SetFrameSeconds(double d) {
        m_dFrameSeconds = d;
        m_h.Host().SetFrameTimes(0.0, d, FALSE);
    }
    // Navigate/Fly amount that walks dMetres per step (without acceleration).
    float WalkAmount(double dMetres) const {
        const double r = m_fSceneSize;
        return static_cast<float>(0.5 * (1.0 / (1.0 - dMetres / r) - 1.0));
    }
    float Distance() const { return m_h.Host().GetDistance(); }
    // Examine amounts for a turn of fDegrees about the world's vertical axis through
    // the target: the axis the component builds from the amounts, (-fY, -fX, -fZ)
    // in view space, then lies along world up, so the horizon neither tilts nor rolls.
    void Turntable(float fDegrees, float* pX, float* pY, float* pZ) const {
        const refhost::ViewBasis b = m_h.Host().Camera().Basis();
        const float k = fDegrees / 200.0f;
        *pX = k * static_cast<float>(b.up.y);
        *pY = k * static_cast<float>(b.right.y);
        *pZ = k * static_cast<float>(b.back.y);
    }
    // Degrees by which the eye stands above the target's horizon.
    double Elevation() const {
        float e[3], t[3];
        m_h.Host().GetEye(e);
        m_h.Host().GetTarget(t);
        const double dx = e[0] - t[0], dy = e[1] - t[1], dz = e[2] - t[2];
        return std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 180.0 / 3.14159265;
    }
    IVantor2* V() const { return m_h.Vantor(); }
    IVantor3* V3() const { return m_h.Vantor3(); }
    void Progress(bool bFinal = false);
    bool WriteReport(std::string* pError);
    bool WriteContactSheet(std::string* pError);

    CDemoHost& m_h;
    const TourOptions& m_o;
    std::vector<StepRecord> m_steps;
    StepRecord* m_pStep = nullptr;
    size_t m_iStep = 0;
    std::unique_ptr<CPngWriter> m_writer;
    std::vector<COLORREF> m_last;  // the last frame written
    int m_nWritten = 0;
    double m_dFrameSeconds = kTourFrameSeconds;
    double m_dClockDebt = 0.0;
    std::vector<double> m_renderSeconds;
    std::string m_problems;
    float m_fSceneSize = 1.0f;
    bool m_bTty = false;
    double m_dLastProgress = -1.0;
    int m_nKeyInStep = -1;  // the frame of the present step that is its key frame, counted from 1
};

const StepDef CTour::kSteps[] = {
    {"start", "The scene and the component", &CTour::Start, 1},
    {"view-all", "View all", &CTour::ViewAll, 20},
    {"orbit", "Orbit", &CTour::Orbit, 60},
    {"pan", "Pan", &CTour::Pan, 40},
    {"zoom", "Zoom in and out to the limits", &CTour::Zoom, 110},
    {"seek", "Seek", &CTour::Seek, 45},
    {"seek-normal", "Seek with normal alignment", &CTour::SeekNormal, 25},
    {"zoom-window", "Zoom to a rectangle dragged with the rubber band", &CTour::ZoomWindow, 60},
    {"align", "Align to each axis", &CTour::Align, 90},
    {"level", "Level and undo roll", &CTour::Level, 50},
    {"walk", "Walk into a wall", &CTour::Walk, 65},
    {"fly", "Fly into a wall", &CTour::Fly, 70},
    {"terrain", "Terrain following over the hills", &CTour::Terrain, 110},
    {"views", "Recorded views, back and forward", &CTour::Views, 80},
    {"crosshair", "The crosshair", &CTour::Crosshair, 40},
    {"acceleration", "Timer-driven acceleration", &CTour::Acceleration, 45},
};
const size_t CTour::kStepCount = sizeof(CTour::kSteps) / sizeof(CTour::kSteps[0]);

// ---- frame plumbing ---------------------------------------------------------------

void CTour::OnClock() {
    // Tour time: each frame moves the manual clock by one frame interval.
    m_dClockDebt += m_dFrameSeconds * 1000.0;
    const DWORD ms = static_cast<DWORD>(std::floor(m_dClockDebt));
    m_dClockDebt -= ms;
    PlatformAdvanceClock(ms);
}

void CTour::OnFrame() {
    ++m_pStep->nFrames;
    if (m_pStep->bSelected) {
        LONG w = 0, h = 0;
        const DWORD* p = m_h.Pixels(&w, &h);
        m_last.assign(p, p + static_cast<size_t>(w) * h);
        const int n = ++m_nWritten;
        m_writer->Write((fs::path(m_o.outDir) / "frames" / FrameName(n)).string(), p, w, h);
        if (m_pStep->firstFrame < 0) m_pStep->firstFrame = n;
        m_pStep->lastFrame = n;
        m_renderSeconds.push_back(m_h.LastRenderSeconds());
        if (m_pStep->nFrames == m_nKeyInStep) MarkKey();
    }
    Progress();
}

void CTour::MarkKey() {
    if (!m_pStep->bSelected || m_last.empty()) return;
    m_pStep->keyFrame = m_pStep->lastFrame;
    m_pStep->key.lWidth = m_h.Width();
    m_pStep->key.lHeight = m_h.Height();
    m_pStep->key.pixels = m_last;
}

void CTour::Progress(bool bFinal) {
    if (!m_bTty) return;
    double total = 0, done = 0;
    for (size_t i = 0; i < kStepCount; ++i) {
        total += kSteps[i].nExpectedFrames;
        if (i < m_iStep) done += kSteps[i].nExpectedFrames;
    }
    if (m_iStep < kStepCount && m_pStep)
        done += std::min<double>(m_pStep->nFrames, kSteps[m_iStep].nExpectedFrames * 0.98);
    const double f = bFinal ? 1.0 : done / total;
    const double now = Now();
    if (!bFinal && now - m_dLastProgress < 0.05) return;
    m_dLastProgress = now;
    const int width = 30, fill = static_cast<int>(f * width + 0.5);
    std::string bar(fill, '#');
    bar.resize(width, '-');
    std::fprintf(stderr, "\r  [%s] %3d%%  %5d frames  %-13s", bar.c_str(), static_cast<int>(f * 100 + 0.5), m_nWritten,
                 m_pStep ? m_pStep->name.c_str() : "");
    if (bFinal) std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

void CTour::Cut(float ex, float ey, float ez, float tx, float ty, float tz) {
    const float eye[3] = {ex, ey, ez}, target[3] = {tx, ty, tz}, up[3] = {0.0f, 1.0f, 0.0f};
    m_h.Host().SetCamera(eye, target, up);
}

// ---- the steps ----------------------------------------------------------------------

void CTour::Start() {
    Cut(170.0f, 75.0f, 215.0f, 0.0f, 4.0f, 0.0f);
    Hold(1);
    Caption(Format("The reference host shows its built-in scene: %u triangles, generated in %.0f ms. It created the "
                   "component with CoCreateInstance (registering it first if needed), bound it to its view with "
                   "SetView3DObjectInterface and registered a timer client, so the component samples every frame.",
                   m_h.Host().Scene().TriangleCount(), m_h.SceneBuildSeconds() * 1000.0));
    Fact("triangles", std::to_string(m_h.Host().Scene().TriangleCount()));
}

void CTour::ViewAll() {
    Animate(true, 0.6f);
    const int before = m_pStep->nFrames;
    Check(V()->ViewAll(), "ViewAll");
    m_h.Pump();
    float centre[3], diagonal = 0.0f;
    Check(m_h.Utils()->GetBBoxData(centre, &diagonal), "GetBBoxData");
    m_fSceneSize = diagonal;
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("ViewAll fits the scene's bounding sphere (centre %s, diagonal %.1f m) into the view, animated over "
                   "0.6 s: %d frames with a cosine ease. The view is recorded as view 1.",
                   Vec3Text(centre).c_str(), diagonal, m_pStep->nFrames - before));
    Fact("animation_frames", std::to_string(m_pStep->nFrames - before));
}

void CTour::Orbit() {
    Check(V()->MotionStarting(), "MotionStarting");
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        float fX, fY, fZ;
        Turntable(1.5f, &fX, &fY, &fZ);
        Check(V()->Examine(fX, fY, fZ), "Examine");
        Frame();
    }
    // The host's camera turns its up vector with it; set it back to world up, so
    // that later changes of the view direction do not roll the picture.
    Animate(false, 0.5f);
    Check(V()->UndoRoll(2), "UndoRoll");
    Caption(Format("Examine orbits the eye about the target, one increment per frame as a host forwards a mouse drag. "
                   "Here the host maps a sideways drag to a turntable: each of the 60 increments turns 1.5 degrees about "
                   "the vertical axis through the target (the amounts follow the camera's tilt), so the eye stays %.0f "
                   "degrees above the target and the horizon level. At the end of the drag UndoRoll(+Y) makes the "
                   "camera's up vector world up again, which the picture does not show.",
                   Elevation()));
}

void CTour::Pan() {
    Check(V()->MotionStarting(), "MotionStarting");
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pan(0.008f, 0.0f), "Pan");
        Frame();
    }
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pan(-0.004f, 0.005f), "Pan");
        Frame();
    }
    Caption("Pan moves the camera in the view plane so that the scene follows the pointer: 20 steps of 0.8 % of the "
            "view width to the right, then 20 steps back left and down.");
}

void CTour::Zoom() {
    Check(V()->SetAccelEnabled(1), "SetAccelEnabled");
    Check(V()->SetAccelMultiplier(1.0f), "SetAccelMultiplier");
    Check(V()->MotionStarting(), "MotionStarting");
    const float start = Distance();
    int nIn = 0, nOut = 0;
    float last = start;
    // In: the step shrinks with the distance, so the approach is even on screen.
    while (nIn < 140) {
        Check(V()->Zoom(15.0f), "Zoom");
        Frame();
        ++nIn;
        const float d = Distance();
        if (d < 0.08f * start && last >= 0.08f * start) MarkKey();
        if (d >= last && d <= 0.00011f) break;
        last = d;
    }
    const float nearest = Distance();
    Hold(2);
    last = nearest;
    while (nOut < 120) {
        Check(V()->Zoom(-15.0f), "Zoom");
        Frame();
        ++nOut;
        const float d = Distance();
        if (d <= last) break;
        last = d;
    }
    const float farthest = Distance();
    Hold(2);
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    Caption(Format("Zoom with acceleration: each increment is proportional to the scene size over the distance. In: "
                   "%d increments from %.1f m down to the near limit of %g m from the target; out again: %d "
                   "increments to the far limit, %.0f m, 500 times the reference distance %.1f m taken when the "
                   "drag began.",
                   nIn, start, nearest, nOut, farthest, start));
    Fact("nearest", Format("%g", nearest));
    Fact("farthest", Format("%g", farthest));
    Fact("reference", Format("%g", start));
}

void CTour::Seek() {
    Animate(true, 0.5f);
    Check(V()->ViewAll(), "ViewAll");
    m_h.Pump();
    Hold(2);
    // First a double-click on the plaza, then, from closer, on the red sphere.
    Animate(true, 0.7f);
    const float plaza[3] = {0.0f, 0.0f, 0.0f};
    double px = 0, py = 0;
    refhost::CRenderer::Project(m_h.Host(), plaza, &px, &py);
    const LONG x0 = static_cast<LONG>(px), y0 = static_cast<LONG>(py);
    float p0[3] = {0, 0, 0};
    Check(V()->Seek(x0, y0, 0.9f, 0, p0), "Seek");
    m_h.Pump();
    Hold(2);
    LONG x = 0, y = 0;
    if (!m_h.FindPixelOn("red sphere", &x, &y)) {
        m_problems += "  step seek: the red sphere is not in view\n";
        return;
    }
    Fact("sphere_first", std::to_string(m_nWritten + 1));
    float p[3] = {0, 0, 0};
    Check(V()->Seek(x, y, 0.85f, 0, p), "Seek");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    float eye[3];
    m_h.Host().GetEye(eye);
    const float d = std::sqrt((eye[0] - p[0]) * (eye[0] - p[0]) + (eye[1] - p[1]) * (eye[1] - p[1]) + (eye[2] - p[2]) * (eye[2] - p[2]));
    Caption(Format("Back to the whole scene with ViewAll; a double-click on the plaza at pixel (%ld, %ld) seeks there "
                   "(Seek picks the point under the pixel, makes it the target and moves the eye 90 %% of the way, "
                   "animated over 0.7 s); a second double-click, on the red sphere at (%ld, %ld), brings the eye 85 %% "
                   "closer to the picked point %s. The sphere is now at the centre of the view, %.1f m away. View "
                   "recorded (2).",
                   static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(x), static_cast<long>(y),
                   Vec3Text(p).c_str(), d));
    Fact("pixel", Format("%ld,%ld", static_cast<long>(x), static_cast<long>(y)));
    Fact("landmark", "red sphere");
    Fact("point", Format("%g,%g,%g", p[0], p[1], p[2]));
}

void CTour::SeekNormal() {
    Animate(true, 0.7f);
    // The wall above a door that faces this way, seen at an angle from here.
    LONG x = 0, y = 0;
    std::string name;
    for (const char* candidate : {"house 5", "house 3", "house 4", "house 1", "house 2"}) {
        const refhost::Landmark* door = m_h.Info().Find(std::string(candidate) + " door");
        const float above[3] = {door->centre[0], door->centre[1] + 2.2f, door->centre[2]};
        double px, py;
        if (!refhost::CRenderer::Project(m_h.Host(), above, &px, &py)) continue;
        const LONG cx = static_cast<LONG>(px), cy = static_cast<LONG>(py);
        if (cx < 0 || cy < 0 || cx >= m_h.Width() || cy >= m_h.Height() || m_h.LandmarkAt(cx, cy) != candidate) continue;
        float point[3], normal[3];
        if (FAILED(m_h.Host().Pick(cx, cy, point, normal)) || std::fabs(normal[1]) > 0.2f) continue;
        x = cx, y = cy, name = candidate;
        break;
    }
    if (name.empty()) {
        m_problems += "  step seek-normal: no door wall in view\n";
        return;
    }
    float p[3] = {0, 0, 0};
    Check(V()->Seek(x, y, 0.4f, 1, p), "Seek");
    m_h.Pump();
    Hold(3);
    Caption(Format("Seek with normal alignment on the wall of %s above its door, at pixel (%d, %d): the eye moves onto "
                   "the wall's normal through the picked point %s, so the view ends square to the wall, 40 %% closer.",
                   name.c_str(), x, y, Vec3Text(p).c_str()));
    Fact("landmark", name);
    Fact("pixel", Format("%d,%d", x, y));
}

void CTour::ZoomWindow() {
    Animate(true, 0.5f);
    // The host's home view, where the village is large enough to drag around.
    Cut(170.0f, 75.0f, 215.0f, 0.0f, 4.0f, 0.0f);
    // The rectangle around the plaza and its houses.
    refhost::CReferenceHost& host = m_h.Host();
    double xs[4], ys[4];
    const float corners[4][3] = {{-45, 0, -48}, {45, 0, -48}, {-45, 0, 42}, {45, 0, 42}};
    for (int i = 0; i < 4; ++i) refhost::CRenderer::Project(host, corners[i], &xs[i], &ys[i]);
    const LONG w = m_h.Width(), h = m_h.Height();
    auto clampX = [&](double v) { return static_cast<LONG>(std::min<double>(w - 2, std::max(1.0, v))); };
    auto clampY = [&](double v) { return static_cast<LONG>(std::min<double>(h - 2, std::max(1.0, v))); };
    const LONG x0 = clampX(*std::min_element(xs, xs + 4)), x1 = clampX(*std::max_element(xs, xs + 4));
    const LONG y0 = clampY(*std::min_element(ys, ys + 4)), y1 = clampY(*std::max_element(ys, ys + 4));
    Hold(1);
    const int before = m_nWritten;
    // The drag: the host hands every pointer position to ZoomArea.
    const int n = 18;
    LONG px = x0, py = y0;
    const int dragFirst = m_nWritten + 1;
    for (int i = 1; i <= n; ++i) {
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        const LONG nx = x0 + static_cast<LONG>(std::lround((x1 - x0) * t)), ny = y0 + static_cast<LONG>(std::lround((y1 - y0) * t));
        Check(V()->ZoomArea(m_h.Window(), x0, y0, px, py, nx, ny), "ZoomArea");
        px = nx, py = ny;
        Frame();
        if (i == n) MarkKey();
    }
    const int dragLast = m_nWritten;
    Check(V()->ZoomAreaErase(m_h.Window(), x0, y0, px, py), "ZoomAreaErase");
    Frame();
    const int clean = m_nWritten;
    const float top = static_cast<float>(y0) / h, left = static_cast<float>(x0) / w;
    const float bottom = static_cast<float>(py) / h, right = static_cast<float>(px) / w;
    Check(V()->ZoomWindow(top, left, bottom, right), "ZoomWindow");
    m_h.Pump();
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("From the host's home view, a shift-drag from (%ld, %ld) to (%ld, %ld): the host forwards each pointer position to ZoomArea, which "
                   "draws the rubber band by inverting a dotted frame in the host's window; the host redraws the scene "
                   "every frame and the component draws the band again after it. ZoomAreaErase removes it, and "
                   "ZoomWindow zooms to the rectangle (top %.3f, left %.3f, bottom %.3f, right %.3f of the view), "
                   "animated. View recorded (3).",
                   static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(px), static_cast<long>(py), top, left,
                   bottom, right));
    if (m_pStep->bSelected) {
        Fact("before_frame", std::to_string(before));
        Fact("drag_frames", Format("%d-%d", dragFirst, dragLast));
        Fact("erased_frame", std::to_string(clean));
    }
    Fact("rect", Format("%ld,%ld,%ld,%ld", static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(px),
                        static_cast<long>(py)));
}

void CTour::Align() {
    refhost::CReferenceHost& host = m_h.Host();
    Animate(false, 0.5f);
    // The host switches to an orthographic projection of the same size at the target.
    const float d = Distance();
    host.SetOrthoHeight(2.0f * d * std::tan(0.5f * host.GetFieldOfView() * 3.14159265f / 180.0f));
    host.SetProjection(refhost::Projection::Orthographic);
    Check(V()->ViewAll(), "ViewAll");
    Hold(2);
    Animate(true, 0.4f);
    for (INT axis = 0; axis < 6; ++axis) {
        Check(V()->AlignView(axis), "AlignView");
        m_h.Pump();
        Hold(3);
        if (axis == 1) MarkKey();
    }
    Animate(true, 0.5f);
    Check(V()->AlignView(2), "AlignView");
    m_h.Pump();
    host.SetProjection(refhost::Projection::Perspective);
    Hold(1);
    Caption("In an orthographic projection (the host's choice), AlignView looks at the target from each world axis in "
            "turn, keeping the distance, each animated over 0.4 s: +X, +Y (the plan view, north up), +Z, -X, -Y (from "
            "below the ground) and -Z; then back to +Z and to the perspective projection.");
}

void CTour::Level() {
    Animate(true, 0.6f);
    Cut(12.0f, kEyeHeight, 26.0f, 0.0f, 3.0f, -40.0f);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    for (int i = 0; i < 20; ++i) {
        Check(V()->Pitch(0.004f), "Pitch");
        Check(V()->Twist(1.2f), "Twist");
        Frame();
    }
    INT upAxis = -1;
    Check(m_h.Utils()->GetCurrentUpAxis(&upAxis), "GetCurrentUpAxis");
    float up[3];
    m_h.Host().GetUp(up);
    const float rollBefore = std::acos(std::min(1.0f, std::max(-1.0f, up[1]))) * 180.0f / 3.14159265f;
    Check(V()->Level(upAxis, 1, 0), "Level");
    m_h.Pump();
    Hold(3);
    Check(V()->UndoRoll(upAxis), "UndoRoll");
    m_h.Pump();
    Hold(2);
    m_h.Host().GetUp(up);
    Caption(Format("Pitch tilts the view up and Twist rolls it (the camera's up vector leans %.0f degrees). "
                   "GetCurrentUpAxis still finds +Y (code %d) closest to it. Level takes the pitch out (the view "
                   "direction becomes horizontal) and UndoRoll sets the up vector back to +Y, each animated.",
                   rollBefore, upAxis));
    Fact("up_after", Format("%g,%g,%g", up[0], up[1], up[2]));
}

void CTour::Walk() {
    Animate(false, 0.5f);
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(V()->SetCollisionMinDistance(1.5f), "SetCollisionMinDistance");
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    // On the plaza, facing the door of house 1; the back wall is 30 m ahead.
    Cut(0.0f, kEyeHeight, -14.0f, 0.0f, kEyeHeight, -30.0f);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(0.55);
    float eye0[3];
    m_h.Host().GetEye(eye0);
    int nStopped = 0, i = 0;
    for (; i < 90 && nStopped < 10; ++i) {
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Navigate(f, 0.0f), "Navigate");
        Frame();
        m_h.Host().GetEye(after);
        if (std::fabs(after[2] - before[2]) < 1e-4f) ++nStopped;
        if (before[2] > -31.0f && after[2] <= -31.0f) MarkKey();  // in front of the doorway
    }
    LONG bColl = 0;
    float dist = 0;
    Check(m_h.Collision()->SetDirection(1), "SetDirection");
    Check(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist), "INavCollision::Update");
    float eye[3];
    m_h.Host().GetEye(eye);
    Caption(Format("Walking with collision detection (minimum distance 1.5 m): Navigate steps 0.55 m forward per frame, "
                   "through the doorway of house 1, until the collision check stops the eye in front of the back wall. "
                   "It walked %.1f m and stands %.2f m from the wall; the last %d steps were cut to nothing.",
                   eye0[2] - eye[2], 1.5f - dist, nStopped));
    Fact("wall_distance", Format("%g", 1.5f - dist));
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
}

void CTour::Fly() {
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(1), "SetCollisionDetectionEnabled");
    Check(V()->SetCollisionMinDistance(1.5f), "SetCollisionMinDistance");
    const refhost::Landmark* tower = m_h.Info().Find("tower");
    const float tx = tower->centre[0], ty = tower->centre[1], tz = tower->centre[2];
    // From high over the path west of the tower, aimed at its wall.
    Cut(tx - 60.0f, ty + 22.0f, tz - 28.0f, tx, ty - 2.0f, tz);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(0.9);
    int nStopped = 0, i = 0;
    bool bKey = false;
    for (; i < 120 && nStopped < 8; ++i) {
        const float roll = (i % 60) < 30 ? 0.004f : -0.004f;
        float before[3], after[3];
        m_h.Host().GetEye(before);
        Check(V()->Fly(f, 0.0f, 0.0f, roll), "Fly");
        Frame();
        m_h.Host().GetEye(after);
        const float dx = after[0] - before[0], dy = after[1] - before[1], dz = after[2] - before[2];
        if (dx * dx + dy * dy + dz * dz < 1e-8f) ++nStopped;
        LONG bColl = 0;
        float dist = 0;
        m_h.Collision()->SetDirection(1);
        if (SUCCEEDED(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist)) && dist > -14.0f && !bKey) {
            MarkKey();
            bKey = true;
        }
    }
    LONG bColl = 0;
    float dist = 0;
    Check(m_h.Collision()->SetDirection(1), "SetDirection");
    Check(m_h.Collision()->Update(m_h.Width() / 2, m_h.Height() / 2, &bColl, &dist), "INavCollision::Update");
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
    Check(V()->Level(2, 0, 1), "Level");
    Caption(Format("Fly combines a walk step with a free rotation about the eye: 0.9 m forward per frame while rolling "
                   "left and right, straight at the tower. With collision detection the flight ends %.2f m from its "
                   "wall.",
                   1.5f - dist));
    Fact("wall_distance", Format("%g", 1.5f - dist));
}

void CTour::Terrain() {
    Check(V()->SetNavYawEnabled(0), "SetNavYawEnabled");
    Check(V()->SetCollisionDetectionEnabled(0), "SetCollisionDetectionEnabled");
    Check(m_h.Terrain()->SetAboveHeight(kEyeHeight), "SetAboveHeight");
    const refhost::Landmark* path = m_h.Info().Find("path");
    const float x0 = path->centre[0], z0 = 0.0f, y0 = refhost::BuiltinTerrainHeight(x0, z0) + kEyeHeight;
    Cut(x0, y0, z0, x0 + 20.0f, y0, z0);
    Hold(1);
    Check(V()->MotionStarting(), "MotionStarting");
    const float f = -WalkAmount(1.0);
    ComPtr<IHostCamera> camera;
    m_h.View()->GetCamera(&camera);
    ComPtr<IHostCameraFrame> frame;
    camera->GetFrame(&frame);
    float minAbove = 1e9f, maxAbove = -1e9f, minGround = 1e9f, maxGround = -1e9f;
    const int n = 115;
    for (int i = 0; i < n; ++i) {
        Check(V()->Navigate(f, 0.0f), "Navigate");
        float adjust = 0.0f;
        Check(m_h.Terrain()->Update(m_h.Width() / 2, m_h.Height() / 2, &adjust), "INavTerrain::Update");
        // The client applies the adjustment, and looks at the path 25 m ahead.
        float eye[3];
        frame->GetEye(eye);
        eye[1] += adjust;
        frame->SetEye(eye[0], eye[1], eye[2]);
        const float ax = eye[0] + 25.0f, az = 6.0f * std::sin(ax / 35.0f);
        frame->SetTarget(ax, refhost::BuiltinTerrainHeight(ax, az) + kEyeHeight, az);
        Frame();
        const float ground = refhost::BuiltinTerrainHeight(eye[0], eye[2]);
        minAbove = std::min(minAbove, eye[1] - ground), maxAbove = std::max(maxAbove, eye[1] - ground);
        minGround = std::min(minGround, ground), maxGround = std::max(maxGround, ground);
        if (i == 30) MarkKey();
    }
    Check(V3()->SetSequenceView(), "SetSequenceView");
    Caption(Format("Terrain following along the path over the hill: after each walk step INavTerrain::Update casts a ray "
                   "down from the eye and reports how far the eye must rise or sink to stay 1.7 m above the ground; "
                   "the client moves the eye by that much and looks at the path ahead. The ground rose and fell between %.1f and %.1f m; "
                   "the eye stayed %.2f to %.2f m above it. View recorded (4).",
                   minGround, maxGround, minAbove, maxAbove));
    Fact("above_min", Format("%g", minAbove));
    Fact("above_max", Format("%g", maxAbove));
}

void CTour::Views() {
    Animate(true, 0.5f);
    // The key frame: half way from the third recorded view back to the second.
    m_nKeyInStep = 27;
    INT count = 0, index = 0;
    V3()->NumSequenceViews(&count);
    std::string trail;
    for (int i = 0; i < 3; ++i) {
        Check(V3()->PreviousView(), "PreviousView");
        m_h.Pump();
        V3()->SequenceView(&index);
        trail += Format(" back to %d,", index + 1);
        Hold(2);
    }
    for (int i = 0; i < 2; ++i) {
        Check(V3()->NextView(), "NextView");
        m_h.Pump();
        V3()->SequenceView(&index);
        trail += Format(" forward to %d%s", index + 1, i == 0 ? "," : ".");
        Hold(2);
    }
    Caption(Format("%d views were recorded on the way (SetSequenceView). PreviousView and NextView step through them, "
                   "each step animated:%s",
                   count, trail.c_str()));
    Fact("views", std::to_string(count));
    Fact("index", std::to_string(index));
}

void CTour::Crosshair() {
    const LONG w = m_h.Width(), h = m_h.Height();
    Check(V()->SetCrosshairsEnabled(1), "SetCrosshairsEnabled");
    Check(V()->SetCrosshairPos(w / 2, h / 2), "SetCrosshairPos");
    Hold(6);
    Check(V()->SetCrosshairColor(RGB(255, 40, 200)), "SetCrosshairColor");
    Check(V()->SetCrosshairLineWidth(3), "SetCrosshairLineWidth");
    LONG gx = w / 4, gy = h / 3;
    const bool bRing = m_h.FindPixelOn("golden ring", &gx, &gy);
    const int n = 24;
    for (int i = 1; i <= n; ++i) {
        const double t = 0.5 - 0.5 * std::cos(3.14159265 * i / n);
        Check(V()->SetCrosshairPos(w / 2 + static_cast<LONG>((gx - w / 2) * t), h / 2 + static_cast<LONG>((gy - h / 2) * t)),
              "SetCrosshairPos");
        Frame();
    }
    Hold(4);
    MarkKey();
    Check(V()->SetCrosshairsEnabled(0), "SetCrosshairsEnabled");
    Frame();
    Caption(Format("SetCrosshairsEnabled shows the crosshair: four overlay line elements that the host draws over the "
                   "frame. It starts white at the centre, turns magenta and 3 pixels wide (SetCrosshairColor, "
                   "SetCrosshairLineWidth), and SetCrosshairPos moves it to %s at (%ld, %ld); then it is hidden again.",
                   bRing ? "the golden ring" : "a point", static_cast<long>(gx), static_cast<long>(gy)));
    Fact("crosshair", Format("%ld,%ld", static_cast<long>(gx), static_cast<long>(gy)));
}

void CTour::Acceleration() {
    Check(V()->SetFramerateSampleSize(3), "SetFramerateSampleSize");
    Check(V()->SetAccelEnabled(1), "SetAccelEnabled");
    Check(V()->SetAccelMultiplier(8.0f), "SetAccelMultiplier");
    Check(V()->MotionStarting(), "MotionStarting");
    // At eye height on the plaza, looking at the fountain.
    Cut(0.0f, kEyeHeight + 1.0f, 24.0f, 0.0f, 1.5f, 0.0f);
    auto offset = [&](float* v) {
        float e[3], t[3];
        m_h.Host().GetEye(e);
        m_h.Host().GetTarget(t);
        for (int k = 0; k < 3; ++k) v[k] = e[k] - t[k];
    };
    auto orbit = [&](double dSeconds, int nFrames, float* pRate) {
        SetFrameSeconds(dSeconds);
        Hold(4);  // the frame-time mean settles on the new rate
        float a[3], b[3];
        offset(a);
        for (int i = 0; i < nFrames; ++i) {
            // The same input every frame: the direction of a turntable turn, amount 0.05.
            float fX, fY, fZ;
            Turntable(10.0f, &fX, &fY, &fZ);
            Check(V()->Examine(fX, fY, fZ), "Examine");
            Frame();
        }
        *pRate = m_h.RateSink().Rate();
        offset(b);
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        return std::acos(std::min(1.0, std::max(-1.0, dot / (la * lb)))) * 180.0 / 3.14159265;
    };
    float rate30 = 0, rate10 = 0;
    const double a30 = orbit(1.0 / 30.0, 30, &rate30);
    const double a10 = orbit(0.1, 10, &rate10);
    SetFrameSeconds(kTourFrameSeconds);
    Check(V()->SetAccelEnabled(0), "SetAccelEnabled");
    Check(V()->SetFramerateSampleSize(50), "SetFramerateSampleSize");
    Caption(Format("With acceleration on, the same orbit input per frame turns by an amount scaled by the mean frame "
                   "time, which the component's 20 ms timer refreshes. At %.0f frames per second (as NavTimer reports) "
                   "30 frames turned %.1f degrees; at %.0f frames per second 10 frames turned %.1f degrees: the same "
                   "speed per second whatever the frame rate.",
                   rate30, a30, rate10, a10));
    Fact("rate_fast", Format("%g", rate30));
    Fact("rate_slow", Format("%g", rate10));
    Fact("degrees_fast", Format("%g", a30));
    Fact("degrees_slow", Format("%g", a10));
}

// ---- output ------------------------------------------------------------------------

Image Downscale(const Image& src, int factor) {
    Image out;
    out.lWidth = src.lWidth / factor;
    out.lHeight = src.lHeight / factor;
    out.pixels.resize(static_cast<size_t>(out.lWidth) * out.lHeight);
    for (LONG y = 0; y < out.lHeight; ++y) {
        for (LONG x = 0; x < out.lWidth; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const COLORREF c = src.At(x * factor + dx, y * factor + dy);
                    sum[0] += c & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += (c >> 16) & 0xFF;
                }
            const uint32_t n = factor * factor;
            out.pixels[static_cast<size_t>(y) * out.lWidth + x] = RGB(sum[0] / n, sum[1] / n, sum[2] / n);
        }
    }
    return out;
}

bool CTour::WriteContactSheet(std::string* pError) {
    std::vector<const StepRecord*> shown;
    for (const StepRecord& s : m_steps)
        if (s.bSelected && !s.key.pixels.empty()) shown.push_back(&s);
    if (shown.empty()) return true;
    const int factor = m_h.Width() >= 480 ? 2 : 1;
    const LONG tw = m_h.Width() / factor, th = m_h.Height() / factor;
    const int scale = tw >= 240 ? 2 : 1;
    const int cols = static_cast<int>(std::min<size_t>(4, shown.size()));
    const int rows = static_cast<int>((shown.size() + cols - 1) / cols);
    const int gap = 6, label = kGlyphHeight * scale + 4, header = kGlyphHeight * 2 * scale + 8;
    Image sheet;
    sheet.lWidth = cols * tw + (cols + 1) * gap;
    sheet.lHeight = header + rows * (th + label + gap) + gap;
    sheet.pixels.assign(static_cast<size_t>(sheet.lWidth) * sheet.lHeight, RGB(32, 36, 44));
    DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, gap, 4, "VANTOR TOUR", 2 * scale, RGB(240, 240, 240));
    for (size_t i = 0; i < shown.size(); ++i) {
        const int c = static_cast<int>(i % cols), r = static_cast<int>(i / cols);
        const int x = gap + c * (tw + gap), y = header + r * (th + label + gap);
        const Image thumb = Downscale(shown[i]->key, factor);
        for (LONG yy = 0; yy < thumb.lHeight; ++yy)
            std::copy_n(&thumb.pixels[static_cast<size_t>(yy) * thumb.lWidth], thumb.lWidth,
                        &sheet.pixels[static_cast<size_t>(y + label + yy) * sheet.lWidth + x]);
        std::string text = Format("%d %s", shown[i]->index, shown[i]->name.c_str());
        DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, x, y + 1, text, scale, RGB(230, 230, 230));
    }
    return WritePng((fs::path(m_o.outDir) / "contact-sheet.png").string(), sheet.pixels.data(), sheet.lWidth, sheet.lHeight,
                    m_o.iPngLevel, pError);
}

bool CTour::WriteReport(std::string* pError) {
    // steps.tsv: one line per step that was written.
    {
        std::ofstream tsv(fs::path(m_o.outDir) / "steps.tsv");
        tsv << "index\tname\tfirst\tlast\tkey\teye\ttarget\tdistance\tfacts\n";
        for (const StepRecord& s : m_steps) {
            if (!s.bSelected) continue;
            tsv << s.index << '\t' << s.name << '\t' << s.firstFrame << '\t' << s.lastFrame << '\t' << s.keyFrame << '\t'
                << Format("%g,%g,%g", s.eye[0], s.eye[1], s.eye[2]) << '\t'
                << Format("%g,%g,%g", s.target[0], s.target[1], s.target[2]) << '\t' << Format("%g", s.distance) << '\t';
            for (size_t i = 0; i < s.facts.size(); ++i) tsv << (i ? ";" : "") << s.facts[i].first << '=' << s.facts[i].second;
            tsv << '\n';
        }
        if (!tsv) {
            *pError = "cannot write steps.tsv";
            return false;
        }
    }
    std::ofstream html(fs::path(m_o.outDir) / "index.html");
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vantor tour</title>\n"
            "<style>body{font-family:sans-serif;background:#1e2128;color:#e4e4e4;max-width:"
         << (m_h.Width() + 80)
         << "px;margin:auto;padding:1em}img{display:block;cursor:pointer;image-rendering:auto;max-width:100%}"
            "section{margin:2em 0}h2{margin-bottom:.3em}p{line-height:1.45}code,.cam{font-family:monospace;"
            "color:#9fc4ff;font-size:90%}a{color:#9fc4ff}</style></head><body>\n"
            "<h1>Vantor tour</h1>\n<p>Vantor is a camera-navigation component for host 3D viewers. Here the "
            "reference host renders its built-in scene and forwards scripted input to the component, as a person "
            "driving the viewer would. Each frame below is one redraw of the host; every frame is 1/30 s of tour "
            "time. Click a picture to play its step.</p>\n<p><img src=\"contact-sheet.png\" alt=\"contact sheet\"></p>\n";
    for (const StepRecord& s : m_steps) {
        if (!s.bSelected || s.lastFrame < 0) continue;
        const int key = s.keyFrame > 0 ? s.keyFrame : s.lastFrame;
        html << "<section id=\"" << s.name << "\"><h2>" << s.index << ". " << Html(s.title) << "</h2>\n<p>" << Html(s.caption)
             << "</p>\n<img src=\"frames/" << FrameName(key) << "\" width=\"" << m_h.Width() << "\" height=\""
             << m_h.Height() << "\" data-first=\"" << s.firstFrame << "\" data-last=\"" << s.lastFrame
             << "\" data-key=\"" << key << "\" onclick=\"play(this)\" alt=\"" << Html(s.title) << "\">\n<p class=\"cam\">"
             << Format("frames %d to %d &middot; eye %s &middot; target %s &middot; distance %g", s.firstFrame, s.lastFrame,
                       Vec3Text(s.eye).c_str(), Vec3Text(s.target).c_str(), s.distance)
             << "</p></section>\n";
    }
    html << "<script>\nfunction name(i){return 'frames/frame_'+String(i).padStart(5,'0')+'.png';}\n"
            "function play(img){clearInterval(img.t);let i=+img.dataset.first;const last=+img.dataset.last;"
            "img.t=setInterval(function(){img.src=name(i);if(++i>last){clearInterval(img.t);}},33);}\n"
            "</script>\n</body></html>\n";
    if (!html) {
        *pError = "cannot write index.html";
        return false;
    }
    return true;
}

bool ParseSelection(const std::string& text, std::vector<bool>* pSelected, std::string* pError) {
    const size_t n = CTour::kStepCount;
    pSelected->assign(n, text.empty());
    std::stringstream ss(text);
    std::string token;
    while (std::getline(ss, token, ',')) {
        if (token.empty()) continue;
        bool bFound = false;
        for (size_t i = 0; i < n; ++i) {
            if (token == CTour::kSteps[i].name) (*pSelected)[i] = bFound = true;
        }
        if (bFound) continue;
        int a = 0, b = 0;
        char dash = 0, extra = 0;
        const int k = std::sscanf(token.c_str(), "%d%c%d%c", &a, &dash, &b, &extra);
        if (k == 1) b = a;
        if (!((k == 1) || (k == 3 && dash == '-')) || a < 1 || b < a || static_cast<size_t>(b) > n) {
            *pError = "unknown step \"" + token + "\" (see vantor-demo --help)";
            return false;
        }
        for (int i = a; i <= b; ++i) (*pSelected)[i - 1] = true;
    }
    return true;
}

int CTour::Run() {
    std::vector<bool> selected;
    std::string error;
    if (!ParseSelection(m_o.steps, &selected, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 2;
    }
    std::error_code ec;
    fs::create_directories(fs::path(m_o.outDir) / "frames", ec);
    if (ec) {
        std::fprintf(stderr, "vantor-demo: cannot create %s: %s\n", m_o.outDir.c_str(), ec.message().c_str());
        return 1;
    }
    // Frames of an earlier tour would be mixed with this one's.
    for (const auto& e : fs::directory_iterator(fs::path(m_o.outDir) / "frames", ec)) {
        const std::string f = e.path().filename().string();
        if (f.rfind("frame_", 0) == 0 && e.path().extension() == ".png") fs::remove(e.path(), ec);
    }
    m_bTty = m_o.bProgress && isatty(2);

    m_writer = std::make_unique<CPngWriter>(m_o.iPngLevel, std::max(2u, std::min(6u, std::thread::hardware_concurrency() / 2)));
    refhost::CReferenceHost& host = m_h.Host();
    // Tour time: the manual clock, one frame interval per frame.
    PlatformSetManualClock(TRUE, 1000);
    SetFrameSeconds(kTourFrameSeconds);
    host.SetFrameCallback([this](LONG) { OnClock(); });
    m_h.SetFrameObserver([this] { OnFrame(); });

    const double t0 = Now();
    m_steps.resize(kStepCount);
    for (size_t i = 0; i < kStepCount; ++i) {
        StepRecord& s = m_steps[i];
        s.index = static_cast<int>(i + 1);
        s.name = kSteps[i].name;
        s.title = kSteps[i].title;
        s.bSelected = selected[i];
    }
    for (m_iStep = 0; m_iStep < kStepCount; ++m_iStep) {
        m_pStep = &m_steps[m_iStep];
        m_nKeyInStep = -1;
        m_h.SetRenderEnabled(m_pStep->bSelected);
        void (CTour::*run)() = kSteps[m_iStep].run;
        (this->*run)();
        m_h.Pump();
        host.GetEye(m_pStep->eye);
        host.GetTarget(m_pStep->target);
        m_pStep->distance = host.GetDistance();
        if (m_pStep->bSelected && m_pStep->key.pixels.empty()) MarkKey();
        if (!m_pStep->bSelected) continue;
        if (m_bTty) std::fprintf(stderr, "\r%78s\r", "");
        std::printf("%2d %-13s eye %-28s target %-28s distance %-10.5g %3d frames\n", m_pStep->index, m_pStep->name.c_str(),
                    Vec3Text(m_pStep->eye).c_str(), Vec3Text(m_pStep->target).c_str(), m_pStep->distance, m_pStep->nFrames);
        std::fflush(stdout);
    }
    m_pStep = nullptr;
    Progress(true);
    m_h.SetFrameObserver(nullptr);
    host.SetFrameCallback(nullptr);
    PlatformSetManualClock(FALSE, 0);
    const std::string writeError = m_writer->Finish();
    if (!writeError.empty()) {
        std::fprintf(stderr, "vantor-demo: %s\n", writeError.c_str());
        return 1;
    }
    if (!WriteContactSheet(&error) || !WriteReport(&error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    const double elapsed = Now() - t0;
    if (!m_renderSeconds.empty()) {
        std::vector<double> r = m_renderSeconds;
        std::sort(r.begin(), r.end());
        double sum = 0;
        for (double v : r) sum += v;
        std::printf("%d frames of %ldx%ld in %.1f s; rendering took %.2f ms per frame on average (median %.2f, slowest %.2f)\n",
                    m_nWritten, static_cast<long>(m_h.Width()), static_cast<long>(m_h.Height()), elapsed,
                    1000.0 * sum / r.size(), 1000.0 * r[r.size() / 2], 1000.0 * r.back());
    }
    std::printf("Wrote %s\n", (fs::path(m_o.outDir) / "index.html").string().c_str());
    if (!m_problems.empty()) {
        std::fprintf(stderr, "vantor-demo: some calls failed:\n%s", m_problems.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

std::vector<TourStepInfo> TourSteps() {
    std::vector<TourStepInfo> out;
    for (size_t i = 0; i < CTour::kStepCount; ++i) out.push_back({CTour::kSteps[i].name, CTour::kSteps[i].title});
    return out;
}

int RunTour(const TourOptions& options) {
    std::vector<bool> selected;
    std::string error, log;
    if (!ParseSelection(options.steps, &selected, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 2;
    }
    CDemoHost host;
    if (!host.Init(options.lWidth, options.lHeight, &error) || !host.CreateComponent(&log, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s", log.c_str());
    CTour tour(host, options);
    return tour.Run();
}

}  // namespace demo
