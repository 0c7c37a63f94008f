// The reference host's look-at camera, as plain C++ (the COM objects of the
// host forward to it).
//
// Conventions (shared by every part of the reference host):
// - View space: x to the right of the screen, y up on the screen, z from the
//   target toward the eye (out of the screen); the camera looks along -z and
//   the axes are right-handed (x cross y = z).
// - Rotations are right-handed about their axis: a positive angle turns
//   counter-clockwise seen from the tip of the axis. Angles are in degrees.
//   Roll turns about the view direction (target - eye).
// - View matrix: 16 floats, m[4i + k] = world component i of the unit view
//   axis k (k = 0 right, 1 up, 2 view z). Elements 12 + k hold -dot(axis k,
//   eye), elements 3, 7, 11 are 0 and element 15 is 1, so the array is the
//   whole world-to-view transform stored column by column (m[4c + r] = row r,
//   column c).
// - The camera is always valid whatever it is sent: non-finite input is
//   refused with E_INVALIDARG and changes nothing; eye and target stay at
//   least MinDistance apart (so their float images differ too); the up vector
//   is never zero nor parallel to the view direction; the field of view lies
//   strictly between 0 and 180 degrees and the orthographic height is
//   positive; every coordinate stays within float range.
// - Up: the camera keeps the up vector it was given (normalised) as long as it
//   is not parallel to the view direction, and reports its component
//   orthogonal to the view direction (GetUp, the matrix). Moving the target or
//   the eye therefore does not drift the roll: aiming the camera away and back
//   restores the frame. When a new view direction becomes parallel to the kept
//   up vector, the previous frame's up is carried along by the smallest
//   rotation that takes the old view direction to the new one.
#pragma once

#include "reference/RefMath.h"
#include "vantor/com.h"

namespace refhost {

enum class Projection { Perspective, Orthographic };

// A complete camera state: pose and projection. Both projection values are
// kept whichever projection is active, so switching back restores the other.
struct CameraData {
    DVec3 eye{0.0, 0.0, 10.0};
    DVec3 target{0.0, 0.0, 0.0};
    DVec3 up{0.0, 1.0, 0.0};  // unit, never parallel to target - eye; not necessarily orthogonal to it
    Projection projection = Projection::Perspective;
    double fov = 45.0;          // vertical field of view, degrees
    double orthoHeight = 10.0;  // visible view height, world units
};

// The camera's unit view axes in world space.
struct ViewBasis {
    DVec3 right;
    DVec3 up;
    DVec3 back;  // view z: from the target toward the eye
};

class CCameraModel {
public:
    // The smallest eye-to-target distance near the point p: a millionth of a unit,
    // or a few float steps at p's magnitude, whichever is larger.
    static double MinDistance(const DVec3& p);
    static ViewBasis Basis(const CameraData& data);
    // Blends two states: eye and target linearly, the orientation by slerp of
    // the camera rotations, fov and height linearly; t is clamped to [0, 1], t = 0
    // copies a and t = 1 copies b exactly. Different projections switch at t = 0.5.
    static void Interpolate(const CameraData& a, const CameraData& b, double t, CameraData* pOut);
    // Whether the state meets every invariant listed above.
    static bool IsValid(const CameraData& data);

    const CameraData& Data() const { return m_data; }
    // Takes over a state that is already valid (a copy of another camera state).
    void Assign(const CameraData& data) { m_data = data; }

    ViewBasis Basis() const { return Basis(m_data); }
    DVec3 ViewDirection() const { return Normalized(m_data.target - m_data.eye); }
    double Distance() const { return Length(m_data.target - m_data.eye); }
    void GetMatrix(float* pMatrix) const;

    // Motions. Axes are in view space and need not be unit length; a zero axis
    // or a zero angle changes nothing. All return S_OK, or E_INVALIDARG for
    // non-finite input or a result outside float range (nothing changed).
    HRESULT RotateAboutTarget(float x, float y, float z, float fDegrees);
    HRESULT RotateAboutEye(float x, float y, float z, float fDegrees);
    // Moves eye and target by a view-space vector (positive z backward).
    HRESULT Translate(float dx, float dy, float dz);
    // Eye along the view line to distance d from the target (at least MinDistance).
    HRESULT SetDistance(float d);
    // Target along the view line to distance d from the eye (at least MinDistance).
    HRESULT SetTargetDistance(float d);
    HRESULT Roll(float fDegrees);
    // Target at the centre, eye backed off along the present view direction so
    // that the sphere fits: perspective d = r / sin(a) with a the smaller of the
    // vertical and horizontal half angles; orthographic height 2r / min(1, aspect),
    // eye at the same distance. Radius 0 keeps distance and height; negative: E_INVALIDARG.
    HRESULT FitSphere(float x, float y, float z, float fRadius, double dAspect);

    // Frame setters. A target or eye on the other point is kept MinDistance away
    // along the previous view line. SetUp: zero gives E_INVALIDARG; a vector
    // parallel to the view direction keeps the previous up and gives S_FALSE.
    HRESULT SetTarget(float x, float y, float z);
    HRESULT SetEye(float x, float y, float z);
    HRESULT SetUp(float x, float y, float z);
    // A whole pose at once; E_INVALIDARG (nothing changed) when eye and target
    // coincide or up is zero or parallel to the view direction.
    HRESULT SetPose(const DVec3& eye, const DVec3& target, const DVec3& up);

    // Projection. fov: 0 < fov < 180 degrees; height: 0 < height <= FLT_MAX.
    HRESULT SetFieldOfView(float fDegrees);
    HRESULT SetOrthoHeight(float fHeight);
    void SetProjection(Projection projection) { m_data.projection = projection; }

private:
    // Validates next and makes its up vector usable for its view direction
    // (carrying the present frame's up where needed), then takes it over.
    HRESULT Commit(CameraData next);
    HRESULT Rotate(float x, float y, float z, float fDegrees, bool bAboutTarget);

    CameraData m_data;
};

}  // namespace refhost
