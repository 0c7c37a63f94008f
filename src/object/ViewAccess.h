// The host view as a controller sees it beyond its camera: picks at its pixels,
// its window's size and the host's own part in a zoom to window, the ray picks
// of collision and terrain following, and the up vector of the view's camera. The object
// implements it over the bound view and viewport (object/HostViewAccess.h); a
// controller's tests give it a view in memory. Results are the host's.
#pragma once

#include "geometry/Vec3.h"
#include "vantor/com.h"

class IViewAccess {
public:
    // The surface point under pixel (x, y) and its normal, world coordinates.
    virtual HRESULT Pick(LONG x, LONG y, Vec3* pvPoint, Vec3* pvNormal) = 0;
    // The window's size in pixels; E_FAIL, nothing written, without a viewport.
    virtual HRESULT GetWindowSize(LONG* plWidth, LONG* plHeight) = 0;
    // Tells the host the rectangle (view fractions) a zoom to window goes to, so
    // that it can choose the point; E_FAIL without a viewport.
    virtual HRESULT PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) = 0;
    // The last frame's duration, seconds (the host's two frame times summed);
    // E_FAIL, nothing written, without a viewport.
    virtual HRESULT GetFrameTime(double* pdSeconds) = 0;
    // Walk, collision and terrain. True when the host has a viewport.
    virtual bool HasViewport() = 0;
    // The pick from pixel (x, y) along the view-space ray vRay (the object's
    // INavUtils::RayIntersect): the point hit, its normal and its distance from
    // the eye; on a miss the host's result with the distance 0.
    virtual HRESULT RayIntersect(LONG x, LONG y, const Vec3& vRay, Vec3* pvPoint, Vec3* pvNormal, float* pfDistance) = 0;
    // The frame of the camera the view reports now (not the bound camera),
    // asked of the host once per access: E_FAIL when there is none. Its up
    // vector is read and set through it; each is the host's result.
    virtual HRESULT OpenViewCameraFrame() = 0;
    virtual HRESULT GetViewCameraUp(Vec3* pv) = 0;
    virtual HRESULT SetViewCameraUp(const Vec3& v) = 0;
    // The orbit point. The target of the view camera's frame (OpenViewCameraFrame's
    // failure without one); what the host writes on a failed read stays.
    virtual HRESULT GetViewCameraTarget(Vec3* pv) = 0;

protected:
    ~IViewAccess() = default;
};
