// Command-line pieces the desktop viewers (vantor-osgviewer, vantor-vtkviewer)
// read alike, so that both take and refuse the same values in the same words.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace demo {

// --size WIDTHxHEIGHT, each 16 to 8192 pixels. False (the sizes then are not
// to be used) for anything else.
inline bool ReadViewerSize(const char* arg, int* pWidth, int* pHeight) {
    char x = 0, tail = 0;
    return std::sscanf(arg, "%d%c%d%c", pWidth, &x, pHeight, &tail) == 3 && (x == 'x' || x == 'X') && *pWidth >= 16 &&
           *pHeight >= 16 && *pWidth <= 8192 && *pHeight <= 8192;
}
inline const char kViewerSizeError[] = "--size wants WIDTHxHEIGHT, each 16 to 8192 pixels";

// --frames N, 1 to 1000000.
inline bool ReadViewerFrames(const char* arg, int* pFrames) {
    char* end = nullptr;
    const long n = std::strtol(arg, &end, 10);
    if (!end || *end || n < 1 || n > 1000000) return false;
    *pFrames = static_cast<int>(n);
    return true;
}
inline const char kViewerFramesMissing[] = "--frames wants a number of frames";
inline const char kViewerFramesError[] = "--frames wants a number from 1 to 1000000";

// Why a model file named on the command line cannot be read ("F: no such
// file", "F: not a file"), or empty when it is a regular file.
inline std::string ViewerFileProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path + ": no such file";
    if (!S_ISREG(st.st_mode)) return path + ": not a file";
    return std::string();
}

}  // namespace demo
