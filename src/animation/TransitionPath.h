// Paths of animated transitions that keep out of geometry: the straight eye path
// of a transition, sampled, is tried with a ray query segment by segment; when it
// passes through a surface, arcs that rise over the obstacle (or swing past it
// sideways) are tried, and when none is clear the transition cuts to its end.
// Plain arithmetic over a ray query callback, so it is tested without a host.
#pragma once

#include "geometry/Vec3.h"

// Samples of the eye path at t = i / (kTransitionSamples - 1).
constexpr int kTransitionSamples = 9;
// Detour paths tried at most after the straight one.
constexpr int kTransitionDetours = 10;

// True when the segment from a to b passes through a surface (or cannot be tested).
typedef bool (*TransitionSegmentBlocked)(void* pContext, const Vec3& a, const Vec3& b);

enum TransitionKind : int { kTransitionStraight = 0, kTransitionArc = 1, kTransitionCut = 2 };

struct TransitionPlan {
    int iKind = kTransitionStraight;
    // Arc: the whole camera is moved by vLift * TransitionLiftAt(t) at blend t.
    Vec3 vLift;
    int nQueries = 0;  // ray queries made
};

// The arc's profile: 0 at both ends (the end pose stays exact), 1 half way.
float TransitionLiftAt(float t) noexcept;

// The plan for the straight eye path aEyes (kTransitionSamples points). vUp is the
// unit world direction to rise along (the scene's up). The first clear path wins:
// straight, then rising arcs of growing height, then sideways arcs either way.
TransitionPlan PlanTransition(const Vec3* aEyes, const Vec3& vUp, TransitionSegmentBlocked pfnBlocked, void* pContext) noexcept;
