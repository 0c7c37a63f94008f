// The tour's pictures: frames encoded on worker threads, and the contact sheet.
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "Font.h"
#include "TourInternal.h"

namespace demo {
namespace tour {

namespace fs = std::filesystem;

void CPngWriter::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(m_mx);
            m_cvWork.wait(lk, [&] { return m_bDone || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_cvRoom.notify_one();
        }
        std::string error;
        if (!WritePng(job.path, job.pixels.data(), job.w, job.h, m_iLevel, &error)) {
            std::lock_guard<std::mutex> lk(m_mx);
            if (m_error.empty()) m_error = error;
        }
    }
}

Image Downscale(const Image& src, int factor) {
    Image out;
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
    if (shown.empty()) return true;
    const int factor = m_h.Width() >= 480 ? 2 : 1;
    const LONG tw = m_h.Width() / factor, th = m_h.Height() / factor;
    const int scale = tw >= 240 ? 2 : 1;
    const int cols = static_cast<int>(std::min<size_t>(4, shown.size()));
    const int rows = static_cast<int>((shown.size() + cols - 1) / cols);
    const int gap = 6, label = kGlyphHeight * scale + 4, header = kGlyphHeight * 2 * scale + 8;
    Image sheet;
    sheet.lWidth = cols * tw + (cols + 1) * gap;
    sheet.lHeight = header + rows * (th + label + gap) + gap;
    sheet.pixels.assign(static_cast<size_t>(sheet.lWidth) * sheet.lHeight, RGB(32, 36, 44));
    DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, gap, 4, "VANTOR TOUR", 2 * scale, RGB(240, 240, 240));
    for (size_t i = 0; i < shown.size(); ++i) {
        const int c = static_cast<int>(i % cols), r = static_cast<int>(i / cols);
        const int x = gap + c * (tw + gap), y = header + r * (th + label + gap);
        const Image thumb = Downscale(shown[i]->key, factor);
        for (LONG yy = 0; yy < thumb.lHeight; ++yy)
            std::copy_n(&thumb.pixels[static_cast<size_t>(yy) * thumb.lWidth], thumb.lWidth,
                        &sheet.pixels[static_cast<size_t>(y + label + yy) * sheet.lWidth + x]);
        std::string text = Format("%d %s", shown[i]->index, shown[i]->name.c_str());
        DrawText(sheet.pixels.data(), sheet.lWidth, sheet.lHeight, x, y + 1, text, scale, RGB(230, 230, 230));
    }
    return WritePng((fs::path(m_o.outDir) / "contact-sheet.png").string(), sheet.pixels.data(), sheet.lWidth, sheet.lHeight,
                    m_o.iPngLevel, pError);
}

}  // namespace tour
}  // namespace demo
