#include "ReplayCommand.h"

#include <cstdio>
#include <filesystem>

#include "DemoHost.h"
#include "Png.h"
#include "Replay.h"
#include "vantor_platform.h"

namespace demo {

namespace {

// The time a frame of the replay takes on the manual clock: a transition then
// has as many frames as at 60 frames a second.
constexpr DWORD kFrameMs = 16;

// The most frames one call may draw: a minute of transition at 60 frames a
// second. A log can ask for a transition of weeks; past this the replay stops.
constexpr int kMaxFramesPerCall = 3600;

// Lower case only: 'z' gives Z, while 'Z' or any other character leaves the choice to the file.
refhost::ModelUp UpOf(char c) {
    switch (c) {
        case 'x': return refhost::ModelUp::X;
        case 'y': return refhost::ModelUp::Y;
        case 'z': return refhost::ModelUp::Z;
        default: return refhost::ModelUp::FromFile;
    }
}

}  // namespace

int RunReplay(const ReplayOptions& o) {
    replay::CReplayLog log;
    std::string error;
    if (!log.LoadFile(o.logPath, &error)) {
        std::fprintf(stderr, "vantor-demo: %s: %s\n", o.logPath.c_str(), error.c_str());
        return 2;
    }
    if (!o.outDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.outDir, ec);
        if (ec || !std::filesystem::is_directory(o.outDir)) {
            std::fprintf(stderr, "vantor-demo: cannot create the folder %s\n", o.outDir.c_str());
            return 1;
        }
    }
    CDemoHost host;
    if (!o.modelPath.empty()) host.SetModel(o.modelPath, UpOf(o.cUp));
    std::string text;
    ComPtr<IVantor2> v;
    // A model that cannot be read is bad input, as in the tour and the view.
    if (!host.LoadScene(&error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 2;
    }
    // The same frames on every replay: a large model's levels of detail before the first.
    host.Renderer().FinishPreparing();
    if (!host.Init(o.lWidth, o.lHeight, &error) || !host.CreateUnbound(&v, &text, &error)) {
        std::fprintf(stderr, "vantor-demo: %s\n", error.c_str());
        return 1;
    }
    // The view's start: the host's home view.
    host.StartView();
    ComPtr<IVantor4> v4;
    if (!o.recordPath.empty()) {
        HRESULT hr = QueryTo(v.Get(), v4);
        if (SUCCEEDED(hr)) hr = v4->StartRecording(o.recordPath.c_str());
        if (FAILED(hr)) {
            std::fprintf(stderr, "vantor-demo: cannot record to %s (0x%08X)\n", o.recordPath.c_str(), static_cast<unsigned>(hr));
            return 1;
        }
    }
    host.SetRenderEnabled(!o.outDir.empty());
    int nFrame = 0;
    int nCallFrames = 0;  // of the call being made
    bool bWriteFailed = false;
    host.Host().SetFrameCallback([&](LONG) {
        if (++nCallFrames > kMaxFramesPerCall) {
            // Past the longest transition the component accepts (2 147 483 s),
            // so that the call ends at its next frame; nothing more is drawn.
            if (nCallFrames == kMaxFramesPerCall + 1) PlatformAdvanceClock(0x80000000u);
            return;
        }
        PlatformAdvanceClock(kFrameMs);
        if (o.outDir.empty() || bWriteFailed) return;
        LONG w = 0, h = 0;
        const DWORD* pPixels = host.Pixels(&w, &h);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", ++nFrame);
        std::string why;
        if (pPixels && !WritePng((std::filesystem::path(o.outDir) / name).string(), pPixels, w, h, 6, &why)) {
            std::fprintf(stderr, "vantor-demo: %s\n", why.c_str());
            bWriteFailed = true;
        }
    });
    const bool bPlayed = log.Play(v.Get(), host.Host().View(), host.Window(), &error, [&](size_t) {
        const int n = nCallFrames;
        nCallFrames = 0;
        if (n <= kMaxFramesPerCall) return std::string();
        return "the call draws more than " + std::to_string(kMaxFramesPerCall) +
               " frames (a minute at 60 frames a second); the replay stops here";
    });
    PlatformSetManualClock(FALSE, 0);
    if (v4 && FAILED(v4->StopRecording())) {
        std::fprintf(stderr, "vantor-demo: cannot write the record %s\n", o.recordPath.c_str());
        return 1;
    }
    if (!bPlayed) {
        std::fprintf(stderr, "vantor-demo: %s: %s\n", o.logPath.c_str(), error.c_str());
        return 2;
    }
    // "end", as the view's last line when its window closes.
    if (o.bPrintCamera) std::fputs(host.CameraLine("end").c_str(), stdout);
    std::printf("replayed %zu calls of %s", log.Count(), o.logPath.c_str());
    if (!o.outDir.empty()) std::printf(", %d frames in %s", nFrame, o.outDir.c_str());
    std::printf("\n");
    return bWriteFailed ? 1 : 0;
}

}  // namespace demo
