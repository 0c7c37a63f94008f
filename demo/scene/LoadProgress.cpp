/*
 * Draws a one-line load bar on stderr from a background thread while the loading thread reports
 * through Update. Update maps a phase's fraction onto the whole load, and Run redraws every 100 ms
 * with the latest values, so the line keeps moving when no report comes. The mutex guards the
 * state both threads share, and Done stops and joins the thread before it clears the line.
 */
#include "scene/LoadProgress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace refhost {
namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where each phase lies in the whole load, by its share of the time of a large binary model.
struct PhaseSpan {
    const char* name;
    double from, to;
};
constexpr PhaseSpan kPhases[] = {{"reading", 0.0, 0.35}, {"converting", 0.35, 0.45}, {"BVH", 0.45, 0.85}, {"drawing", 0.85, 1.0}};

// Seconds since construction before the first draw, so a short load prints nothing.
constexpr double kShowAfter = 0.5;

}  // namespace

CLoadProgress::CLoadProgress(bool bEnabled) : m_dStart(Seconds()) {
    if (bEnabled && isatty(2)) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (...) {
            // No bar then.
        }
    }
}

CLoadProgress::~CLoadProgress() { Done(); }

std::string CLoadProgress::Line(const char* phase, double fTotal, uint64_t nTriangles, double dSeconds) {
    fTotal = std::min(1.0, std::max(0.0, fTotal));
    const int width = 24, fill = static_cast<int>(fTotal * width + 0.5);
    std::string bar(fill, '#');
    bar.resize(width, '-');
    char rate[32] = "";
    if (nTriangles && dSeconds > 0) std::snprintf(rate, sizeof rate, "%.2f M triangles/s", nTriangles / dSeconds / 1e6);
    char left[32] = "";
    // Assumes the rest runs at the average pace so far: 3 s at 0.25 gives 3 * 0.75 / 0.25 = 9 s.
    // Below 2% the estimate would jump about.
    if (fTotal > 0.02 && fTotal < 1.0) std::snprintf(left, sizeof left, "%.1f s left", dSeconds * (1.0 - fTotal) / fTotal);
    char line[160];
    std::snprintf(line, sizeof line, "  loading [%s] %3d%%  %-10s %-20s %s", bar.c_str(), static_cast<int>(fTotal * 100),
                  phase, rate, left);
    return line;
}

void CLoadProgress::Update(const char* phase, double fFraction, uint64_t nTriangles) {
    std::lock_guard<std::mutex> lk(m_mx);
    for (const PhaseSpan& p : kPhases) {
        if (std::strcmp(p.name, phase) == 0) {
            m_phase = phase;
            // BVH at 0.5 gives 0.45 + 0.4 * 0.5 = 0.65. The maximum keeps the bar from moving
            // back.
            m_fTotal = std::max(m_fTotal, p.from + (p.to - p.from) * std::min(1.0, std::max(0.0, fFraction)));
        }
    }
    if (nTriangles) m_nTriangles = nTriangles;
}

void CLoadProgress::Draw() {
    const double t = Seconds() - m_dStart;
    if (t < kShowAfter) return;
    std::fprintf(stderr, "\r%-79s", Line(m_phase.c_str(), m_fTotal, m_nTriangles, t).c_str());
    std::fflush(stderr);
    m_bDrawn = true;
}

void CLoadProgress::Run() {
    std::unique_lock<std::mutex> lk(m_mx);
    while (!m_bStop) {
        Draw();
        m_cv.wait_for(lk, std::chrono::milliseconds(100));
    }
}

void CLoadProgress::Done() {
    {
        // Setting the flag under the lock keeps Run from missing the wake-up between its test and
        // its wait.
        std::lock_guard<std::mutex> lk(m_mx);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_bDrawn) {
        std::fprintf(stderr, "\r%79s\r", "");
        std::fflush(stderr);
        m_bDrawn = false;
    }
}

}  // namespace refhost
