// Pivot indicator: two circles in the host overlay at the point an orbit,
// turntable, zoom to a pixel or inertia turns or zooms about. Created on the
// first motion shown, hidden by a timer (the frame clock's Advance) a moment
// after the last one, deleted at final release.
#include <cmath>

#include "geometry/Angles.h"
#include "object/Vantor.h"

namespace {

// The timer looks every kTickMs whether kHideDelayMs have passed since the last motion.
constexpr UINT kTickMs = 50;
constexpr DWORD kHideDelayMs = 400;
constexpr float kLineWidth = 2.0f;
// Outer circle (radius 1: half the size) and inner dot ring (radius 0.2), as unit shapes
// that the element's scale turns into view fractions.
constexpr int kOuterSegments = 24;
constexpr int kInnerSegments = 8;
constexpr float kInnerRadius = 0.2f;

void FillCircle(int nSegments, float fRadius, float* p) {
    for (int i = 0; i <= nSegments; ++i) {
        const double a = 2.0 * kPi * i / nSegments;
        p[2 * i] = static_cast<float>(fRadius * std::cos(a));
        p[2 * i + 1] = static_cast<float>(fRadius * std::sin(a));
    }
}

struct Rgb {
    float f[3];
};
Rgb ColorOf(COLORREF c) {
    const float k = 1.0f / 255.0f;
    return {{static_cast<float>(c & 0xFFu) * k, static_cast<float>((c >> 8) & 0xFFu) * k, static_cast<float>((c >> 16) & 0xFFu) * k}};
}

HRESULT GetOverlay(const ComPtr<IHostView>& pView, ComPtr<IHostOverlay>& pOverlay, ComPtr<IHostOverlayGraphics>& pGraphics) {
    if (!pView) return E_FAIL;
    VANTOR_RETURN_IF_FAILED(pView.As(pOverlay));
    const HRESULT hr = pOverlay->GetGraphics(pGraphics.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !pGraphics) {
        pGraphics.Reset();
        pOverlay.Reset();
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

// The world point p as fractions of the view (0 at left and top); false when it
// is behind the eye or the camera cannot be read.
bool ProjectToView(IHostCamera* pCamera, const Vec3& p, float* pfX, float* pfY) {
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(pCamera);
    if (!pFrame) return false;
    float m[16];
    Vec3 vEye;
    float fAspect = 1.0f;
    if (FAILED(pFrame->GetMatrix(m)) || FAILED(pFrame->GetEye(vEye.Data()))) return false;
    if (FAILED(pFrame->GetAspect(&fAspect)) || !(fAspect > 0.0f)) fAspect = 1.0f;
    ComPtr<IHostCameraState> pState;
    pCamera->GetState(&pState);
    if (!pState) return false;
    const Vec3 d = p - vEye;
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = static_cast<double>(d.x) * m[k] + static_cast<double>(d.y) * m[4 + k] + static_cast<double>(d.z) * m[8 + k];
    double dHalfHeight;  // half the view height at the point's depth, world units
    ComPtr<IHostPerspectiveCamera> pPerspective;
    ComPtr<IHostOrthoCamera> pOrtho;
    float f = 0.0f;
    if (SUCCEEDED(pState.As(pPerspective)) && pPerspective && SUCCEEDED(pPerspective->GetFieldOfView(&f))) {
        if (!(v[2] < 0.0)) return false;
        dHalfHeight = -v[2] * std::tan(f * kHalfAngleRadiansPerDegree);
    } else if (SUCCEEDED(pState.As(pOrtho)) && pOrtho && SUCCEEDED(pOrtho->GetHeight(&f))) {
        dHalfHeight = 0.5 * f;
    } else {
        return false;
    }
    if (!(dHalfHeight > 0.0)) return false;
    const double dX = 0.5 + 0.5 * v[0] / (dHalfHeight * fAspect);
    const double dY = 0.5 - 0.5 * v[1] / dHalfHeight;
    if (!std::isfinite(dX) || !std::isfinite(dY)) return false;
    *pfX = ToFloat(dX);
    *pfY = ToFloat(dY);
    return std::isfinite(*pfX) && std::isfinite(*pfY);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorEnabled, bEnabled);
    m_pivot.bEnabled = bEnabled ? 1 : 0;
    if (!m_pivot.bEnabled) HidePivotIndicator();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorEnabled(LONG* pEnabled) {
    if (!pEnabled) return E_POINTER;
    *pEnabled = m_pivot.bEnabled;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorColor(DWORD dwColorRef) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorColor, dwColorRef);
    m_pivot.dwColor = dwColorRef;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorColor(DWORD* pColorRef) {
    if (!pColorRef) return E_POINTER;
    *pColorRef = m_pivot.dwColor;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetPivotIndicatorSize(float fPixels) {
    VANTOR_RECORD(kRec_IVantor4_SetPivotIndicatorSize, fPixels);
    VANTOR_REQUIRE_FINITE(fPixels);
    if (!(fPixels > 0.0f)) return E_INVALIDARG;
    m_pivot.fSize = fPixels;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::GetPivotIndicatorSize(float* pPixels) {
    if (!pPixels) return E_POINTER;
    *pPixels = m_pivot.fSize;
    return S_OK;
}

void CVantor::ShowPivotIndicator(const Vec3& vPivot) {
    if (!m_pHostCamera || !AllFinite(vPivot.x, vPivot.y, vPivot.z)) return;
    float aPos[2];
    if (!ProjectToView(m_pHostCamera.Get(), vPivot, &aPos[0], &aPos[1])) {
        HidePivotIndicator();
        return;
    }
    ComPtr<IHostOverlay> pOverlay;
    ComPtr<IHostOverlayGraphics> pGraphics;
    if (FAILED(GetOverlay(m_pHostView, pOverlay, pGraphics))) return;
    if (!m_pivot.bCreated) {
        float aPoints[2 * (kOuterSegments + 1)];
        const struct {
            int nSegments;
            float fRadius;
        } shapes[2] = {{kOuterSegments, 1.0f}, {kInnerSegments, kInnerRadius}};
        for (const auto& shape : shapes) {
            FillCircle(shape.nSegments, shape.fRadius, aPoints);
            const HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, static_cast<DWORD>(shape.nSegments + 1), 2, aPoints, {0, 0, 0}};
            DWORD dwElement = 0;
            if (FAILED(pGraphics->CreateElement(&desc, &dwElement))) continue;  // a shape the host refuses is left out
            if (FAILED(m_pivot.aElements.Add(dwElement))) {
                (void)pGraphics->DeleteElement(dwElement);
                for (LONG j = 0; j < m_pivot.aElements.GetCount(); ++j) (void)pGraphics->DeleteElement(m_pivot.aElements[j]);
                m_pivot.aElements.RemoveAll();
                return;
            }
        }
        m_pivot.bCreated = true;
    }
    // Half the size in view fractions across and down.
    LONG lWidth = m_crosshair.iViewWidth, lHeight = m_crosshair.iViewHeight;
    if (m_pHostViewport) {
        LONG w = 0, h = 0;
        if (SUCCEEDED(m_pHostViewport->GetWindowSize(&w, &h)) && w > 0 && h > 0) {
            lWidth = w;
            lHeight = h;
        }
    }
    const float fHalf = 0.5f * m_pivot.fSize;
    const float aScale[2] = {fHalf / static_cast<float>(lWidth), fHalf / static_cast<float>(lHeight)};
    const Rgb color = ColorOf(m_pivot.dwColor);
    for (LONG i = 0; i < m_pivot.aElements.GetCount(); ++i) {
        const DWORD dwElement = m_pivot.aElements[i];
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_SCALE, 2, aScale);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_POSITION, 2, aPos);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR, 3, color.f);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR2, 3, color.f);
        (void)pGraphics->SetElementFloat(dwElement, HOST_OVERLAY_ATTR_LINE_WIDTH, kLineWidth);
        if (!m_pivot.bShown) (void)pOverlay->SetElementVisible(dwElement, 1);
    }
    m_pivot.bShown = m_pivot.aElements.GetCount() > 0;
    m_pivot.dwLastMotion = m_clock.NowMs();
    StartPivotTimer();
}

