// The object's clock: the pump clock (the system's tick count, with thread
// timers served by the host's message pump) or the frame clock, the sum of the
// times the host hands to IVantor5::Advance.
#pragma once

#include <cstdint>

#include "vantor/com.h"

class CComponentClock {
public:
    static constexpr INT kPump = 0;
    static constexpr INT kFrames = 1;

    static bool IsMode(INT iMode) noexcept { return iMode == kPump || iMode == kFrames; }
    INT Mode() const noexcept { return m_iMode; }
    bool FrameDriven() const noexcept { return m_iMode == kFrames; }
    void SetMode(INT iMode) noexcept { m_iMode = iMode; }

    // Milliseconds of the present clock, wrapping at 2^32 as the tick count does.
    // The frame clock's are rounded, so that 144 frames of 1/144 s make 1000.
    DWORD NowMs() const noexcept { return m_iMode == kFrames ? m_dwFrameMs : GetTickCount(); }

    // One frame of dSeconds (finite, >= 0: checked by the caller).
    void Advance(double dSeconds) noexcept {
        m_dSeconds += dSeconds;
        m_dwFrameMs = static_cast<DWORD>(static_cast<uint64_t>(m_dSeconds * 1000.0 + 0.5));
    }

private:
    INT m_iMode = kPump;
    double m_dSeconds = 0.0;  // the frame clock, seconds since the object was made
    DWORD m_dwFrameMs = 0;
};
