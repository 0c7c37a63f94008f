// The reference host's scene: triangle meshes in world space, their bounds
// and ray casting.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "reference/Bvh.h"
#include "vantor/com.h"

namespace refhost {

class CScene {
public:
    // Appends a mesh: nVertices points of float x, y, z and nIndices indices,
    // three per triangle, counter-clockwise seen from the outside. E_INVALIDARG
    // (nothing added) for a non-finite coordinate, an index out of range or an
    // index count that is not a multiple of 3; E_POINTER for missing arrays;
    // E_OUTOFMEMORY when the scene cannot grow.
    HRESULT AddMesh(const float* pVertices, uint32_t nVertices, const uint32_t* pIndices, uint32_t nIndices);
    // The same from arrays the scene may take over: into an empty scene they are
    // moved in, not copied (a large model's vertices and indices are most of its
    // memory). On failure both arrays are left as they were.
    HRESULT AddMesh(std::vector<float>&& vertices, std::vector<uint32_t>&& indices);
    // An axis-aligned box, 12 triangles facing outward.
    HRESULT AddBox(const float* pMin, const float* pMax);
    // A planar quad p0 p1 p2 p3 (in order round its border), 2 triangles.
    HRESULT AddQuad(const float* p0, const float* p1, const float* p2, const float* p3);
    // A height field over the x-z plane, y up: (nCellsX + 1) x (nCellsZ + 1)
    // samples, row by row along x (sample (i, j) at x0 + i*fCellX, z0 + j*fCellZ,
    // height pHeights[j * (nCellsX + 1) + i]), two triangles per cell facing +y.
    HRESULT AddHeightfield(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ,
                           const float* pHeights);
    // The same with the heights given by a function of (x, z).
    HRESULT AddHeightfield(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ,
                           const std::function<float(float x, float z)>& height);
    void Clear();

    uint32_t MeshCount() const { return static_cast<uint32_t>(m_meshFirstTriangle.size()); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(m_indices.size() / 3); }
    // The three corners of scene triangle i (9 floats).
    void GetTriangle(uint32_t i, float* pCorners) const;

    // The arrays themselves: x, y, z of every vertex, and three vertex indices
    // per triangle (for hosts that hand them to an engine as they are).
    const std::vector<float>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }

    // Bounds of every vertex. An empty scene gives min = +FLT_MAX and
    // max = -FLT_MAX on every axis (an empty box).
    void ComputeBounds(float* pMin, float* pMax) const;

    // Builds the hierarchy now (E_OUTOFMEMORY when memory runs out). Otherwise
    // the first cast after a change builds it; casts allocate nothing once it is
    // built.
    HRESULT Build();
    bool IsBuilt() const { return !m_bDirty; }
    const CBvh& Bvh() const { return m_bvh; }

    // Nearest hit with 0 < t < tMax of the ray origin + t * direction (direction
    // not zero; hits are reported in units of its length). false also when the
    // hierarchy cannot be built.
    bool Intersect(const float* pOrigin, const float* pDirection, float tMax, RayHit* pHit);
    // The same by testing every triangle (the reference for the hierarchy).
    bool IntersectBruteForce(const float* pOrigin, const float* pDirection, float tMax, RayHit* pHit) const;

private:
    template <class F>
    HRESULT AddGrid(float x0, float z0, float fCellX, float fCellZ, uint32_t nCellsX, uint32_t nCellsZ, const F& height);

    std::vector<float> m_vertices;  // x, y, z of every mesh, one array
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_meshFirstTriangle;
    CBvh m_bvh;
    bool m_bDirty = false;
};

}  // namespace refhost