void CVantor::StartPivotTimer() {
    if (!m_pivot.bShown || m_pivot.uTimerId != 0 || m_clock.FrameDriven()) return;
    // A failed SetTimer gives 0: the marker then stays until the indicator is switched off.
    const UINT_PTR uId = SetTimer(nullptr, 0, kTickMs, PivotTimerProc);
    std::lock_guard<std::mutex> lock(g_mxVantorInstances);
    m_pivot.uTimerId = uId;
    m_pivot.timerThread = std::this_thread::get_id();
}

void CVantor::ShowPivotIndicatorAtTarget() {
    if (!m_pHostCamera) return;
    const ComPtr<IHostCameraFrame> pFrame = CameraFrameOf(m_pHostCamera.Get());
    Vec3 vTarget;
    if (pFrame && SUCCEEDED(pFrame->GetTarget(vTarget.Data()))) ShowPivotIndicator(vTarget);
}

void CVantor::HidePivotIndicator() {
    UINT_PTR uId = 0;
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        uId = m_pivot.uTimerId;
        m_pivot.uTimerId = 0;
    }
    if (uId != 0) KillTimer(nullptr, uId);
    if (!m_pivot.bShown) return;
    m_pivot.bShown = false;
    ComPtr<IHostOverlay> pOverlay;
    if (!m_pHostView || FAILED(m_pHostView.As(pOverlay))) return;
    for (LONG i = 0; i < m_pivot.aElements.GetCount(); ++i) (void)pOverlay->SetElementVisible(m_pivot.aElements[i], 0);
}

