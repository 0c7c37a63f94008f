// Moves in the view plane and toward a point: the pan by fractions of the
// view's extents, the slide by eye heights per second of frame time, and the
// zoom toward the point under a pixel (motion/ZoomToPixel.h has its
// arithmetic). It owns what these remember between calls and reaches the host
// only through the camera and view accesses it is lent.
#pragma once

#include <cmath>

#include "geometry/Vec3.h"
#include "geometry/ViewExtents.h"
#include "motion/MotionState.h"
#include "object/CameraAccess.h"
#include "object/ViewAccess.h"

// Hears a pan's translation before the camera moves (the drag's samples, from
// which inertia carries the pan on).
class IPanListener {
public:
    virtual void PanStep(double dx, double dy) = 0;

protected:
    ~IPanListener() = default;
};

class CPanController {
public:
    // Per-tick acceleration factor of the pan.
    static constexpr float kAccel = 0.04f;

    // The view's width at the target (negated), its height and the distance
    // (geometry/ViewExtents.h), into pExt[3].
    void ScreenExtents(ICameraAccess& camera, float* pExt) {
        ViewSize size;
        camera.ReadViewSize(&size);
        ::ScreenExtents(size, m_viewHeight, pExt);
    }
    // Translates by fX view widths and fY view heights (finite), accelerated
    // and scaled by the motion scales; pListener (may be null) hears the
    // translation first. E_INVALIDARG when the scaled translation overflows,
    // before anything moves; else the host's Translate result.
    HRESULT Pan(ICameraAccess& camera, const CMotionScales& scales, float fX, float fY, IPanListener* pListener);
    // Translates by fX and fY (finite) times their own size, times the eye
    // height fAboveHeight and the last frame's duration, a hundred eye heights
    // per second at full deflection; no motion when the frame time cannot be
    // read. E_INVALIDARG on an overflowing translation, before anything moves.
    HRESULT Slide(ICameraAccess& camera, IViewAccess& view, const CMotionScales& scales, float fAboveHeight, float fX, float fY);

    // What a zoom toward a pixel did: whether the camera moved (its Translate
    // succeeded; the distance or height was then set too), and where it zoomed
    // about, for the pivot indicator.
    struct ZoomOutcome {
        bool bMoved = false;
        bool bPivot = false;
        Vec3 vPivot;
    };
    // Zooms by fFactor (finite, > 0; above 1 closer) toward the point under
    // window pixel (x, y), so that the point stays under it: the picked
    // surface point, else the pixel's ray at the depth of the last surface
    // found, else of the scene's box centre. Out no further than a multiple of
    // the scene's view-all distance. A failed read of the frame, the eye, the
    // target, an orthographic height or the matrix of a hit moves nothing and
    // is returned; E_INVALIDARG when a result overflows, before anything moves.
    // With bPivot, the point zoomed about is found after a successful zoom.
    HRESULT ZoomToPixel(ICameraAccess& camera, IViewAccess& view, const CMotionScales& scales, LONG x, LONG y, float fFactor,
                        bool bPivot, ZoomOutcome* pOutcome);

    // The zoom toward a pixel forgets the last surface it found (a new binding).
    void ForgetLastZoomHit() noexcept { m_bLastZoomHit = false; }

private:
    // The perspective view height at the target, kept for its field of view.
    CPerspectiveHeight m_viewHeight;
    // tan of half the field of view last seen by ZoomToPixel, and that field of
    // view (hosts rarely change it; the tangent was most of the step's own cost).
    float m_fZoomFieldOfView = 0.0f;
    double m_dZoomHalfTan = 0.0;
    // The last surface point ZoomToPixel found under the pointer: over the
    // background it zooms toward that depth, so a zoom in then out returns.
    Vec3 m_vLastZoomHit;
    bool m_bLastZoomHit = false;
};

// In the header, so that the object's call lends its camera access of a final
// class and the step calls the host directly.
inline HRESULT CPanController::Pan(ICameraAccess& camera, const CMotionScales& scales, float fX, float fY, IPanListener* pListener) {
    float ext[3] = {0.0f, 0.0f, 0.0f};
    ScreenExtents(camera, ext);
    if (scales.bAccelEnabled) {
        const float k = scales.fAccelScale * kAccel;
        ext[0] *= k;
        ext[1] *= k;
    }
    float dx = ext[0] * fX;
    float dy = ext[1] * fY;
    if (scales.bTransformationLimit) {
        dx *= scales.fTranslationScale;
        dy *= scales.fTranslationScale;
    }
    // Finite amounts whose product overflows are refused like non-finite ones.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return E_INVALIDARG;
    if (pListener) pListener->PanStep(dx, dy);
    return camera.Translate(dx, dy, 0.0f);
}
