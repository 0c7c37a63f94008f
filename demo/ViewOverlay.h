// What the view draws over the host's picture (into its own copy, so that the
// component's rubber band in the host's window is left alone): the status
// line, messages, the help overlay and the axis triad.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text/ViewText.h"  // PlainWords
#include "vantor/com.h"

namespace demo {

// A line of the given thickness, clipped to the image.
void DrawLine(COLORREF* pPixels, LONG lWidth, LONG lHeight, double x0, double y0, double x1, double y1, COLORREF color,
              int iThickness);

// The world axes as seen by a camera whose right and up vectors are given (world
// space): X red, Y green, Z blue, each with its letter, in the bottom-left corner.
void DrawAxisTriad(COLORREF* pPixels, LONG lWidth, LONG lHeight, const double* pRight, const double* pUp);

// The rows (keys, what they do) on a darkened picture, with a title; the
// largest text size that fits; method names in the rows are left out.
void DrawHelp(COLORREF* pPixels, LONG lWidth, LONG lHeight, const std::string& title,
              const std::vector<std::pair<std::string, std::string>>& rows);

// A message in a box at the top of the picture.
void DrawMessage(COLORREF* pPixels, LONG lWidth, LONG lHeight, const std::string& text);

// The status line: a strip of lRows rows, text as large as fits.
void DrawStatusLine(COLORREF* pPixels, LONG lWidth, LONG lRows, const std::string& text);

// Colours of the overlay, for the tests that look at screenshots.
constexpr COLORREF kAxisColors[3] = {RGB(235, 60, 50), RGB(60, 200, 70), RGB(70, 120, 255)};
constexpr COLORREF kStatusBackground = RGB(28, 31, 38);
constexpr COLORREF kOverlayText = RGB(225, 228, 235);

}  // namespace demo
