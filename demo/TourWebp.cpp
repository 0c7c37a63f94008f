/*
 * Shrinks images by averaging and encodes sampled frames into an animated WebP on a worker thread.
 * The caller asks Wants, then passes the frame to Add, which gives it a timestamp in playing time
 * and queues it for Work. The queue, m_bDone and m_error are shared under m_mx. Finish stops and
 * joins the worker before it touches the encoder, so it comes last, after every Add.
 */
#include "TourWebp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {
namespace tour {

Image Resize(const Image& src, LONG lWidth, LONG lHeight) {
    Image out;
    out.lWidth = lWidth;
    out.lHeight = lHeight;
    out.pixels.resize(static_cast<size_t>(lWidth) * lHeight);
    const double sx = static_cast<double>(src.lWidth) / lWidth, sy = static_cast<double>(src.lHeight) / lHeight;
    for (LONG y = 0; y < lHeight; ++y) {
        // The source span is rounded outward, so neighbouring output pixels can share a source row
        // or column: from 5 to 2 the step is 2.5, giving spans 0..2 and 2..4. Taking at least y0 +
        // 1 keeps n above zero for the division below.
        const LONG y0 = static_cast<LONG>(y * sy), y1 = std::max(y0 + 1, std::min<LONG>(src.lHeight, static_cast<LONG>(std::ceil((y + 1) * sy))));
        for (LONG x = 0; x < lWidth; ++x) {
            const LONG x0 = static_cast<LONG>(x * sx), x1 = std::max(x0 + 1, std::min<LONG>(src.lWidth, static_cast<LONG>(std::ceil((x + 1) * sx))));
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (LONG yy = y0; yy < y1; ++yy)
                for (LONG xx = x0; xx < x1; ++xx) {
                    const COLORREF c = src.At(xx, yy);
                    sum[0] += c & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += (c >> 16) & 0xFF, ++n;
                }
            out.pixels[static_cast<size_t>(y) * lWidth + x] = RGB(sum[0] / n, sum[1] / n, sum[2] / n);
        }
    }
    return out;
}

CWebpWriter::CWebpWriter(LONG lWidth, LONG lHeight, double dSampleSeconds, double dSpeedUp)
    : m_lWidth(lWidth), m_lHeight(lHeight), m_dSample(dSampleSeconds), m_dSpeedUp(dSpeedUp) {
    WebPAnimEncoderOptions options;
    if (WebPAnimEncoderOptionsInit(&options)) {
        options.anim_params.loop_count = 0;  // for ever
        m_pEncoder = WebPAnimEncoderNew(static_cast<int>(lWidth), static_cast<int>(lHeight), &options);
    }
    if (!m_pEncoder) m_error = "cannot start the WebP encoder";
    try {
        // Started in the body because m_thread is declared before the mutex, conditions and queue
        // that Work uses; by now all of them exist.
        m_thread = std::thread([this] { Work(); });
    } catch (...) {
        // Out of threads or memory: no animated picture, and the error says so.
        if (m_error.empty()) m_error = "cannot start the WebP encoder's thread";
    }
}

CWebpWriter::~CWebpWriter() {
    {
        // Set under the mutex, so the worker cannot miss the wake-up between testing m_bDone and
        // going to sleep.
        std::lock_guard<std::mutex> lk(m_mx);
        m_bDone = true;
    }
    m_cvWork.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_pEncoder) WebPAnimEncoderDelete(static_cast<WebPAnimEncoder*>(m_pEncoder));
}

// The interval is half open: a sample at its end belongs to the next frame, and 1e-9 absorbs
// rounding in the summed sample times.
bool CWebpWriter::Wants(double dStart, double dSeconds) const { return m_dNextSample < dStart + dSeconds - 1e-9; }

