/*
 * Turns one camera pose into another and moves poses to and from OSG matrices, holding no state of
 * its own. A motion copies the pose into the kit's CameraD, runs a kit verb on that copy and
 * converts the result back. The motions do not check what they produce: Validate then repairs the
 * up vector against the previous pose, and IsValid decides whether the result may be used. The
 * matrix functions build view and projection, and their inverses write to the caller's pose only
 * after their checks have passed.
 */
#include "osg/OsgCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "vantor/kit/Camera.h"

namespace osghost {
namespace camera {
namespace {

// Sine of the smallest angle at which up and the view direction still count as apart.
constexpr double kParallelSine = 1e-7;

bool IsFinite(const osg::Vec3d& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
double MaxAbs(const osg::Vec3d& v) { return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())}); }
// Finiteness has to be tested first: comparisons with NaN are false, so std::max in MaxAbs can
// pass over a NaN and return an ordinary number.
bool InFloatRange(const osg::Vec3d& v) { return IsFinite(v) && MaxAbs(v) <= static_cast<double>(FLT_MAX); }
osg::Vec3d Unit(osg::Vec3d v) {
    const double len = v.length();
    // A zero or NaN length gives the zero vector instead of a division by zero, so a caller can
    // tell a missing direction by its length.
    return len > 0.0 ? v / len : osg::Vec3d();
}

bool IsParallelTo(const osg::Vec3d& dir, const osg::Vec3d& v) {
    const double len = v.length();
    if (!(len > 0.0)) return true;
    // For a unit dir the cross product's length is len times the sine of the angle, so scaling the
    // limit by len makes the test independent of v's length. With len = 2 the limit is 2e-7.
    // Opposite directions count as parallel too.
    return (dir ^ v).length() <= kParallelSine * len;
}

// Right-handed rotation of v by dAngle radians about the unit axis n.
osg::Vec3d RotateAbout(const osg::Vec3d& v, const osg::Vec3d& n, double dAngle) {
    const double c = std::cos(dAngle), s = std::sin(dAngle);
    // Rodrigues' formula, where ^ is the cross and * between vectors the dot product. Turning
    // (1,0,0) by 90 degrees about (0,0,1) leaves only n ^ v = (0,1,0).
    return v * c + (n ^ v) * s + n * ((n * v) * (1.0 - c));
}

osg::Vec3d CarryUp(const osg::Vec3d& up, const osg::Vec3d& oldDir, const osg::Vec3d& newDir) {
    const osg::Vec3d axis = oldDir ^ newDir;
    const double s = axis.length();
    // Equal or opposite directions give no rotation axis. Validate passes an up perpendicular to
    // the old direction, so it is perpendicular to the new one as well and can stay as it is.
    if (!(s > 1e-12)) return up;
    return RotateAbout(up, axis / s, std::atan2(s, oldDir * newDir));
}

osg::Vec3d Dir(const CameraPose& p) { return Unit(p.target - p.eye); }

// The motions are the host kit's camera verbs on the pose as a double camera
// value (vantor/kit/Camera.h); the aspect of FitSphere travels with it.
vantor::kit::CameraD ToKit(const CameraPose& p, double dAspect = 1.0) {
    vantor::kit::CameraD c;
    for (int i = 0; i < 3; ++i) c.eye[i] = p.eye[i], c.target[i] = p.target[i], c.up[i] = p.up[i];
    c.projection = p.bOrtho ? vantor::kit::Projection::Orthographic : vantor::kit::Projection::Perspective;
    c.dFieldOfView = p.fov;
    c.dHeight = p.orthoHeight;
    c.dAspect = dAspect;
    return c;
}

// The aspect is dropped here, because a pose has none.
CameraPose FromKit(const vantor::kit::CameraD& c) {
    CameraPose p;
    for (int i = 0; i < 3; ++i) p.eye[i] = c.eye[i], p.target[i] = c.target[i], p.up[i] = c.up[i];
    p.bOrtho = c.projection == vantor::kit::Projection::Orthographic;
    p.fov = c.dFieldOfView;
    p.orthoHeight = c.dHeight;
    return p;
}

// A kit verb on a copy of the pose; *pNext is the pose it left (the pose itself on failure).
template <class Verb>
HRESULT Apply(const CameraPose& p, CameraPose* pNext, Verb&& verb, double dAspect = 1.0) {
    vantor::kit::CameraD c = ToKit(p, dAspect);
    // S_FALSE counts as success below, so the camera value is converted back in that case too, and
    // the caller still receives the verb's own code.
    const HRESULT hr = verb(c);
    *pNext = SUCCEEDED(hr) ? FromKit(c) : p;
    return hr;
}

}  // namespace

