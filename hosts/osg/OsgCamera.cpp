/*
 * Computes camera moves, blends and matrix conversions on a pose made of eye, target, up and lens
 * values, with no state kept between calls. The moving functions read one pose, take directions
 * from its view axes and write a candidate into another. Candidates may still have an up vector
 * that is not unit length or lies along the view, so Validate has to run on them with the last
 * good pose before they count as valid. Matrix functions turn a pose into OSG view and projection
 * matrices and read one back.
 */
#include "osg/OsgCamera.h"

#include <osg/Quat>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace osghost {
namespace camera {
namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Sine of the smallest angle at which up and the view direction still count as apart.
constexpr double kParallelSine = 1e-7;

bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
bool IsFinite(const osg::Vec3d& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
double MaxAbs(const osg::Vec3d& v) { return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())}); }
bool InFloatRange(const osg::Vec3d& v) { return IsFinite(v) && MaxAbs(v) <= static_cast<double>(FLT_MAX); }
// A zero vector comes back as zero instead of a division by zero, so callers can detect a missing
// direction by its length.
osg::Vec3d Unit(osg::Vec3d v) {
    const double len = v.length();
    return len > 0.0 ? v / len : osg::Vec3d();
}

// Expects dir to be of unit length, while v may have any length: the cross product is then v's
// length times the sine of the angle. Opposite directions count as parallel, and so does a zero or
// NaN v.
bool IsParallelTo(const osg::Vec3d& dir, const osg::Vec3d& v) {
    const double len = v.length();
    if (!(len > 0.0)) return true;
    return (dir ^ v).length() <= kParallelSine * len;
}

// Right-handed rotation of v by dAngle radians about the unit axis n.
osg::Vec3d RotateAbout(const osg::Vec3d& v, const osg::Vec3d& n, double dAngle) {
    const double c = std::cos(dAngle), s = std::sin(dAngle);
    return v * c + (n ^ v) * s + n * ((n * v) * (1.0 - c));
}

// Applies to up the smallest rotation that takes oldDir to newDir, both unit vectors, so up keeps
// its angle to the view. Equal or opposite directions give no usable axis, and up is returned as
// it is.
osg::Vec3d CarryUp(const osg::Vec3d& up, const osg::Vec3d& oldDir, const osg::Vec3d& newDir) {
    const osg::Vec3d axis = oldDir ^ newDir;
    const double s = axis.length();
    if (!(s > 1e-12)) return up;
    return RotateAbout(up, axis / s, std::atan2(s, oldDir * newDir));
}

osg::Vec3d Dir(const CameraPose& p) { return Unit(p.target - p.eye); }

}  // namespace

// Smallest eye-to-target distance allowed near p. It grows with the coordinates because float
// spacing does: at 1000 it is about 0.00048, while close to the origin the floor of 1e-6 applies.
double MinDistance(const osg::Vec3d& p) { return std::max(1e-6, 4.0 * static_cast<double>(FLT_EPSILON) * MaxAbs(p)); }

ViewAxes Axes(const CameraPose& p) {
    ViewAxes a;
    const osg::Vec3d dir = Dir(p);
    a.back = -dir;
    a.right = Unit(dir ^ p.up);
    a.up = a.right ^ dir;
    return a;
}

bool IsValid(const CameraPose& p) {
    if (!InFloatRange(p.eye) || !InFloatRange(p.target) || !IsFinite(p.up)) return false;
    const double dist = (p.target - p.eye).length();
    // Two points within float range can lie further apart than a float can hold, such as x = -3e38
    // and x = 3e38.
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return false;
    if (!(std::fabs(p.up.length() - 1.0) < 1e-9)) return false;
    if (IsParallelTo((p.target - p.eye) / dist, p.up)) return false;
    return p.fov > 0.0 && p.fov < 180.0 && p.orthoHeight > 0.0 && p.orthoHeight <= static_cast<double>(FLT_MAX);
}

// prev must be a valid pose, since its axes supply a replacement when the new up lies along the
// new view. pNext is edited in place, and its up may already have changed when E_INVALIDARG is
// returned.
HRESULT Validate(const CameraPose& prev, CameraPose* pNext) {
    CameraPose& n = *pNext;
    if (!InFloatRange(n.eye) || !InFloatRange(n.target) || !IsFinite(n.up)) return E_INVALIDARG;
    const double dist = (n.target - n.eye).length();
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return E_INVALIDARG;
    const osg::Vec3d dir = (n.target - n.eye) / dist;
    if (IsParallelTo(dir, n.up)) {
        n.up = CarryUp(Axes(prev).up, Dir(prev), dir);
        if (IsParallelTo(dir, n.up)) n.up = Axes(prev).right;
        if (IsParallelTo(dir, n.up)) return E_INVALIDARG;
    }
    // IsValid accepts only a unit up, so scaling has to come first.
    n.up = Unit(n.up);
    return IsValid(n) ? S_OK : E_INVALIDARG;
}

