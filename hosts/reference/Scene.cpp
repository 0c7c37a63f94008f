/*
 * Stores triangle meshes in one shared vertex array and one index array and casts rays against
 * them. The shapes (box, quad, height field) are turned into plain arrays and end in AddMesh,
 * which checks them, appends them and marks the scene dirty. That flag ties the geometry to the
 * hierarchy: Intersect goes through Build, which rebuilds after a change and otherwise returns at
 * once. Adding a mesh clears the hierarchy first, because the arrays it was built over may move.
 * IntersectBruteForce needs no hierarchy and scans the triangles directly.
 */
#include "reference/Scene.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <new>

namespace refhost {
namespace {

// The scene numbers its vertices and triangles with 32-bit indices.
constexpr uint64_t kMaxIndices = 0xFFFFFFF0u;

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

HRESULT CScene::AddMesh(const float* pVertices, uint32_t nVertices, const uint32_t* pIndices, uint32_t nIndices) {
    if (nIndices % 3 != 0) return E_INVALIDARG;
    if ((nVertices && !pVertices) || (nIndices && !pIndices)) return E_POINTER;
    // The counter is 64-bit because three times a 32-bit vertex count can pass 2^32: 2,000,000,000
    // vertices make 6,000,000,000 floats.
    for (uint64_t i = 0; i < 3ull * nVertices; i += 3)
        if (!Finite3(pVertices + i)) return E_INVALIDARG;
    for (uint32_t i = 0; i < nIndices; ++i)
        if (pIndices[i] >= nVertices) return E_INVALIDARG;
    const uint64_t base = m_vertices.size() / 3;
    // Summed in 64 bits, so the test itself cannot wrap; it also guarantees that the rebased
    // indices below fit in 32 bits.
    if (base + nVertices > kMaxIndices || m_indices.size() + uint64_t(nIndices) > kMaxIndices) return E_OUTOFMEMORY;
    try {
        // Reserved first, so that a failure leaves the scene as it was; growing
        // by half at least, so that a scene of many small meshes is not copied
        // once for each.
        auto grow = [](auto& v, size_t nMore) {
            // For example, a full array of 900 elements asked for 90 more reserves 900 + max(90,
            // 450) = 1350.
            if (v.capacity() - v.size() < nMore) v.reserve(v.size() + std::max(nMore, v.size() / 2));
        };
        grow(m_vertices, 3 * size_t(nVertices));
        grow(m_indices, nIndices);
        grow(m_meshFirstTriangle, 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The hierarchy reads the vertex array, which may move now.
    m_bvh.Clear();
    // Must come before the new indices are appended: the count so far is the number of this mesh's
    // first triangle.
    m_meshFirstTriangle.push_back(TriangleCount());
    m_vertices.insert(m_vertices.end(), pVertices, pVertices + 3 * size_t(nVertices));
    // Mesh indices start at 0 and are shifted past the vertices already stored: with base 8, index
    // 2 becomes 10.
    for (uint32_t i = 0; i < nIndices; ++i) m_indices.push_back(static_cast<uint32_t>(base + pIndices[i]));
    m_bDirty = true;
    return S_OK;
}

HRESULT CScene::AddMesh(std::vector<float>&& vertices, std::vector<uint32_t>&& indices) {
    if (vertices.size() % 3 != 0 || indices.size() % 3 != 0) return E_INVALIDARG;
    if (vertices.size() / 3 > kMaxIndices || indices.size() > kMaxIndices) return E_OUTOFMEMORY;
    const uint32_t nVertices = static_cast<uint32_t>(vertices.size() / 3);
    // A scene that already holds geometry has to append, so this path copies and leaves the
    // caller's arrays filled.
    if (!m_vertices.empty() || !m_indices.empty())
        return AddMesh(vertices.data(), nVertices, indices.data(), static_cast<uint32_t>(indices.size()));
    // Branch-free, so that the compiler vectorises these passes over the whole model.
    bool bBad = false;
    // The comparison is false for NaN as well as for either infinity, so its negation catches
    // every non-finite value.
    for (const float x : vertices) bBad |= !(std::fabs(x) <= FLT_MAX);
    for (const uint32_t i : indices) bBad |= i >= nVertices;
    if (bBad) return E_INVALIDARG;
    try {
        // Done before anything changes, so running out of memory here leaves the scene and both
        // arrays untouched.
        m_meshFirstTriangle.reserve(1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    m_bvh.Clear();
    m_meshFirstTriangle.push_back(0);
    m_vertices.swap(vertices);
    m_indices.swap(indices);
    // After the swap the caller's vectors hold the scene's former buffers, which are empty but may
    // keep capacity from before a Clear; swapping with temporaries frees it.
    std::vector<float>().swap(vertices);
    std::vector<uint32_t>().swap(indices);
    m_bDirty = true;
    return S_OK;
}

HRESULT CScene::AddBox(const float* pMin, const float* pMax) {
    if (!pMin || !pMax) return E_POINTER;
    float v[24];
    // Corner 5 (binary 101) becomes max x, min y, max z. The corners are not sorted: exchanging
    // min and max on one axis would mirror the box and turn its faces inward.
    for (int i = 0; i < 8; ++i) {
        v[3 * i] = (i & 1) ? pMax[0] : pMin[0];
        v[3 * i + 1] = (i & 2) ? pMax[1] : pMin[1];
        v[3 * i + 2] = (i & 4) ? pMax[2] : pMin[2];
    }
    // Corner i has bit 0 for max x, bit 1 for max y, bit 2 for max z.
    static const uint32_t kIndices[36] = {1, 3, 7, 1, 7, 5,   // +x
                                          0, 4, 6, 0, 6, 2,   // -x
                                          2, 6, 7, 2, 7, 3,   // +y
                                          0, 1, 5, 0, 5, 4,   // -y
                                          4, 5, 7, 4, 7, 6,   // +z
                                          0, 2, 3, 0, 3, 1};  // -z
    return AddMesh(v, 8, kIndices, 36);
}

HRESULT CScene::AddQuad(const float* p0, const float* p1, const float* p2, const float* p3) {
    if (!p0 || !p1 || !p2 || !p3) return E_POINTER;
    const float v[12] = {p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2]};
    // Splits along the diagonal p0 p2; both triangles keep the border's direction and so face the
    // same side.
    static const uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    return AddMesh(v, 4, kIndices, 6);
}

// Grid of (nCellsX + 1) x (nCellsZ + 1) samples; height(i, j, x, z) gives sample (i, j).
template <class F>
HRESULT CScene::AddGrid(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ,
                        const F& height) {
    if (!std::isfinite(x0) || !std::isfinite(z0) || !std::isfinite(fCellX) || !std::isfinite(fCellZ) ||
        fCellX == 0.0f || fCellZ == 0.0f || nCellsX == 0 || nCellsZ == 0)
        return E_INVALIDARG;
    // Widened before adding 1, so the largest 32-bit cell count does not wrap to 0 samples.
    const uint64_t nx = uint64_t(nCellsX) + 1, nz = uint64_t(nCellsZ) + 1;
    if (nx * nz > kMaxIndices || 6ull * nCellsX * nCellsZ > kMaxIndices) return E_OUTOFMEMORY;
    std::vector<float> v;
    std::vector<uint32_t> idx;
    try {
        v.resize(3 * nx * nz);
        idx.reserve(6ull * nCellsX * nCellsZ);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (uint64_t j = 0; j < nz; ++j) {
        for (uint64_t i = 0; i < nx; ++i) {
            // Computed from the index rather than by repeated addition, so rounding errors do not
            // build up along the row.
            const float x = x0 + static_cast<float>(i) * fCellX;
            const float z = z0 + static_cast<float>(j) * fCellZ;
            float* p = &v[3 * (j * nx + i)];
            p[0] = x;
            // Called outside the try block: an exception from a height function reaches the
            // caller, with the scene still unchanged.
            p[1] = height(i, j, x, z);
            p[2] = z;
        }
    }
    for (uint64_t j = 0; j < nCellsZ; ++j) {
        for (uint64_t i = 0; i < nCellsX; ++i) {
            // With 2 cells along x, nx is 3, and cell (1, 0) has a = 1, b = 2, c = 4, d = 5,
            // giving triangles 1 4 2 and 2 4 5.
            const uint32_t a = static_cast<uint32_t>(j * nx + i), b = a + 1;
            const uint32_t c = static_cast<uint32_t>(a + nx), d = c + 1;
            // Counter-clockwise seen from +y for cell sizes of the same sign.
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    }
    // Heights are not tested in this function; AddMesh rejects a non-finite one with E_INVALIDARG.
    return AddMesh(v.data(), static_cast<uint32_t>(nx * nz), idx.data(), static_cast<uint32_t>(idx.size()));
}

HRESULT CScene::AddHeightfield(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ,
                               const float* pHeights) {
    if (!pHeights) return E_POINTER;
    // Row length in samples, one more than the cells; pHeights must hold (nCellsX + 1) * (nCellsZ
    // + 1) values.
    const uint64_t nx = uint64_t(nCellsX) + 1;
    return AddGrid(x0, z0, fCellX, fCellZ, nCellsX, nCellsZ,
                   [&](uint64_t i, uint64_t j, float, float) { return pHeights[j * nx + i]; });
}

HRESULT CScene::AddHeightfield(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ,
                               const std::function<float(float x, float z)>& height) {
    // Calling an empty std::function would throw, so it is refused up front.
    if (!height) return E_POINTER;
    return AddGrid(x0, z0, fCellX, fCellZ, nCellsX, nCellsZ,
                   [&](uint64_t, uint64_t, float x, float z) { return height(x, z); });
}

void CScene::Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_meshFirstTriangle.clear();
    m_bvh.Clear();
    // An empty scene with a cleared hierarchy counts as built, so the next cast does not call the
    // builder.
    m_bDirty = false;
}

// The caller must keep i below TriangleCount(); no range check is made.
void CScene::GetTriangle(uint32_t i, float* pCorners) const {
    for (int k = 0; k < 3; ++k) {
        const float* v = &m_vertices[3 * size_t(m_indices[3 * size_t(i) + k])];
        for (int a = 0; a < 3; ++a) pCorners[3 * k + a] = v[a];
    }
}

void CScene::ComputeBounds(float* pMin, float* pMax) const {
    for (int a = 0; a < 3; ++a) {
        pMin[a] = FLT_MAX;
        pMax[a] = -FLT_MAX;
    }
    // Walks the vertices, not the triangles, so a vertex that no index uses still widens the box.
    for (size_t i = 0; i < m_vertices.size(); i += 3) {
        for (int a = 0; a < 3; ++a) {
            pMin[a] = std::fmin(pMin[a], m_vertices[i + a]);
            pMax[a] = std::fmax(pMax[a], m_vertices[i + a]);
        }
    }
}

HRESULT CScene::Build() {
    if (!m_bDirty) return S_OK;
    // On failure the dirty flag stays set, so the next Build or Intersect tries again.
    if (!m_bvh.Build(m_vertices.data(), m_indices.data(), TriangleCount())) return E_OUTOFMEMORY;
    m_bDirty = false;
    return S_OK;
}

bool CScene::Intersect(const float* pOrigin, const float* pDirection, float tMax, RayHit* pHit) {
    if (FAILED(Build())) return false;
    CRay ray;
    ray.Init(pOrigin, pDirection);
    return m_bvh.Intersect(ray, tMax, pHit);
}

bool CScene::IntersectBruteForce(const float* pOrigin, const float* pDirection, float tMax, RayHit* pHit) const {
    CRay ray;
    ray.Init(pOrigin, pDirection);
    // Doubles as the upper limit for each test and shrinks with every accepted hit, so farther
    // triangles drop out.
    float tHit = tMax;
    // Marks "no hit yet"; no real triangle can have this number, since the index count is capped
    // below it.
    uint32_t hit = UINT32_MAX;
    for (uint32_t i = 0, n = TriangleCount(); i < n; ++i) {
        const uint32_t* t = &m_indices[3 * size_t(i)];
        float tt;
        if (IntersectTriangle(ray, &m_vertices[3 * size_t(t[0])], &m_vertices[3 * size_t(t[1])],
                              &m_vertices[3 * size_t(t[2])], tHit, &tt)) {
            tHit = tt;
            hit = i;
        }
    }
    if (hit == UINT32_MAX) return false;
    float v[9];
    GetTriangle(hit, v);
    // Hit details are worked out once, for the winning triangle; on a miss pHit is left unwritten.
    CompleteHit(ray, v, v + 3, v + 6, tHit, pHit);
    pHit->triangle = hit;
    return true;
}

}  // namespace refhost