// Float spacing grows with the coordinate, so the distance does as well: at 1000 it is about
// 4.8e-4, while below roughly 2.1 the floor of 1e-6 holds.
double MinDistance(const osg::Vec3d& p) { return std::max(1e-6, 4.0 * static_cast<double>(FLT_EPSILON) * MaxAbs(p)); }

ViewAxes Axes(const CameraPose& p) {
    ViewAxes a;
    const osg::Vec3d dir = Dir(p);
    a.back = -dir;
    a.right = Unit(dir ^ p.up);
    // This up is perpendicular to the view, whereas p.up need only be not parallel to it. A p.up
    // parallel to the view makes right zero, and up with it.
    a.up = a.right ^ dir;
    return a;
}

bool IsValid(const CameraPose& p) {
    if (!InFloatRange(p.eye) || !InFloatRange(p.target) || !IsFinite(p.up)) return false;
    const double dist = (p.target - p.eye).length();
    // Two points within float range can still be too far apart for a float: x = 3e38 and x = -3e38
    // are 6e38 apart. The negated comparison also refuses NaN.
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return false;
    if (!(std::fabs(p.up.length() - 1.0) < 1e-9)) return false;
    if (IsParallelTo((p.target - p.eye) / dist, p.up)) return false;
    // Both fov and height are checked whichever projection is in use, so that switching to the
    // other one finds a usable value.
    return p.fov > 0.0 && p.fov < 180.0 && p.orthoHeight > 0.0 && p.orthoHeight <= static_cast<double>(FLT_MAX);
}

HRESULT Validate(const CameraPose& prev, CameraPose* pNext) {
    CameraPose& n = *pNext;
    if (!InFloatRange(n.eye) || !InFloatRange(n.target) || !IsFinite(n.up)) return E_INVALIDARG;
    const double dist = (n.target - n.eye).length();
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return E_INVALIDARG;
    const osg::Vec3d dir = (n.target - n.eye) / dist;
    if (IsParallelTo(dir, n.up)) {
        // Looking along -z with up +y and then turning to +y, the rotation is 90 degrees about +x
        // and carries up to +z. The previous right axis is the second choice; if that is parallel
        // as well, the pose is refused.
        n.up = CarryUp(Axes(prev).up, Dir(prev), dir);
        if (IsParallelTo(dir, n.up)) n.up = Axes(prev).right;
        if (IsParallelTo(dir, n.up)) return E_INVALIDARG;
    }
    // Up is only scaled to unit length, not made perpendicular, so the direction the caller gave
    // is kept. IsValid accepts a length off by less than 1e-9.
    n.up = Unit(n.up);
    return IsValid(n) ? S_OK : E_INVALIDARG;
}

HRESULT Rotate(const CameraPose& p, float x, float y, float z, float fDegrees, bool bAboutTarget, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) {
        return bAboutTarget ? vantor::kit::RotateAboutTarget(c, x, y, z, fDegrees) : vantor::kit::RotateAboutEye(c, x, y, z, fDegrees);
    });
}

HRESULT Translate(const CameraPose& p, float dx, float dy, float dz, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) { return vantor::kit::Translate(c, dx, dy, dz); });
}

