// Drag velocity and inertia: the velocity of a drag's last motion, measured
// over its last moments, and the exponential decay of that velocity after the
// drag ends, integrated exactly, so that the distance travelled up to any time
// does not depend on how often it is asked for (10, 30 or 60 frames per second
// give the same pose). Plain numbers; the COM side applies the steps.
#pragma once

#include <cmath>
#include <cstdint>

namespace inertia {

// What a drag's motion is; the amounts of each kind, after the motion's factors:
// trackball: a rotation vector in view space, degrees (RotateAboutTarget's axis
// with the angle as its length); turntable: yaw and pitch degrees; pan: the
// view-space translation, world units.
enum class Kind : int { None = 0, Trackball, Turntable, Pan };

// Only the motion of the drag's last 100 ms counts toward its velocity: a drag
// that came to rest before the release does not fling.
constexpr uint32_t kVelocityWindowMs = 100;
// Tick counts are milliseconds; rates are per second.
constexpr double kSecondsPerMs = 0.001;

class CDragVelocity {
public:
    static constexpr int kSamples = 32;

    // A drag begins at dwNow (milliseconds of the component's clock).
    void Begin(uint32_t dwNow) {
        m_nCount = 0;
        m_nSinceBegin = 0;
        m_dwBegin = dwNow;
        m_kind = Kind::None;
    }
    // A motion of the drag at dwNow. A motion of another kind starts the samples
    // afresh: only the last kind goes on.
    void Add(uint32_t dwNow, Kind kind, const double a[3]) {
        if (kind != m_kind) {
            // The new motion's first interval begins at the previous motion's last sample.
            if (m_nCount > 0) m_dwBegin = m_samples[(m_nHead + kSamples - 1) % kSamples].dwTime;
            m_nCount = 0;
            m_nSinceBegin = 0;
            m_kind = kind;
        }
        Sample& s = m_samples[m_nHead];
        s.dwTime = dwNow;
        for (int i = 0; i < 3; ++i) s.a[i] = a[i];
        m_nHead = (m_nHead + 1) % kSamples;
        if (m_nCount < kSamples) ++m_nCount;
        ++m_nSinceBegin;
    }
    Kind LastKind() const { return m_kind; }
    // The velocity (amounts per second) at the release at dwNow; false when the
    // last moments of the drag moved nothing.
    bool Velocity(uint32_t dwNow, Kind* pKind, double v[3]) const {
        double sum[3] = {0.0, 0.0, 0.0};
        int nUsed = 0;
        uint32_t dwStart = m_dwBegin;
        for (int k = 0; k < m_nCount; ++k) {
            const Sample& s = m_samples[(m_nHead + kSamples - 1 - k) % kSamples];
            // Unsigned differences: a wrap of the clock does no harm.
            if (static_cast<uint32_t>(dwNow - s.dwTime) >= kVelocityWindowMs) {
                dwStart = s.dwTime;
                break;
            }
            if (k == m_nCount - 1 && m_nSinceBegin > m_nCount) {
                // The oldest kept sample is where the kept motion begins.
                dwStart = s.dwTime;
                break;
            }
            for (int i = 0; i < 3; ++i) sum[i] += s.a[i];
            ++nUsed;
        }
        const uint32_t dwSpan = static_cast<uint32_t>(dwNow - dwStart);
        if (nUsed == 0 || dwSpan == 0 || m_kind == Kind::None) return false;
        const double dSeconds = dwSpan * kSecondsPerMs;
        for (int i = 0; i < 3; ++i) v[i] = sum[i] / dSeconds;
        *pKind = m_kind;
        return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
    }

private:
    struct Sample {
        uint32_t dwTime = 0;
        double a[3] = {0.0, 0.0, 0.0};
    };
    Sample m_samples[kSamples];
    int m_nHead = 0;
    int m_nCount = 0;
    int m_nSinceBegin = 0;  // samples of the present kind since the drag began
    uint32_t m_dwBegin = 0;
    Kind m_kind = Kind::None;
};

// The carried-on motion: v(t) = v0 2^(-t / h). Each step returns the exact
// travel over its interval, (v0 / λ)(e^(-λ t0) - e^(-λ t1)) with λ = ln 2 / h;
// the step after which less than kStopFraction of the whole travel is left
// also carries that rest, so the whole travel is v0 / λ however it is cut.
class CInertia {
public:
    // 1e-4: about 13 half-lives; what is left then is far below a pixel.
    static constexpr double kStopFraction = 1e-4;

    void Start(Kind kind, const double v0[3], double dHalfLife) {
        m_kind = kind;
        for (int i = 0; i < 3; ++i) m_v0[i] = v0[i];
        m_dLambda = std::log(2.0) / dHalfLife;
        m_dTime = 0.0;
    }
    void Stop() { m_kind = Kind::None; }
    bool Active() const { return m_kind != Kind::None; }
    Kind GetKind() const { return m_kind; }
    // The travel over the next dSeconds; true when the motion has ended with it.
    bool Step(double dSeconds, double a[3]) {
        const double t1 = m_dTime + dSeconds;
        const double e0 = std::exp(-m_dLambda * m_dTime);
        double e1 = std::exp(-m_dLambda * t1);
        const bool bEnd = e1 < kStopFraction;
        if (bEnd) e1 = 0.0;
        for (int i = 0; i < 3; ++i) a[i] = m_v0[i] / m_dLambda * (e0 - e1);
        m_dTime = t1;
        if (bEnd) m_kind = Kind::None;
        return bEnd;
    }
    // The whole travel from the start: v0 / λ.
    double Total(int i) const { return m_v0[i] / m_dLambda; }

private:
    Kind m_kind = Kind::None;
    double m_v0[3] = {0.0, 0.0, 0.0};
    double m_dLambda = 1.0;
    double m_dTime = 0.0;
};

}  // namespace inertia
