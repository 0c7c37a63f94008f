// Builds without meshoptimizer draw every cluster in full.
#include "scene/ClusterLod.h"

namespace refhost {

bool ClusterSimplifierBuiltIn() { return false; }

bool SimplifyCluster(const float*, const uint32_t*, uint32_t, uint32_t, float, std::vector<uint32_t>*) { return false; }

}  // namespace refhost
