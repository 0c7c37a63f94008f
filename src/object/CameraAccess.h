// The host camera as a navigation controller sees it: the few operations a
// controller needs, in the host's units. The object implements it over the
// bound host references for the length of one method call
// (object/HostCameraAccess.h); a controller's tests give it a camera in memory.
// Results are those of the host call behind each operation.
#pragma once

#include "geometry/Vec3.h"
#include "geometry/ViewExtents.h"
#include "vantor/com.h"

class ICameraAccess {
public:
    // True when the camera's projection is orthographic (a view height to read
    // and set); asked of the host once per access.
    virtual bool Orthographic() = 0;
    // Eye-to-target distance, world units.
    virtual HRESULT GetDistance(float* pfDistance) = 0;
    virtual HRESULT SetDistance(float fDistance) = 0;
    // Orthographic view height, world units; E_FAIL on a perspective camera.
    virtual HRESULT GetHeight(float* pfHeight) = 0;
    virtual HRESULT SetHeight(float fHeight) = 0;
    // The scene's box diagonal, world units; negative while the host has no bounds.
    virtual float SceneSize() = 0;
    // The camera's frame, fetched once per access (its failure is each
    // operation's result): eye, target and up vector, world coordinates.
    virtual HRESULT GetEye(Vec3* pv) = 0;
    virtual HRESULT GetTarget(Vec3* pv) = 0;
    virtual HRESULT GetUp(Vec3* pv) = 0;
    virtual HRESULT SetEye(const Vec3& v) = 0;
    virtual HRESULT SetUp(const Vec3& v) = 0;
    // Seek and zoom to window. The camera's state fetched now, as the first
    // question of its projection would (its failure: neither projection).
    virtual void ReadState() = 0;
    // The frame fetched now, as the first frame operation would: the host's
    // own result, E_FAIL when it gave no frame.
    virtual HRESULT ReadFrame() = 0;
    // The frame fetched again after a move (a host may answer with a new
    // object); the later frame operations use it.
    virtual HRESULT ReadFrameAgain() = 0;
    virtual HRESULT SetTarget(const Vec3& v) = 0;
    // The view's width over its height.
    virtual HRESULT GetAspect(float* pfAspect) = 0;
    // Moves eye and target together by a view-space offset (z points back), world units.
    virtual HRESULT Translate(float fX, float fY, float fZ) = 0;
    // True when the camera's projection is perspective, asked of the host once
    // per access (apart from Orthographic's question). Its field of view in
    // degrees; E_FAIL on a camera that is not perspective.
    virtual bool Perspective() = 0;
    virtual HRESULT GetFieldOfView(float* pfDegrees) = 0;
    // The projection's interfaces given back to the host now, before the
    // state and the frame; a later question asks again.
    virtual void ReleaseProjection() = 0;
    // The centre of the scene's box, world coordinates; nothing is written while
    // the host has no bounds.
    virtual HRESULT GetSceneCentre(Vec3* pv) = 0;
    // Pan and zoom to pixel. The frame's view matrix (m[4i + k] is world
    // component i of view axis k).
    virtual HRESULT GetMatrix(float* pm16) = 0;
    // The centre and the whole diagonal of the scene's box, read afresh;
    // nothing is written while the host has no bounds.
    virtual HRESULT GetSceneBox(Vec3* pvCentre, float* pfDiagonal) = 0;
    // The view's size at the target (geometry/ViewExtents.h), read in one
    // sequence with its own state and frame objects, released before it
    // returns: distance, projection, field of view or height, aspect; each
    // keeps its default when its host call fails.
    virtual void ReadViewSize(ViewSize* pSize) = 0;
    // Turns of fDegrees about the view-space axis (x, y, z) through the target
    // and through the eye, and a roll about the view direction.
    virtual HRESULT RotateAboutTarget(float x, float y, float z, float fDegrees) = 0;
    virtual HRESULT RotateAboutEye(float x, float y, float z, float fDegrees) = 0;
    virtual HRESULT Roll(float fDegrees) = 0;
    // The target moved along the view direction to fDistance from the eye.
    virtual HRESULT SetTargetDistance(float fDistance) = 0;
    // The unit view direction, world coordinates; what the host writes on failure stays.
    virtual HRESULT GetViewDirection(Vec3* pv) = 0;
    // The camera moved back or forth until the sphere fills the view.
    virtual HRESULT FitSphere(const Vec3& vCenter, float fRadius) = 0;
    // The object's own view queries: (-view width, view height, eye-to-target
    // distance) at the target (INavUtils::GetScreenExtents), and a view-space
    // vector turned into world space in place (RotateVectorAboutViewMatrix).
    virtual HRESULT GetScreenExtents(float* pExt) = 0;
    virtual HRESULT ViewToWorld(Vec3* pv) = 0;
    // Lets go of the state Orthographic asked for (the next Orthographic asks
    // the host again): a follow-up after every step sees the projection as it
    // is then, and holds the state no longer than its own step.
    virtual void ReleaseState() = 0;
    // The scene size with the host's failure, for a motion that cannot go on
    // without it: a size not known yet (not >= 0) is asked of the host again.
    virtual HRESULT FetchSceneSize(float* pfSize) = 0;

protected:
    ~ICameraAccess() = default;
};
