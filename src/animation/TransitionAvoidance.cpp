// Transitions that keep out of geometry: before an animated transition runs, its
// straight eye path is sampled through the host's blend and tested with picks
// along each step (the camera aimed from one sample at the next); the plan of
// animation/TransitionPath.h then says straight, an arc, or a cut.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/TransitionController.h"
#include "animation/TransitionPath.h"
#include "geometry/Narrow.h"
#include "object/CameraFrame.h"

namespace {

struct RayContext {
    IHostView* pView;
    IHostCameraFrame* pFrame;
    POINT ptCentre;
};

// |q - p|^2 in double: the float difference of far-apart points overflows.
double SquaredDistance(const Vec3& p, const Vec3& q) {
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = static_cast<double>(q.Data()[k]) - p.Data()[k];
        d += e * e;
    }
    return d;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Blocked when a surface lies between a and b (the eye aimed from a at b). A
// segment that cannot be tested (not finite, or the host refuses the aim) is blocked.
bool SegmentBlocked(void* p, const Vec3& a, const Vec3& b) {
    const RayContext& c = *static_cast<const RayContext*>(p);
    if (!Finite(a) || !Finite(b)) return true;
    const double dSquared = SquaredDistance(a, b);
    if (!(dSquared > 0.0)) return false;
    if (FAILED(c.pFrame->SetEye(a.x, a.y, a.z)) || FAILED(c.pFrame->SetTarget(b.x, b.y, b.z))) return true;
    Vec3 vHit, vNormal;
    if (FAILED(c.pView->Pick(&c.ptCentre, vHit.Data(), vNormal.Data()))) return false;
    return SquaredDistance(a, vHit) <= dSquared;
}

// The world axis closest to the up vector (as GetCurrentUpAxis).
Vec3 DominantAxis(const Vec3& u) {
    int i = std::fabs(u.x) < std::fabs(u.y) ? 1 : 0;
    if (std::fabs(u.Data()[i]) < std::fabs(u.z)) i = 2;
    Vec3 v;
    v.Data()[i] = u.Data()[i] >= 0.0f ? 1.0f : -1.0f;
    return v;
}

}  // namespace

int CTransitionController::PlanAvoiding(ICameraStateAccess& host, IHostCamera* pCamera, IHostCameraState* pFrom, IHostCameraState* pTo,
                                        Vec3* pvLift) {
    const vantor::ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera);
    IHostView* const pView = host.View();
    if (!pFrame || !pView) return kTransitionStraight;
    Vec3 aEyes[kTransitionSamples];
    Vec3 vUp;
    bool bRead = true;
    for (int i = 0; i < kTransitionSamples && bRead; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kTransitionSamples - 1);
        bRead = SUCCEEDED(pCamera->Interpolate(pFrom, pTo, t)) && SUCCEEDED(pFrame->GetEye(aEyes[i].Data())) &&
                (i > 0 || SUCCEEDED(pFrame->GetUp(vUp.Data())));
    }
    TransitionPlan plan;
    if (bRead) {
        LONG lWidth = 0, lHeight = 0;
        host.GetViewSize(&lWidth, &lHeight);
        RayContext c = {pView, pFrame.Get(), {lWidth / 2, lHeight / 2}};
        plan = PlanTransition(aEyes, DominantAxis(vUp), &SegmentBlocked, &c);
    }
    // The start pose as it was before the samples and the picks moved the camera.
    (void)pCamera->Interpolate(pFrom, pTo, 0.0f);
    *pvLift = plan.vLift;
    return plan.iKind;
}

HRESULT CTransitionController::LiftCamera(IHostCamera* pCamera, const Vec3& vOffset) {
    if (vOffset == Vec3()) return S_OK;
    const vantor::ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera);
    if (!pFrame) return E_FAIL;
    float m[16];
    const HRESULT hr = pFrame->GetMatrix(m);
    if (FAILED(hr)) return hr;
    // World offset into view space: the view axes are the matrix's columns.
    double d[3];
    double dLargest = 0.0;
    for (int k = 0; k < 3; ++k) {
        d[k] = static_cast<double>(vOffset.x) * m[k] + static_cast<double>(vOffset.y) * m[4 + k] + static_cast<double>(vOffset.z) * m[8 + k];
        dLargest = std::max(dLargest, std::fabs(d[k]));
    }
    // An arc near the float range can turn into view components beyond it: the
    // offset is shortened along its own direction until it fits. A matrix of NaN
    // or infinities moves nothing.
    if (!std::isfinite(dLargest)) return E_INVALIDARG;
    const double dShrink = dLargest > FLT_MAX ? FLT_MAX / dLargest : 1.0;
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = NarrowSaturated(d[k] * dShrink);
    return pCamera->Translate(v[0], v[1], v[2]);
}
