// A camera as plain numbers for the controllers' own tests: it logs every
// operation with its arguments and fails reads or writes on request.
#pragma once

#include <string>
#include <vector>

#include "object/CameraAccess.h"

namespace motiontest {

class CMemoryCamera final : public ICameraAccess {
public:
    using Log = std::vector<std::string>;

    bool bOrtho = false;
    float fDistance = 30.0f;
    float fHeight = 8.0f;
    float fSceneSize = 7.0f;
    Vec3 vEye{0.0f, 0.0f, 30.0f}, vTarget, vUp{0.0f, 1.0f, 0.0f};
    HRESULT hrRead = S_OK;
    HRESULT hrWrite = S_OK;
    HRESULT hrSceneSize = S_OK;  // FetchSceneSize's failure
    Log log;

    bool Orthographic() override {
        log.push_back("Orthographic");
        return bOrtho;
    }
    HRESULT GetDistance(float* pf) override { return Read("GetDistance", fDistance, pf); }
    HRESULT SetDistance(float f) override { return Write("SetDistance " + std::to_string(f), fDistance, f); }
    HRESULT GetHeight(float* pf) override { return bOrtho ? Read("GetHeight", fHeight, pf) : E_FAIL; }
    HRESULT SetHeight(float f) override { return bOrtho ? Write("SetHeight " + std::to_string(f), fHeight, f) : E_FAIL; }
    float SceneSize() override {
        log.push_back("SceneSize");
        return fSceneSize;
    }
    HRESULT GetEye(Vec3* pv) override { return Read("GetEye", vEye, pv); }
    HRESULT GetTarget(Vec3* pv) override { return Read("GetTarget", vTarget, pv); }
    HRESULT GetUp(Vec3* pv) override { return Read("GetUp", vUp, pv); }
    HRESULT SetEye(const Vec3& v) override { return Write("SetEye", vEye, v); }
    HRESULT SetUp(const Vec3& v) override { return Write("SetUp", vUp, v); }
    void ReleaseState() override { log.push_back("ReleaseState"); }
    HRESULT FetchSceneSize(float* pf) override {
        log.push_back("FetchSceneSize");
        if (FAILED(hrSceneSize)) return hrSceneSize;
        *pf = fSceneSize;
        return S_OK;
    }

    // Seek and zoom to window: a perspective camera unless bOrtho, or neither
    // when bPerspective is off; Translate moves eye and target in the frame's
    // own axes (x right, y up, z back).
    bool bPerspective = true;
    float fFov = 45.0f;
    float fAspect = 1.0f;
    Vec3 vSceneCentre{1.0f, 2.0f, 3.0f};  // written while fSceneSize is not negative
    HRESULT hrFrame = S_OK;               // the result of ReadFrame and ReadFrameAgain
    HRESULT hrMove = S_OK;                // the result of Translate (nothing moves on failure)

