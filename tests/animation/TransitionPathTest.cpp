// The transition planner over a ray query made of boxes: straight when clear,
// an arc over or past an obstacle that stays clear, a cut when nothing is.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation/TransitionPath.h"

namespace {

// Tests PlanTransition without a host, using a ray query answered by a list of boxes. Line
// produces the sampled eye path, Scene::Query tells the planner whether a segment is blocked and
// counts the questions, and ExpectPathClear checks the resulting plan against the same boxes. A
// plan is a kind (straight, arc or cut) and a lift vector, which TransitionLiftAt scales along the
// path. Two tests replace the scene with a query that is blocked everywhere, to pin down how many
// queries are spent.
struct Box {
    Vec3 lo, hi;
};

// Slab test of the segment a-b against each box.
struct Scene {
    std::vector<Box> boxes;
    int nCalls = 0;
    bool Blocked(const Vec3& a, const Vec3& b) const {
        for (const Box& box : boxes) {
            double t0 = 0.0, t1 = 1.0;
            bool bMiss = false;
            const float* pa = a.Data();
            const float* pb = b.Data();
            for (int i = 0; i < 3 && !bMiss; ++i) {
                // The range t0 to t1 of the segment shrinks axis by axis; once it is empty this
                // box is missed and the next one is tried.
                const double d = static_cast<double>(pb[i]) - pa[i];
                const double lo = box.lo.Data()[i], hi = box.hi.Data()[i];
                if (d == 0.0) {
                    bMiss = pa[i] < lo || pa[i] > hi;
                    continue;
                }
                double u0 = (lo - pa[i]) / d, u1 = (hi - pa[i]) / d;
                if (u0 > u1) std::swap(u0, u1);
                t0 = std::max(t0, u0);
                t1 = std::min(t1, u1);
                bMiss = t0 > t1;
            }
            if (!bMiss) return true;
        }
        return false;
    }
    // Static, so that it can be passed as a plain function with the scene as its context pointer.
    // The count is later compared with the planner's own nQueries.
    static bool Query(void* p, const Vec3& a, const Vec3& b) {
        Scene* s = static_cast<Scene*>(p);
        ++s->nCalls;
        return s->Blocked(a, b);
    }
};

// A straight eye path from a to b.
std::vector<Vec3> Line(const Vec3& a, const Vec3& b) {
    // PlanTransition receives a bare pointer without a length, so the path needs
    // kTransitionSamples points. Dividing by one less puts the first at a and the last at t = 1.
    std::vector<Vec3> v;
    for (int i = 0; i < kTransitionSamples; ++i) {
        const float t = static_cast<float>(i) / (kTransitionSamples - 1);
        v.push_back(a + (b - a) * t);
    }
    return v;
}

// The planned path, sampled finely, never enters a box.
void ExpectPathClear(const Scene& scene, const std::vector<Vec3>& eyes, const TransitionPlan& plan) {
    for (int i = 0; i + 1 < kTransitionSamples; ++i) {
        const float t0 = static_cast<float>(i) / (kTransitionSamples - 1);
        const float t1 = static_cast<float>(i + 1) / (kTransitionSamples - 1);
        // The planned eye is the original one plus the lift scaled for its t. Since the scale is 0
        // at both ends, an arc keeps the start and end positions.
        EXPECT_FALSE(scene.Blocked(eyes[i] + plan.vLift * TransitionLiftAt(t0), eyes[i + 1] + plan.vLift * TransitionLiftAt(t1)))
            << "segment " << i;
    }
}

const Vec3 kUp(0.0f, 1.0f, 0.0f);

TEST(TransitionPath, LiftIsZeroAtBothEndsAndOneHalfWay) {
    EXPECT_EQ(0.0f, TransitionLiftAt(0.0f));
    EXPECT_EQ(0.0f, TransitionLiftAt(1.0f));
    // Values outside 0 to 1 give no lift rather than continuing the curve.
    EXPECT_EQ(0.0f, TransitionLiftAt(-0.5f));
    EXPECT_EQ(0.0f, TransitionLiftAt(2.0f));
    EXPECT_FLOAT_EQ(1.0f, TransitionLiftAt(0.5f));
    EXPECT_GT(TransitionLiftAt(0.1f), 0.0f);
}

TEST(TransitionPath, CasesOverBoxScenes) {
    const Vec3 a(-10.0f, 2.0f, 0.0f), b(10.0f, 2.0f, 0.0f);
    const struct {
        const char* pszWhy;
        std::vector<Box> boxes;
        int iKind;
        // The two direction flags are compared only when the plan is an arc.
        bool bRises;     // arc goes up
        bool bSideways;  // arc swings sideways
    } cases[] = {
        {"nothing in the way", {}, kTransitionStraight, false, false},
        {"a box beside the path", {{Vec3(-1, 0, 3), Vec3(1, 5, 5)}}, kTransitionStraight, false, false},
        {"a low house on the path", {{Vec3(-2, 0, -3), Vec3(2, 4, 3)}}, kTransitionArc, true, false},
        {"a tall tower on the path", {{Vec3(-1, 0, -1), Vec3(1, 200, 1)}}, kTransitionArc, false, true},
        {"a wall with no way round", {{Vec3(-1, -1000, -1000), Vec3(1, 1000, 1000)}}, kTransitionCut, false, false},
    };
    for (const auto& c : cases) {
        Scene scene{c.boxes};
        const std::vector<Vec3> eyes = Line(a, b);
        const TransitionPlan plan = PlanTransition(eyes.data(), kUp, &Scene::Query, &scene);
        EXPECT_EQ(c.iKind, plan.iKind) << c.pszWhy;
        EXPECT_EQ(scene.nCalls, plan.nQueries) << c.pszWhy;
        // The upper limit is one pass over the straight path plus one for each detour, with
        // kTransitionSamples - 1 segments per pass. A straight plan costs exactly the first pass.
        EXPECT_LE(plan.nQueries, (kTransitionSamples - 1) * (1 + kTransitionDetours)) << c.pszWhy;
        if (plan.iKind == kTransitionStraight) {
            EXPECT_EQ(kTransitionSamples - 1, plan.nQueries) << c.pszWhy;
        }
        if (plan.iKind != kTransitionCut) {
            ExpectPathClear(scene, eyes, plan);
        }
        if (plan.iKind == kTransitionArc) {
            // The path runs along x at height 2, so the house with its top at 4 calls for a lift
            // in y, and the tower reaching 200 for one in z without a rise.
            EXPECT_EQ(c.bRises, plan.vLift.y > 0.0f) << c.pszWhy;
            EXPECT_EQ(c.bSideways, plan.vLift.z != 0.0f) << c.pszWhy;
            EXPECT_EQ(0.0f, plan.vLift.x) << c.pszWhy << ": the detour is across the path";
        }
    }
}

TEST(TransitionPath, ABlockedQueryEverywhereCutsWithinTheBudget) {
    int nCalls = 0;
    // The lambda captures nothing, so it can serve as the plain function the planner expects; the
    // counter travels through the context pointer instead.
    auto always = [](void* p, const Vec3&, const Vec3&) {
        ++*static_cast<int*>(p);
        return true;
    };
    const std::vector<Vec3> eyes = Line(Vec3(0, 0, 0), Vec3(0, 0, 5));
    const TransitionPlan plan = PlanTransition(eyes.data(), kUp, always, &nCalls);
    EXPECT_EQ(kTransitionCut, plan.iKind);
    EXPECT_EQ(1 + kTransitionDetours, nCalls) << "each path is given up at its first blocked segment";
}

TEST(TransitionPath, APathThatDoesNotMoveTheEyeIsNeverDetoured) {
    // A turn on the spot whose single point the query calls blocked: no length to
    // rise by, so it cuts.
    int nCalls = 0;
    auto always = [](void* p, const Vec3&, const Vec3&) {
        ++*static_cast<int*>(p);
        return true;
    };
    const std::vector<Vec3> eyes = Line(Vec3(1, 2, 3), Vec3(1, 2, 3));
    const TransitionPlan plan = PlanTransition(eyes.data(), kUp, always, &nCalls);
    EXPECT_EQ(kTransitionCut, plan.iKind);
    // One query for the straight path and none for detours, unlike the moving path above, which
    // tries all kTransitionDetours before it cuts.
    EXPECT_EQ(1, nCalls);
}

}  // namespace