void CVantor::OnPivotTimer() {
    VANTOR_RECORD_TIMER();
    FadePivotIndicatorIfIdle();
}

void CVantor::FadePivotIndicatorIfIdle() {
    if (static_cast<DWORD>(m_clock.NowMs() - m_pivot.dwLastMotion) < kHideDelayMs) return;
    const bool bWasShown = m_pivot.bShown;
    HidePivotIndicator();
    // The marker leaves the picture with the next frame, which nothing else may ask for.
    if (bWasShown && m_pHostView) (void)m_pHostView->Redraw(0);
}

void CALLBACK CVantor::PivotTimerProc(HWND, UINT, UINT_PTR idEvent, DWORD) {
    if (idEvent == 0) return;
    ComPtr<IUnknown> pKeepAlive;
    CVantor* pOwner = nullptr;
    const std::thread::id thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(g_mxVantorInstances);
        for (LONG i = 0; i < g_aVantorInstances.GetCount(); ++i) {
            CVantor* p = g_aVantorInstances[i];
            if (p->m_pivot.uTimerId == idEvent && p->m_pivot.timerThread == thread) {
                pOwner = p;
                pKeepAlive = ComPtr<IUnknown>(p->GetControllingUnknown());
                break;
            }
        }
    }
    if (pOwner) pOwner->OnPivotTimer();
}

// Final release (after the timer is gone): the elements leave the overlay.
void CVantor::DeletePivotIndicator() {
    ComPtr<IHostOverlay> pOverlay;
    ComPtr<IHostOverlayGraphics> pGraphics;
    if (m_pivot.aElements.GetCount() > 0 && SUCCEEDED(GetOverlay(m_pHostView, pOverlay, pGraphics)))
        for (LONG i = 0; i < m_pivot.aElements.GetCount(); ++i) (void)pGraphics->DeleteElement(m_pivot.aElements[i]);
    m_pivot.aElements.RemoveAll();
    m_pivot.bCreated = false;
    m_pivot.bShown = false;
}
