// A view as plain numbers for the controllers' own tests: picks answered by a
// function of the pixel, a window size, and a log of every operation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "object/ViewAccess.h"

namespace motiontest {

class CMemoryView final : public IViewAccess {
public:
    using Log = std::vector<std::string>;

    // The pick at a pixel; by default nothing is hit.
    std::function<HRESULT(LONG x, LONG y, Vec3* pvPoint, Vec3* pvNormal)> pick = [](LONG, LONG, Vec3*, Vec3*) {
        return E_FAIL;
    };
    bool bViewport = true;  // without one the window size and the host's preparation fail
    LONG lWidth = 200, lHeight = 100;
    HRESULT hrPrepare = S_OK;
    Log log;

    HRESULT Pick(LONG x, LONG y, Vec3* pvPoint, Vec3* pvNormal) override {
        log.push_back("Pick " + std::to_string(x) + " " + std::to_string(y));
        return pick(x, y, pvPoint, pvNormal);
    }
    HRESULT GetWindowSize(LONG* plWidth, LONG* plHeight) override {
        log.push_back("GetWindowSize");
        if (!bViewport) return E_FAIL;
        *plWidth = lWidth;
        *plHeight = lHeight;
        return S_OK;
    }
    HRESULT PrepareZoomWindow(float, float, float, float) override {
        log.push_back("PrepareZoomWindow");
        return bViewport ? hrPrepare : E_FAIL;
    }
    double dFrameSeconds = 0.05;
    HRESULT hrFrameTime = S_OK;
    HRESULT GetFrameTime(double* pdSeconds) override {
        log.push_back("GetFrameTime");
        if (!bViewport) return E_FAIL;
        if (SUCCEEDED(hrFrameTime)) *pdSeconds = dFrameSeconds;
        return hrFrameTime;
    }
    // The ray picks' answer (the distance to the hit and the surface normal
    // there), the rays picked along in order, and the view camera's up vector.
    HRESULT hrRayPick = S_OK;
    float fRayHit = 5.0f;
    Vec3 vRayNormal{0.0f, 0.0f, 1.0f};
    std::vector<Vec3> rays;
    HRESULT hrViewFrame = S_OK;
    Vec3 vViewUp{0.0f, 1.0f, 0.0f};
    bool HasViewport() override {
        log.push_back("HasViewport");
        return bViewport;
    }
    HRESULT RayIntersect(LONG x, LONG y, const Vec3& vRay, Vec3* pvPoint, Vec3* pvNormal, float* pfDistance) override {
        log.push_back("RayIntersect " + std::to_string(x) + " " + std::to_string(y));
        rays.push_back(vRay);
        if (FAILED(hrRayPick)) {
            *pfDistance = 0.0f;
            return hrRayPick;
        }
        *pvPoint = vRay;
        *pvNormal = vRayNormal;
        *pfDistance = fRayHit;
        return S_OK;
    }
    HRESULT OpenViewCameraFrame() override {
        log.push_back("OpenViewCameraFrame");
        return hrViewFrame;
    }
    HRESULT GetViewCameraUp(Vec3* pv) override {
        log.push_back("GetViewCameraUp");
        *pv = vViewUp;
        return S_OK;
    }
    HRESULT SetViewCameraUp(const Vec3& v) override {
        log.push_back("SetViewCameraUp");
        vViewUp = v;
        return S_OK;
    }
    // The view camera's target, read through its frame.
    Vec3 vViewTarget{1.0f, 2.0f, 3.0f};
    HRESULT GetViewCameraTarget(Vec3* pv) override {
        log.push_back("GetViewCameraTarget");
        if (FAILED(hrViewFrame)) return hrViewFrame;
        *pv = vViewTarget;
        return S_OK;
    }
    // How many picks were made.
    size_t Picks() const {
        size_t n = 0;
        for (const std::string& s : log) n += s.compare(0, 5, "Pick ") == 0;
        return n;
    }
};

}  // namespace motiontest
