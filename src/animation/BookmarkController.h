// View bookmarks: the present view as text (animation/BookmarkText.h) and back.
// No state of its own: the pose is the host camera's, read and set through the
// camera-state access it is lent; an animated bookmark goes through the
// transitions. Going to a bookmark is read, checked and converted first
// (Prepare), then applied exactly or not at all (Apply), so that the object can
// open the gesture history's bracket between the two.
#pragma once

#include "animation/BookmarkText.h"
#include "animation/TransitionController.h"
#include "geometry/Vec3.h"
#include "object/CameraStateAccess.h"
#include "vantor/ComPtr.h"

class CBookmarkController {
public:
    // What Prepare read and the pose to set: the camera, its frame and state, the
    // state to return to, the orthographic camera when it is one.
    struct Move {
        vantor::ComPtr<IHostCamera> pCamera;
        vantor::ComPtr<IHostCameraFrame> pFrame;
        vantor::ComPtr<IHostCameraState> pLive;
        vantor::ComPtr<IHostCameraState> pSaved;
        vantor::ComPtr<IHostOrthoCamera> pOrtho;
        Vec3 vEye;
        Vec3 vTarget;
        float afUp[3] = {0.0f, 0.0f, 0.0f};
        float fHeight = 0.0f;
    };

    // The view as bookmark text into pszBookmark (cchBuffer >= 0 bytes with the NUL;
    // may be null while cchBuffer is too small), the length needed in *pcchRequired.
    // E_INVALIDARG when the buffer is too small, E_FAIL without a view or for a
    // camera whose pose is no bookmark.
    static HRESULT Get(ICameraStateAccess& host, LONG cchBuffer, char* pszBookmark, LONG* pcchRequired);
    // The move to a parsed bookmark on the bound view, converted to the host
    // camera's projection; nothing changes. E_FAIL without a view, camera, frame
    // or projection, E_INVALIDARG when the conversion overflows.
    static HRESULT Prepare(ICameraStateAccess& host, const BookmarkView& view, Move* pMove);
    // Sets the pose; animated when bAnimate and the transitions are on. A pose the
    // host does not take exactly is undone (E_INVALIDARG or the host's failure).
    static HRESULT Apply(ICameraStateAccess& host, CTransitionController& transition, Move& move, LONG bAnimate);
};
