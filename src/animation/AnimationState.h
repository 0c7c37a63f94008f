// Animated camera changes: the default length of a transition and its ease
// curve (the snapshot type comes with the view history's array).
#pragma once

#include <cmath>

#include "animation/SequenceViewArray.h"
#include "geometry/Angles.h"

// Transition length by default (seconds).
constexpr float kDefaultInterpolateCameraTime = 0.5f;

// The cosine ease of a transition of fDurationMs milliseconds: 0 at the start, 1
// at the end, flat at both ends.
class CEase {
public:
    explicit CEase(float fDurationMs) noexcept
        : m_fRate(fDurationMs > 0.0f ? kPiFloat / fDurationMs : 0.0f), m_fDurationMs(fDurationMs) {}
    // A duration so short that its ease rate overflows a float is no duration at all.
    bool HasDuration() const noexcept { return m_fDurationMs > 0.0f && std::isfinite(m_fRate); }
    // 0.5 (1 - cos(pi e / D)) at e milliseconds.
    float At(float fElapsedMs) const noexcept {
        return static_cast<float>(0.5 * (std::cos(m_fRate * fElapsedMs + kPi) + 1.0));
    }

private:
    float m_fRate;  // radians of the ease per millisecond
    float m_fDurationMs;
};
