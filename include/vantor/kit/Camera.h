// vantor::kit::Camera: the plain camera value of the host kit, and every camera
// verb the host interfaces name (IHostCamera, IHostCameraFrame, the states),
// written once over it in both projections.
//
// ---- Pixel convention ------------------------------------------------------
// One convention for every pixel a host and the component exchange: Pick,
// Seek, SelectOrbitPoint, ZoomToPixel, ZoomArea, SetCrosshairPos, the pointer
// positions of InputMap and the overlay shapes of CameraHost. Positions are
// window pixels of the view: the origin is the top-left corner, x grows to the
// right, y grows down, the view is lWidth x lHeight pixels. Integer pixel
// (x, y) is the square from (x, y) to (x + 1, y + 1); its ray passes through
// its centre (x + 0.5, y + 0.5). Fractional positions (overlay points, a touch
// centroid) use the same axes, so (0, 0) is the top-left corner of the view and
// (lWidth, lHeight) the bottom-right one.
//
// ---- View space and the matrix ----------------------------------------------
// View space: x to the right of the screen, y up, z from the target toward the
// eye (the camera looks along -z); right-handed. Rotations are right-handed
// about their axis, angles in degrees. GetMatrix fills 16 floats with
// m[4i + k] = world component i of the unit view axis k (k = 0 right, 1 up,
// 2 view z), m[12 + k] = -dot(axis k, eye), m[3] = m[7] = m[11] = 0 and
// m[15] = 1: the world-to-view transform stored column by column.
//
// ---- Invariants ---------------------------------------------------------------
// A verb never leaves the camera invalid: non-finite input gives E_INVALIDARG
// and changes nothing; eye and target stay at least a millionth of a unit (or
// a few float steps at their magnitude) apart; up is never zero nor parallel
// to the view direction; 0 < fFieldOfView < 180 and fHeight > 0. Up is kept as
// given (it need not be orthogonal to the view direction) and reported through
// its orthogonal part (GetUp, the matrix), so aiming away and back restores the
// roll; when a new view direction lines up with it, the previous frame's up is
// carried along by the smallest rotation. The arithmetic is double; the value
// keeps floats, as an engine does.
#pragma once

#include "vantor/com.h"

