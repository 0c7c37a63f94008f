// vantor-demo tour: a scripted tour of everything the component does, written
// as numbered PNG frames, a contact sheet of the key frames, an index.html with
// a caption for each step and steps.tsv (one line per step, tab-separated, for
// programs that check the tour).
//
// The tour runs on a manual clock: every frame is 1/30 s of tour time
// (1/10 s in the second half of the acceleration step), so the component's
// animations, timer ticks and accelerated motions give the same frames on every
// machine. The renderer's own time per frame is measured and reported.
#pragma once

#include <string>
#include <vector>

#include "vantor/com.h"

namespace demo {

struct TourOptions {
    std::string outDir = "vantor-tour";
    LONG lWidth = 640;
    LONG lHeight = 480;
    // Steps to write, by name or number ("seek,walk", "2-5"); empty: all. The
    // other steps still run, without pictures, so that every step starts from
    // the same camera as in the whole tour.
    std::string steps;
    int iPngLevel = 6;
    bool bProgress = true;  // a progress bar on stderr (when it is a terminal)
    // A model file to show instead of the built-in scene, and its up axis
    // ('x', 'y', 'z'; 0: from the file).
    std::string modelPath;
    char cUp = 0;
};

struct TourStepInfo {
    const char* name;
    const char* title;
};

// The steps in order.
std::vector<TourStepInfo> TourSteps();

// Checks a --steps list; false with the reason.
bool CheckTourSteps(const std::string& steps, std::string* pError);

// Runs the tour; returns the process exit code (0 on success).
int RunTour(const TourOptions& options);

}  // namespace demo
