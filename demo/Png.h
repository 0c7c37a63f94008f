// PNG files of COLORREF images (0x00BBGGRR, rows from the top), through libpng.
#pragma once

#include <string>
#include <vector>

#include "vantor/com.h"

namespace demo {

struct Image {
    LONG lWidth = 0;
    LONG lHeight = 0;
    std::vector<COLORREF> pixels;  // lWidth * lHeight, row after row from the top

    COLORREF At(LONG x, LONG y) const { return pixels[static_cast<size_t>(y) * lWidth + x]; }
};

// Writes an 8-bit RGB PNG. iLevel: zlib compression 0..9. False, with a message
// in *pError, when the file cannot be written.
bool WritePng(const std::string& path, const COLORREF* pPixels, LONG lWidth, LONG lHeight, int iLevel, std::string* pError);
// Reads any 8-bit or 16-bit PNG as opaque RGB.
bool ReadPng(const std::string& path, Image* pImage, std::string* pError);

}  // namespace demo
