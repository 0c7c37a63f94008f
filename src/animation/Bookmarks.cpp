// View bookmarks: the present view as text (animation/BookmarkText.h) and back.
// The host's camera takes a pose and, when orthographic, a height; it cannot be
// given a field of view or another projection, so a bookmark of the other
// projection keeps the view height at the target: perspective to orthographic sets
// the height 2 d tan(fov / 2); orthographic to perspective moves the eye along
// the view line to the distance at which the host's field of view shows that height.
#include <cmath>

#include "animation/BookmarkText.h"
#include "geometry/Angles.h"
#include "object/Vantor.h"

namespace {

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
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(vOldEye.Data()));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(vOldTarget.Data()));
    if ((vTarget - vOldEye).SquaredLength() >= (vEye - vOldTarget).SquaredLength()) {
        VANTOR_RETURN_IF_FAILED(pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z));
        VANTOR_RETURN_IF_FAILED(pFrame->SetEye(vEye.x, vEye.y, vEye.z));
    } else {
        VANTOR_RETURN_IF_FAILED(pFrame->SetEye(vEye.x, vEye.y, vEye.z));
        VANTOR_RETURN_IF_FAILED(pFrame->SetTarget(vTarget.x, vTarget.y, vTarget.z));
    }
    return pFrame->SetUp(afUp[0], afUp[1], afUp[2]);
}

// Whether the host's camera has exactly this eye and target.
bool HoldsPose(IHostCameraFrame* pFrame, const Vec3& vEye, const Vec3& vTarget) {
    Vec3 e, t;
    return SUCCEEDED(pFrame->GetEye(e.Data())) && SUCCEEDED(pFrame->GetTarget(t.Data())) && e == vEye && t == vTarget;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::GetBookmark(LONG cchBuffer, char* pszBookmark, LONG* pcchRequired) {
    if (!pcchRequired) return E_POINTER;
    if (cchBuffer < 0) return E_INVALIDARG;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;
    BookmarkView view;
    VANTOR_RETURN_IF_FAILED(pFrame->GetEye(view.afEye));
    VANTOR_RETURN_IF_FAILED(pFrame->GetTarget(view.afTarget));
    VANTOR_RETURN_IF_FAILED(pFrame->GetUp(view.afUp));
    float fProjection = 0.0f;
    VANTOR_RETURN_IF_FAILED(ReadProjection(pCamera.Get(), &view.iProjection, &fProjection));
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

HRESULT STDMETHODCALLTYPE CVantor::GoToBookmark(const char* pszBookmark, LONG bAnimate) {
    VANTOR_RECORD(kRec_IVantor4_GoToBookmark, RecStr{pszBookmark}, bAnimate);
    if (!pszBookmark) return E_POINTER;
    BookmarkView view;
    if (!ParseBookmark(pszBookmark, &view, nullptr)) return E_INVALIDARG;
    if (!m_pHostView) return E_FAIL;
    ComPtr<IHostCamera> pCamera;
    m_pHostView->GetCamera(&pCamera);
    if (!pCamera) return E_FAIL;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera.Get());
    if (!pFrame) return E_FAIL;
    int iProjection = kBookmarkPerspective;
    float fProjection = 0.0f;
    VANTOR_RETURN_IF_FAILED(ReadProjection(pCamera.Get(), &iProjection, &fProjection));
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
        if (!AllFinite(vEye.x, vEye.y, vEye.z)) return E_INVALIDARG;
    }
    float fHeight = view.fHeight;
    if (iProjection == kBookmarkOrthographic && view.iProjection == kBookmarkPerspective) {
        fHeight = ToFloat(2.0 * view.fDistance * std::tan(view.fFieldOfView * kHalfAngleRadiansPerDegree));
        if (!std::isfinite(fHeight) || !(fHeight > 0.0f)) return E_INVALIDARG;
    }

    // The state to return to when the host does not take the view as it is sent:
    // taken before anything changes, so that a refused bookmark changes nothing.
    ComPtr<IHostCameraState> pLive, pSaved;
    pCamera->GetState(&pLive);
    if (!pLive) return E_FAIL;
    pLive->Clone(&pSaved);
    if (!pSaved) return E_FAIL;
    ComPtr<IHostOrthoCamera> pOrtho;
    if (iProjection == kBookmarkOrthographic && (FAILED(pLive.As(pOrtho)) || !pOrtho)) return E_FAIL;

    CGestureHistoryScope history(*this);
    const bool bAnimated = bAnimate && m_animation.bEnabled;
    if (bAnimated) VANTOR_RETURN_IF_FAILED(InterpolateCameraSetup());
    // A host may move an eye it finds too close to the target at that magnitude, or
    // refuse a pose half way: the view is applied exactly or not at all. A second
    // pass settles a pose whose first step met the other point's old place.
    HRESULT hr = ApplyPose(pFrame.Get(), vEye, vTarget, view.afUp);
    if (SUCCEEDED(hr) && !HoldsPose(pFrame.Get(), vEye, vTarget)) hr = ApplyPose(pFrame.Get(), vEye, vTarget, view.afUp);
    if (SUCCEEDED(hr) && !HoldsPose(pFrame.Get(), vEye, vTarget)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr) && pOrtho) {
        float fHeld = 0.0f;
        hr = pOrtho->SetHeight(fHeight);
        if (SUCCEEDED(hr)) hr = pOrtho->GetHeight(&fHeld);
        if (SUCCEEDED(hr) && fHeld != fHeight) hr = E_INVALIDARG;
    }
    if (FAILED(hr)) {
        (void)pLive->CopyFrom(pSaved.Get());
        if (bAnimated) m_animation.pSavedCamera.Reset();
        return hr;
    }
    if (bAnimated) return InterpolateCamera();
    return m_pHostView->Redraw(HOST_REDRAW_IMMEDIATE);
}