HRESULT SetDistance(const CameraPose& p, float d, bool bMoveEye, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) {
        return bMoveEye ? vantor::kit::SetDistance(c, d) : vantor::kit::SetTargetDistance(c, d);
    });
}

HRESULT Roll(const CameraPose& p, float fDegrees, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) { return vantor::kit::Roll(c, fDegrees); });
}

HRESULT FitSphere(const CameraPose& p, float x, float y, float z, float fRadius, double dAspect, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) { return vantor::kit::FitSphere(c, x, y, z, fRadius); }, dAspect);
}

HRESULT SetPoint(const CameraPose& p, float x, float y, float z, bool bEye, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) {
        return bEye ? vantor::kit::SetEye(c, x, y, z) : vantor::kit::SetTarget(c, x, y, z);
    });
}

HRESULT SetUp(const CameraPose& p, float x, float y, float z, CameraPose* pNext) {
    return Apply(p, pNext, [&](vantor::kit::CameraD& c) { return vantor::kit::SetUp(c, x, y, z); });
}

CameraPose Interpolate(const CameraPose& a, const CameraPose& b, double t) {
    vantor::kit::CameraD out;
    vantor::kit::Interpolate(ToKit(a), ToKit(b), t, out);
    return FromKit(out);
}

osg::Matrixd ViewMatrix(const CameraPose& p) { return osg::Matrixd::lookAt(p.eye, p.target, p.up); }

bool PoseFromViewMatrix(const osg::Matrixd& view, double dDistance, CameraPose* pPose) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(view.ptr()[i])) return false;
    osg::Vec3d eye, centre, up;
    // With a look distance of 1 the centre only marks the direction; the real distance is not in a
    // view matrix and comes from dDistance.
    view.getLookAt(eye, centre, up, 1.0);
    const osg::Vec3d dir = Unit(centre - eye);
    // Unit returns length 1 or 0, so 0.5 separates a real direction from a missing one.
    if (!(dir.length() > 0.5) || !(dDistance > 0.0)) return false;
    // Starting from the caller's pose keeps its projection fields, and working on a copy leaves
    // *pPose untouched when the check fails.
    CameraPose p = *pPose;
    p.eye = eye;
    p.target = eye + dir * dDistance;
    p.up = Unit(up);
    if (!IsValid(p)) return false;
    *pPose = p;
    return true;
}

osg::Matrixd ProjectionMatrix(const CameraPose& p, double dAspect, double dNear, double dFar) {
    if (p.bOrtho) {
        // A height of 10 at aspect 2 gives h = 5 and w = 10, a view 20 units wide.
        const double h = 0.5 * p.orthoHeight, w = h * dAspect;
        return osg::Matrixd::ortho(-w, w, -h, h, dNear, dFar);
    }
    return osg::Matrixd::perspective(p.fov, dAspect, dNear, dFar);
}

bool ProjectionFromMatrix(const osg::Matrixd& m, CameraPose* pPose) {
    // A perspective matrix has -1 in (2, 3) and 0 in (3, 3); an orthographic one 0 and 1.
    if (m(2, 3) == 0.0 && m(3, 3) == 1.0) {
        double l, r, b, t, n, f;
        if (!m.getOrtho(l, r, b, t, n, f)) return false;
        // Only the height is taken; width and depth range are discarded, and the pose's fov stays
        // for a later switch back.
        const double h = t - b;
        if (!(h > 0.0 && h <= static_cast<double>(FLT_MAX))) return false;
        pPose->bOrtho = true;
        pPose->orthoHeight = h;
        return true;
    }
    double fovy, aspect, n, f;
    if (!m.getPerspective(fovy, aspect, n, f)) return false;
    if (!(fovy > 0.0 && fovy < 180.0)) return false;
    pPose->bOrtho = false;
    pPose->fov = fovy;
    return true;
}

}  // namespace camera
}  // namespace osghost
