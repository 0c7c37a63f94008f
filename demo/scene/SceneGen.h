// Large test scenes, generated: a tiled city of blocks with buildings, or a
// dense height field of hills, y up, in metres, written as binary PLY or as
// binary glTF with a colour per vertex (every face has one colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantor/com.h"

namespace refhost {

struct GenMesh {
    std::vector<float> vertices;     // x, y, z
    std::vector<uint32_t> indices;   // three per triangle, counter-clockwise from outside
    std::vector<COLORREF> colors;    // per vertex
};

enum class GenKind { City, Heightfield };

// The side of the square grid (blocks of the city, cells of the height field)
// that comes nearest to nTriangles, at least 1.
uint32_t GenGridSide(GenKind kind, uint64_t nTriangles);
// Triangles of a scene with that grid side.
uint64_t GenTriangles(GenKind kind, uint32_t nSide);
// Size of one city block (with its half of the streets around it), metres.
constexpr float kGenBlock = 100.0f;

// False when the scene would need more than 2^32 vertices or memory runs out.
bool Generate(GenKind kind, uint32_t nSide, GenMesh* pMesh);

// The built-in scene (BuiltinScene.h, full detail) as one mesh: three
// vertices of their own per triangle, so each face keeps its colour, the
// corners exactly those the demo picks. False when memory runs out.
bool GenerateVillage(GenMesh* pMesh);

// Writes the mesh; the format follows the extension (.ply or .glb). False with
// *pError set when the file cannot be written (nothing is left behind then).
bool WriteGenMesh(const std::string& path, const GenMesh& mesh, std::string* pError);

}  // namespace refhost
