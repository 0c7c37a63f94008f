// The camera access the object lends a controller for one method call: the
// bound host camera, its state and frame objects fetched on first need and
// held until the call ends, and the scene size the object keeps between calls.
#pragma once

#include "object/CameraAccess.h"
#include "object/CameraFrame.h"
#include "vantor/ComPtr.h"
#include "vantor/host.h"
#include "vantor/vantor.h"

class CHostCameraAccess final : public ICameraAccess {
public:
    // pCamera: the bound camera (not null). pUtils: the object's own queries,
    // whose GetBBoxData fills *pfSceneSize while it is negative (unknown).
    CHostCameraAccess(IHostCamera* pCamera, INavUtils* pUtils, float* pfSceneSize) noexcept
        : m_pCamera(pCamera), m_pUtils(pUtils), m_pfSceneSize(pfSceneSize) {}
    CHostCameraAccess(const CHostCameraAccess&) = delete;
    CHostCameraAccess& operator=(const CHostCameraAccess&) = delete;

    bool Orthographic() override {
        if (!m_bAsked) {
            m_bAsked = true;
            if (AskState()) {
                vantor::ComPtr<IHostOrthoCamera> pOrtho;
                (void)m_pState.As(pOrtho);
                m_pOrtho.Swap(pOrtho);
            }
        }
        return static_cast<bool>(m_pOrtho);
    }
    // Its own question of the state: a caller that asks this first and finds a
    // perspective camera never asks the host for the orthographic interface.
    bool Perspective() override {
        if (!m_bPerspAsked) {
            m_bPerspAsked = true;
            if (AskState()) (void)m_pState.As(m_pPersp);
        }
        return static_cast<bool>(m_pPersp);
    }
    void ReleaseProjection() override {
        m_pOrtho = nullptr;
        m_pPersp = nullptr;
        m_bPerspAsked = m_bAsked = false;
    }
    HRESULT GetFieldOfView(float* pfDegrees) override { return Perspective() ? m_pPersp->GetFieldOfView(pfDegrees) : E_FAIL; }
    HRESULT GetDistance(float* pfDistance) override { return m_pCamera->GetDistance(pfDistance); }
    HRESULT SetDistance(float fDistance) override { return m_pCamera->SetDistance(fDistance); }
    HRESULT GetHeight(float* pfHeight) override { return Orthographic() ? m_pOrtho->GetHeight(pfHeight) : E_FAIL; }
    HRESULT SetHeight(float fHeight) override { return Orthographic() ? m_pOrtho->SetHeight(fHeight) : E_FAIL; }
    float SceneSize() override {
        if (*m_pfSceneSize < 0.0f) (void)m_pUtils->GetBBoxData(nullptr, m_pfSceneSize);
        return *m_pfSceneSize;
    }
    HRESULT GetEye(Vec3* pv) override { return WithFrame([&] { return m_pFrame->GetEye(pv->Data()); }); }
    HRESULT GetTarget(Vec3* pv) override { return WithFrame([&] { return m_pFrame->GetTarget(pv->Data()); }); }
    HRESULT GetUp(Vec3* pv) override { return WithFrame([&] { return m_pFrame->GetUp(pv->Data()); }); }
    HRESULT SetEye(const Vec3& v) override { return WithFrame([&] { return m_pFrame->SetEye(v.x, v.y, v.z); }); }
    HRESULT SetUp(const Vec3& v) override { return WithFrame([&] { return m_pFrame->SetUp(v.x, v.y, v.z); }); }
    void ReadState() override { (void)AskState(); }
    HRESULT ReadFrame() override {
        FetchFrame();
        return m_hrFrame;
    }
    HRESULT ReadFrameAgain() override {
        // The old frame is held until the new one is in.
        vantor::ComPtr<IHostCameraFrame> pOld;
        pOld.Swap(m_pFrame);
        m_bFrameAsked = true;
        m_hrFrame = ReadCameraFrame(m_pCamera, &m_pFrame);
        return m_hrFrame;
    }
    HRESULT SetTarget(const Vec3& v) override { return WithFrame([&] { return m_pFrame->SetTarget(v.x, v.y, v.z); }); }
    HRESULT GetAspect(float* pfAspect) override { return WithFrame([&] { return m_pFrame->GetAspect(pfAspect); }); }
    HRESULT Translate(float fX, float fY, float fZ) override { return m_pCamera->Translate(fX, fY, fZ); }
    HRESULT GetSceneCentre(Vec3* pv) override { return m_pUtils->GetBBoxData(pv->Data(), nullptr); }
    HRESULT GetMatrix(float* pm16) override { return WithFrame([&] { return m_pFrame->GetMatrix(pm16); }); }
    HRESULT GetSceneBox(Vec3* pvCentre, float* pfDiagonal) override { return m_pUtils->GetBBoxData(pvCentre->Data(), pfDiagonal); }
    void ReadViewSize(ViewSize* pSize) override {
        float f = 0.0f;
        if (SUCCEEDED(m_pCamera->GetDistance(&f))) pSize->fDistance = f;
        vantor::ComPtr<IHostCameraState> pState;
        m_pCamera->GetState(&pState);
        vantor::ComPtr<IHostPerspectiveCamera> pPerspective;
        vantor::ComPtr<IHostOrthoCamera> pOrtho;
        if (pState && SUCCEEDED(pState.As(pPerspective)) && pPerspective) {
            pSize->eProjection = ViewSize::Projection::Perspective;
            if (SUCCEEDED(pPerspective->GetFieldOfView(&f))) pSize->fFieldOfView = f;
        } else if (pState && SUCCEEDED(pState.As(pOrtho)) && pOrtho) {
            pSize->eProjection = ViewSize::Projection::Orthographic;
            if (SUCCEEDED(pOrtho->GetHeight(&f))) pSize->fHeight = f;
        }
        const vantor::ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(m_pCamera);
        if (pFrame && SUCCEEDED(pFrame->GetAspect(&f))) pSize->fAspect = f;
    }
    HRESULT RotateAboutTarget(float x, float y, float z, float fDegrees) override {
        return m_pCamera->RotateAboutTarget(x, y, z, fDegrees);
    }
    HRESULT RotateAboutEye(float x, float y, float z, float fDegrees) override { return m_pCamera->RotateAboutEye(x, y, z, fDegrees); }
    HRESULT Roll(float fDegrees) override { return m_pCamera->Roll(fDegrees); }
    HRESULT SetTargetDistance(float fDistance) override { return m_pCamera->SetTargetDistance(fDistance); }
    HRESULT GetViewDirection(Vec3* pv) override { return m_pCamera->GetViewDirection(pv->Data()); }
    HRESULT FitSphere(const Vec3& vCenter, float fRadius) override {
        return m_pCamera->FitSphere(vCenter.x, vCenter.y, vCenter.z, fRadius);
    }
    HRESULT GetScreenExtents(float* pExt) override { return m_pUtils->GetScreenExtents(pExt); }
    HRESULT ViewToWorld(Vec3* pv) override { return m_pUtils->RotateVectorAboutViewMatrix(pv->Data(), pv->Data()); }
    void ReleaseState() override {
        if (!m_bStateAsked) return;
        ReleaseProjection();
        m_pState = nullptr;
        m_bStateAsked = false;
    }
    HRESULT FetchSceneSize(float* pfSize) override {
        if (!(*m_pfSceneSize >= 0.0f)) {
            float f = 0.0f;
            const HRESULT hr = m_pUtils->GetBBoxData(nullptr, &f);
            if (FAILED(hr)) return hr;
            *m_pfSceneSize = f;
        }
        *pfSize = *m_pfSceneSize;
        return S_OK;
    }

private:
    // The camera's state, asked of the host once; false when there is none.
    bool AskState() {
        if (!m_bStateAsked) {
            m_bStateAsked = true;
            // Into a local: the host is never handed the address of the access
            // itself, which the compiler can then keep out of memory.
            vantor::ComPtr<IHostCameraState> pState;
            m_pCamera->GetState(&pState);
            m_pState.Swap(pState);
        }
        return static_cast<bool>(m_pState);
    }
    // The frame, asked of the host once; its failure stands for every frame operation.
    void FetchFrame() {
        if (!m_bFrameAsked) {
            m_bFrameAsked = true;
            m_hrFrame = ReadCameraFrame(m_pCamera, &m_pFrame);
        }
    }
    template <class F>
    HRESULT WithFrame(F f) {
        FetchFrame();
        return FAILED(m_hrFrame) ? m_hrFrame : f();
    }

    IHostCamera* const m_pCamera;
    INavUtils* const m_pUtils;
    float* const m_pfSceneSize;
    bool m_bStateAsked = false;
    bool m_bAsked = false;
    vantor::ComPtr<IHostCameraState> m_pState;
    vantor::ComPtr<IHostOrthoCamera> m_pOrtho;  // after m_pState: released first
    bool m_bPerspAsked = false;
    vantor::ComPtr<IHostPerspectiveCamera> m_pPersp;
    bool m_bFrameAsked = false;
    HRESULT m_hrFrame = E_FAIL;
    vantor::ComPtr<IHostCameraFrame> m_pFrame;
};
