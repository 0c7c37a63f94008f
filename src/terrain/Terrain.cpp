// INavTerrain::Update: how far the eye must rise or sink to stay at the wanted
// height above the ground, optionally turning the up vector to the ground normal.
#include "object/Vantor.h"

namespace {

// View-space ray: down the screen, slightly right and back toward the viewer;
// not normalised.
const float kDownRay[3] = {0.02f, -0.98f, 0.02f};

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::Update(LONG x, LONG y, float* pHeightAdjust) {
    VANTOR_RECORD(kRec_INavTerrain_Update, x, y, RecOut{pHeightAdjust});
    if (!pHeightAdjust || !m_pHostView) return E_FAIL;

    float ray[3] = {kDownRay[0], kDownRay[1], kDownRay[2]};
    float point[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float fGround = 0.0f;
    const HRESULT hr = RayIntersect(x, y, ray, point, normal, &fGround);
    if (FAILED(hr)) {
        // Nothing below: a client that ignores the result does not move the eye.
        *pHeightAdjust = 0.0f;
        return hr;
    }
    // Positive: the eye is too low and is to rise by this much.
    *pHeightAdjust = m_walk.fAboveHeight - fGround;
    if (!m_walk.bFollowNormalEnabled) return hr;

    ComPtr<IHostCamera> camera;
    if (FAILED(m_pHostView->GetCamera(&camera)) || !camera) return E_FAIL;
    ComPtr<IHostCameraFrame> frame;
    if (FAILED(ReadCameraFrame(camera.Get(), &frame))) return E_FAIL;

    float up[3] = {0.0f, 0.0f, 0.0f};
    frame->GetUp(up);
    // The negated normal becomes the up vector only when its world y keeps the
    // sign of the current up vector's y; a y of 0 on either side changes nothing.
    if ((up[1] > 0.0f && normal[1] < 0.0f) || (up[1] < 0.0f && normal[1] > 0.0f)) {
        frame->SetUp(-normal[0], -normal[1], -normal[2]);
    }
    return hr;
}
