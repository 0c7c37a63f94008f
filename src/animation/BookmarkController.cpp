// View bookmarks: the present view as text (animation/BookmarkText.h) and back.
// The host's camera takes a pose and, when orthographic, a height; it cannot be
// given a field of view or another projection, so a bookmark of the other
// projection keeps the view height at the target: perspective to orthographic sets
// the height 2 d tan(fov / 2); orthographic to perspective moves the eye along
// the view line to the distance at which the host's field of view shows that height.
#include "animation/BookmarkController.h"

#include <cmath>

#include "geometry/Angles.h"
#include "geometry/Narrow.h"
#include "object/CameraFrame.h"

// Propagates a host failure to the caller.
#define BOOKMARK_RETURN_IF_FAILED(expr)      \
    do {                                     \
        const HRESULT hr_ = (expr);          \
        if (FAILED(hr_)) return hr_;         \
    } while (0)

namespace {

using vantor::ComPtr;

// The camera's projection: perspective (field of view) or orthographic (height).
HRESULT ReadProjection(IHostCamera* pCamera, int* piProjection, float* pfValue) {
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return E_FAIL;
    ComPtr<IHostPerspectiveCamera> pPerspective;
    ComPtr<IHostOrthoCamera> pOrtho;
    if (SUCCEEDED(pState.As(pPerspective)) && pPerspective) {
        *piProjection = kBookmarkPerspective;
        return pPerspective->GetFieldOfView(pfValue);
    }
    if (SUCCEEDED(pState.As(pOrtho)) && pOrtho) {
        *piProjection = kBookmarkOrthographic;
        return pOrtho->GetHeight(pfValue);
    }
    return E_FAIL;
}

// Eye and target set in the order that never brings one onto the other's old
// place, then the up vector for the new view line.
HRESULT ApplyPose(IHostCameraFrame* pFrame, const Vec3& vEye, const Vec3& vTarget, const float* afUp) {
    Vec3 vOldEye, vOldTarget;
    BOOKMARK_RETURN_IF_FAILED(pFrame->GetEye(vOldEye.Data()));
    BOOKMARK_RETURN_IF_FAILED(pFrame->GetTarget(vOldTarget.Data()));
    if ((vTarget - vOldEye).SquaredLength() >= (vEye - vOldTarget).SquaredLength()) {
        BOOKMARK_RETURN_IF_FAILED(pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z));
        BOOKMARK_RETURN_IF_FAILED(pFrame->SetEye(vEye.x, vEye.y, vEye.z));
    } else {
        BOOKMARK_RETURN_IF_FAILED(pFrame->SetEye(vEye.x, vEye.y, vEye.z));
        BOOKMARK_RETURN_IF_FAILED(pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z));
    }
    return pFrame->SetUp(afUp[0], afUp[1], afUp[2]);
}

// Whether the host's camera has exactly this eye and target.
bool HoldsPose(IHostCameraFrame* pFrame, const Vec3& vEye, const Vec3& vTarget) {
    Vec3 e, t;
    return SUCCEEDED(pFrame->GetEye(e.Data())) && SUCCEEDED(pFrame->GetTarget(t.Data())) && e == vEye && t == vTarget;
}

}  // namespace

HRESULT CBookmarkController::Get(ICameraStateAccess& host, LONG cchBuffer, char* pszBookmark, LONG* pcchRequired) {
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;
    BookmarkView view;
    BOOKMARK_RETURN_IF_FAILED(pFrame->GetEye(view.afEye));
    BOOKMARK_RETURN_IF_FAILED(pFrame->GetTarget(view.afTarget));
    BOOKMARK_RETURN_IF_FAILED(pFrame->GetUp(view.afUp));
    float fProjection = 0.0f;
    BOOKMARK_RETURN_IF_FAILED(ReadProjection(pCamera.Get(), &view.iProjection, &fProjection));
    if (view.iProjection == kBookmarkPerspective) view.fFieldOfView = fProjection;
    else view.fHeight = fProjection;
    // From the pose itself, so that the text always agrees with it.
    const Vec3 d = Vec3::From(view.afTarget) - Vec3::From(view.afEye);
    view.fDistance = ToFloat(std::sqrt(d.SquaredLength()));
    // A camera the reader would refuse (a host reporting nonsense) gives no text.
    if (CheckBookmarkView(view)) return E_FAIL;
    const size_t n = FormatBookmark(view, nullptr, 0);
    *pcchRequired = static_cast<LONG>(n);
    if (static_cast<size_t>(cchBuffer) < n) return E_INVALIDARG;
    if (!pszBookmark) return E_POINTER;
    FormatBookmark(view, pszBookmark, static_cast<size_t>(cchBuffer));
    return S_OK;
}

