/*
 * Keeps a camera as eye, target and up in double precision and edits it through checked copies.
 * The pose setters and moves copy m_data, change the copy and pass it to Commit, which validates
 * it, mends an unusable up and only then stores it, so a refused edit leaves the camera as it was.
 * Basis derives the right, up and back axes from that state, and both the view matrix and the
 * camera-relative moves build on them. Field of view and orthographic height are range-checked and
 * written directly, while Interpolate blends two given states without touching the stored one.
 */
#include "reference/CameraModel.h"

#include <cfloat>

namespace refhost {
namespace {

// Sine of the smallest angle at which up and the view direction still count as
// apart; well below the 1e-4 nudges that callers use to steer off a pole.
constexpr double kParallelSine = 1e-7;

bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Coordinates are held as doubles, and this bound lets each one be cast to float without becoming
// infinite.
bool InFloatRange(const DVec3& v) { return IsFinite(v) && MaxAbs(v) <= static_cast<double>(FLT_MAX); }

// Whether v has no usable direction off the unit direction dir.
bool IsParallelTo(const DVec3& dir, const DVec3& v) {
    const double len = Length(v);
    // Written as a negation so that a NaN length counts as parallel too, just like a zero vector.
    if (!(len > 0.0)) return true;
    // The cross product's length is len times the sine of the angle, so scaling the limit by len
    // makes the test independent of how long v is. Opposite directions count as parallel as well.
    return Length(Cross(dir, v)) <= kParallelSine * len;
}

// up carried from the old view direction to the new one by the smallest rotation.
DVec3 CarryUp(const DVec3& up, const DVec3& oldDir, const DVec3& newDir) {
    const DVec3 axis = Cross(oldDir, newDir);
    const double s = Length(axis);
    const double c = Dot(oldDir, newDir);
    // Opposite directions: a half turn about up itself keeps up.
    if (!(s > 1e-12)) return up;
    // For unit directions s and c are the sine and cosine of the turn, so atan2 gives the angle
    // over the full half circle, and dividing by s makes the axis unit length.
    return RotateAboutAxis(up, axis * (1.0 / s), std::atan2(s, c));
}

}  // namespace

double CCameraModel::MinDistance(const DVec3& p) {
    // The gap grows with the coordinates so that eye and target stay distinct in float: at 1000 it
    // is about 4.8e-4, several float steps. The 1e-6 floor takes over below a coordinate of about
    // 2.
    return std::max(1e-6, 4.0 * static_cast<double>(FLT_EPSILON) * MaxAbs(p));
}

ViewBasis CCameraModel::Basis(const CameraData& data) {
    ViewBasis b;
    const DVec3 dir = Normalized(data.target - data.eye);
    b.back = -dir;
    b.right = Normalized(Cross(dir, data.up));
    // Recomputed rather than copied, because data.up may lean towards the view direction. The axes
    // are orthonormal only if eye and target differ and up is not parallel to the view.
    b.up = Cross(b.right, dir);
    return b;
}

bool CCameraModel::IsValid(const CameraData& d) {
    if (!InFloatRange(d.eye) || !InFloatRange(d.target) || !IsFinite(d.up)) return false;
    const double dist = Length(d.target - d.eye);
    // Both ends can fit in float while their distance does not: -3e38 and 3e38 lie 6e38 apart.
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return false;
    if (!(std::fabs(Length(d.up) - 1.0) < 1e-9)) return false;
    if (IsParallelTo((d.target - d.eye) * (1.0 / dist), d.up)) return false;
    if (!(d.fov > 0.0 && d.fov < 180.0)) return false;
    if (!(d.orthoHeight > 0.0 && d.orthoHeight <= static_cast<double>(FLT_MAX))) return false;
    return true;
}

// Checks and mends the pose only; fov, orthoHeight and projection pass through as given, so
// callers must have them in range.
HRESULT CCameraModel::Commit(CameraData next) {
    if (!InFloatRange(next.eye) || !InFloatRange(next.target)) return E_INVALIDARG;
    const DVec3 offset = next.target - next.eye;
    const double dist = Length(offset);
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return E_INVALIDARG;
    const DVec3 dir = offset * (1.0 / dist);
    if (IsParallelTo(dir, next.up)) {
        // ViewDirection and Basis still describe the old pose here, so this repair has to come
        // before m_data is overwritten.
        const DVec3 oldDir = ViewDirection();
        next.up = CarryUp(Basis().up, oldDir, dir);
        // Still unusable only if the carried up lines up as well (rounding at a pole).
        if (IsParallelTo(dir, next.up)) next.up = Basis().right;
        if (IsParallelTo(dir, next.up)) return E_INVALIDARG;
    }
    next.up = Normalized(next.up);
    m_data = next;
    return S_OK;
}

void CCameraModel::GetMatrix(float* m) const {
    const ViewBasis b = Basis();
    const DVec3 axes[3] = {b.right, b.up, b.back};
    // Each axis fills a row of a column-major world-to-camera matrix, with the eye mapped to the
    // origin. An eye at (0, 0, 5) looking at the origin with y up gives m[14] = -5, so points
    // ahead have negative z.
    for (int k = 0; k < 3; ++k) {
        m[k] = static_cast<float>(axes[k].x);
        m[4 + k] = static_cast<float>(axes[k].y);
        m[8 + k] = static_cast<float>(axes[k].z);
        m[12 + k] = static_cast<float>(-Dot(axes[k], m_data.eye));
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

HRESULT CCameraModel::Rotate(float x, float y, float z, float fDegrees, bool bAboutTarget) {
    if (!AllFinite(x, y, z) || !std::isfinite(fDegrees)) return E_INVALIDARG;
    const ViewBasis b = Basis();
    // The axis is given in camera coordinates, and its length does not scale the angle. A zero
    // axis or angle succeeds without any change.
    const DVec3 axis = b.right * x + b.up * y + b.back * z;
    const double len = Length(axis);
    if (!(len > 0.0) || fDegrees == 0.0f) return S_OK;
    const DVec3 n = axis * (1.0 / len);
    const double angle = static_cast<double>(fDegrees) * kDegToRad;
    CameraData next = m_data;
    if (bAboutTarget)
        next.eye = m_data.target + RotateAboutAxis(m_data.eye - m_data.target, n, angle);
    else
        next.target = m_data.eye + RotateAboutAxis(m_data.target - m_data.eye, n, angle);
    // Turning the perpendicular b.up by the same rotation keeps it perpendicular to the new view,
    // so an orbit can pass over a pole without up collapsing.
    next.up = RotateAboutAxis(b.up, n, angle);
    return Commit(next);
}

HRESULT CCameraModel::RotateAboutTarget(float x, float y, float z, float fDegrees) {
    return Rotate(x, y, z, fDegrees, true);
}

HRESULT CCameraModel::RotateAboutEye(float x, float y, float z, float fDegrees) {
    return Rotate(x, y, z, fDegrees, false);
}

HRESULT CCameraModel::Translate(float dx, float dy, float dz) {
    if (!AllFinite(dx, dy, dz)) return E_INVALIDARG;
    const ViewBasis b = Basis();
    // Positive dz moves backwards, away from the target.
    const DVec3 offset = b.right * dx + b.up * dy + b.back * dz;
    CameraData next = m_data;
    next.eye = m_data.eye + offset;
    next.target = m_data.target + offset;
    // Far from the origin a tiny offset can round eye and target onto each other.
    if (Length(next.target - next.eye) < MinDistance(next.target)) return E_INVALIDARG;
    return Commit(next);
}

HRESULT CCameraModel::SetDistance(float d) {
    if (!std::isfinite(d)) return E_INVALIDARG;
    CameraData next = m_data;
    // Zero and negative distances are raised to the minimum, so the eye never reaches or passes
    // the target.
    const double dist = std::max(static_cast<double>(d), MinDistance(m_data.target));
    next.eye = m_data.target - ViewDirection() * dist;
    return Commit(next);
}

HRESULT CCameraModel::SetTargetDistance(float d) {
    if (!std::isfinite(d)) return E_INVALIDARG;
    CameraData next = m_data;
    const double dist = std::max(static_cast<double>(d), MinDistance(m_data.eye));
    next.target = m_data.eye + ViewDirection() * dist;
    return Commit(next);
}

HRESULT CCameraModel::Roll(float fDegrees) {
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    if (fDegrees == 0.0f) return S_OK;
    CameraData next = m_data;
    next.up = RotateAboutAxis(Basis().up, ViewDirection(), static_cast<double>(fDegrees) * kDegToRad);
    return Commit(next);
}

HRESULT CCameraModel::FitSphere(float x, float y, float z, float fRadius, double dAspect) {
    if (!AllFinite(x, y, z) || !std::isfinite(fRadius) || fRadius < 0.0f) return E_INVALIDARG;
    if (!(dAspect > 0.0) || !std::isfinite(dAspect)) dAspect = 1.0;
    const DVec3 centre(x, y, z);
    const DVec3 dir = ViewDirection();
    CameraData next = m_data;
    next.target = centre;
    double dist = Distance();
    if (fRadius > 0.0f) {
        const double r = fRadius;
        const double vHalf = 0.5 * m_data.fov * kDegToRad;
        // The aspect ratio scales the tangent of the half angle, not the angle itself.
        const double hHalf = std::atan(std::tan(vHalf) * dAspect);
        // The sphere must fit the narrower half angle, and its outline is where sight lines touch
        // it, hence sine rather than tangent. With a 60 degree field, aspect 1 and radius 1 the
        // distance is 1 / sin 30 = 2.
        dist = std::max(r / std::sin(std::min(vHalf, hHalf)), MinDistance(centre));
        if (m_data.projection == Projection::Orthographic) {
            // In a narrow view the width is the limit: radius 1 at aspect 0.5 needs height 4 to
            // get width 2.
            const double h = 2.0 * r / std::min(1.0, dAspect);
            if (!(h <= static_cast<double>(FLT_MAX))) return E_INVALIDARG;
            next.orthoHeight = h;
        }
    }
    next.eye = centre - dir * dist;
    // A zero radius keeps the old distance, which may be too short around a centre with large
    // coordinates.
    if (Length(next.target - next.eye) < MinDistance(centre)) next.eye = centre - dir * MinDistance(centre);
    return Commit(next);
}

HRESULT CCameraModel::SetTarget(float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    CameraData next = m_data;
    next.target = DVec3(x, y, z);
    const double minDist = MinDistance(m_data.eye);
    // A target too close to the eye is placed straight ahead instead, which keeps the current view
    // direction.
    if (Length(next.target - m_data.eye) < minDist) next.target = m_data.eye + ViewDirection() * minDist;
    return Commit(next);
}

HRESULT CCameraModel::SetEye(float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    CameraData next = m_data;
    next.eye = DVec3(x, y, z);
    const double minDist = MinDistance(m_data.target);
    if (Length(m_data.target - next.eye) < minDist) next.eye = m_data.target - ViewDirection() * minDist;
    return Commit(next);
}

HRESULT CCameraModel::SetUp(float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    const DVec3 up(x, y, z);
    if (!(Length(up) > 0.0)) return E_INVALIDARG;
    // Tested before Commit, which would quietly substitute another up. S_FALSE still passes
    // SUCCEEDED, so callers that care must compare for it.
    if (IsParallelTo(ViewDirection(), up)) return S_FALSE;
    CameraData next = m_data;
    next.up = up;
    return Commit(next);
}

HRESULT CCameraModel::SetPose(const DVec3& eye, const DVec3& target, const DVec3& up) {
    if (!InFloatRange(eye) || !InFloatRange(target) || !IsFinite(up)) return E_INVALIDARG;
    const DVec3 offset = target - eye;
    if (Length(offset) < MinDistance(target)) return E_INVALIDARG;
    // An explicit pose is refused here rather than mended by Commit. up may have any usable
    // length, since Commit normalizes it.
    if (IsParallelTo(Normalized(offset), up)) return E_INVALIDARG;
    CameraData next = m_data;
    next.eye = eye;
    next.target = target;
    next.up = up;
    return Commit(next);
}

HRESULT CCameraModel::SetFieldOfView(float fDegrees) {
    if (!std::isfinite(fDegrees) || !(fDegrees > 0.0f && fDegrees < 180.0f)) return E_INVALIDARG;
    m_data.fov = fDegrees;
    return S_OK;
}

HRESULT CCameraModel::SetOrthoHeight(float fHeight) {
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    m_data.orthoHeight = fHeight;
    return S_OK;
}

void CCameraModel::Interpolate(const CameraData& a, const CameraData& b, double t, CameraData* pOut) {
    // A NaN t also lands here and yields a.
    if (!(t > 0.0)) {
        *pOut = a;
        return;
    }
    if (t >= 1.0) {
        *pOut = b;
        return;
    }
    CameraData r;
    r.eye = Lerp(a.eye, b.eye, t);
    r.target = Lerp(a.target, b.target, t);
    const ViewBasis ba = Basis(a);
    const ViewBasis bb = Basis(b);
    // Orientation is blended on the sphere while eye and target move in straight lines, so the
    // blended axes need not match the final view direction.
    const DQuat q = QuatSlerp(QuatFromBasis(ba.right, ba.up, ba.back), QuatFromBasis(bb.right, bb.up, bb.back), t);
    const DVec3 qRight = QuatRotate(q, DVec3(1.0, 0.0, 0.0));
    const DVec3 qUp = QuatRotate(q, DVec3(0.0, 1.0, 0.0));
    const DVec3 qBack = QuatRotate(q, DVec3(0.0, 0.0, 1.0));
    // Eye and target meeting half way (they swapped places): look along the blended rotation.
    const double minDist = MinDistance(r.target);
    if (Length(r.target - r.eye) < minDist) r.eye = r.target + qBack * minDist;
    const DVec3 dir = Normalized(r.target - r.eye);
    r.up = qUp;
    // Back crossed with right gives an up perpendicular to dir when the blended up is unusable.
    if (IsParallelTo(dir, r.up)) r.up = Cross(-dir, qRight);
    r.up = Normalized(r.up);
    r.fov = a.fov + (b.fov - a.fov) * t;
    r.orthoHeight = a.orthoHeight + (b.orthoHeight - a.orthoHeight) * t;
    // Projection cannot be blended, so it switches at the midpoint; t = 0.5 already takes b's.
    r.projection = t < 0.5 ? a.projection : b.projection;
    *pOut = r;
}

}  // namespace refhost
