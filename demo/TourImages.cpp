// The tour's pictures: frames encoded on worker threads, and the contact sheet.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "Font.h"
#include "TourInternal.h"

namespace demo {
namespace tour {

namespace fs = std::filesystem;

// Encodes frames to PNG on worker threads and does the pixel work for the pictures: the clock, the
// magnified inset, the scaled copies and the contact sheet. CPngWriter::Write queues copies of the
// frames and waits while the queue is full; each worker takes jobs from it until Finish is called
// and nothing is left. The drawing functions work directly on row-by-row pixel arrays.
// WriteContactSheet runs after the tour, on the key pictures stored in the step records.
void CPngWriter::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(m_mx);
            m_cvWork.wait(lk, [&] { return m_bDone || !m_jobs.empty(); });
            // The wait ends with an empty queue only when m_bDone is set, so the frames already
            // queued are still written before the worker leaves.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // One slot has become free, which lets a Write blocked on a full queue go on.
            m_cvRoom.notify_one();
        }
        std::string error;
        // Encoding runs outside the lock; holding it here would make the workers take turns and
        // stall Write.
        if (!WritePng(job.path, job.pixels.data(), job.w, job.h, m_iLevel, &error)) {
            std::lock_guard<std::mutex> lk(m_mx);
            // Keeps the first error recorded. The worker carries on with later jobs, so the queue
            // keeps draining and Write cannot block for good.
            if (m_error.empty()) m_error = error;
        }
    }
}

void DrawClock(COLORREF* pPixels, LONG lWidth, LONG lHeight, double dSeconds) {
    // A dial whose hand turns once a second, and the time in tenths.
    const int scale = lHeight >= 240 ? 2 : 1;
    const std::string text = Format("%.1f s", dSeconds);
    const int r = 9 * scale, pad = 3 * scale;
    // Three pads: left of the dial, between dial and text, and right of the text. At scale 2 the
    // radius is 18 and the pad 6, so the box is 48 pixels high.
    const int boxW = 2 * r + 3 * pad + TextWidth(text, scale), boxH = 2 * r + 2 * pad;
    const int x0 = static_cast<int>(lWidth) - boxW - 4, y0 = 4;
    ShadeRect(pPixels, lWidth, lHeight, x0, y0, x0 + boxW, y0 + boxH, RGB(10, 12, 16), 0.7f);
    const double cx = x0 + pad + r, cy = y0 + pad + r;
    for (int i = 0; i < 48; ++i) {
        const double a = 2 * 3.14159265358979 * i / 48;
        const int px = static_cast<int>(cx + r * std::cos(a)), py = static_cast<int>(cy + r * std::sin(a));
        // In a very small frame the box can reach past the edge, so each pixel is tested before it
        // is written.
        if (px >= 0 && py >= 0 && px < lWidth && py < lHeight) pPixels[static_cast<size_t>(py) * lWidth + px] = kClockColor;
    }
    const double turn = dSeconds - std::floor(dSeconds);
    // A quarter turn is taken off so that the hand points up at a whole second. As y grows
    // downwards it moves clockwise: at 0.25 s the angle is 0 and the hand points right.
    const double a = 2 * 3.14159265358979 * turn - 3.14159265358979 / 2;
    // Four samples per pixel of radius leave no gaps in the hand: at radius 18, 73 samples cover
    // 16 pixels.
    for (int k = 0; k <= 4 * r; ++k) {
        const double t = k / (4.0 * r) * (r - scale);
        const int px = static_cast<int>(cx + t * std::cos(a)), py = static_cast<int>(cy + t * std::sin(a));
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                if (px + dx < lWidth && py + dy < lHeight && px + dx >= 0 && py + dy >= 0)
                    pPixels[static_cast<size_t>(py + dy) * lWidth + px + dx] = kClockColor;
    }
    DrawText(pPixels, lWidth, lHeight, x0 + 2 * pad + 2 * r, y0 + (boxH - kGlyphHeight * scale) / 2, text, scale, kClockColor);
}

void AddInset(Image* pImage, LONG x0, LONG y0, LONG w, LONG h, int iZoom, const std::string& label) {
    Image& im = *pImage;
    // Moves the chosen part back inside the image when it sticks out, keeping its size.
    x0 = std::max<LONG>(0, std::min<LONG>(x0, im.lWidth - w)), y0 = std::max<LONG>(0, std::min<LONG>(y0, im.lHeight - h));
    // Reads come from a copy because the inset may cover the very part it magnifies.
    const Image src = im;
    const LONG iw = w * iZoom, ih = h * iZoom, border = 2;
    // Leaves 6 pixels between the frame and the image edges. A 60x40 part at zoom 3 in a 640x480
    // image is 180x120 and starts at (452, 352).
    const LONG ox = im.lWidth - iw - border - 6, oy = im.lHeight - ih - border - 6;
    if (ox < 0 || oy < 0) return;
    for (LONG y = -border; y < ih + border; ++y)
        for (LONG x = -border; x < iw + border; ++x) {
            const bool bEdge = x < 0 || y < 0 || x >= iw || y >= ih;
            // Integer division repeats each source pixel in a block of iZoom x iZoom, without
            // smoothing.
            im.pixels[static_cast<size_t>(oy + y) * im.lWidth + ox + x] =
                bEdge ? kClockColor : src.At(x0 + x / iZoom, y0 + y / iZoom);
        }
    const int scale = im.lHeight >= 240 ? 2 : 1;
    ShadeRect(im.pixels.data(), im.lWidth, im.lHeight, ox, oy, ox + TextWidth(label, scale) + 6, oy + kGlyphHeight * scale + 4,
              RGB(10, 12, 16), 0.7f);
    DrawText(im.pixels.data(), im.lWidth, im.lHeight, ox + 3, oy + 2, label, scale, kClockColor);
}

