// The reference host's scene: mesh building, the hierarchy against brute force, watertight casts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "RefTestUtil.h"
#include "reference/Scene.h"

using refhost::BvhNode;
using refhost::CBvh;
using refhost::CScene;
using refhost::RayHit;

namespace {

const float kInf = std::numeric_limits<float>::infinity();

// Random triangles of random sizes in a 20-unit cube, a few of them large.
void AddRandomTriangles(CScene& scene, std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    std::uniform_real_distribution<float> off(-1.0f, 1.0f);
    std::vector<float> v;
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; ++i) {
        const float size = (i % 50 == 0) ? 8.0f : 0.7f;
        const float c[3] = {pos(rng), pos(rng), pos(rng)};
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 3; ++a) v.push_back(c[a] + size * off(rng));
            idx.push_back(static_cast<uint32_t>(idx.size()));
        }
    }
    ASSERT_EQ(S_OK, scene.AddMesh(v.data(), static_cast<uint32_t>(v.size() / 3), idx.data(),
                                  static_cast<uint32_t>(idx.size())));
}

void ExpectSameHit(CScene& scene, const float* o, const float* d, float tMax, int ray) {
    RayHit a, b;
    const bool ha = scene.Intersect(o, d, tMax, &a);
    const bool hb = scene.IntersectBruteForce(o, d, tMax, &b);
    ASSERT_EQ(hb, ha) << "ray " << ray;
    if (!ha) return;
    // The same nearest distance; the same triangle unless two lie at that distance.
    ASSERT_NEAR(b.t, a.t, 1e-6 * std::max(1.0f, b.t)) << "ray " << ray;
    if (a.triangle != b.triangle) {
        ASSERT_NEAR(a.t, b.t, 1e-6 * std::max(1.0f, b.t)) << "ray " << ray;
    } else {
        ASSERT_VEC3_NEAR(a.point, b.point, 0.0);
        ASSERT_VEC3_NEAR(a.normal, b.normal, 0.0);
    }
    ASSERT_GE(rt::Dot3(a.normal, d), 0.0);
    ASSERT_NEAR(1.0, rt::Len3(a.normal), 1e-6);
}

TEST(SceneTest, HierarchyFindsTheSameHitsAsBruteForce) {
    std::mt19937 rng(42);
    CScene scene;
    AddRandomTriangles(scene, rng, 3000);
    ASSERT_EQ(S_OK, scene.AddBox(rt::V3(-3, -3, -3), rt::V3(3, 3, 3)));
    std::uniform_real_distribution<float> pos(-15.0f, 15.0f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (int i = 0; i < 4000; ++i) {
        float o[3] = {pos(rng), pos(rng), pos(rng)};
        float d[3] = {gauss(rng), gauss(rng), gauss(rng)};
        // Every few rays run along an axis, some starting on a box face, to reach the slab test's edge cases.
        if (i % 7 == 0) {
            const int axis = static_cast<int>(rng() % 3);
            d[0] = d[1] = d[2] = 0.0f;
            d[axis] = (rng() % 2) ? 1.0f : -1.0f;
            if (i % 14 == 0) o[(axis + 1) % 3] = 3.0f;  // in the plane of a face of the box
        }
        if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) d[0] = 1.0f;
        const float tMax = (i % 5 == 0) ? 8.0f : kInf;
        ExpectSameHit(scene, o, d, tMax, i);
    }
}

// Structure: every triangle in exactly one leaf, children inside their parents,
// depth bounded; for a small tree and for one large enough to be built in parallel.
TEST(SceneTest, HierarchyIsWellFormed) {
    for (int n : {5000, 60000}) {
        std::mt19937 rng(7);
        CScene scene;
        AddRandomTriangles(scene, rng, n);
        ASSERT_EQ(S_OK, scene.Build());
        const CBvh& bvh = scene.Bvh();
        const std::vector<BvhNode>& nodes = bvh.Nodes();
        ASSERT_FALSE(nodes.empty());
        EXPECT_LE(bvh.Depth(), CBvh::kMaxDepth);
        std::vector<int> referenced(nodes.size(), 0);
        uint64_t leafTriangles = 0;
        std::vector<int> covered(scene.TriangleCount(), 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const BvhNode& node = nodes[i];
            if (node.count) {
                leafTriangles += node.count;
                for (uint32_t t = node.first; t < node.first + node.count; ++t) ++covered.at(t);
                continue;
            }
            for (uint32_t c = node.first; c < node.first + 2; ++c) {
                ASSERT_LT(c, nodes.size());
                ASSERT_GT(c, i);
                ++referenced[c];
                for (int a = 0; a < 3; ++a) {
                    EXPECT_GE(nodes[c].bmin[a], node.bmin[a]);
                    EXPECT_LE(nodes[c].bmax[a], node.bmax[a]);
                }
            }
        }
        EXPECT_EQ(scene.TriangleCount(), leafTriangles) << n;
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size())) << n;
        for (size_t i = 1; i < nodes.size(); ++i) ASSERT_EQ(1, referenced[i]) << "node " << i << " of " << n;
        std::uniform_real_distribution<float> pos(-15.0f, 15.0f);
        std::normal_distribution<float> gauss(0.0f, 1.0f);
        for (int i = 0; i < 200; ++i) {
            const float o[3] = {pos(rng), pos(rng), pos(rng)};
            const float d[3] = {gauss(rng), gauss(rng), gauss(rng) + 1e-3f};
            ExpectSameHit(scene, o, d, kInf, i);
        }
    }
}

