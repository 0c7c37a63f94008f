// Builds without Assimp read only the binary PLY of generated scenes.
#include "scene/ModelInternal.h"

namespace refhost {

bool ReadWithAssimp(const std::string&, const ModelLoadOptions&, RawModel*, std::string* pError) {
    *pError = "this build reads only binary PLY of triangles: Assimp (libassimp-dev) was missing when it was built";
    return false;
}

}  // namespace refhost
