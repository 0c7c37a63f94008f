// Helpers for the tests that run vantor-demo: temporary folders, running a
// command with its output, the tour's steps.tsv, and pixels of PNG files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Png.h"

namespace demotest {

// A fresh folder under $TMPDIR, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct CommandResult {
    int iExit = -1;
    std::string output;  // stdout and stderr together
};

// Runs a shell command line.
CommandResult Run(const std::string& command);

// Quotes a string for the shell.
std::string Quote(const std::string& s);

// Whether a program is on PATH.
bool HaveProgram(const std::string& name);

// One line of the tour's steps.tsv.
struct TourStep {
    int index = 0;
    std::string name;
    int first = -1, last = -1, key = -1;
    std::map<std::string, std::string> facts;
    std::string caption;
};
std::map<std::string, TourStep> ReadSteps(const std::string& path);

// One line of the tour's frames.tsv.
struct TourFrame {
    int frame = 0;
    std::string step;
    int startMs = 0, ms = 0;
    bool bHold = false;
};
std::vector<TourFrame> ReadFrames(const std::string& path);

demo::Image LoadPng(const std::string& path);

inline int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace demotest
