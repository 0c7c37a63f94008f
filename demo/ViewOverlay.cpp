/*
 * Draws the overlay straight into a 32-bit COLORREF image held row by row, top row first, lWidth
 * pixels to a row. The functions keep no state between calls: each takes the buffer and its size
 * and paints over what is there, so the order of calls decides what ends up on top. Panels are
 * darkened with ShadeRect before DrawText writes on them, and the axis triad adds DrawLine for its
 * arms. Text scale is picked from the image size on each call, so a resized window needs no other
 * step.
 */
#include "ViewOverlay.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Font.h"
#include "text/ViewText.h"

namespace demo {

// Stamps a square of iThickness pixels at points at most half a pixel apart along the longer
// direction, so the line has no gaps at any slope. At least one step is taken, which keeps the
// division by n valid when both ends coincide.
void DrawLine(COLORREF* pPixels, LONG lWidth, LONG lHeight, double x0, double y0, double x1, double y1, COLORREF color,
              int iThickness) {
    const double len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    const int n = std::max(1, static_cast<int>(std::ceil(len * 2)));
    // The offsets span iThickness pixels: 1 gives 0..0, 2 gives 0..1 (integer division turns -1/2
    // into 0), 3 gives -1..1. Even widths lean right and down.
    const int r0 = -(iThickness - 1) / 2, r1 = iThickness / 2;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        // floor, not a plain cast: a cast would turn -0.5 into 0 and pull points just outside the
        // image onto its edge.
        const int cx = static_cast<int>(std::floor(x0 + (x1 - x0) * t)), cy = static_cast<int>(std::floor(y0 + (y1 - y0) * t));
        for (int dy = r0; dy <= r1; ++dy)
            for (int dx = r0; dx <= r1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && y >= 0 && x < lWidth && y < lHeight) pPixels[static_cast<size_t>(y) * lWidth + x] = color;
            }
    }
}

void DrawAxisTriad(COLORREF* pPixels, LONG lWidth, LONG lHeight, const double* pRight, const double* pUp) {
    const int scale = lHeight >= 300 ? 2 : 1;
    const double arm = 18.0 * scale;
    // Room for an arm to either side of the centre plus space for the letters: 46 pixels at scale
    // 1, 92 at scale 2.
    const int box = static_cast<int>(2 * arm + 10 * scale);
    const int x0 = 4, y0 = static_cast<int>(lHeight) - 4 - box;
    ShadeRect(pPixels, lWidth, lHeight, x0, y0, x0 + box, y0 + box, RGB(10, 12, 16), 0.55f);
    const double cx = x0 + box / 2.0, cy = y0 + box / 2.0;
    // Back to front: the axis pointing most away from the viewer first, so the nearer ones stay on top.
    struct Arm {
        int axis;
        double sx, sy, depth;
    } arms[3];
    for (int i = 0; i < 3; ++i) {
        const double up = pUp[i], right = pRight[i];
        // Depth along the view direction: right x up gives the back vector.
        const double back[3] = {pRight[1] * pUp[2] - pRight[2] * pUp[1], pRight[2] * pUp[0] - pRight[0] * pUp[2],
                                pRight[0] * pUp[1] - pRight[1] * pUp[0]};
        // Component i of right and up is how far world axis i reaches along them. Up is negated
        // because rows count downwards.
        arms[i] = {i, right, -up, back[i]};
    }
    // Larger depth is nearer the viewer. With right (1,0,0) and up (0,1,0), back is (0,0,1), so Z
    // sorts last and is drawn over X and Y.
    std::sort(arms, arms + 3, [](const Arm& a, const Arm& b) { return a.depth < b.depth; });
    const char* letters[3] = {"X", "Y", "Z"};
    for (const Arm& a : arms) {
        const double ex = cx + a.sx * arm, ey = cy + a.sy * arm;
        DrawLine(pPixels, lWidth, lHeight, cx, cy, ex, ey, kAxisColors[a.axis], scale + 1);
        const double lx = cx + a.sx * (arm + 5.0 * scale) - 2.5 * scale, ly = cy + a.sy * (arm + 5.0 * scale) - 4.5 * scale;
        DrawText(pPixels, lWidth, lHeight, static_cast<int>(lx), static_cast<int>(ly), letters[a.axis], scale, kAxisColors[a.axis]);
    }
}

