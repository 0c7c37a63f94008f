// Narrowing a double to float: the two rules the component uses, in one place.
// A plain static_cast of a double beyond float range is undefined.
#pragma once

#include <cfloat>
#include <cmath>

// The float nearest to d; beyond float range an infinity of d's sign (which
// callers refuse before anything reaches the host). NaN stays NaN.
inline float ToFloat(double d) {
    if (std::isnan(d) || std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    return d > 0.0 ? INFINITY : -INFINITY;
}

// The float nearest to d into *pf when it is finite; false (and *pf untouched)
// for NaN or beyond float range: for values about to go to a host, which is
// never handed an infinity.
inline bool NarrowFinite(double d, float* pf) {
    if (!(std::fabs(d) <= FLT_MAX)) return false;
    *pf = static_cast<float>(d);
    return true;
}

// The float nearest to d, saturating at +-FLT_MAX instead of overflowing (for
// factors that must stay finite). NaN stays NaN.
inline float NarrowSaturated(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(d);
}
