// vantor-demo view: an interactive window (SDL2) in which the mouse and the
// keyboard drive the component as a host would.
#pragma once

#include <string>
#include <vector>

#include "bindings/ViewBindings.h"
#include "vantor/com.h"

namespace demo {

struct ViewOptions {
    LONG lWidth = 960;
    LONG lHeight = 600;
    // Prints the camera to stdout after every change made by input, and the status
    // line and messages when they change (for scripts and tests).
    bool bPrintCamera = false;
    // SDL's offscreen and dummy video drivers show nothing; they are refused unless asked for.
    bool bAllowOffscreen = false;
    // Quits once the first frame is on the screen (timing a model's first image).
    bool bFirstFrameOnly = false;
    // A model file to show instead of the built-in scene, and its up axis
    // ('x', 'y', 'z'; 0: from the file).
    std::string modelPath;
    char cUp = 0;
    // Records every input call of the component to this log (vantor-demo replay plays it).
    std::string recordPath;
    // B saves the view as a bookmark to this file (else prints it), J goes to it.
    std::string bookmarkPath;
    // The component's time from the loop's frames (IVantor5::Advance each frame,
    // no timer or message pump), or from its own timers (--clock pump).
    bool bFrameClock = true;
};

// Runs the window until it is closed; returns the process exit code (2 when
// no display can be opened).
int RunView(const ViewOptions& options);

}  // namespace demo
