// Coarser versions of the renderer's clusters, for views where a cluster
// covers only a few pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace refhost {

// Whether this build has a simplifier (the Windows demo draws every cluster in full).
bool ClusterSimplifierBuiltIn();

// Appends to *pOut the index triples (into pVertices, float x, y, z) of a
// simplified version of the nTriangles triangles at pIndices: at most about
// nTarget triangles, no point moved by more than fError times the triangles'
// largest extent. False (nothing appended) when this build has no simplifier
// or nothing coarser came out.
bool SimplifyCluster(const float* pVertices, const uint32_t* pIndices, uint32_t nTriangles, uint32_t nTarget, float fError,
                     std::vector<uint32_t>* pOut);

}  // namespace refhost
