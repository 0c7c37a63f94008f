// The camera verbs of the host kit over the plain camera value.
#include "vantor/kit/Camera.h"

#include <cfloat>
#include <cmath>

#include "KitMath.h"

namespace vantor {
namespace kit {
namespace {

using detail::D3;

// Sine of the smallest angle at which up and the view direction still count as
// apart; well below the 1e-4 nudges callers use to steer off a pole.
constexpr double kParallelSine = 1e-7;

bool AllFinite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
// Checked while still in double: a component beyond FLT_MAX, such as 1e39, would no longer be
// finite once a float camera stores it.
bool InFloatRange(const D3& v) { return detail::IsFinite(v) && detail::MaxAbs(v) <= static_cast<double>(FLT_MAX); }

// dir must be a unit vector. The cross product's length is then len times the sine of the angle,
// so scaling v does not change the answer. Opposite directions count as parallel too.
bool IsParallelTo(const D3& dir, const D3& v) {
    const double len = detail::Length(v);
    // A zero vector, or one whose length is NaN, has no direction and counts as parallel, so
    // callers refuse or replace it.
    if (!(len > 0.0)) return true;
    return detail::Length(detail::Cross(dir, v)) <= kParallelSine * len;
}

// The smallest eye-to-target distance near p: a millionth of a unit, or a few
// float steps at p's magnitude, whichever is larger.
double MinDistance(const D3& p) { return std::max(1e-6, 4.0 * static_cast<double>(FLT_EPSILON) * detail::MaxAbs(p)); }

// A camera value in double: what every verb works on.
struct Pose {
    // up is held as stored: it need not be unit length or square to the view, so code that needs a
    // proper frame goes through BasisOf.
    D3 eye, target, up;
    D3 Dir() const { return detail::Normalized(target - eye); }
};

// A right-handed frame of unit axes: right cross up gives back, which points from the target
// towards the eye. Looking along -z with up +y gives right +x and back +z.
struct Basis {
    D3 right, up, back;
};

// Any unit vector off dir: up for a value made by hand with up along the view line.
D3 SomeUpFor(const D3& dir) {
    // The helper axis must not lie near dir, or the cross products would collapse. World y serves
    // until dir is steep (0.9 or more in y), then z takes over. The double cross removes the part
    // of axis along dir: dir (0,0,-1) gives (0,1,0).
    const D3 axis = std::fabs(dir.y) < 0.9 ? D3(0.0, 1.0, 0.0) : D3(0.0, 0.0, 1.0);
    return detail::Normalized(detail::Cross(detail::Cross(dir, axis), dir));
}

// The unit axes; an up along the view line (a value made by hand) is replaced
// by some other, so that the axes are always usable.
Basis BasisOf(const Pose& p) {
    Basis b;
    const D3 dir = p.Dir();
    b.back = -dir;
    D3 right = detail::Cross(dir, p.up);
    const double len = detail::Length(right);
    // The same relative test as IsParallelTo, with the cross product at hand. Written as a negated
    // comparison so that a NaN length also takes the replacement branch.
    if (!(len > kParallelSine * detail::Length(p.up))) {
        right = detail::Cross(dir, SomeUpFor(dir));
        b.right = detail::Normalized(right);
    } else {
        b.right = right * (1.0 / len);
    }
    // right and dir are perpendicular unit vectors, so the result needs no normalising. It is the
    // stored up with its lean along the view line removed.
    b.up = detail::Cross(b.right, dir);
    return b;
}

// The value in double, as it is: the verbs normalise what they use.
template <class C>
Pose Load(const C& c) {
    return Pose{D3::From(c.eye), D3::From(c.target), D3::From(c.up)};
}

// The projection values of either camera value.
double FovOf(const Camera& c) { return c.fFieldOfView; }
double FovOf(const CameraD& c) { return c.dFieldOfView; }
double HeightOf(const Camera& c) { return c.fHeight; }
double HeightOf(const CameraD& c) { return c.dHeight; }
// These overloads hide the different field names, so the templates below serve both camera values.
// This one narrows to float, so a height has to be in float range before it gets here.
void PutProjection(Camera& c, Projection projection, double fov, double height) {
    c.projection = projection;
    c.fFieldOfView = static_cast<float>(fov);
    c.fHeight = static_cast<float>(height);
}
void PutProjection(CameraD& c, Projection projection, double fov, double height) {
    c.projection = projection;
    c.dFieldOfView = fov;
    c.dHeight = height;
}
double AspectOf(const Camera& c) { return GetAspect(c); }
// This value carries its aspect ratio directly instead of a window size. Zero, negative and
// non-finite ratios fall back to 1, as an empty window does for Camera.
double AspectOf(const CameraD& c) { return c.dAspect > 0.0 && std::isfinite(c.dAspect) ? c.dAspect : 1.0; }

// up carried from the old view direction to the new one by the smallest rotation.
D3 CarryUp(const D3& up, const D3& oldDir, const D3& newDir) {
    // Both directions must be unit vectors: the cross product's length is then the sine of the
    // turn and the dot product its cosine, and atan2 of the two stays accurate for tiny and
    // near-180-degree turns.
    const D3 axis = detail::Cross(oldDir, newDir);
    const double s = detail::Length(axis);
    // Equal directions end here as well; dividing by s would otherwise blow up a meaningless axis.
    if (!(s > 1e-12)) return up;  // opposite directions: a half turn about up keeps it
    return detail::RotateAbout(up, axis * (1.0 / s), std::atan2(s, detail::Dot(oldDir, newDir)));
}

// Validates next, makes its up usable for its view direction (carrying the
// present frame's up where needed) and stores it.
template <class C>
HRESULT Commit(C& c, const Pose& present, Pose next) {
    // c is untouched until the checks have passed, so a verb that fails here leaves the camera as
    // it was.
    if (!InFloatRange(next.eye) || !InFloatRange(next.target)) return E_INVALIDARG;
    const D3 offset = next.target - next.eye;
    const double dist = detail::Length(offset);
    // Eye and target can each be in float range and still lie up to twice FLT_MAX apart on one
    // axis, more than GetDistance could return as a float.
    if (!(dist > 0.0) || !std::isfinite(static_cast<float>(dist))) return E_INVALIDARG;
    const D3 dir = offset * (1.0 / dist);
    // An up along the new view line is replaced by the present frame's up, carried along with the
    // view. Looking along -z with up +y and then moving the eye straight above the target gives
    // direction -y; the quarter turn takes up to -z.
    if (IsParallelTo(dir, next.up)) {
        const Basis b = BasisOf(present);
        next.up = CarryUp(b.up, present.Dir(), dir);
        // For a sound present frame the carried up stays square to the view, so the present right
        // axis and the refusal after it are a backstop.
        if (IsParallelTo(dir, next.up)) next.up = b.right;
        if (IsParallelTo(dir, next.up)) return E_INVALIDARG;
    }
    next.up = detail::Normalized(next.up);
    next.eye.To(c.eye);
    next.target.To(c.target);
    next.up.To(c.up);
    return S_OK;
}

// The axis is given in the camera's own frame (right, up, back), not in world axes, and need not
// be unit length: (0, 1, 0) and (0, 5, 0) both turn about the camera's up.
template <class C>
HRESULT Rotate(C& c, float x, float y, float z, float fDegrees, bool bAboutTarget) {
    if (!AllFinite(x, y, z) || !std::isfinite(fDegrees)) return E_INVALIDARG;
    const Pose p = Load(c);
    const Basis b = BasisOf(p);
    const D3 axis = b.right * x + b.up * y + b.back * z;
    const double len = detail::Length(axis);
    // No axis or no angle is a successful no-op; the stored up is not even renormalised.
    if (!(len > 0.0) || fDegrees == 0.0f) return S_OK;
    const D3 n = axis * (1.0 / len);
    const double angle = static_cast<double>(fDegrees) * detail::kDegToRad;
    Pose next = p;
    // One end of the view line swings about the other, so the distance between them is kept up to
    // rounding.
    if (bAboutTarget)
        next.eye = p.target + detail::RotateAbout(p.eye - p.target, n, angle);
    else
        next.target = p.eye + detail::RotateAbout(p.target - p.eye, n, angle);
    // The square up takes the same rotation as the view line, so the frame turns as a rigid body
    // and passes over a pole without flipping.
    next.up = detail::RotateAbout(b.up, n, angle);
    return Commit(c, p, next);
}

}  // namespace

void GetAxes(const Camera& camera, float* pRight, float* pUp, float* pBack) {
    const Basis b = BasisOf(Load(camera));
    if (pRight) b.right.To(pRight);
    if (pUp) b.up.To(pUp);
    if (pBack) b.back.To(pBack);
}

// Fills 16 floats with the world-to-view transform. Axis k occupies m[k], m[4 + k] and m[8 + k],
// with the translation in m[12] to m[14]. An unrotated camera at (0, 0, 5) gets m[14] = -5, so
// points ahead have negative view z.
void GetMatrix(const Camera& camera, float* m) {
    const Pose p = Load(camera);
    const Basis b = BasisOf(p);
    const D3 axes[3] = {b.right, b.up, b.back};
    for (int k = 0; k < 3; ++k) {
        m[k] = static_cast<float>(axes[k].x);
        m[4 + k] = static_cast<float>(axes[k].y);
        m[8 + k] = static_cast<float>(axes[k].z);
        // The dot product is taken in double and narrowed afterwards, which keeps digits when the
        // eye is far from the origin.
        m[12 + k] = static_cast<float>(-detail::Dot(axes[k], p.eye));
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

void GetViewDirection(const Camera& camera, float* pDir) { Load(camera).Dir().To(pDir); }

float GetDistance(const Camera& camera) {
    const Pose p = Load(camera);
    return static_cast<float>(detail::Length(p.target - p.eye));
}

// A window without area gives 1, so callers can divide by the result.
float GetAspect(const Camera& camera) {
    if (camera.lWidth <= 0 || camera.lHeight <= 0) return 1.0f;
    return static_cast<float>(static_cast<double>(camera.lWidth) / static_cast<double>(camera.lHeight));
}

// Both projection values are checked whichever projection is active. up may have any non-zero
// length, but must not lie along the view line.
bool IsValid(const Camera& c) {
    const D3 eye = D3::From(c.eye), target = D3::From(c.target), up = D3::From(c.up);
    if (!InFloatRange(eye) || !InFloatRange(target) || !detail::IsFinite(up)) return false;
    const double dist = detail::Length(target - eye);
    // The zero-distance test must come first, because the second operand divides by dist.
    if (!(dist > 0.0) || IsParallelTo((target - eye) * (1.0 / dist), up)) return false;
    if (!(c.fFieldOfView > 0.0f && c.fFieldOfView < 180.0f)) return false;
    return c.fHeight > 0.0f && std::isfinite(c.fHeight);
}

bool PixelRay(const Camera& camera, double dX, double dY, float* pOrigin, float* pDir) {
    if (camera.lWidth <= 0 || camera.lHeight <= 0 || !std::isfinite(dX) || !std::isfinite(dY)) return false;
    const Pose p = Load(camera);
    const Basis b = BasisOf(p);
    // Screen position in view fractions: -1 at the left and bottom edges, +1 at the right and top.
    const double sx = 2.0 * dX / static_cast<double>(camera.lWidth) - 1.0;
    // Pixel rows grow downwards while view up grows upwards, hence the flipped sign. In an 800 x
    // 600 window, (0, 0) gives (-1, +1) and (400, 300) gives (0, 0).
    const double sy = 1.0 - 2.0 * dY / static_cast<double>(camera.lHeight);
    const double aspect = static_cast<double>(camera.lWidth) / static_cast<double>(camera.lHeight);
    D3 origin = p.eye;
    D3 dir = -b.back;
    if (camera.projection == Projection::Perspective) {
        // The field of view is the full vertical angle, so this is half the view's height at
        // distance 1: 90 degrees gives 1. The aspect ratio then widens the horizontal part.
        const double halfH = std::tan(0.5 * static_cast<double>(camera.fFieldOfView) * detail::kDegToRad);
        dir = detail::Normalized(dir + b.right * (sx * halfH * aspect) + b.up * (sy * halfH));
    } else {
        const double halfH = 0.5 * static_cast<double>(camera.fHeight);
        // Orthographic rays are parallel: the origin slides over the plane through the eye and the
        // direction stays the same for each pixel.
        origin = origin + b.right * (sx * halfH * aspect) + b.up * (sy * halfH);
    }
    origin.To(pOrigin);
    dir.To(pDir);
    return true;
}

// The inverse of PixelRay. A point outside the window still succeeds, with coordinates beyond its
// edges.
bool WorldToPixel(const Camera& camera, const float* pPoint, double* pX, double* pY) {
    if (camera.lWidth <= 0 || camera.lHeight <= 0) return false;
    const Pose p = Load(camera);
    const Basis b = BasisOf(p);
    const D3 d = D3::From(pPoint) - p.eye;
    const double vx = detail::Dot(d, b.right), vy = detail::Dot(d, b.up), vz = detail::Dot(d, b.back);
    double halfH = 0.5 * static_cast<double>(camera.fHeight);
    if (camera.projection == Projection::Perspective) {
        // back points at the viewer, so points ahead have negative vz. In perspective a point
        // level with or behind the eye has no pixel; the orthographic path has no such limit.
        if (!(vz < 0.0)) return false;
        // Half the view's height at the point's own depth. At 90 degrees, a point 10 ahead and 10
        // up has vy equal to halfH and lands on row 0.
        halfH = -vz * std::tan(0.5 * static_cast<double>(camera.fFieldOfView) * detail::kDegToRad);
    }
    const double aspect = static_cast<double>(camera.lWidth) / static_cast<double>(camera.lHeight);
    *pX = (0.5 + 0.5 * vx / (halfH * aspect)) * static_cast<double>(camera.lWidth);
    *pY = (0.5 - 0.5 * vy / halfH) * static_cast<double>(camera.lHeight);
    // The outputs have been written even when this answers false, so callers must go by the
    // result.
    return std::isfinite(*pX) && std::isfinite(*pY);
}

namespace {

template <class C>
HRESULT TranslateT(C& c, float dx, float dy, float dz) {
    if (!AllFinite(dx, dy, dz)) return E_INVALIDARG;
    const Pose p = Load(c);
    const Basis b = BasisOf(p);
    // The offset is in camera axes: positive dz backs away from the target. Eye and target shift
    // together, so the view direction is kept.
    const D3 offset = b.right * dx + b.up * dy + b.back * dz;
    Pose next = p;
    next.eye = p.eye + offset;
    next.target = p.target + offset;
    // Far from the origin a tiny offset can round eye and target onto each other.
    if (detail::Length(next.target - next.eye) < MinDistance(next.target)) return E_INVALIDARG;
    return Commit(c, p, next);
}

template <class C>
HRESULT SetDistanceT(C& c, float d) {
    if (!std::isfinite(d)) return E_INVALIDARG;
    const Pose p = Load(c);
    Pose next = p;
    // The target stays and the eye slides along the view line. A zero or negative d is raised to
    // the minimum instead of failing: with the target at (1000, 0, 0) that is about 0.00048.
    next.eye = p.target - p.Dir() * std::max(static_cast<double>(d), MinDistance(p.target));
    return Commit(c, p, next);
}

template <class C>
HRESULT SetTargetDistanceT(C& c, float d) {
    if (!std::isfinite(d)) return E_INVALIDARG;
    const Pose p = Load(c);
    Pose next = p;
    // The counterpart of SetDistanceT: the eye stays, so the minimum is taken at the eye's
    // magnitude.
    next.target = p.eye + p.Dir() * std::max(static_cast<double>(d), MinDistance(p.eye));
    return Commit(c, p, next);
}

template <class C>
HRESULT RollT(C& c, float fDegrees) {
    if (!std::isfinite(fDegrees)) return E_INVALIDARG;
    if (fDegrees == 0.0f) return S_OK;
    const Pose p = Load(c);
    Pose next = p;
    // Starts from the square up of the frame, so the rolled up remains perpendicular to the view
    // line whatever was stored.
    next.up = detail::RotateAbout(BasisOf(p).up, p.Dir(), static_cast<double>(fDegrees) * detail::kDegToRad);
    return Commit(c, p, next);
}

template <class C>
HRESULT FitSphereT(C& c, float x, float y, float z, float fRadius) {
    if (!AllFinite(x, y, z) || !std::isfinite(fRadius) || fRadius < 0.0f) return E_INVALIDARG;
    const double aspect = AspectOf(c);
    const Pose p = Load(c);
    const D3 centre(x, y, z);
    const D3 dir = p.Dir();
    Pose next = p;
    next.target = centre;
    // With a zero radius the present distance and height stay, and the camera is just centred on
    // the point.
    double dist = detail::Length(p.target - p.eye);
    double height = HeightOf(c);
    if (fRadius > 0.0f) {
        const double r = fRadius;
        const double vHalf = 0.5 * FovOf(c) * detail::kDegToRad;
        const double hHalf = std::atan(std::tan(vHalf) * aspect);
        // The view's edge planes must touch the sphere, which takes sine, not tangent: radius 1
        // with a 30 degree half angle needs distance 2. The narrower of the two half angles
        // decides.
        dist = std::max(r / std::sin(std::min(vHalf, hHalf)), MinDistance(centre));
        if (c.projection == Projection::Orthographic) {
            // The height grows in a tall window so that the width still holds the diameter: aspect
            // 0.5 gives height 4r and width 2r.
            height = 2.0 * r / std::min(1.0, aspect);
            if (!(height <= static_cast<double>(FLT_MAX))) return E_INVALIDARG;
        }
    }
    next.eye = centre - dir * dist;
    // A kept distance can be too small for the new centre's magnitude, where float steps are
    // coarser.
    if (detail::Length(next.target - next.eye) < MinDistance(centre)) next.eye = centre - dir * MinDistance(centre);
    const HRESULT hr = Commit(c, p, next);
    // Written after Commit has succeeded, so a refused fit changes neither pose nor projection.
    if (SUCCEEDED(hr)) PutProjection(c, c.projection, FovOf(c), height);
    return hr;
}

template <class C>
HRESULT SetTargetT(C& c, float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    const Pose p = Load(c);
    Pose next = p;
    next.target = D3(x, y, z);
    const double minDist = MinDistance(p.eye);
    // A target on top of the eye would leave no direction, so the old one is used at the minimum
    // distance.
    if (detail::Length(next.target - p.eye) < minDist) next.target = p.eye + p.Dir() * minDist;
    return Commit(c, p, next);
}

template <class C>
HRESULT SetEyeT(C& c, float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    const Pose p = Load(c);
    Pose next = p;
    next.eye = D3(x, y, z);
    const double minDist = MinDistance(p.target);
    if (detail::Length(p.target - next.eye) < minDist) next.eye = p.target - p.Dir() * minDist;
    return Commit(c, p, next);
}

template <class C>
HRESULT SetUpT(C& c, float x, float y, float z) {
    if (!AllFinite(x, y, z)) return E_INVALIDARG;
    const D3 up(x, y, z);
    if (!(detail::Length(up) > 0.0)) return E_INVALIDARG;
    const Pose p = Load(c);
    // Answered here because Commit would quietly put another up in its place and report S_OK.
    // S_FALSE tells the caller that nothing changed.
    if (IsParallelTo(p.Dir(), up)) return S_FALSE;
    Pose next = p;
    next.up = up;
    return Commit(c, p, next);
}

}  // namespace

HRESULT SetFieldOfView(Camera& c, float fDegrees) {
    // Both ends are excluded: the half-angle sine in FitSphereT would be 0 at 0 degrees, and the
    // tangent has no finite value at 180.
    if (!std::isfinite(fDegrees) || !(fDegrees > 0.0f && fDegrees < 180.0f)) return E_INVALIDARG;
    c.fFieldOfView = fDegrees;
    return S_OK;
}

HRESULT SetHeight(Camera& c, float fHeight) {
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    c.fHeight = fHeight;
    return S_OK;
}

void CopyState(const Camera& from, Camera& to) {
    // The window size belongs to the destination, so it is saved around the whole-value
    // assignment.
    const LONG w = to.lWidth, h = to.lHeight;
    to = from;
    to.lWidth = w;
    to.lHeight = h;
}

HRESULT SetFieldOfView(CameraD& c, float fDegrees) {
    if (!std::isfinite(fDegrees) || !(fDegrees > 0.0f && fDegrees < 180.0f)) return E_INVALIDARG;
    c.dFieldOfView = fDegrees;
    return S_OK;
}

HRESULT SetHeight(CameraD& c, float fHeight) {
    if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    c.dHeight = fHeight;
    return S_OK;
}

void CopyState(const CameraD& from, CameraD& to) {
    // The aspect ratio plays the part of the window size here and stays with the destination.
    const double aspect = to.dAspect;
    to = from;
    to.dAspect = aspect;
}

namespace {

template <class C>
void InterpolateT(const C& a, const C& b, double t, C& out) {
    // The ends copy the state exactly, without rounding, and t outside 0 to 1 is clamped. The
    // negated test sends NaN to a.
    if (!(t > 0.0)) return CopyState(a, out);
    if (t >= 1.0) return CopyState(b, out);
    const Pose pa = Load(a), pb = Load(b);
    Pose r;
    r.eye = detail::Lerp(pa.eye, pb.eye, t);
    r.target = detail::Lerp(pa.target, pb.target, t);
    const Basis ba = BasisOf(pa), bb = BasisOf(pb);
    // The axes blend as rotations along an arc; blending them as vectors would shorten them and
    // could cancel them out.
    const detail::Quat q = detail::QuatSlerp(detail::QuatFromBasis(ba.right, ba.up, ba.back),
                                             detail::QuatFromBasis(bb.right, bb.up, bb.back), t);
    const D3 qRight = detail::QuatRotate(q, D3(1.0, 0.0, 0.0));
    const D3 qUp = detail::QuatRotate(q, D3(0.0, 1.0, 0.0));
    const D3 qBack = detail::QuatRotate(q, D3(0.0, 0.0, 1.0));
    // Eye and target meeting half way (they swapped places): look along the blended rotation.
    const double minDist = MinDistance(r.target);
    if (detail::Length(r.target - r.eye) < minDist) r.eye = r.target + qBack * minDist;
    const D3 dir = r.Dir();
    r.up = qUp;
    // The view line comes from the blended points and need not match the blended rotation. When
    // its up falls along that line, back cross right gives a usable one.
    if (IsParallelTo(dir, r.up)) r.up = detail::Cross(-dir, qRight);
    r.up = detail::Normalized(r.up);
    const double fov = FovOf(a) + (FovOf(b) - FovOf(a)) * t;
    const double height = HeightOf(a) + (HeightOf(b) - HeightOf(a)) * t;
    // A projection kind cannot be blended, so it switches at the midpoint. The inputs have been
    // read by now, so out may be the same object as a or b.
    const Projection projection = t < 0.5 ? a.projection : b.projection;
    r.eye.To(out.eye);
    r.target.To(out.target);
    r.up.To(out.up);
    PutProjection(out, projection, fov, height);
}

}  // namespace

HRESULT RotateAboutTarget(Camera& c, float x, float y, float z, float fDegrees) { return Rotate(c, x, y, z, fDegrees, true); }
HRESULT RotateAboutEye(Camera& c, float x, float y, float z, float fDegrees) { return Rotate(c, x, y, z, fDegrees, false); }
HRESULT Translate(Camera& c, float dx, float dy, float dz) { return TranslateT(c, dx, dy, dz); }
HRESULT SetDistance(Camera& c, float d) { return SetDistanceT(c, d); }
HRESULT SetTargetDistance(Camera& c, float d) { return SetTargetDistanceT(c, d); }
HRESULT Roll(Camera& c, float fDegrees) { return RollT(c, fDegrees); }
HRESULT FitSphere(Camera& c, float x, float y, float z, float fRadius) { return FitSphereT(c, x, y, z, fRadius); }
HRESULT SetTarget(Camera& c, float x, float y, float z) { return SetTargetT(c, x, y, z); }
HRESULT SetEye(Camera& c, float x, float y, float z) { return SetEyeT(c, x, y, z); }
HRESULT SetUp(Camera& c, float x, float y, float z) { return SetUpT(c, x, y, z); }

// The same templates on the double value. The arguments are still float, and Commit holds the pose
// to float range here too.
HRESULT RotateAboutTarget(CameraD& c, float x, float y, float z, float fDegrees) { return Rotate(c, x, y, z, fDegrees, true); }
HRESULT RotateAboutEye(CameraD& c, float x, float y, float z, float fDegrees) { return Rotate(c, x, y, z, fDegrees, false); }
HRESULT Translate(CameraD& c, float dx, float dy, float dz) { return TranslateT(c, dx, dy, dz); }
HRESULT SetDistance(CameraD& c, float d) { return SetDistanceT(c, d); }
HRESULT SetTargetDistance(CameraD& c, float d) { return SetTargetDistanceT(c, d); }
HRESULT Roll(CameraD& c, float fDegrees) { return RollT(c, fDegrees); }
HRESULT FitSphere(CameraD& c, float x, float y, float z, float fRadius) { return FitSphereT(c, x, y, z, fRadius); }
HRESULT SetTarget(CameraD& c, float x, float y, float z) { return SetTargetT(c, x, y, z); }
HRESULT SetEye(CameraD& c, float x, float y, float z) { return SetEyeT(c, x, y, z); }
HRESULT SetUp(CameraD& c, float x, float y, float z) { return SetUpT(c, x, y, z); }

void GetAxes(const CameraD& camera, double* pRight, double* pUp, double* pBack) {
    const Basis b = BasisOf(Load(camera));
    if (pRight) b.right.To(pRight);
    if (pUp) b.up.To(pUp);
    if (pBack) b.back.To(pBack);
}

void Interpolate(const Camera& a, const Camera& b, float t, Camera& out) { InterpolateT(a, b, t, out); }
void Interpolate(const CameraD& a, const CameraD& b, double t, CameraD& out) { InterpolateT(a, b, t, out); }

}  // namespace kit
}  // namespace vantor
