// The tour's internals, shared by its parts: Tour.cpp runs the steps and
// counts the frames, TourSteps.cpp holds the steps themselves, TourImages.cpp
// writes the frames and the contact sheet, TourReport.cpp steps.tsv and the page.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DemoHost.h"
#include "Png.h"
#include "Tour.h"
#include "TourWebp.h"

namespace demo {
namespace tour {

constexpr double kTourFrameSeconds = 1.0 / 30.0;
constexpr float kEyeHeight = 1.7f;
// The animated picture takes a frame every kWebpSampleSeconds of tour time and
// plays kWebpSpeedUp times faster than the tour.
constexpr double kWebpSampleSeconds = 0.125;
constexpr double kWebpSpeedUp = 2.5;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Vec3Text(const float* v);
std::string Html(const std::string& s);
std::string FrameName(int n);

// Writes PNG files on worker threads, so that encoding overlaps rendering.
class CPngWriter {
public:
    CPngWriter(int iLevel, unsigned nThreads) : m_iLevel(iLevel) {
        try {
            for (unsigned i = 0; i < nThreads; ++i) m_threads.emplace_back([this] { Work(); });
        } catch (...) {
            // Fewer writers, or none: then every frame is refused with this error.
            if (m_threads.empty()) m_error = "cannot start a thread to write the frames";
        }
    }
    ~CPngWriter() { Finish(); }

    void Write(std::string path, const COLORREF* p, LONG w, LONG h) {
        if (m_threads.empty()) return;  // the error says why
        Job job{std::move(path), std::vector<COLORREF>(p, p + static_cast<size_t>(w) * h), w, h};
        std::unique_lock<std::mutex> lk(m_mx);
        m_cvRoom.wait(lk, [&] { return m_jobs.size() < kMaxQueued; });
        m_jobs.push_back(std::move(job));
        m_cvWork.notify_one();
    }
    // The first error so far, or "".
    std::string Error() {
        std::lock_guard<std::mutex> lk(m_mx);
        return m_error;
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

    void Work();

    int m_iLevel;
    std::vector<std::thread> m_threads;
    std::mutex m_mx;
    std::condition_variable m_cvWork, m_cvRoom;
    std::deque<Job> m_jobs;
    bool m_bDone = false;
    std::string m_error;
};

// One written frame: when it shows in tour time and for how long.
struct FrameRecord {
    int step = 0;         // index into the steps
    double dStart = 0.0;  // seconds of tour time, from the first written frame
    double dSeconds = 0.0;
    bool bHold = false;   // the camera holds still on purpose (and the caption says so)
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
    void Gestures();
    // The gestures step's wheel notches go toward this pixel (the built-in
    // scene's: right of and above the centre).
    void GesturesAt(LONG x, LONG y);

    // ---- on a loaded model (ModelTour.cpp) ----
    using StepFn = void (CTour::*)();
    // The step to run on a model: the step itself, a variant of it, or null
    // when it needs the built-in scene (*pWhy then says what it needs).
    static StepFn ForModel(const std::string& name, const char** pWhy);
    void ModelStart();
    void ModelSeek();
    void ModelZoomWindow();
    void ModelLevel();
    void ModelWalk();
    void ModelZoom();
    void ModelGestures();

private:
    // A frame drawn by the host itself (after the tour's own camera change).
    void Frame() {
        m_h.Redraw(HOST_REDRAW_IMMEDIATE);
        m_h.Pump();
    }
    void Hold(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames in which the camera stays put on purpose, for longer than a
    // glance: the caption must say so, and the checks of the tour allow it.
    void HoldStill(int n) {
        m_bHolding = true;
        Hold(n);
        m_bHolding = false;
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
    bool WriteOutputs(std::string* pError);
    bool WriteReport(std::string* pError);
    bool WriteFrameTable(std::string* pError);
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
    std::string m_skipped;  // steps skipped on a loaded model, by name
    bool m_bHolding = false;
    // A clock drawn on the frames (tour time since it started), while it runs.
    bool m_bClock = false;
    double m_dClockStart = 0.0;
    std::vector<FrameRecord> m_frames;  // every frame written, in order
    std::unique_ptr<CWebpWriter> m_webp;
    // Where each step's cell is on the contact sheet (the page links them).
    struct SheetCell {
        std::string name;
        int x, y, w, h;
    };
    std::vector<SheetCell> m_sheetCells;
    int m_nSheetWidth = 0, m_nSheetHeight = 0;
    double m_dTourSeconds = 0.0;        // tour time of the frames written so far
};

// Parses --steps ("seek,walk", "2-5"; empty: all) into one flag per step.
bool ParseSelection(const std::string& text, std::vector<bool>* pSelected, std::string* pError);

// Makes the folder and its frames/ folder and checks that files can be written
// there; removes the frames of an earlier tour.
bool PrepareOutput(const std::filesystem::path& dir, std::string* pError);

// The colour of the clock drawn on frames whose timing matters.
constexpr COLORREF kClockColor = RGB(255, 226, 120);
// The clock: tour time in a corner of the frame.
void DrawClock(COLORREF* pPixels, LONG lWidth, LONG lHeight, double dSeconds);

// Draws a magnified copy of a w x h part of the image (at x0, y0) in its
// bottom-right corner, framed and labelled: a detail that a thumbnail would lose.
void AddInset(Image* pImage, LONG x0, LONG y0, LONG w, LONG h, int iZoom, const std::string& label);

// A smaller copy of an image, each pixel the mean of factor x factor.
Image Downscale(const Image& src, int factor);

}  // namespace tour
}  // namespace demo
