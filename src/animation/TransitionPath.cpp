#include "animation/TransitionPath.h"

#include <cmath>

#include "geometry/Angles.h"

namespace {

// Detour sizes, multiples of the straight path's length: up first (the usual way
// over a building), then to either side.
struct Detour {
    float fUp;
    float fSide;
};
constexpr Detour kDetours[kTransitionDetours] = {{0.25f, 0.0f}, {0.5f, 0.0f},  {1.0f, 0.0f},  {2.0f, 0.0f}, {0.0f, 0.5f},
                                                 {0.0f, -0.5f}, {0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float SampleT(int i) { return static_cast<float>(i) / static_cast<float>(kTransitionSamples - 1); }

bool PathClear(const Vec3* aEyes, const Vec3& vLift, TransitionSegmentBlocked pfnBlocked, void* pContext, int& nQueries) {
    Vec3 vPrev = aEyes[0];
    for (int i = 1; i < kTransitionSamples; ++i) {
        const Vec3 vNext = aEyes[i] + vLift * TransitionLiftAt(SampleT(i));
        // A detour that leaves the float range is no way through.
        if (!std::isfinite(vNext.x) || !std::isfinite(vNext.y) || !std::isfinite(vNext.z)) return false;
        ++nQueries;
        if (pfnBlocked(pContext, vPrev, vNext)) return false;
        vPrev = vNext;
    }
    return true;
}

}  // namespace

float TransitionLiftAt(float t) noexcept {
    // The negated tests also send NaN to 0. The ends are returned directly because sin of a
    // rounded pi is not exactly 0.
    if (!(t > 0.0f) || !(t < 1.0f)) return 0.0f;
    return static_cast<float>(std::sin(kPi * static_cast<double>(t)));
}

TransitionPlan PlanTransition(const Vec3* aEyes, const Vec3& vUp, TransitionSegmentBlocked pfnBlocked, void* pContext) noexcept {
    TransitionPlan plan;
    if (PathClear(aEyes, Vec3(), pfnBlocked, pContext, plan.nQueries)) return plan;

    double dLength = 0.0;
    for (int i = 1; i < kTransitionSamples; ++i) dLength += std::sqrt((aEyes[i] - aEyes[i - 1]).SquaredLength());
    // Sideways: across the path's chord in the plane normal to up.
    Vec3 vSide = Cross(aEyes[kTransitionSamples - 1] - aEyes[0], vUp);
    const double dSide = std::sqrt(vSide.SquaredLength());
    const bool bHasSide = dSide > 0.0 && std::isfinite(dSide);
    // Divided in double (Vec3::Normalize): the reciprocal of a tiny length overflows a float.
    vSide = bHasSide ? vSide.Normalize() : Vec3();
    if (dLength > 0.0 && std::isfinite(dLength)) {
        for (const Detour& d : kDetours) {
            if (d.fSide != 0.0f && !bHasSide) continue;
            // In double: a path across most of the float range has a length, and
            // detours of twice it, that a float cannot hold; those are left out.
            const double dUp = d.fUp * dLength, dAcross = d.fSide * dLength;
            Vec3 vLift;
            bool bFinite = true;
            for (int k = 0; k < 3 && bFinite; ++k)
                bFinite = NarrowFinite(vUp.Data()[k] * dUp + vSide.Data()[k] * dAcross, &vLift.Data()[k]);
            if (!bFinite) continue;
            if (PathClear(aEyes, vLift, pfnBlocked, pContext, plan.nQueries)) {
                plan.iKind = kTransitionArc;
                plan.vLift = vLift;
                return plan;
            }
        }
    }
    plan.iKind = kTransitionCut;
    return plan;
}
