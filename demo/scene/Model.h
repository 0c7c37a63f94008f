// Model files for the demo: glTF 2.0 (.gltf, .glb), OBJ with MTL, PLY, STL,
// FBX, 3DS and COLLADA read through Assimp into the reference host's scene, with
// a flat colour per triangle and the model turned so that its up axis is +y
// (the scene's up).
//
// - Colours come from the vertex colours where the mesh has them (the mean of a
//   face's three corners), else from the material's diffuse colour. Textures
//   are not read. The renderer shades each face by its geometric normal, so
//   normals in the file are not needed and faces without them look the same.
// - Up axis: from the file where the format says it (glTF is y-up; FBX names
//   its axis; COLLADA's up_axis is applied by the reader), else y; an explicit
//   choice overrides it.
// - Outside input is checked: faces with a non-finite corner and faces of zero
//   area are dropped and counted; a file that cannot be read, holds no
//   triangle, has coordinates too large to navigate or is too small to
//   navigate fails with one line.
// - Binary little-endian PLY of triangles (what vantor-scenegen writes) and
//   binary glTF of triangle meshes (positions, indices, vertex or base
//   colours) are read by readers of our own on several threads; everything
//   else goes through Assimp, in a child process with limits on time and
//   memory, so a file that crashes or exhausts it fails the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reference/Scene.h"

namespace refhost {

enum class ModelUp { FromFile, X, Y, Z };

// The largest coordinate a model may have: beyond it distances and their
// squares lose the precision navigation needs.
constexpr float kMaxModelCoordinate = 1e15f;
// The smallest model (its largest side): ten times the closest a camera of the
// reference host comes to its target (1e-6), and kMinModelExtentSteps float
// steps of its largest coordinate, so that far from the origin it still has
// detail a camera can resolve.
constexpr float kMinModelExtent = 1e-5f;
constexpr float kMinModelExtentSteps = 16.0f;

struct ModelLoadOptions {
    ModelUp up = ModelUp::FromFile;
    unsigned nThreads = 0;  // 0: one per hardware thread, at most 8
    // Called now and then while loading: the phase ("reading", "converting"),
    // its fraction done (0..1) and the triangles handled so far.
    std::function<void(const char* phase, double fraction, uint64_t nTriangles)> progress;
};

struct ModelInfo {
    std::string format;          // e.g. "glTF 2.0 (binary)"
    uint32_t nTriangles = 0;     // added to the scene
    uint64_t nNonFinite = 0;     // faces dropped for a NaN or infinite corner
    uint64_t nDegenerate = 0;    // faces dropped for zero area
    uint64_t nNonTriangles = 0;  // points and lines, which a triangle scene cannot hold
    char cUp = 'y';              // the file's up axis, turned to +y
    std::string upSource;        // "the file", "--up", or "not in the file: y assumed"
    std::string units;           // the length unit the file names ("m", "cm", ...); empty: unknown
    float bmin[3] = {0, 0, 0};   // bounds after turning
    float bmax[3] = {0, 0, 0};
    std::vector<COLORREF> colors;  // per triangle, for CRenderer::SetTriangleColors
    // One line each for faces that were dropped; the model still opened.
    std::vector<std::string> Warnings() const;
};

// Appends the model to the scene. On failure returns false, leaves the scene
// as it was and sets *pError to one line (without the file name).
bool LoadModel(const std::string& path, const ModelLoadOptions& options, CScene& scene, ModelInfo* pInfo,
               std::string* pError);

// Navigation settings scaled to a model's size (the built-in scene's values
// for a model of a few tens of metres to a few kilometres).
struct NavDefaults {
    float fEyeHeight;          // above the ground while walking
    float fWalkSpeed;          // per second
    float fCollisionDistance;  // closest approach to a wall
    float fTerrainStep;        // highest step walked up
};
NavDefaults NavDefaultsFor(const float* pMin, const float* pMax);

// Hands the heap's free memory back to the system (the load's temporary
// arrays and the BVH build's per-thread pieces), so that a large model costs
// what it keeps.
void ReleaseFreeMemory();

// "x", "y" or "z" to ModelUp; false for anything else.
bool ParseModelUp(const std::string& text, ModelUp* pUp);

}  // namespace refhost
