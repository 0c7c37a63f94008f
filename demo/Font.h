// A small bitmap font (5 x 7 dots in 6 x 9 cells) for captions and status lines
// drawn into COLORREF images, capitals and lower case (descenders within the cell).
#pragma once

#include <string>

#include "vantor/com.h"

namespace demo {

constexpr int kGlyphWidth = 6;   // advance per character, in dots
constexpr int kGlyphHeight = 9;  // line height, in dots

// Width in pixels of text drawn at the given scale.
int TextWidth(const std::string& text, int iScale);
// Draws text with its top-left corner at (x, y); each dot is iScale x iScale
// pixels. Parts outside the image are clipped.
void DrawText(COLORREF* pPixels, LONG lWidth, LONG lHeight, int x, int y, const std::string& text, int iScale, COLORREF color);
// Darkens (or lightens) a rectangle toward color by fAmount (0..1).
void ShadeRect(COLORREF* pPixels, LONG lWidth, LONG lHeight, int x0, int y0, int x1, int y1, COLORREF color, float fAmount);

}  // namespace demo
