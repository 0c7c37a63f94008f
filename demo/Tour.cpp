// The tour's run: the manual clock, frame counting, --steps, and the order of outputs.
#include "Tour.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "TourInternal.h"
#include "vantor_platform.h"

namespace demo {
namespace tour {

namespace fs = std::filesystem;

// The text is cut at 1023 characters, the room in buf less its terminator, so strings of unknown
// length should be joined by other means.
std::string Format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string Vec3Text(const float* v) { return Format("(%.2f, %.2f, %.2f)", v[0], v[1], v[2]); }

// Escapes one character at a time, so the ampersands it adds are not escaped again. Double quotes
// are covered and single quotes are not: attribute values made with it must stand in double
// quotes.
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

// ---- frame plumbing ---------------------------------------------------------------

void CTour::OnClock() {
    // Tour time: each frame moves the manual clock by one frame interval.
    m_dClockDebt += m_dFrameSeconds * 1000.0;
    // The clock takes whole milliseconds, so the fraction is carried to the next frame and does
    // not add up to drift. Frames of 12.5 ms advance it by 12, then 13, then 12 again.
    const DWORD ms = static_cast<DWORD>(std::floor(m_dClockDebt));
    m_dClockDebt -= ms;
    PlatformAdvanceClock(ms);
}

// Every frame of a step is counted, but frames of steps that are not selected are neither kept nor
// written and do not move m_dTourSeconds. The manual clock moves for them all the same, in
// OnClock, so the two times part when steps are left out.
void CTour::OnFrame() {
    ++m_pStep->nFrames;
    if (m_pStep->bSelected) {
        LONG w = 0, h = 0;
        const DWORD* p = m_h.Pixels(&w, &h);
        m_last.assign(p, p + static_cast<size_t>(w) * h);
        if (m_bClock) DrawClock(m_last.data(), w, h, m_dTourSeconds - m_dClockStart);
        const int n = ++m_nWritten;
        m_frames.push_back({static_cast<int>(m_iStep), m_dTourSeconds, m_dFrameSeconds, m_bHolding});
        if (m_webp && m_webp->Wants(m_dTourSeconds, m_dFrameSeconds)) {
            Image frame;
            frame.lWidth = w, frame.lHeight = h, frame.pixels = m_last;
            m_webp->Add(w == m_webp->Width() ? std::move(frame) : Resize(frame, m_webp->Width(), m_webp->Height()),
                        m_dTourSeconds, m_dFrameSeconds);
        }
        m_dTourSeconds += m_dFrameSeconds;
        m_writer->Write((fs::path(m_o.outDir) / "frames" / FrameName(n)).string(), m_last.data(), w, h);
        if (m_pStep->firstFrame < 0) m_pStep->firstFrame = n;
        m_pStep->lastFrame = n;
        m_renderSeconds.push_back(m_h.LastRenderSeconds());
        // Run sets m_nKeyInStep to -1 before each step, which no count reaches, so a step that
        // names no key frame gets its last one from Run.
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
    // The bar is weighed by expected frames. A step that draws more than expected is held at 98
    // percent of its share until m_iStep moves on: one expected to take 50 frames counts 49 at
    // most.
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

namespace {

// A step number as written: digits only.
bool ParseStepNumber(const std::string& text, long* pValue) {
    // The limit of six digits keeps std::stol from throwing on a number out of range; the
    // digits-only test also refuses signs and blanks.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *pValue = std::stol(text);
    return true;
}

}  // namespace

// Turns a list such as "2,4-6" into one flag a step: the range sets steps 4, 5 and 6, which are
// indexes 3 to 5. An empty text selects all steps. On failure *pSelected may be partly set, so
// callers must not use it.
bool ParseSelection(const std::string& text, std::vector<bool>* pSelected, std::string* pError) {
    const size_t n = CTour::kStepCount;
    pSelected->assign(n, text.empty());
    std::stringstream ss(text);
    std::string token;
    bool bAny = text.empty();
    while (std::getline(ss, token, ',')) {
        if (token.empty()) continue;
        bool bFound = false;
        for (size_t i = 0; i < n; ++i) {
            // Names are tried before numbers, so a step name with a dash in it is not taken for a
            // range.
            if (token == CTour::kSteps[i].name) (*pSelected)[i] = bFound = true;
        }
        bAny |= bFound;
        if (bFound) continue;
        // The search starts at 1, so a leading dash is no separator: "-3" is not split and is
        // refused as an unknown step.
        const size_t dash = token.find('-', 1);
        long a = 0, b = 0;
        // A single number is read into both ends, so that it passes through the checks below as a
        // range of one.
        const bool bNumber = dash == std::string::npos ? ParseStepNumber(token, &a) && ParseStepNumber(token, &b)
                                                       : ParseStepNumber(token.substr(0, dash), &a) &&
                                                             ParseStepNumber(token.substr(dash + 1), &b);
        if (!bNumber) {
            *pError = "unknown step \"" + token + "\" (steps are named or numbered 1 to " + std::to_string(n) + ")";
            return false;
        }
        if (a < 1 || b < 1 || static_cast<size_t>(a) > n || static_cast<size_t>(b) > n) {
            *pError = "step " + token + " is out of range: the steps are numbered 1 to " + std::to_string(n);
            return false;
        }
        if (b < a) {
            *pError = "step range " + token + " runs backwards";
            return false;
        }
        for (long i = a; i <= b; ++i) (*pSelected)[static_cast<size_t>(i - 1)] = true;
        bAny = true;
    }
    if (!bAny) {
        *pError = "--steps \"" + text + "\" names no step";
        return false;
    }
    return true;
}

// Fails early, with the reason, when the folder cannot take the tour's files.
bool PrepareOutput(const fs::path& dir, std::string* pError) {
    std::error_code ec;
    fs::create_directories(dir / "frames", ec);
    if (ec) {
        *pError = "cannot create " + (dir / "frames").string() + ": " + ec.message();
        return false;
    }
    const fs::path probe = dir / "frames" / ".vantor-probe";
    {
        std::FILE* f = std::fopen(probe.string().c_str(), "wb");
        // fputs may just fill a buffer, so the result of fclose counts too: a full disk can show
        // itself there first.
        if (!f || std::fputs("probe", f) < 0 || std::fclose(f) != 0) {
            *pError = "cannot write into " + (dir / "frames").string() + ": " + std::strerror(errno);
            return false;
        }
    }
    fs::remove(probe, ec);
    // Frames of an earlier tour would be mixed with this one's.
    for (const auto& e : fs::directory_iterator(dir / "frames", ec)) {
        const std::string f = e.path().filename().string();
        if (f.rfind("frame_", 0) == 0 && e.path().extension() == ".png") fs::remove(e.path(), ec);
    }
    return true;
}

// Runs the steps in order and returns the exit code: 2 for a bad step list, 1 when files could not
// be written or calls failed, 0 otherwise. The manual clock and the callbacks are set before the
// loop and undone after it, whether or not a write error ended it early.
int CTour::Run() {
    std::vector<bool> selected;
    std::string error;
    if (!ParseSelection(m_o.steps, &selected, &error)) {
        std::fprintf(stderr, "vantor-demo: %s; see vantor-demo --help\n", error.c_str());
        return 2;
    }
    m_bTty = m_o.bProgress && isatty(2);

    // The animated picture: at most 480 pixels wide, a frame every 1/8 s of tour
    // time shown for 1/20 s, so the whole tour plays in about 13 s.
    {
        const LONG ww = std::min<LONG>(480, m_h.Width());
        // Keeps the window's proportions: 960 by 600 becomes 480 by 300. The lower bound keeps a
        // very wide, low window from giving a height of 0.
        const LONG wh = std::max<LONG>(1, static_cast<LONG>(std::lround(static_cast<double>(ww) * m_h.Height() / m_h.Width())));
        m_webp = std::make_unique<CWebpWriter>(ww, wh, kWebpSampleSeconds, kWebpSpeedUp);
    }
    // Half the hardware threads, held between 2 and 6: 8 threads give 4, 16 give 6, and an unknown
    // count, reported as 0, gives 2.
    m_writer = std::make_unique<CPngWriter>(m_o.iPngLevel, std::max(2u, std::min(6u, std::thread::hardware_concurrency() / 2)));
    refhost::CReferenceHost& host = m_h.Host();
    // Tour time: the manual clock, one frame interval per frame.
    PlatformSetManualClock(TRUE, 1000);
    SetFrameSeconds(kTourFrameSeconds);
    host.SetFrameCallback([this](LONG) { OnClock(); });
    m_h.SetFrameObserver([this] { OnFrame(); });

    const double t0 = Now();
    // Sized once before the loop, because m_pStep points into this vector and a later growth would
    // leave it dangling.
    m_steps.resize(kStepCount);
    for (size_t i = 0; i < kStepCount; ++i) {
        StepRecord& s = m_steps[i];
        s.index = static_cast<int>(i + 1);
        s.name = kSteps[i].name;
        s.title = kSteps[i].title;
        s.bSelected = selected[i];
    }
    std::string writeError;
    for (m_iStep = 0; m_iStep < kStepCount && writeError.empty(); ++m_iStep) {
        m_pStep = &m_steps[m_iStep];
        m_nKeyInStep = -1;
        // A step that is not selected still runs, just without rendering, so that the next
        // selected one finds the camera where the steps before it leave it.
        m_h.SetRenderEnabled(m_pStep->bSelected);
        void (CTour::*run)() = kSteps[m_iStep].run;
        const char* why = nullptr;
        // With a loaded model ForModel supplies the step's routine, or null and a reason when the
        // step cannot be shown; a skipped step does not reach the camera readings below.
        if (m_h.HasModel() && !(run = ForModel(m_pStep->name, &why))) {
            m_pStep->bSelected = false;
            Caption(std::string("Skipped on a loaded model: it needs ") + why + ".");
            m_skipped += (m_skipped.empty() ? "" : ", ") + m_pStep->name;
            continue;
        }
        (this->*run)();
        m_h.Pump();
        host.GetEye(m_pStep->eye);
        host.GetTarget(m_pStep->target);
        m_pStep->distance = host.GetDistance();
        if (m_pStep->bSelected && m_pStep->key.pixels.empty()) MarkKey();
        // A frame that could not be written stops the tour before its step is reported.
        writeError = m_writer->Error();
        if (!m_pStep->bSelected || !writeError.empty()) continue;
        if (m_bTty) std::fprintf(stderr, "\r%78s\r", "");
        std::printf("%2d %-13s eye %-28s target %-28s distance %-10.5g %3d frames\n", m_pStep->index, m_pStep->name.c_str(),
                    Vec3Text(m_pStep->eye).c_str(), Vec3Text(m_pStep->target).c_str(), m_pStep->distance, m_pStep->nFrames);
        std::fflush(stdout);
    }
    m_pStep = nullptr;
    if (writeError.empty()) Progress(true);
    else if (m_bTty) std::fprintf(stderr, "\n");
    // Both callbacks hold this, and the host outlives the tour object, so they must be cleared
    // before Run returns.
    m_h.SetFrameObserver(nullptr);
    host.SetFrameCallback(nullptr);
    PlatformSetManualClock(FALSE, 0);
    const std::string finishError = m_writer->Finish();
    if (writeError.empty()) writeError = finishError;
    if (!writeError.empty()) {
        std::fprintf(stderr, "vantor-demo: %s\n", writeError.c_str());
        return 1;
    }
    if (!WriteOutputs(&error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    // Checked after the outputs are written: failed calls leave the files in place but still give
    // an exit code of 1.
    if (!m_problems.empty()) {
        std::fprintf(stderr, "vantor-demo: some calls failed, so the tour in %s is incomplete:\n%s", m_o.outDir.c_str(),
                     m_problems.c_str());
        return 1;
    }
    const double elapsed = Now() - t0;
    if (!m_renderSeconds.empty()) {
        // A sorted copy, so the record stays in frame order. The median is the element at half the
        // count, the upper of the middle two for an even count: the third of four.
        std::vector<double> r = m_renderSeconds;
        std::sort(r.begin(), r.end());
        double sum = 0;
        for (double v : r) sum += v;
        std::printf("%d frames of %ldx%ld in %.1f s; rendering took %.2f ms per frame on average (median %.2f, slowest %.2f)\n",
                    m_nWritten, static_cast<long>(m_h.Width()), static_cast<long>(m_h.Height()), elapsed,
                    1000.0 * sum / r.size(), 1000.0 * r[r.size() / 2], 1000.0 * r.back());
    }
    if (!m_skipped.empty()) std::printf("Skipped on this model (they need the built-in scene): %s\n", m_skipped.c_str());
    if (m_webp && m_webp->FrameCount() > 0) {
        std::error_code ec;
        const auto bytes = fs::file_size(fs::path(m_o.outDir) / "tour.webp", ec);
        std::printf("Animated picture tour.webp: %dx%d, %d frames, %.1f s, %.2f MB\n", static_cast<int>(m_webp->Width()),
                    static_cast<int>(m_webp->Height()), m_webp->FrameCount(), m_webp->Seconds(),
                    ec ? 0.0 : static_cast<double>(bytes) / (1024.0 * 1024.0));
    }
    std::printf("Wrote %s\n", (fs::path(m_o.outDir) / "index.html").string().c_str());
    return 0;
}

// The files made from the frames, in the order a reader needs them.
bool CTour::WriteOutputs(std::string* pError) {
    if (!WriteContactSheet(pError) || !WriteFrameTable(pError)) return false;
    if (m_webp) {
        const fs::path path = fs::path(m_o.outDir) / "tour.webp";
        // With no frame written there is nothing to animate, and a tour.webp left by an earlier
        // run would not belong to this report, so it is removed.
        if (!m_nWritten) {
            std::error_code ec;
            fs::remove(path, ec);
        } else if (!m_webp->Finish(path.string(), m_dTourSeconds, pError)) {
            return false;
        }
    }
    // The report comes last, so it is not written when one of the files before it failed.
    return WriteReport(pError);
}

}  // namespace tour

using tour::CTour;
using tour::ParseSelection;

std::vector<TourStepInfo> TourSteps() {
    std::vector<TourStepInfo> out;
    for (size_t i = 0; i < CTour::kStepCount; ++i) out.push_back({CTour::kSteps[i].name, CTour::kSteps[i].title});
    return out;
}

bool CheckTourSteps(const std::string& steps, std::string* pError) {
    std::vector<bool> selected;
    return ParseSelection(steps, &selected, pError);
}

int RunTour(const TourOptions& options) {
    std::vector<bool> selected;
    std::string error, log;
    // Checked here before a model is loaded or a folder touched; CTour::Run parses the same text
    // again for its own use.
    if (!ParseSelection(options.steps, &selected, &error)) {
        std::fprintf(stderr, "vantor-demo: %s; see vantor-demo --help\n", error.c_str());
        return 2;
    }
    CDemoHost host;
    // A model that cannot be shown is refused before anything is written.
    if (!options.modelPath.empty()) {
        host.SetModel(options.modelPath, ModelUpOption(options.cUp));
        if (!host.LoadScene(&error)) {
            std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
            return 2;
        }
        // The same pictures on every run: a large model's levels of detail before the first.
        host.Renderer().FinishPreparing();
    }
    // The folder first: a tour that cannot be written is not worth running (or registering for).
    if (!tour::PrepareOutput(options.outDir, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    // The order matters: the component is created just when Init has succeeded, so the message
    // printed belongs to the step that failed first.
    if (!host.Init(options.lWidth, options.lHeight, &error) || !host.CreateComponent(&log, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s", log.c_str());
    CTour tour(host, options);
    return tour.Run();
}

}  // namespace demo