void CWebpWriter::Add(Image frame, double dStart, double dSeconds) {
    while (m_dNextSample < dStart + dSeconds - 1e-9) m_dNextSample += m_dSample;
    // The frame's start, not the sample's time, in milliseconds of playback: 3 s at speed 4 gives
    // 750.
    const int ts = static_cast<int>(std::lround(dStart / m_dSpeedUp * 1000.0));
    if (ts <= m_lastTimestamp) return;  // two samples in one shown frame of the picture
    m_lastTimestamp = ts;
    if (!m_thread.joinable()) return;  // the error says why
    std::unique_lock<std::mutex> lk(m_mx);
    // Holds the caller back while 16 frames wait, which bounds the memory when encoding is slower
    // than drawing.
    m_cvRoom.wait(lk, [&] { return m_jobs.size() < 16; });
    m_jobs.push_back({std::move(frame), ts});
    m_cvWork.notify_one();
}

void CWebpWriter::Work() {
    WebPConfig config;
    const bool bConfig = WebPConfigInit(&config) != 0;
    if (bConfig) {
        config.quality = 70.0f;  // the whole tour at 480 x 360 comes to one or two megabytes
        config.method = 3;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(m_mx);
            m_cvWork.wait(lk, [&] { return m_bDone || !m_jobs.empty(); });
            // Empty here means m_bDone is set; frames still queued at that point are encoded
            // first.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_cvRoom.notify_one();
            // After an error jobs are still taken and dropped, otherwise Add would wait for room
            // for ever.
            if (!m_error.empty() || !bConfig) continue;
        }
        // Encoding runs without the lock, so Add can queue meanwhile.
        WebPPicture picture;
        bool bOk = WebPPictureInit(&picture) != 0;
        if (bOk) {
            picture.use_argb = 1;
            picture.width = static_cast<int>(job.image.lWidth);
            picture.height = static_cast<int>(job.image.lHeight);
            // COLORREF (0x00BBGGRR) is R, G, B, X in memory.
            bOk = WebPPictureImportRGBX(&picture, reinterpret_cast<const uint8_t*>(job.image.pixels.data()),
                                        static_cast<int>(job.image.lWidth * sizeof(COLORREF))) &&
                  WebPAnimEncoderAdd(static_cast<WebPAnimEncoder*>(m_pEncoder), &picture, job.timestampMs, &config);
            WebPPictureFree(&picture);
        }
        std::lock_guard<std::mutex> lk(m_mx);
        if (!bOk && m_error.empty()) {
            const char* why = m_pEncoder ? WebPAnimEncoderGetError(static_cast<WebPAnimEncoder*>(m_pEncoder)) : nullptr;
            m_error = std::string("cannot encode the animated picture") + (why && *why ? std::string(": ") + why : "");
        }
        if (bOk) ++m_nFrames;
    }
}

bool CWebpWriter::Finish(const std::string& path, double dEndSeconds, std::string* pError) {
    {
        std::lock_guard<std::mutex> lk(m_mx);
        m_bDone = true;
    }
    m_cvWork.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (!m_error.empty()) {
        *pError = m_error;
        return false;
    }
    if (m_nFrames == 0) {
        *pError = "no frame for the animated picture";
        return false;
    }
    WebPAnimEncoder* enc = static_cast<WebPAnimEncoder*>(m_pEncoder);
    // Timestamps are start times, so the last frame needs an end: 750 with an end at 3.2 s and
    // speed 4 gives 800, showing it for 50 ms, and never less than 1.
    const int end = std::max(m_lastTimestamp + 1, static_cast<int>(std::lround(dEndSeconds / m_dSpeedUp * 1000.0)));
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(enc, nullptr, end, nullptr) || !WebPAnimEncoderAssemble(enc, &data)) {
        *pError = std::string("cannot assemble the animated picture: ") + WebPAnimEncoderGetError(enc);
        WebPDataClear(&data);
        return false;
    }
    m_dSeconds = end / 1000.0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool bWritten = f && std::fwrite(data.bytes, 1, data.size, f) == data.size;
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
    // write.
    const bool bClosed = f && std::fclose(f) == 0;
    WebPDataClear(&data);
    if (!bWritten || !bClosed) {
        *pError = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tour
}  // namespace demo