// Many triangles with one centroid cannot be split by position; the build still ends, shallow.
TEST(SceneTest, CoincidentTrianglesBuildAndCast) {
    CScene scene;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(S_OK, scene.AddQuad(rt::V3(-1, -1, 0), rt::V3(1, -1, 0), rt::V3(1, 1, 0), rt::V3(-1, 1, 0)));
    scene.Build();
    EXPECT_LE(scene.Bvh().Depth(), 20u);
    RayHit hit;
    ASSERT_TRUE(scene.Intersect(rt::V3(0.1f, 0.2f, 5), rt::V3(0, 0, -1), kInf, &hit));
    EXPECT_FLOAT_EQ(5.0f, hit.t);
}

// Boxes at the float limits (an infinite centroid extent) build a hierarchy that
// finds the same hits as brute force.
TEST(SceneTest, BoxesAtTheFloatLimitsBuildAndCast) {
    CScene scene;
    ASSERT_EQ(S_OK, scene.AddBox(rt::V3(-FLT_MAX, -1, -1), rt::V3(-FLT_MAX / 2, 1, 1)));
    ASSERT_EQ(S_OK, scene.AddBox(rt::V3(FLT_MAX / 2, -1, -1), rt::V3(FLT_MAX, 1, 1)));
    for (int i = 0; i < 8; ++i) ASSERT_EQ(S_OK, scene.AddBox(rt::V3(i * 3.0f, -1, -1), rt::V3(i * 3.0f + 1, 1, 1)));
    scene.Build();
    for (int i = 0; i < 8; ++i) {
        RayHit a, b;
        const rt::V3 origin(i * 3.0f + 0.5f, 0, 10);
        ASSERT_TRUE(scene.Intersect(origin, rt::V3(0, 0, -1), kInf, &a));
        ASSERT_TRUE(scene.IntersectBruteForce(origin, rt::V3(0, 0, -1), kInf, &b));
        EXPECT_FLOAT_EQ(b.t, a.t);
        EXPECT_FLOAT_EQ(9.0f, a.t);
    }
}

// Rays exactly through the vertices and edges of a height field never slip between its triangles.
TEST(SceneTest, CastsThroughSharedEdgesAndVerticesAreWatertight) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> height(-1.0f, 1.0f);
    const uint32_t n = 24;
    std::vector<float> h((n + 1) * (n + 1));
    for (float& f : h) f = height(rng);
    CScene scene;
    ASSERT_EQ(S_OK, scene.AddHeightfield(-3.0f, -3.0f, 0.25f, 0.25f, n, n, h.data()));
    const float dirs[][3] = {{0, -1, 0}, {0.3f, -1, 0.1f}, {-0.2f, -1, -0.4f}, {1, -0.2f, 0}};
    int misses = 0;
    int casts = 0;
    auto cast = [&](const float* through, const float* d) {
        const float o[3] = {through[0] - 5 * d[0], through[1] - 5 * d[1], through[2] - 5 * d[2]};
        RayHit hit;
        ++casts;
        if (!scene.Intersect(o, d, kInf, &hit)) ++misses;
    };
    for (uint32_t j = 1; j < n; ++j) {
        for (uint32_t i = 1; i < n; ++i) {
            // Straight down through the vertex, the two edge midpoints and the diagonal's midpoint.
            for (int half = 0; half < 4; ++half) {
                const float p[3] = {-3.0f + 0.25f * (i + ((half & 1) ? 0.5f : 0.0f)), 0.0f,
                                    -3.0f + 0.25f * (j + ((half & 2) ? 0.5f : 0.0f))};
                cast(p, dirs[0]);
            }
            // Aslant through the vertex itself.
            const float v[3] = {-3.0f + 0.25f * i, h[j * (n + 1) + i], -3.0f + 0.25f * j};
            for (const auto& d : dirs) cast(v, d);
        }
    }
    EXPECT_EQ(0, misses) << "of " << casts;
}

