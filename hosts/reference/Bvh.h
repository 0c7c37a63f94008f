// Ray casting for the reference host: a watertight ray/triangle test and a
// bounding-volume hierarchy built with the binned surface-area heuristic.
//
// Hits count only in front of the origin (0 < t < tMax). Rays through a shared
// edge or vertex of a closed mesh never slip between its triangles. Casting
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace refhost {

// std::vector storage that leaves trivial elements uninitialised, so that
// large arrays are first touched by the threads that fill them.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

struct RayHit {
    float t = 0.0f;                     // distance along the ray, in units of its direction's length
    float point[3] = {0, 0, 0};         // origin + t * direction
    float normal[3] = {0, 0, 0};        // unit geometric normal, turned so that dot(normal, direction) >= 0
    uint32_t triangle = 0;              // scene triangle index
};

// A ray prepared for the watertight test (shear to the dominant axis) and for slab tests.
struct CRay {
    float org[3];
    float dir[3];
    float inv[3];      // 1 / dir, +inf for a zero component (never -inf)
    int kx, ky, kz;    // kz: dominant axis of dir
    float sx, sy, sz;  // shear constants
    // dir must not be zero.
    void Init(const float* pOrigin, const float* pDir);
};

// The watertight ray/triangle test. On a hit with t in (0, tMax) writes t.
bool IntersectTriangle(const CRay& ray, const float* v0, const float* v1, const float* v2, float tMax, float* pT);

// Fills point and normal of a hit at t on the triangle (v0, v1, v2).
void CompleteHit(const CRay& ray, const float* v0, const float* v1, const float* v2, float t, RayHit* pHit);

struct BvhNode {
    float bmin[3];
    uint32_t first;  // leaf: first triangle; interior: left child (the right child follows it)
    float bmax[3];
    uint32_t count;  // leaf: number of triangles (at least 1); interior: 0
};
static_assert(sizeof(BvhNode) == 32, "two nodes per cache line");

class CBvh {
public:
    // Builds over nTriangles triangles given by index triples into a vertex array
    // of float x, y, z, replacing any earlier hierarchy. Large inputs are built
    // on several threads. false (and an empty hierarchy) when memory runs out.
    // The hierarchy keeps its own copy of the index triples (in leaf order) but
    // reads the corners from pVertices, which must stay as it is until the next
    // Build or Clear: a corner copy per triangle would triple what a large model costs.
    bool Build(const float* pVertices, const uint32_t* pIndices, uint32_t nTriangles) noexcept;
    void Clear();

    // Nearest hit with 0 < t < tMax; false when the ray hits nothing.
    bool Intersect(const CRay& ray, float tMax, RayHit* pHit) const;

    uint32_t TriangleCount() const { return static_cast<uint32_t>(m_ids.size()); }
    size_t NodeCount() const { return m_nodes.size(); }
    uint32_t Depth() const { return m_depth; }
    const std::vector<BvhNode>& Nodes() const { return m_nodes; }
    // Corner k (x, y, z) of the triangle at leaf position i, its three vertex
    // indices, and its scene index. The triangles of a subtree lie at
    // consecutive leaf positions.
    const float* LeafCorner(uint32_t i, int k) const { return m_pVertices + 3 * size_t(m_leaves[i].v[k]); }
    const uint32_t* LeafIndices(uint32_t i) const { return m_leaves[i].v; }
    const float* Vertices() const { return m_pVertices; }
    uint32_t LeafId(uint32_t i) const { return m_ids[i]; }
    // The nine coordinates of the triangle at leaf position i.
    void LeafTriangle(uint32_t i, float* p9) const {
        for (int k = 0; k < 3; ++k) {
            const float* v = LeafCorner(i, k);
            p9[3 * k] = v[0], p9[3 * k + 1] = v[1], p9[3 * k + 2] = v[2];
        }
    }

    // Deepest node the traversal stack can follow; the build stays within it.
    static constexpr uint32_t kMaxDepth = 120;

private:
    struct Leaf {
        uint32_t v[3];
    };
    std::vector<BvhNode> m_nodes;
    std::vector<Leaf, UninitAllocator<Leaf>> m_leaves;         // vertex indices of each triangle in leaf order
    const float* m_pVertices = nullptr;
    std::vector<uint32_t, UninitAllocator<uint32_t>> m_ids;        // scene index of each triangle in leaf order
    uint32_t m_depth = 0;
};

}  // namespace refhost
