// The reference host's built-in scene, generated at start-up so that nothing
// has to be downloaded: a village on a plaza with houses that have walls,
// doorways and windows, rolling hills with trees and rocks around it, a pond,
// and a few bright objects to seek to. World units are metres, y is up, the
// plaza's centre is the origin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reference/Scene.h"

namespace refhost {

// A named part of the scene, for callers that aim at it.
struct Landmark {
    std::string name;
    float centre[3];
    float radius;            // of a sphere around the part
    uint32_t firstTriangle;  // the part's triangles are firstTriangle .. firstTriangle + nTriangles - 1
    uint32_t nTriangles;
    COLORREF color;          // base colour (COLORREF)
};

struct BuiltinSceneInfo {
    std::vector<Landmark> landmarks;
    // Base colour of every triangle, by scene triangle index (for CRenderer::SetTriangleColors).
    std::vector<COLORREF> colors;

    // The landmark of that name, or null.
    const Landmark* Find(const std::string& name) const;
};

// Ground height at (x, z), metres (the terrain's surface between grid samples
// differs from it by at most a few centimetres).
float BuiltinTerrainHeight(float x, float z);

// Adds the scene to an empty or non-empty CScene and describes what it added.
// nDetail scales the terrain grid (1 = the full scene of about 240 000
// triangles; 2 halves the cells along each side, and so on). E_OUTOFMEMORY
// when the scene cannot grow (the scene then holds what was added so far).
HRESULT BuildBuiltinScene(CScene& scene, BuiltinSceneInfo* pInfo, uint32_t nDetail = 1);

}  // namespace refhost