HRESULT CBookmarkController::Prepare(ICameraStateAccess& host, const BookmarkView& view, Move* pMove) {
    Move& move = *pMove;
    IHostView* pHostView = host.View();
    if (!pHostView) return E_FAIL;
    pHostView->GetCamera(&move.pCamera);
    if (!move.pCamera) return E_FAIL;
    move.pFrame = CameraFrameOf(move.pCamera.Get());
    if (!move.pFrame) return E_FAIL;
    int iProjection = kBookmarkPerspective;
    float fProjection = 0.0f;
    BOOKMARK_RETURN_IF_FAILED(ReadProjection(move.pCamera.Get(), &iProjection, &fProjection));
    Vec3 vEye = Vec3::From(view.afEye);
    const Vec3 vTarget = Vec3::From(view.afTarget);
    if (iProjection == kBookmarkPerspective && view.iProjection == kBookmarkOrthographic) {
        // The distance at which the host's field of view shows the bookmark's height.
        const double dTan = std::tan(fProjection * kHalfAngleRadiansPerDegree);
        if (!(dTan > 0.0) || !std::isfinite(dTan)) return E_FAIL;
        const double dDistance = view.fHeight / (2.0 * dTan);
        const Vec3 vBack = vEye - vTarget;
        const double dScale = dDistance / std::sqrt(vBack.SquaredLength());
        vEye = Vec3(ToFloat(vTarget.x + vBack.x * dScale), ToFloat(vTarget.y + vBack.y * dScale), ToFloat(vTarget.z + vBack.z * dScale));
        if (!std::isfinite(vEye.x) || !std::isfinite(vEye.y) || !std::isfinite(vEye.z)) return E_INVALIDARG;
    }
    float fHeight = view.fHeight;
    if (iProjection == kBookmarkOrthographic && view.iProjection == kBookmarkPerspective) {
        fHeight = ToFloat(2.0 * view.fDistance * std::tan(view.fFieldOfView * kHalfAngleRadiansPerDegree));
        if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    }

    // The state to return to when the host does not take the view as it is sent:
    // taken before anything changes, so that a refused bookmark changes nothing.
    move.pCamera->GetState(&move.pLive);
    if (!move.pLive) return E_FAIL;
    move.pLive->Clone(&move.pSaved);
    if (!move.pSaved) return E_FAIL;
    if (iProjection == kBookmarkOrthographic && (FAILED(move.pLive.As(move.pOrtho)) || !move.pOrtho)) return E_FAIL;
    move.vEye = vEye;
    move.vTarget = vTarget;
    for (int k = 0; k < 3; ++k) move.afUp[k] = view.afUp[k];
    move.fHeight = fHeight;
    return S_OK;
}

HRESULT CBookmarkController::Apply(ICameraStateAccess& host, CTransitionController& transition, Move& move, LONG bAnimate) {
    const bool bAnimated = bAnimate && transition.Enabled();
    if (bAnimated) BOOKMARK_RETURN_IF_FAILED(transition.Setup(host));
    IHostCameraFrame* const pFrame = move.pFrame.Get();
    const Vec3& vEye = move.vEye;
    const Vec3& vTarget = move.vTarget;
    // A host may move an eye it finds too close to the target at that magnitude, or
    // refuse a pose half way: the view is applied exactly or not at all. A second
    // pass settles a pose whose first step met the other point's old place.
    HRESULT hr = ApplyPose(pFrame, vEye, vTarget, move.afUp);
    if (SUCCEEDED(hr) && !HoldsPose(pFrame, vEye, vTarget)) hr = ApplyPose(pFrame, vEye, vTarget, move.afUp);
    if (SUCCEEDED(hr) && !HoldsPose(pFrame, vEye, vTarget)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr) && move.pOrtho) {
        float fHeld = 0.0f;
        hr = move.pOrtho->SetHeight(move.fHeight);
        if (SUCCEEDED(hr)) hr = move.pOrtho->GetHeight(&fHeld);
        if (SUCCEEDED(hr) && fHeld != move.fHeight) hr = E_INVALIDARG;
    }
    if (FAILED(hr)) {
        (void)move.pLive->CopyFrom(move.pSaved.Get());
        if (bAnimated) transition.ForgetStart();
        return hr;
    }
    if (bAnimated) return transition.Finish(host);
    return host.Redraw(HOST_REDRAW_IMMEDIATE);
}
