// The OpenSceneGraph host's look-at camera: a pose and a projection kept in
// double and written to an osg::Camera's view and projection matrices.
//
// Conventions (the same as every host of the component):
// - View space: x right, y up, z from the target toward the eye; rotations are
//   right-handed about their axis, angles in degrees.
// - The camera is valid whatever it is sent: non-finite input or a result
//   outside float range is refused with E_INVALIDARG and changes nothing; eye
//   and target stay at least MinDistance apart; up is never zero nor parallel
//   to the view direction; 0 < fov < 180 degrees, 0 < ortho height <= FLT_MAX.
//   Only valid states reach the OSG camera.
// - Up: the camera keeps the up vector it was given as long as it is not
//   parallel to the view direction (moving the eye or the target then does not
//   drift the roll); when it becomes parallel, the previous frame's up is carried
//   along by the smallest rotation from the old view direction to the new one.
#pragma once

#include <osg/Matrixd>
#include <osg/Vec3d>

#include "vantor/com.h"

namespace osghost {

struct CameraPose {
    osg::Vec3d eye{0.0, 0.0, 10.0};
    osg::Vec3d target{0.0, 0.0, 0.0};
    osg::Vec3d up{0.0, 1.0, 0.0};  // unit, not parallel to target - eye
    bool bOrtho = false;
    double fov = 45.0;          // vertical field of view, degrees
    double orthoHeight = 10.0;  // visible view height, world units
};

// Unit view axes in world space.
struct ViewAxes {
    osg::Vec3d right;
    osg::Vec3d up;
    osg::Vec3d back;  // from the target toward the eye
};

namespace camera {

double MinDistance(const osg::Vec3d& p);
ViewAxes Axes(const CameraPose& pose);
bool IsValid(const CameraPose& pose);
// Makes next's up usable for its view direction (carrying prev's frame where
// needed) and checks every invariant; E_INVALIDARG leaves *pNext unspecified.
HRESULT Validate(const CameraPose& prev, CameraPose* pNext);
// Eye and target linear, orientation by slerp, fov and height linear; t clamped
// to [0, 1] with exact ends; the projection switches at t = 0.5.
CameraPose Interpolate(const CameraPose& a, const CameraPose& b, double t);

// Motions on a copy of the pose; the caller validates and commits.
HRESULT Rotate(const CameraPose& pose, float x, float y, float z, float fDegrees, bool bAboutTarget, CameraPose* pNext);
HRESULT Translate(const CameraPose& pose, float dx, float dy, float dz, CameraPose* pNext);
HRESULT SetDistance(const CameraPose& pose, float d, bool bMoveEye, CameraPose* pNext);
HRESULT Roll(const CameraPose& pose, float fDegrees, CameraPose* pNext);
// Target at the centre, eye backed off along the view direction so that the
// sphere fits (d = r / sin of the smaller half angle; orthographic height
// 2r / min(1, aspect)). Radius 0 keeps distance and height.
HRESULT FitSphere(const CameraPose& pose, float x, float y, float z, float fRadius, double dAspect, CameraPose* pNext);
HRESULT SetPoint(const CameraPose& pose, float x, float y, float z, bool bEye, CameraPose* pNext);
// S_FALSE (nothing to do) for an up parallel to the view direction.
HRESULT SetUp(const CameraPose& pose, float x, float y, float z, CameraPose* pNext);

// The world-to-view matrix of the pose (osg::Matrixd::lookAt).
osg::Matrixd ViewMatrix(const CameraPose& pose);
// The pose of a view matrix, with the target at distance dDistance in front of the eye.
bool PoseFromViewMatrix(const osg::Matrixd& view, double dDistance, CameraPose* pPose);
// The projection of the pose for a view of aspect dAspect with the depth range
// [dNear, dFar] along the view direction.
osg::Matrixd ProjectionMatrix(const CameraPose& pose, double dAspect, double dNear, double dFar);
// Reads the projection back: orthographic or not, and fov or height.
bool ProjectionFromMatrix(const osg::Matrixd& proj, CameraPose* pPose);

}  // namespace camera
}  // namespace osghost