// The axis is given in view coordinates, not world ones. Turning about the target orbits the eye;
// otherwise the eye stays and the target swings. With the eye 5 along +z from the target and up
// +y, 90 degrees about (0, 1, 0) puts the eye 5 along +x.
HRESULT Rotate(const CameraPose& p, float x, float y, float z, float fDegrees, bool bAboutTarget, CameraPose* pNext) {
    if (!AllFinite(x, y, z) || !std::isfinite(fDegrees)) return E_INVALIDARG;
    *pNext = p;
    const ViewAxes a = Axes(p);
    const osg::Vec3d axis = a.right * x + a.up * y + a.back * z;
    const double len = axis.length();
    if (!(len > 0.0) || fDegrees == 0.0f) return S_OK;
    const osg::Vec3d n = axis / len;
    const double angle = static_cast<double>(fDegrees) * kDegToRad;
    if (bAboutTarget)
        pNext->eye = p.target + RotateAbout(p.eye - p.target, n, angle);
    else
        pNext->target = p.eye + RotateAbout(p.target - p.eye, n, angle);
    // Up turns with the view, so the pose moves rigidly and can pass over the poles without up
    // meeting the view direction.
    pNext->up = RotateAbout(a.up, n, angle);
    return S_OK;
}

HRESULT Translate(const CameraPose& p, float dx, float dy, float dz, CameraPose* pNext) {
    if (!AllFinite(dx, dy, dz)) return E_INVALIDARG;
    const ViewAxes a = Axes(p);
    // A positive dz moves backwards, away from the target.
    const osg::Vec3d offset = a.right * dx + a.up * dy + a.back * dz;
    *pNext = p;
    pNext->eye = p.eye + offset;
    pNext->target = p.target + offset;
    // Far from the origin a tiny offset can round eye and target onto each other.
    if ((pNext->target - pNext->eye).length() < MinDistance(pNext->target)) return E_INVALIDARG;
    return S_OK;
}

HRESULT SetDistance(const CameraPose& p, float d, bool bMoveEye, CameraPose* pNext) {
    if (!std::isfinite(d)) return E_INVALIDARG;
    *pNext = p;
    // The minimum is measured at the point that stays fixed. A zero or negative d is raised to it
    // rather than refused.
    const double dist = std::max(static_cast<double>(d), MinDistance(bMoveEye ? p.target : p.eye));
    if (bMoveEye)
        pNext->eye = p.target - Dir(p) * dist;
    else
        pNext->target = p.eye + Dir(p) * dist;
    return S_OK;
}

HRESULT Roll(const CameraPose& p, float fDegrees, CameraPose* pNext) {
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    *pNext = p;
    // A positive angle tips up towards the right axis; 90 degrees lands it there.
    if (fDegrees != 0.0f) pNext->up = RotateAbout(Axes(p).up, Dir(p), static_cast<double>(fDegrees) * kDegToRad);
    return S_OK;
}

// Keeps the view direction and centres the sphere. A zero radius only recentres, keeping the old
// distance.
HRESULT FitSphere(const CameraPose& p, float x, float y, float z, float fRadius, double dAspect, CameraPose* pNext) {
    if (!AllFinite(x, y, z) || !std::isfinite(fRadius) || fRadius < 0.0f) return E_INVALIDARG;
    if (!(dAspect > 0.0) || !std::isfinite(dAspect)) dAspect = 1.0;
    const osg::Vec3d centre(x, y, z);
    *pNext = p;
    pNext->target = centre;
    double dist = (p.target - p.eye).length();
    if (fRadius > 0.0f) {
        const double r = fRadius;
        const double vHalf = 0.5 * p.fov * kDegToRad;
        const double hHalf = std::atan(std::tan(vHalf) * dAspect);
        // Sine, not tangent, because the edge of the view must touch the sphere's side rather than
        // cut its middle. The narrower half angle decides: radius 1 and fov 60 need distance 2 at
        // aspect 2, but about 3.61 at aspect 0.5.
        dist = std::max(r / std::sin(std::min(vHalf, hHalf)), MinDistance(centre));
        if (p.bOrtho) {
            // The width is h times the aspect, so a narrow window needs more height: radius 1 at
            // aspect 0.5 gives height 4 and width 2.
            const double h = 2.0 * r / std::min(1.0, dAspect);
            if (!(h <= static_cast<double>(FLT_MAX))) return E_INVALIDARG;
            pNext->orthoHeight = h;
        }
    }
    pNext->eye = centre - Dir(p) * dist;
    // A distance kept for a zero radius may be too short at a centre with larger coordinates.
    if ((pNext->target - pNext->eye).length() < MinDistance(centre)) pNext->eye = centre - Dir(p) * MinDistance(centre);
    return S_OK;
}