namespace vantor {
namespace kit {

enum class Projection { Perspective, Orthographic };

// The camera an engine draws with. Both projection values are kept whichever
// projection is active, so switching back restores the other.
struct Camera {
    float eye[3] = {0.0f, 0.0f, 10.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};  // the orbit centre
    float up[3] = {0.0f, 1.0f, 0.0f};       // any vector off the view direction
    Projection projection = Projection::Perspective;
    float fFieldOfView = 45.0f;  // vertical, degrees (perspective)
    float fHeight = 10.0f;       // visible view height, world units (orthographic)
    LONG lWidth = 640;           // viewport, pixels
    LONG lHeight = 480;
};

// ---- Reading the camera -----------------------------------------------------------
// Unit view axes in world space: right, up (orthogonal to the view direction)
// and back (view z, from the target toward the eye). Each may be null.
void GetAxes(const Camera& camera, float* pRight, float* pUp, float* pBack);
void GetMatrix(const Camera& camera, float* pMatrix);
// Unit vector from the eye toward the target.
void GetViewDirection(const Camera& camera, float* pDir);
float GetDistance(const Camera& camera);
// lWidth / lHeight; 1 for an empty viewport.
float GetAspect(const Camera& camera);
// Whether the value meets the invariants above (a value an engine made by hand
// may not; the verbs repair up and the distance as they go).
bool IsValid(const Camera& camera);

// The ray through a position (pixel convention above; the centre of pixel
// (x, y) is x + 0.5, y + 0.5): perspective rays start at the eye, orthographic
// ones in the plane of the eye. pDir is a unit vector. False for an empty
// viewport.
bool PixelRay(const Camera& camera, double dX, double dY, float* pOrigin, float* pDir);
// Where a world point appears (pixel convention); false behind a perspective eye.
bool WorldToPixel(const Camera& camera, const float* pPoint, double* pX, double* pY);

// ---- Camera verbs: IHostCamera ------------------------------------------------------
// Axes are in view space and need not be unit length; a zero axis or angle
// changes nothing. Each returns S_OK, or E_INVALIDARG (camera unchanged) for
// non-finite input or a result outside float range.
HRESULT RotateAboutTarget(Camera& camera, float x, float y, float z, float fDegrees);
HRESULT RotateAboutEye(Camera& camera, float x, float y, float z, float fDegrees);
// Eye and target move together by a view-space vector (positive z backward).
HRESULT Translate(Camera& camera, float dx, float dy, float dz);
// Eye along the view line to distance d from the target.
HRESULT SetDistance(Camera& camera, float d);
// Target along the view line to distance d from the eye.
HRESULT SetTargetDistance(Camera& camera, float d);
// Turns up about the view direction (target - eye).
HRESULT Roll(Camera& camera, float fDegrees);
// Target at the centre, eye backed off along the present view direction so the
// sphere fits: perspective distance r / sin(a), a the smaller of the vertical
// and horizontal half angles; orthographic height 2r / min(1, aspect) with the
// eye at that same distance. Radius 0 keeps distance and height; negative:
// E_INVALIDARG.
HRESULT FitSphere(Camera& camera, float x, float y, float z, float fRadius);

// ---- Camera verbs: IHostCameraFrame and the states ------------------------------------
// A target or eye put on the other point stays the minimum distance away along
// the previous view line. SetUp: zero gives E_INVALIDARG; a vector parallel to
// the view direction keeps the previous up and gives S_FALSE.
HRESULT SetTarget(Camera& camera, float x, float y, float z);
HRESULT SetEye(Camera& camera, float x, float y, float z);
HRESULT SetUp(Camera& camera, float x, float y, float z);
// 0 < fDegrees < 180, else E_INVALIDARG.
HRESULT SetFieldOfView(Camera& camera, float fDegrees);
// fHeight > 0, else E_INVALIDARG.
HRESULT SetHeight(Camera& camera, float fHeight);
// Pose and projection of from (what CopyFrom and a state restore carry); the
// viewport of to is kept.
void CopyState(const Camera& from, Camera& to);
// The blend of two states into out (its viewport kept): eye and target
// linearly, the orientation by slerp of the camera rotations, field of view and
// height linearly; t is clamped to [0, 1], t = 0 gives a and t = 1 gives b
// exactly; different projections switch at t = 0.5. out may be a or b.
void Interpolate(const Camera& a, const Camera& b, float t, Camera& out);

// ---- The same verbs in double ---------------------------------------------------------
// For an engine that keeps its camera in double (as OpenSceneGraph does): the
// value is stored without rounding to float, so eye and target may come as
// close as the invariants allow without the view direction losing precision.
struct CameraD {
    double eye[3] = {0.0, 0.0, 10.0};
    double target[3] = {0.0, 0.0, 0.0};
    double up[3] = {0.0, 1.0, 0.0};
    Projection projection = Projection::Perspective;
    double dFieldOfView = 45.0;  // vertical, degrees
    double dHeight = 10.0;       // orthographic view height
    double dAspect = 1.0;        // view width / height (FitSphere)
};
void GetAxes(const CameraD& camera, double* pRight, double* pUp, double* pBack);
HRESULT RotateAboutTarget(CameraD& camera, float x, float y, float z, float fDegrees);
HRESULT RotateAboutEye(CameraD& camera, float x, float y, float z, float fDegrees);
HRESULT Translate(CameraD& camera, float dx, float dy, float dz);
HRESULT SetDistance(CameraD& camera, float d);
HRESULT SetTargetDistance(CameraD& camera, float d);
HRESULT Roll(CameraD& camera, float fDegrees);
HRESULT FitSphere(CameraD& camera, float x, float y, float z, float fRadius);
HRESULT SetTarget(CameraD& camera, float x, float y, float z);
HRESULT SetEye(CameraD& camera, float x, float y, float z);
HRESULT SetUp(CameraD& camera, float x, float y, float z);
HRESULT SetFieldOfView(CameraD& camera, float fDegrees);
HRESULT SetHeight(CameraD& camera, float fHeight);
// Pose and projection of from; the aspect of to is kept.
void CopyState(const CameraD& from, CameraD& to);
void Interpolate(const CameraD& a, const CameraD& b, double t, CameraD& out);

}  // namespace kit
}  // namespace vantor