Image Downscale(const Image& src, int factor) {
    Image out;
    // Columns and rows that do not fill a whole block are dropped: a width of 641 at factor 2
    // gives 320. The factor must be at least 1.
    out.lWidth = src.lWidth / factor;
    out.lHeight = src.lHeight / factor;
    out.pixels.resize(static_cast<size_t>(out.lWidth) * out.lHeight);
    for (LONG y = 0; y < out.lHeight; ++y) {
        for (LONG x = 0; x < out.lWidth; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const COLORREF c = src.At(x * factor + dx, y * factor + dy);
                    sum[0] += c & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += (c >> 16) & 0xFF;
                }
            const uint32_t n = factor * factor;
            out.pixels[static_cast<size_t>(y) * out.lWidth + x] = RGB(sum[0] / n, sum[1] / n, sum[2] / n);
        }
    }
    return out;
}

bool CTour::WriteContactSheet(std::string* pError) {
    std::vector<const StepRecord*> shown;
    for (const StepRecord& s : m_steps)
        if (s.bSelected && !s.key.pixels.empty()) shown.push_back(&s);
    // No key pictures is not an error: no sheet is written and the recorded sheet size stays 0.
    if (shown.empty()) return true;
    const int factor = m_h.Width() >= 480 ? 2 : 1;
    const LONG tw = m_h.Width() / factor, th = m_h.Height() / factor;
    const int scale = tw >= 240 ? 2 : 1;
    const int cols = static_cast<int>(std::min<size_t>(4, shown.size()));
    // Rounds up, so that a last row that is only partly filled gets its space: 17 pictures in 4
    // columns need 5 rows.
    const int rows = static_cast<int>((shown.size() + cols - 1) / cols);
    const int gap = 6, label = kGlyphHeight * scale + 4, header = kGlyphHeight * 2 * scale + 8;
    Image sheet;
    // One gap on each side of every column: four thumbnails of 320 pixels give 4 * 320 + 5 * 6 =
    // 1310.
    sheet.lWidth = cols * tw + (cols + 1) * gap;
    sheet.lHeight = header + rows * (th + label + gap) + gap;
    sheet.pixels.assign(static_cast<size_t>(sheet.lWidth) * sheet.lHeight, RGB(32, 36, 44));
    m_nSheetWidth = static_cast<int>(sheet.lWidth), m_nSheetHeight = static_cast<int>(sheet.lHeight);
    DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, gap, 4, "VANTOR TOUR", 2 * scale, RGB(240, 240, 240));
    for (size_t i = 0; i < shown.size(); ++i) {
        const int c = static_cast<int>(i % cols), r = static_cast<int>(i / cols);
        const int x = gap + c * (tw + gap), y = header + r * (th + label + gap);
        // The cell covers the label and the thumbnail below it, hence the added label height.
        m_sheetCells.push_back({shown[i]->name, x, y, static_cast<int>(tw), static_cast<int>(th) + label});
        const Image thumb = Downscale(shown[i]->key, factor);
        for (LONG yy = 0; yy < thumb.lHeight; ++yy)
            std::copy_n(&thumb.pixels[static_cast<size_t>(yy) * thumb.lWidth], thumb.lWidth,
                        &sheet.pixels[static_cast<size_t>(y + label + yy) * sheet.lWidth + x]);
        std::string text = Format("%d %s", shown[i]->index, shown[i]->name.c_str());
        DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, x, y + 1, text, scale, RGB(230, 230, 230));
    }
    // Each key picture on its own, for the page.
    std::error_code ec;
    fs::create_directories(fs::path(m_o.outDir) / "keys", ec);
    // Saved at full size under the step's name, from the stored copy and not from the frame files.
    for (const StepRecord* s : shown) {
        if (!WritePng((fs::path(m_o.outDir) / "keys" / (s->name + ".png")).string(), s->key.pixels.data(), s->key.lWidth,
                      s->key.lHeight, m_o.iPngLevel, pError))
            return false;
    }
    return WritePng((fs::path(m_o.outDir) / "contact-sheet.png").string(), sheet.pixels.data(), sheet.lWidth, sheet.lHeight,
                    m_o.iPngLevel, pError);
}

}  // namespace tour
}  // namespace demo
