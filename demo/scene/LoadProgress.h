// A progress bar for long loads on a terminal: percent, triangles per second
// and time left, on stderr. It appears only when stderr is a terminal and the
// load has taken half a second, and redraws itself while a phase that reports
// nothing (the BVH build) runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace refhost {

class CLoadProgress {
public:
    // bEnabled false: never draws (for tests and pipes); else only on a terminal.
    explicit CLoadProgress(bool bEnabled = true);
    ~CLoadProgress();
    CLoadProgress(const CLoadProgress&) = delete;
    CLoadProgress& operator=(const CLoadProgress&) = delete;

    // phase: "reading", "converting", "BVH" or "drawing"; fraction of that phase done.
    void Update(const char* phase, double fFraction, uint64_t nTriangles);
    // Clears the bar (if it was drawn) and stops redrawing.
    void Done();

    // The line the bar shows, for a fraction of the whole load after dSeconds.
    static std::string Line(const char* phase, double fTotal, uint64_t nTriangles, double dSeconds);

private:
    void Run();
    void Draw();

    std::mutex m_mx;
    std::condition_variable m_cv;
    std::thread m_thread;
    bool m_bStop = false;
    bool m_bDrawn = false;
    double m_dStart;
    std::string m_phase = "reading";
    double m_fTotal = 0.0;
    uint64_t m_nTriangles = 0;
};

}  // namespace refhost