void DrawHelp(COLORREF* pPixels, LONG lWidth, LONG lHeight, const std::string& title,
              const std::vector<std::pair<std::string, std::string>>& given) {
    // Words for people: the method names the terminal's --help adds are left out.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& r : given) rows.emplace_back(r.first, PlainWords(r.second));
    size_t keys = 0, text = title.size();
    for (const auto& r : rows) keys = std::max(keys, r.first.size()), text = std::max(text, r.first.size() + 2 + r.second.size());
    int scale = 1;
    // Tries scale 3, then 2. Scale 1 is taken without a test, so the row loop below needs its own
    // check for running out of height.
    for (int s = 3; s > 1; --s) {
        if (static_cast<int>(text) * kGlyphWidth * s + 24 <= lWidth &&
            static_cast<int>(rows.size() + 2) * kGlyphHeight * s + 24 <= lHeight) {
            scale = s;
            break;
        }
    }
    ShadeRect(pPixels, lWidth, lHeight, 0, 0, lWidth, lHeight, RGB(12, 14, 20), 0.82f);
    const int line = kGlyphHeight * scale, x = 12;
    int y = 10;
    DrawText(pPixels, lWidth, lHeight, x, y, title, scale, RGB(255, 214, 90));
    y += line + line / 2;
    // The actions share one column, two glyphs past the longest key text.
    const int actionX = x + static_cast<int>(keys + 2) * kGlyphWidth * scale;
    for (size_t i = 0; i < rows.size(); ++i) {
        // In a window too small for all of it, the last line that fits says where the rest is.
        if (i + 1 < rows.size() && y + 2 * line > lHeight) {
            DrawText(pPixels, lWidth, lHeight, x, y, "more: vantor-demo --help", scale, RGB(255, 214, 90));
            break;
        }
        DrawText(pPixels, lWidth, lHeight, x, y, rows[i].first, scale, RGB(150, 200, 255));
        DrawText(pPixels, lWidth, lHeight, actionX, y, rows[i].second, scale, kOverlayText);
        y += line;
    }
}

void DrawMessage(COLORREF* pPixels, LONG lWidth, LONG lHeight, const std::string& text) {
    const int scale = TextWidth(text, 2) + 24 <= lWidth ? 2 : 1;
    // The box starts at 4, so capping its width at lWidth - 8 leaves 4 pixels free on the right as
    // well.
    const int w = std::min<int>(lWidth - 8, TextWidth(text, scale) + 12), h = kGlyphHeight * scale + 8;
    ShadeRect(pPixels, lWidth, lHeight, 4, 4, 4 + w, 4 + h, RGB(10, 12, 16), 0.7f);
    DrawText(pPixels, lWidth, lHeight, 10, 8, text, scale, RGB(255, 214, 90));
}

void DrawStatusLine(COLORREF* pPixels, LONG lWidth, LONG lRows, const std::string& text) {
    // lRows is the whole height here: pPixels must point at the strip's first row, and everything
    // in the strip is overwritten.
    std::fill(pPixels, pPixels + static_cast<size_t>(lWidth) * lRows, kStatusBackground);
    const int scale = TextWidth(text, 2) + 12 <= lWidth && lRows >= 2 * kGlyphHeight ? 2 : 1;
    DrawText(pPixels, lWidth, lRows, 6, (static_cast<int>(lRows) - kGlyphHeight * scale) / 2, text, scale, kOverlayText);
}

}  // namespace demo
