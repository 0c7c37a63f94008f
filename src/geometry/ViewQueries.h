// The view queries of the navigation utilities: picks, ray casts, the scene's
// bounds, the up axis and the units, asked of the host view and its camera
// (taken from the view each time where noted, not the object's bound camera),
// and the arithmetic on what the host reports. The object's INavUtils methods
// check their arguments and forward here.
#pragma once

#include "geometry/Vec3.h"
#include "vantor/host.h"

namespace viewquery {

// The surface point under pixel (x, y) (the normal is not wanted); the
// host's result.
HRESULT PickPoint(IHostView* pView, LONG x, LONG y, float* pWorldPoint);
// pIn (finite, else E_INVALIDARG before any host call) from view to world
// coordinates through the matrix of the view's camera; the identity when the
// host cannot give the matrix. pOut may be pIn.
HRESULT RotateAboutViewMatrix(IHostView* pView, const float* pIn, float* pOut);
// The pick at pixel (x, y) along the view-space ray pRay from the eye: the
// view's camera is aimed along the ray for the one pick, then its target is
// put back. *pDist is the hit's distance from the eye; on a miss 0 with a
// zero normal. A ray that is not finite, or whose aim overflows, is refused
// before the camera moves.
HRESULT RayIntersect(IHostView* pView, LONG x, LONG y, const float* pRay, float* pWorldPoint, float* pNormal, float* pDist);
// The scene's box, updated by the host first: its centre and its whole
// diagonal (either may be null); E_FAIL for an empty box.
HRESULT SceneBounds(IHostView* pView, float* pCenter, float* pDiagonal);
// The centre (mid-points in double) and the whole diagonal of the box
// [pMin, pMax] (either output may be null); E_FAIL when it is empty on some
// axis, or undecidable (a NaN), writing nothing.
HRESULT BoxCentreAndDiagonal(const float* pMin, const float* pMax, float* pCenter, float* pDiagonal);
// The up-axis code (0..5: +x, -x, +y, -y, +z, -z) of the world axis closest to
// pUp: ties go to x over y and to x or y over z.
INT UpAxisCode(const float* pUp);
// The up-axis code of the camera's up vector (+y when the host does not report
// it); without a frame +y and the host's failure (E_FAIL when it gave none).
HRESULT CurrentUpAxis(IHostCamera* pCamera, INT* pUpAxis);
// The host's measurement units; 0 when it gives none (pViewport may be null).
INT MeasurementUnits(IHostViewport* pViewport);

}  // namespace viewquery