// Arrays handed over whole: checked as AddMesh checks them, left as they were
// when refused, taken over by an empty scene and copied into one with meshes.
TEST(SceneTest, MeshArraysHandedOverAreCheckedThenTakenOrCopied) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        HRESULT hr;
    } cases[] = {
        {"a NaN coordinate", {0, 0, 0, 1, nan, 0, 0, 1, 0}, {0, 1, 2}, E_INVALIDARG},
        {"an infinite coordinate", {0, 0, 0, 1, 0, 0, 0, -inf, 0}, {0, 1, 2}, E_INVALIDARG},
        {"an index past the vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}, E_INVALIDARG},
        {"indices not in threes", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1}, E_INVALIDARG},
        {"coordinates not in threes", {0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}, E_INVALIDARG},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScene scene;
        const std::vector<float> v = c.vertices;
        const std::vector<uint32_t> i = c.indices;
        EXPECT_EQ(c.hr, scene.AddMesh(std::move(c.vertices), std::move(c.indices)));
        EXPECT_EQ(v.size(), c.vertices.size());
        EXPECT_EQ(i, c.indices);
        EXPECT_EQ(0u, scene.TriangleCount());
        EXPECT_EQ(0u, scene.MeshCount());
    }
    CScene scene;
    std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    std::vector<uint32_t> idx = {0, 1, 2, 1, 3, 2};
    const float* pTaken = v.data();
    ASSERT_EQ(S_OK, scene.AddMesh(std::move(v), std::move(idx)));
    EXPECT_EQ(pTaken, scene.Vertices().data()) << "taken over, not copied";
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(idx.empty());
    // Into a scene with a mesh: copied, its indices after the vertices already there.
    std::vector<float> v2 = {5, 0, 0, 6, 0, 0, 5, 1, 0};
    std::vector<uint32_t> idx2 = {0, 1, 2};
    ASSERT_EQ(S_OK, scene.AddMesh(std::move(v2), std::move(idx2)));
    EXPECT_EQ(2u, scene.MeshCount());
    ASSERT_EQ(3u, scene.TriangleCount());
    float corners[9];
    scene.GetTriangle(2, corners);
    EXPECT_VEC3_NEAR(corners, rt::V3(5, 0, 0), 0.0);
    EXPECT_VEC3_NEAR(corners + 6, rt::V3(5, 1, 0), 0.0);
    scene.GetTriangle(1, corners);
    EXPECT_VEC3_NEAR(corners + 3, rt::V3(1, 1, 0), 0.0);
    // Picks see what was handed over.
    refhost::RayHit hit;
    const float o[3] = {0.75f, 0.75f, 5.0f}, d[3] = {0, 0, -1};
    ASSERT_TRUE(scene.Intersect(o, d, 100.0f, &hit));
    EXPECT_EQ(1u, hit.triangle);
}

TEST(SceneTest, MeshesAreValidatedAndKeptWhole) {
    CScene scene;
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float bad[9] = {0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1, 0};
    const uint32_t idx[3] = {0, 1, 2};
    const uint32_t outOfRange[3] = {0, 1, 3};
    EXPECT_EQ(E_INVALIDARG, scene.AddMesh(v, 3, outOfRange, 3));
    EXPECT_EQ(E_INVALIDARG, scene.AddMesh(v, 3, idx, 2));
    EXPECT_EQ(E_INVALIDARG, scene.AddMesh(bad, 3, idx, 3));
    EXPECT_EQ(E_POINTER, scene.AddMesh(nullptr, 3, idx, 3));
    EXPECT_EQ(E_INVALIDARG, scene.AddHeightfield(0, 0, 0, 1, 4, 4, [](float, float) { return 0.0f; }));
    EXPECT_EQ(E_INVALIDARG, scene.AddHeightfield(0, 0, 1, 1, 0, 4, [](float, float) { return 0.0f; }));
    EXPECT_EQ(0u, scene.TriangleCount());
    EXPECT_EQ(0u, scene.MeshCount());
    ASSERT_EQ(S_OK, scene.AddMesh(v, 3, idx, 3));
    ASSERT_EQ(S_OK, scene.AddBox(rt::V3(0, 0, 0), rt::V3(1, 1, 1)));
    ASSERT_EQ(S_OK, scene.AddHeightfield(0, 0, 1, 1, 3, 2, [](float x, float z) { return x + z; }));
    EXPECT_EQ(3u, scene.MeshCount());
    EXPECT_EQ(1u + 12u + 12u, scene.TriangleCount());
    // The second mesh's indices refer to its own vertices.
    float corners[9];
    scene.GetTriangle(1, corners);
    EXPECT_VEC3_NEAR(corners, rt::V3(1, 0, 0), 0.0);
}

// The helpers wind their triangles counter-clockwise seen from outside (boxes) or from +y (height fields).
TEST(SceneTest, HelperMeshesFaceOutward) {
    CScene scene;
    ASSERT_EQ(S_OK, scene.AddBox(rt::V3(-1, -2, -3), rt::V3(1, 2, 3)));
    ASSERT_EQ(S_OK, scene.AddHeightfield(-1, -1, 0.5f, 0.5f, 4, 4, [](float x, float) { return 0.1f * x; }));
    for (uint32_t i = 0; i < scene.TriangleCount(); ++i) {
        float c[9];
        scene.GetTriangle(i, c);
        const double e1[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
        const double e2[3] = {c[6] - c[0], c[7] - c[1], c[8] - c[2]};
        const double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double centroid[3] = {(c[0] + c[3] + c[6]) / 3, (c[1] + c[4] + c[7]) / 3, (c[2] + c[5] + c[8]) / 3};
        if (i < 12)
            EXPECT_GT(nrm[0] * centroid[0] + nrm[1] * centroid[1] + nrm[2] * centroid[2], 0.0) << i;
        else
            EXPECT_GT(nrm[1], 0.0) << i;
    }
}

}  // namespace