    // The orbit and the standard poses: the turns are logged with their
    // arguments and kept (vTurnAxis, fTurnDegrees) but do not move the camera;
    // ViewToWorld applies afViewToWorld (rows: world x, y, z of the view axes).
    Vec3 vTurnAxis;
    float fTurnDegrees = 0.0f;
    float afExtents[3] = {-8.0f, 6.0f, 30.0f};
    float afViewToWorld[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 vFitCentre;
    float fFitRadius = 0.0f;

    void ReadState() override { log.push_back("ReadState"); }
    HRESULT ReadFrame() override {
        log.push_back("ReadFrame");
        return hrFrame;
    }
    HRESULT ReadFrameAgain() override {
        log.push_back("ReadFrameAgain");
        return hrFrame;
    }
    HRESULT SetTarget(const Vec3& v) override { return Write("SetTarget", vTarget, v); }
    HRESULT GetAspect(float* pf) override { return Read("GetAspect", fAspect, pf); }
    HRESULT Translate(float fX, float fY, float fZ) override {
        log.push_back("Translate " + std::to_string(fX) + " " + std::to_string(fY) + " " + std::to_string(fZ));
        if (FAILED(hrMove)) return hrMove;
        Vec3 vBack = vEye - vTarget;
        vBack.Normalize();
        Vec3 vRight = Cross(vUp, vBack);
        vRight.Normalize();
        const Vec3 vOffset = vRight * fX + Cross(vBack, vRight) * fY + vBack * fZ;
        vEye = vEye + vOffset;
        vTarget = vTarget + vOffset;
        return S_OK;
    }
    bool Perspective() override {
        log.push_back("Perspective");
        return bPerspective && !bOrtho;
    }
    void ReleaseProjection() override { log.push_back("ReleaseProjection"); }
    HRESULT GetFieldOfView(float* pf) override { return bPerspective && !bOrtho ? Read("GetFieldOfView", fFov, pf) : E_FAIL; }
    HRESULT GetSceneCentre(Vec3* pv) override {
        log.push_back("GetSceneCentre");
        if (fSceneSize < 0.0f) return E_FAIL;
        *pv = vSceneCentre;
        return S_OK;
    }
    HRESULT RotateAboutTarget(float x, float y, float z, float fDegrees) override {
        return Turn("RotateAboutTarget", Vec3(x, y, z), fDegrees);
    }
    HRESULT RotateAboutEye(float x, float y, float z, float fDegrees) override {
        return Turn("RotateAboutEye", Vec3(x, y, z), fDegrees);
    }
    HRESULT Roll(float fDegrees) override { return Turn("Roll", Vec3(), fDegrees); }
    // The target moved along the view direction (nothing when the eye is on it).
    HRESULT SetTargetDistance(float f) override {
        log.push_back("SetTargetDistance " + std::to_string(f));
        if (FAILED(hrWrite)) return hrWrite;
        Vec3 vDir = vTarget - vEye;
        if (vDir.SquaredLength() > 0.0) vTarget = vEye + vDir.Normalize() * f;
        return S_OK;
    }
    HRESULT GetViewDirection(Vec3* pv) override {
        log.push_back("GetViewDirection");
        if (FAILED(hrRead)) return hrRead;
        Vec3 vDir = vTarget - vEye;
        *pv = vDir.SquaredLength() > 0.0 ? vDir.Normalize() : vDir;
        return S_OK;
    }
    HRESULT FitSphere(const Vec3& vCentre, float fRadius) override {
        log.push_back("FitSphere " + std::to_string(fRadius));
        if (SUCCEEDED(hrWrite)) {
            vFitCentre = vCentre;
            fFitRadius = fRadius;
        }
        return hrWrite;
    }
    HRESULT GetScreenExtents(float* pExt) override {
        log.push_back("GetScreenExtents");
        if (FAILED(hrRead)) return hrRead;
        for (int i = 0; i < 3; ++i) pExt[i] = afExtents[i];
        return S_OK;
    }
    HRESULT ViewToWorld(Vec3* pv) override {
        log.push_back("ViewToWorld");
        if (FAILED(hrRead)) return hrRead;
        const float* m = afViewToWorld;
        *pv = Vec3(m[0] * pv->x + m[1] * pv->y + m[2] * pv->z, m[3] * pv->x + m[4] * pv->y + m[5] * pv->z,
                   m[6] * pv->x + m[7] * pv->y + m[8] * pv->z);
        return S_OK;
    }

    // Pan and zoom to pixel: the view matrix (identity: view axes are world
    // axes, as Translate's are for the default pose), the box's diagonal is the
    // scene size.
    float afMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    HRESULT GetMatrix(float* pm) override {
        log.push_back("GetMatrix");
        if (FAILED(hrRead)) return hrRead;
        for (int i = 0; i < 16; ++i) pm[i] = afMatrix[i];
        return S_OK;
    }
    HRESULT GetSceneBox(Vec3* pvCentre, float* pfDiagonal) override {
        log.push_back("GetSceneBox");
        if (fSceneSize < 0.0f) return E_FAIL;
        *pvCentre = vSceneCentre;
        *pfDiagonal = fSceneSize;
        return S_OK;
    }
    void ReadViewSize(ViewSize* pSize) override {
        log.push_back("ReadViewSize");
        if (FAILED(hrRead)) return;
        pSize->eProjection = bOrtho ? ViewSize::Projection::Orthographic
                                    : bPerspective ? ViewSize::Projection::Perspective : ViewSize::Projection::Unknown;
        pSize->fDistance = fDistance;
        if (pSize->eProjection == ViewSize::Projection::Perspective) pSize->fFieldOfView = fFov;
        if (bOrtho) pSize->fHeight = fHeight;
        pSize->fAspect = fAspect;
    }

private:
    static Vec3 Cross(const Vec3& a, const Vec3& b) {
        return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    HRESULT Turn(const char* name, const Vec3& vAxis, float fDegrees) {
        log.push_back(std::string(name) + " " + std::to_string(vAxis.x) + " " + std::to_string(vAxis.y) + " " +
                      std::to_string(vAxis.z) + " " + std::to_string(fDegrees));
        if (SUCCEEDED(hrWrite)) {
            vTurnAxis = vAxis;
            fTurnDegrees = fDegrees;
        }
        return hrWrite;
    }
    template <class T>
    HRESULT Read(const char* name, const T& value, T* p) {
        log.push_back(name);
        if (FAILED(hrRead)) return hrRead;
        *p = value;
        return S_OK;
    }
    template <class T>
    HRESULT Write(const std::string& entry, T& value, const T& v) {
        log.push_back(entry);
        if (SUCCEEDED(hrWrite)) value = v;
        return hrWrite;
    }
};

}  // namespace motiontest
