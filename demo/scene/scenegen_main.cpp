// vantor-scenegen: writes a large test scene for vantor-demo and the benchmarks.
//
//   vantor-scenegen city|heightfield --triangles N FILE.ply|FILE.glb
//   vantor-scenegen village FILE.ply|FILE.glb       (the demo's built-in scene)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scene/SceneGen.h"

// The whole command line is checked before any geometry is built. The exit status is 2 for a bad
// command line, 1 when memory runs out or the file cannot be written, and 0 once the file is
// complete.
int main(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr,
                     "usage: vantor-scenegen city|heightfield [--triangles N] FILE.ply|FILE.glb\n"
                     "       vantor-scenegen village FILE.ply|FILE.glb\n"
                     "  village: the demo's built-in scene.\n"
                     "  city: blocks of 100 m with streets and 16 buildings each; heightfield: hills of 1 m cells.\n"
                     "  N (default 1000000, suffixes k and M) is met as closely as a square grid allows.\n");
        return 2;
    };
    if (argc < 3) return usage();
    const std::string kind = argv[1];
    if (kind != "city" && kind != "heightfield" && kind != "village") return usage();
    uint64_t nTriangles = 1000000;
    std::string out;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--triangles") == 0 && i + 1 < argc) {
            char* end = nullptr;
            // The ++i consumes the value, so the loop does not take it for the file name.
            // Fractions work with a suffix: "2.5k" reads 2.5, steps over the k and becomes 2500.
            const double v = std::strtod(argv[++i], &end);
            double scale = 1;
            if (end && (*end == 'k' || *end == 'K')) scale = 1e3, ++end;
            else if (end && (*end == 'm' || *end == 'M')) scale = 1e6, ++end;
            // The negated comparison also rejects NaN, which v * scale < 1 would let through. Text
            // without a number gives 0 and fails here too, and the upper bound keeps the cast
            // below in range.
            if (!end || *end || !(v * scale >= 1) || v * scale > 1e9) {
                std::fprintf(stderr, "vantor-scenegen: --triangles takes 1 to 1000M\n");
                return 2;
            }
            nTriangles = static_cast<uint64_t>(v * scale);
        } else if (out.empty() && argv[i][0] != '-') {
            // Options and file may come in either order. A second file name, an unknown option or
            // a --triangles without a value ends in the usage text.
            out = argv[i];
        } else {
            return usage();
        }
    }
    if (out.empty()) return usage();
    // The village has one fixed size, so a --triangles value is checked above but changes nothing
    // here.
    if (kind == "village") {
        refhost::GenMesh mesh;
        std::string error;
        if (!refhost::GenerateVillage(&mesh)) {
            std::fprintf(stderr, "vantor-scenegen: not enough memory for the village\n");
            return 1;
        }
        if (!refhost::WriteGenMesh(out, mesh, &error)) {
            std::fprintf(stderr, "vantor-scenegen: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s: village, %zu triangles\n", out.c_str(), mesh.indices.size() / 3);
        return 0;
    }
    const refhost::GenKind k = kind == "city" ? refhost::GenKind::City : refhost::GenKind::Heightfield;
    // From here on the side decides the size; nTriangles itself is not used again.
    const uint32_t side = refhost::GenGridSide(k, nTriangles);
    refhost::GenMesh mesh;
    if (!refhost::Generate(k, side, &mesh)) {
        std::fprintf(stderr, "vantor-scenegen: not enough memory for %llu triangles\n",
                     static_cast<unsigned long long>(refhost::GenTriangles(k, side)));
        return 1;
    }
    std::string error;
    if (!refhost::WriteGenMesh(out, mesh, &error)) {
        std::fprintf(stderr, "vantor-scenegen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %s of %u x %u, %zu triangles, %zu vertices\n", out.c_str(), kind.c_str(), side, side,
                mesh.indices.size() / 3, mesh.vertices.size() / 3);
    return 0;
}
