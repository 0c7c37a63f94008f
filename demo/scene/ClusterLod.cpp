#include "scene/ClusterLod.h"

#include <meshoptimizer.h>

#include <algorithm>

namespace refhost {

bool ClusterSimplifierBuiltIn() { return true; }

bool SimplifyCluster(const float* pVertices, const uint32_t* pIndices, uint32_t nTriangles, uint32_t nTarget, float fError,
                     std::vector<uint32_t>* pOut) {
    // The simplifier works on a vertex array of the cluster's own: its cost
    // follows the array's length, and the scene's holds millions.
    thread_local std::vector<uint32_t> global, local, simplified;
    thread_local std::vector<float> positions;
    const size_t nIndices = 3 * size_t(nTriangles);
    global.assign(pIndices, pIndices + nIndices);
    std::sort(global.begin(), global.end());
    global.erase(std::unique(global.begin(), global.end()), global.end());
    positions.resize(3 * global.size());
    for (size_t i = 0; i < global.size(); ++i)
        for (int a = 0; a < 3; ++a) positions[3 * i + a] = pVertices[3 * size_t(global[i]) + a];
    local.resize(nIndices);
    for (size_t i = 0; i < nIndices; ++i)
        local[i] = static_cast<uint32_t>(std::lower_bound(global.begin(), global.end(), pIndices[i]) - global.begin());
    simplified.resize(nIndices);
    // The topology-keeping simplifier: the grid-based one merges the corners
    // of box-like shapes (buildings) into nothing.
    const size_t n = meshopt_simplify(simplified.data(), local.data(), nIndices, positions.data(), global.size(), 3 * sizeof(float),
                                      3 * size_t(nTarget), fError, 0, nullptr);
    if (n == 0 || n >= nIndices) return false;
    for (size_t i = 0; i < n; ++i) pOut->push_back(global[simplified[i]]);
    return true;
}

}  // namespace refhost
