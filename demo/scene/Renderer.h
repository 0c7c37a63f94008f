// Pixels for the reference host: a software renderer that draws the host's
// scene through its camera into a window's pixel buffer, then the overlay's
// visible line elements over it.
//
// - Pixels are COLORREF values (0x00BBGGRR), row after row from the top left,
//   the layout of the platform's pixel windows. The buffer has the host's
//   window size, so pixel (x, y) shows what the host's pick at (x, y) hits:
//   both use the ray through the pixel centre (x + 0.5, y + 0.5).
// - Perspective and orthographic projections as the camera holds them. Only
//   surfaces in front of the eye (perspective) or of the plane through the eye
//   (orthographic) are drawn, as for picks. Depth is tested per pixel.
// - Triangles are flat shaded, lit from both sides by a fixed sun and sky, and
//   fade into the horizon's haze with distance. The background is a sky whose
//   shade follows the height of the view ray, so a rolled camera shows a
//   tilted horizon.
// - Overlay: every visible element of kind HOST_OVERLAY_KIND_LINES is drawn as
//   a polyline. Element points and HOST_OVERLAY_ATTR_POSITION are fractions of
//   the window, x to the right of its width and y downward of its height; a
//   point p of an element lands at position + p * scale (HOST_OVERLAY_ATTR_SCALE,
//   default (1, 1)). Colour HOST_OVERLAY_ATTR_COLOR (r, g, b in 0..1, default
//   white), width HOST_OVERLAY_ATTR_LINE_WIDTH in pixels (default 1).
// - Culling: the scene's BVH is walked against the view's planes (its top
//   subtrees side by side on the worker threads); its subtrees of at most 64
//   triangles are the units drawn, nearest first. A subtree that covers less
//   than a pixel (perspective) is drawn as one pixel of its first face's
//   colour, at its centre's depth; one of a few pixels, as a simplified
//   version of itself made when the scene is prepared (levels of detail,
//   where the build has meshoptimizer). Larger ones are drawn in full. In a
//   view of many clusters the nearest are drawn first and the rest left out
//   where their box lies behind what those drew (the same picture).
// - Work is spread over worker threads by bands of rows; each pixel is written
//   by one thread in a fixed order, so a frame is the same whatever the timing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reference/ReferenceHost.h"
#include "reference/Scene.h"

namespace refhost {

struct RenderStats {
    uint32_t nTriangles = 0;       // triangles sent to the rasteriser (after culling whole clusters)
    uint32_t nClustersDrawn = 0;   // clusters (subtrees of the scene's BVH) inside the view
    uint32_t nClusters = 0;
    uint32_t nDots = 0;            // clusters smaller than a pixel, drawn as one pixel each
    uint32_t nLodClusters = 0;     // clusters of a few pixels drawn in a coarser version
};

class CRenderer {
public:
    // nThreads 0: one per hardware thread, at most 8.
    explicit CRenderer(unsigned nThreads = 0);
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Levels of detail on (the default) or off (every cluster of a pixel or
    // more drawn in full).
    void SetLevelsOfDetail(bool bOn);
    bool GetLevelsOfDetail() const;
    // Clusters hidden behind the nearest ones left out (the default; the picture
    // is the same) or drawn all the same.
    void SetOcclusionCulling(bool bOn);
    // False where the build has no simplifier (Windows): every cluster is drawn in full.
    static bool LevelsOfDetailBuiltIn();

    // Base colour of each scene triangle by index (COLORREF); triangles past the
    // end of the list are light grey. Takes effect at the next Prepare.
    void SetTriangleColors(std::vector<COLORREF> colors);
    // Takes the scene's BVH (building it if needed) as the renderer's clusters
    // and lights every triangle; the triangles themselves are read from the
    // BVH, not copied. Render does this itself when the scene's triangle count
    // or the colours changed, or the scene was changed since; call it after the
    // scene is rebuilt. For a million triangles or more the levels of detail
    // are made afterwards on a thread of their own, and frames drawn before
    // they are done show every cluster in full. That thread reads the scene's
    // hierarchy and vertices: the scene must not change until FinishPreparing
    // returns (or the renderer is destroyed, which stops it).
    void Prepare(const CScene& scene);
    // Waits until the levels of detail Prepare started are made, and takes them into use.
    void FinishPreparing();

    // Draws the host's present view into pPixels, lWidth x lHeight pixels (the
    // host's window size; the aspect of the projection comes from these).
    void Render(const CReferenceHost& host, DWORD* pPixels, LONG lWidth, LONG lHeight);
    const RenderStats& LastStats() const { return m_stats; }

    // Where the world point p appears in the host's window: *pX, *pY in pixels
    // (the centre of pixel (x, y) is (x + 0.5, y + 0.5)). False when p lies
    // behind the eye (or behind the eye plane of an orthographic view).
    static bool Project(const CReferenceHost& host, const float* p, double* pX, double* pY);

    // The sky's colour for a view ray of the given world height component
    // (-1 straight down .. 1 straight up).
    static COLORREF SkyColor(float fRayY);

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
    RenderStats m_stats;
};

}  // namespace refhost
