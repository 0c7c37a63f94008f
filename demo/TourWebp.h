// The whole tour as one animated WebP (libwebp's animation encoder), small
// enough for a README: frames sampled at an even pace of tour time, played
// faster than the tour, and scaled down.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Png.h"

namespace demo {
namespace tour {

// A copy of the image scaled to lWidth x lHeight (each pixel the mean of the
// source pixels it covers; for making pictures smaller).
Image Resize(const Image& src, LONG lWidth, LONG lHeight);

class CWebpWriter {
public:
    // The picture's size, the tour time between two of its frames and how
    // much faster than the tour it plays.
    CWebpWriter(LONG lWidth, LONG lHeight, double dSampleSeconds, double dSpeedUp);
    ~CWebpWriter();
    CWebpWriter(const CWebpWriter&) = delete;
    CWebpWriter& operator=(const CWebpWriter&) = delete;

    LONG Width() const { return m_lWidth; }
    LONG Height() const { return m_lHeight; }
    // Whether a frame that shows from dStart for dSeconds of tour time is
    // wanted (a sample falls in it).
    bool Wants(double dStart, double dSeconds) const;
    // Adds the frame (already at the picture's size) that shows from dStart.
    void Add(Image frame, double dStart, double dSeconds);
    // Encodes what is left and writes the file; false with a message.
    bool Finish(const std::string& path, double dEndSeconds, std::string* pError);
    // Frames in the picture and its length, once written.
    int FrameCount() const { return m_nFrames; }
    double Seconds() const { return m_dSeconds; }

private:
    struct Job {
        Image image;
        int timestampMs;
    };
    void Work();

    LONG m_lWidth, m_lHeight;
    double m_dSample, m_dSpeedUp;
    double m_dNextSample = 0.0;
    void* m_pEncoder = nullptr;  // WebPAnimEncoder, used by the worker only
    std::thread m_thread;
    std::mutex m_mx;
    std::condition_variable m_cvWork, m_cvRoom;
    std::deque<Job> m_jobs;
    bool m_bDone = false;
    std::string m_error;
    int m_nFrames = 0;
    int m_lastTimestamp = -1;
    double m_dSeconds = 0.0;
};

}  // namespace tour
}  // namespace demo
