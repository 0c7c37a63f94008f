// The bare host work of component calls that more than one host's benchmark
// sets beside the call itself.
#pragma once

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

namespace bench {

// Alternating signs keep the reference camera where it started.
inline float Sign(int i) { return (i & 1) ? -1.0f : 1.0f; }

// What RayIntersect asks the host: camera and frame, the view matrix for the
// ray, aim, pick, aim back.
inline void BareRayIntersect(IHostView* view, const float* pAim, LONG x, LONG y) {
    using vantor::ComPtr;
    ComPtr<IHostCamera> cam;
    (void)view->GetCamera(&cam);
    ComPtr<IHostCameraFrame> fr;
    (void)cam->GetFrame(&fr);
    float target[3], eye[3];
    (void)fr->GetTarget(target);
    (void)fr->GetEye(eye);
    {
        ComPtr<IHostCamera> cam2;
        (void)view->GetCamera(&cam2);
        ComPtr<IHostCameraFrame> fr2;
        (void)cam2->GetFrame(&fr2);
        float m[16];
        (void)fr2->GetMatrix(m);
    }
    (void)fr->SetTarget(pAim[0], pAim[1], pAim[2]);
    const POINT pt = {x, y};
    float point[3], normal[3];
    (void)view->Pick(&pt, point, normal);
    (void)fr->SetTarget(target[0], target[1], target[2]);
}

// What Navigate(-Sign(i) * 0.005, 0) with collision detection (minimum distance 1)
// asks a host whose camera starts 10 units from its target: the distance, the
// collision ray forward or backward along pAimForward/pAimBackward from the view
// centre, the new distance, the projection query, the (zero) turn.
inline void BareNavigateWithCollision(IHostView* view, IHostCamera* cam, IHostViewport* vp, const float* pAimForward,
                                      const float* pAimBackward, int i) {
    using vantor::ComPtr;
    float d;
    (void)cam->GetDistance(&d);
    LONG w, h;
    (void)vp->GetWindowSize(&w, &h);
    BareRayIntersect(view, i & 1 ? pAimBackward : pAimForward, w / 2, h / 2);
    (void)cam->SetDistance(i & 1 ? 10.0f : 9.31f);
    {
        ComPtr<IHostCameraState> st;
        (void)cam->GetState(&st);
        ComPtr<IHostOrthoCamera> ortho;
        (void)st.As(ortho);
    }
    (void)cam->RotateAboutEye(0.0f, -0.0f, 0.0f, 0.0f);
}

}  // namespace bench
