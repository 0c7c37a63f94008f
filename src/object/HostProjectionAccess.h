// The projection access the object lends the pivot indicator for one call,
// over the bound host camera. Each operation fetches the camera's frame anew.
#pragma once

#include "object/CameraFrame.h"
#include "object/ProjectionAccess.h"
#include "vantor/ComPtr.h"
#include "vantor/host.h"

// Answers with the camera's target, or with its matrix, eye, aspect and projection number gathered
// into one ViewProjection. No host object is kept between calls, so each answer follows the camera
// as it then is. The camera pointer holds no reference and must stay valid for this object's
// lifetime.
class CHostProjectionAccess final : public IProjectionAccess {
public:
    explicit CHostProjectionAccess(IHostCamera* pCamera) noexcept : m_pCamera(pCamera) {}
    CHostProjectionAccess(const CHostProjectionAccess&) = delete;
    CHostProjectionAccess& operator=(const CHostProjectionAccess&) = delete;

    HRESULT GetTarget(Vec3* pv) override {
        const vantor::ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(m_pCamera);
        return pFrame && SUCCEEDED(pFrame->GetTarget(pv->Data())) ? S_OK : E_FAIL;
    }
    // A camera that answers both projections is perspective.
    HRESULT GetProjection(ViewProjection* p) override {
        const vantor::ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(m_pCamera);
        if (!pFrame) return E_FAIL;
        // A failure from here on can leave *p partly filled, so its contents count only on S_OK.
        if (FAILED(pFrame->GetMatrix(p->afMatrix)) || FAILED(pFrame->GetEye(p->vEye.Data()))) return E_FAIL;
        p->fAspect = 1.0f;
        // The negated test also catches NaN: a failed read, 0, -2 or NaN all give an aspect of 1.
        if (FAILED(pFrame->GetAspect(&p->fAspect)) || !(p->fAspect > 0.0f)) p->fAspect = 1.0f;
        vantor::ComPtr<IHostCameraState> pState;
        m_pCamera->GetState(&pState);
        if (!pState) return E_FAIL;
        vantor::ComPtr<IHostPerspectiveCamera> pPerspective;
        vantor::ComPtr<IHostOrthoCamera> pOrtho;
        float f = 0.0f;
        // A perspective interface whose field of view cannot be read falls through to the
        // orthographic question.
        if (SUCCEEDED(pState.As(pPerspective)) && pPerspective && SUCCEEDED(pPerspective->GetFieldOfView(&f))) {
            p->bPerspective = true;
        } else if (SUCCEEDED(pState.As(pOrtho)) && pOrtho && SUCCEEDED(pOrtho->GetHeight(&f))) {
            p->bPerspective = false;
        } else {
            return E_FAIL;
        }
        p->fFovOrHeight = f;
        return S_OK;
    }

private:
    IHostCamera* const m_pCamera;
};
