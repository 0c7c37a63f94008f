// vantor-demo replay: plays a log recorded by "vantor-demo view --record" on the
// demo's host with the manual clock.
#pragma once

#include <string>

#include "vantor/com.h"

namespace demo {

struct ReplayOptions {
    std::string logPath;
    // The view's scene and window: give the same as the recorded session.
    std::string modelPath;
    char cUp = 0;
    LONG lWidth = 960;
    LONG lHeight = 600;
    // Numbered PNG frames (frame_00001.png, ...) of every frame drawn, as the tour writes them.
    std::string outDir;
    // Prints the camera after the last call, in the view's --print-camera format.
    bool bPrintCamera = false;
    // Records the replayed calls to this file, as the view's --record does.
    std::string recordPath;
};

// The exit code: 0, 1 when the replay cannot run, 2 for a bad log or model
// file, or a call that draws too many frames.
int RunReplay(const ReplayOptions& options);

}  // namespace demo