HRESULT SetPoint(const CameraPose& p, float x, float y, float z, bool bEye, CameraPose* pNext) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    *pNext = p;
    const osg::Vec3d v(x, y, z);
    if (bEye) {
        pNext->eye = v;
        const double minDist = MinDistance(p.target);
        // A point set on or almost on the other one has no view direction of its own, so the old
        // direction is used at the minimum distance.
        if ((p.target - v).length() < minDist) pNext->eye = p.target - Dir(p) * minDist;
    } else {
        pNext->target = v;
        const double minDist = MinDistance(p.eye);
        if ((v - p.eye).length() < minDist) pNext->target = p.eye + Dir(p) * minDist;
    }
    return S_OK;
}

HRESULT SetUp(const CameraPose& p, float x, float y, float z, CameraPose* pNext) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    const osg::Vec3d up(x, y, z);
    if (!(up.length() > 0.0)) return E_INVALIDARG;
    *pNext = p;
    // S_FALSE means the request was ignored and pNext is an unchanged copy of p.
    if (IsParallelTo(Dir(p), up)) return S_FALSE;
    pNext->up = up;
    return S_OK;
}

// Eye and target move in straight lines, and the blended rotation supplies up. A NaN t returns a.
CameraPose Interpolate(const CameraPose& a, const CameraPose& b, double t) {
    if (!(t > 0.0)) return a;
    if (t >= 1.0) return b;
    CameraPose r;
    r.eye = a.eye + (b.eye - a.eye) * t;
    r.target = a.target + (b.target - a.target) * t;
    // The camera rotations (view axes as matrix rows, as OSG stores a rotation).
    auto rotation = [](const CameraPose& p) {
        const ViewAxes x = Axes(p);
        osg::Quat q;
        q.set(osg::Matrixd(x.right.x(), x.right.y(), x.right.z(), 0.0, x.up.x(), x.up.y(), x.up.z(), 0.0, x.back.x(),
                           x.back.y(), x.back.z(), 0.0, 0.0, 0.0, 0.0, 1.0));
        return q;
    };
    osg::Quat q;
    q.slerp(t, rotation(a), rotation(b));
    const osg::Vec3d qRight = q * osg::Vec3d(1.0, 0.0, 0.0);
    const osg::Vec3d qUp = q * osg::Vec3d(0.0, 1.0, 0.0);
    const osg::Vec3d qBack = q * osg::Vec3d(0.0, 0.0, 1.0);
    const double minDist = MinDistance(r.target);
    // The two paths can meet: if eye and target swap places, they coincide at t = 0.5. The blended
    // back axis then stands in for the lost direction.
    if ((r.target - r.eye).length() < minDist) r.eye = r.target + qBack * minDist;
    const osg::Vec3d dir = Unit(r.target - r.eye);
    r.up = qUp;
    // Back crossed with right gives an up square to the actual view, which can differ from the
    // blended rotation.
    if (IsParallelTo(dir, r.up)) r.up = -dir ^ qRight;
    r.up = Unit(r.up);
    r.fov = a.fov + (b.fov - a.fov) * t;
    r.orthoHeight = a.orthoHeight + (b.orthoHeight - a.orthoHeight) * t;
    // The projection kind cannot be blended, so it switches at the midpoint, with t = 0.5 already
    // taking b's.
    r.bOrtho = t < 0.5 ? a.bOrtho : b.bOrtho;
    return r;
}

osg::Matrixd ViewMatrix(const CameraPose& p) { return osg::Matrixd::lookAt(p.eye, p.target, p.up); }

// A view matrix holds no target distance, so the caller supplies it. Lens values come from pPose,
// which is overwritten only on success.
bool PoseFromViewMatrix(const osg::Matrixd& view, double dDistance, CameraPose* pPose) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(view.ptr()[i])) return false;
    osg::Vec3d eye, centre, up;
    view.getLookAt(eye, centre, up, 1.0);
    const osg::Vec3d dir = Unit(centre - eye);
    // Unit returns length 1 or 0, so 0.5 separates a real direction from none.
    if (!(dir.length() > 0.5) || !(dDistance > 0.0)) return false;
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
        // An orthoHeight of 4 at aspect 2 spans -4 to 4 across and -2 to 2 up.
        const double h = 0.5 * p.orthoHeight, w = h * dAspect;
        return osg::Matrixd::ortho(-w, w, -h, h, dNear, dFar);
    }
    return osg::Matrixd::perspective(p.fov, dAspect, dNear, dFar);
}

// Only the projection kind and its own size value are stored; fov survives an orthographic matrix
// and orthoHeight a perspective one. On failure pPose is untouched.
bool ProjectionFromMatrix(const osg::Matrixd& m, CameraPose* pPose) {
    // A perspective matrix has -1 in (2, 3) and 0 in (3, 3); an orthographic one 0 and 1.
    if (m(2, 3) == 0.0 && m(3, 3) == 1.0) {
        double l, r, b, t, n, f;
        if (!m.getOrtho(l, r, b, t, n, f)) return false;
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
