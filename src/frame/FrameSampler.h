// CFrameSampler: the host's frame times, one per rendered frame, kept in a ring
// whose mean the timer service turns into a frame rate.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "vantor/com.h"

// Reported frame times below this (seconds) are not trusted.
constexpr double kMinValidFrameTime = 1e-6;
// Window of frame times averaged by default (frames).
constexpr INT kDefaultFramerateSampleSize = 50;
// The sample index is 16-bit: a larger window could not be sampled correctly.
constexpr INT kMaxFramerateSampleSize = 32767;
// Frame time assumed before the host reports one (seconds).
constexpr double kInitialFrameTime = 0.1;

class CFrameSampler {
public:
    CFrameSampler() noexcept = default;
    CFrameSampler(const CFrameSampler&) = delete;
    CFrameSampler& operator=(const CFrameSampler&) = delete;
    ~CFrameSampler() { Free(); }

    // The last trusted frame time (seconds).
    double FrameTime() const noexcept { return m_dFrameTime; }
    float RenderSetting() const noexcept { return m_fRenderSetting; }
    INT WindowSize() const noexcept { return m_iWindowSize; }
    bool ForcesSampling() const noexcept { return m_bForceSample != FALSE; }
    void SetForceSampling(BOOL bForce) noexcept { m_bForceSample = bForce; }

    // A new window size (1 to kMaxFramerateSampleSize, checked by the caller);
    // the next sample restarts the window.
    void SetWindowSize(INT iSize) noexcept {
        m_iWindowSize = iSize;
        m_iIndex = -1;
    }

    // One rendered frame: its time t as the host reported it (seconds), the host's
    // render setting, and whether the host asked not to sample this frame. A time
    // that is not trusted (NaN, infinite, too small) is replaced by the last good
    // one; a new render setting changes the cost of a frame, so the old samples
    // no longer count. Both comparisons are evaluated and both fields stored, so a
    // frame takes no branch for the check.
    void OnFrame(double t, float fRender, BOOL bNoSample) noexcept {
        const bool bValid = (t >= kMinValidFrameTime) & (t <= DBL_MAX);
        t = bValid ? t : m_dLastValidFrameTime;
        m_dFrameTime = t;
        m_dLastValidFrameTime = t;
        if (!(fRender == m_fRenderSetting)) m_iIndex = -1;
        m_fRenderSetting = fRender;
        if (!bNoSample || m_bForceSample) AddSample(t);
    }

    // One frame of the frame clock: OnFrame(t, RenderSetting(), FALSE) for a time
    // the caller has checked to be finite and above 0, without the checks that
    // such a time cannot fail. A render setting that is NaN still restarts the
    // window on every frame, as OnFrame's comparison does.
    void OnClockFrame(double t) noexcept {
        t = t >= kMinValidFrameTime ? t : m_dLastValidFrameTime;
        m_dFrameTime = t;
        m_dLastValidFrameTime = t;
        if (!(m_fRenderSetting == m_fRenderSetting)) m_iIndex = -1;
        AddSample(t);
    }

    // Adds one frame time. A restart fills the whole window with it, so the mean
    // is valid at once; memory running out keeps restarting, and the mean is the
    // last frame time until a later sample succeeds.
    void AddSample(double t) noexcept {
        if (m_iIndex >= 0 && m_pdSamples) {
            m_pdSamples[m_iIndex] = t;
            // The index is below the window size, so wrapping at the end is the
            // modulo without a division on every frame.
            const INT iNext = m_iIndex + 1;
            m_iIndex = static_cast<int16_t>(iNext < m_iWindowSize ? iNext : 0);
            return;
        }
        Restart(t);
    }

    // The mean of the window (seconds), or the last frame time while restarting.
    double Mean() const noexcept {
        if (m_iIndex < 0 || !m_pdSamples) return m_dFrameTime;
        double dSum = 0.0;
        for (INT i = 0; i < m_iWindowSize; ++i) dSum += m_pdSamples[i];
        return dSum / m_iWindowSize;
    }

    // Gives the window's memory back; the next sample restarts it.
    void Free() noexcept {
        std::free(m_pdSamples);
        m_pdSamples = nullptr;
    }

private:
    // A new window filled with t; out of line, so that a frame's sample keeps no
    // registers for the allocation it rarely makes.
    [[gnu::noinline]] void Restart(double t) noexcept {
        if (m_iWindowSize < 1) return;
        std::free(m_pdSamples);
        m_pdSamples = static_cast<double*>(std::malloc(static_cast<size_t>(m_iWindowSize) * sizeof(double)));
        if (!m_pdSamples) {
            m_iIndex = -1;
            return;
        }
        for (INT i = 0; i < m_iWindowSize; ++i) m_pdSamples[i] = t;
        m_iIndex = static_cast<int16_t>(1 % m_iWindowSize);
    }

    double m_dFrameTime = kInitialFrameTime;
    double m_dLastValidFrameTime = kInitialFrameTime;
    double* m_pdSamples = nullptr;
    int16_t m_iIndex = -1;  // next slot to write; -1 restarts the window
    INT m_iWindowSize = kDefaultFramerateSampleSize;
    float m_fRenderSetting = 0.0f;
    BOOL m_bForceSample = FALSE;
};
