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
    DWORD NowMs() const noexcept {
        return m_iMode == kFrames ? static_cast<DWORD>(static_cast<int64_t>(m_dSeconds * 1000.0 + 0.5)) : GetTickCount();
    }

    // One frame of dSeconds (finite, >= 0: checked by the caller).
    void Advance(double dSeconds) noexcept { m_dSeconds += dSeconds; }

private:
    INT m_iMode = kPump;
    // The frame clock, seconds since the object was made: below 2^53 ms for
    // 285,000 years, so the conversion above never overflows.
    double m_dSeconds = 0.0;
};
