// Whether the X server named by DISPLAY and the Wayland compositor are there,
// found by connecting to their sockets before SDL is initialised: SDL (and the
// Wayland library under it) writes its own lines to stderr when it tries a
// display that is not there.
#pragma once

#include <string>

namespace demo {

enum class DisplayState { Absent, Present, Unknown };

// DISPLAY: [host]:number[.screen] (":0", "unix:0", "localhost:10.0"), or a
// socket path followed by :number. Unknown for a form it does not read.
DisplayState ProbeX11(const char* display);

// For a viewer that needs X: why no window can open there ("no display
// (DISPLAY is not set)", "no display (DISPLAY=:9 cannot be opened)"), or empty
// when the display is there or its form is not one ProbeX11 reads.
std::string X11Refusal(const char* display);

// WAYLAND_DISPLAY (default wayland-0) under XDG_RUNTIME_DIR, or an absolute
// path; Unknown when the compositor hands over a socket (WAYLAND_SOCKET).
DisplayState ProbeWayland(const char* waylandDisplay, const char* runtimeDir, const char* waylandSocket);

// Sends stderr to a scratch file until Restore, which returns what was written
// there: for calls into libraries that print their own failures, which the
// caller reports in its own words. Where the file cannot be made, stderr stays.
class CStderrCapture {
public:
    CStderrCapture();
    ~CStderrCapture();
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;
    std::string Restore();

private:
    int m_iSaved = -1;
    int m_iFile = -1;
};

}  // namespace demo
