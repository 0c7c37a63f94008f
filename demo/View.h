// vantor-demo view: an interactive window (SDL2) in which the mouse and the
// keyboard drive the component as a host would.
#pragma once

#include <string>

#include "vantor/com.h"

namespace demo {

struct ViewOptions {
    LONG lWidth = 960;
    LONG lHeight = 600;
    // Prints the camera to stdout after every change made by input (for scripts and tests).
    bool bPrintCamera = false;
};

// The key and mouse bindings, one per line, for --help.
std::string ViewBindings();

// Runs the window until it is closed; returns the process exit code.
int RunView(const ViewOptions& options);

}  // namespace demo
