// Crosshair: four line elements in the host overlay around a centre point,
// created on the first enable and kept (shown or hidden) until final release.
#include "object/Vantor.h"

namespace {

constexpr LONG kCrosshairArms = 4;
// Each arm runs from kArmInner to kArmOuter away from the centre (view units),
// leaving the centre itself open.
constexpr float kArmInner = 0.005f;
constexpr float kArmOuter = 0.02f;

struct Rgb {
    float f[3];
};

// COLORREF: red in the low byte, then green, then blue.
Rgb ColorOf(COLORREF dwColor) {
    const float k = 1.0f / 255.0f;
    return {{static_cast<float>(dwColor & 0xFFu) * k, static_cast<float>((dwColor >> 8) & 0xFFu) * k,
             static_cast<float>((dwColor >> 16) & 0xFFu) * k}};
}

// Arm i (0 to 3) as x0, y0, x1, y1 around the element's position; the
// horizontal arms are shortened by the view aspect a (height / width).
void FillArm(LONG i, float a, float* p) {
    switch (i) {
        case 0: p[0] = 0.0f; p[1] = -kArmOuter; p[2] = 0.0f; p[3] = -kArmInner; break;
        case 1: p[0] = 0.0f; p[1] = kArmInner; p[2] = 0.0f; p[3] = kArmOuter; break;
        case 2: p[0] = -kArmOuter * a; p[1] = 0.0f; p[2] = -kArmInner * a; p[3] = 0.0f; break;
        default: p[0] = kArmInner * a; p[1] = 0.0f; p[2] = kArmOuter * a; p[3] = 0.0f; break;
    }
}

// The overlay and its graphics interface, or the first failure.
HRESULT GetOverlay(const ComPtr<IHostView>& pView, ComPtr<IHostOverlay>& pOverlay, ComPtr<IHostOverlayGraphics>& pGraphics) {
    if (!pView) return E_FAIL;
    VANTOR_RETURN_IF_FAILED(pView.As(pOverlay));
    HRESULT hr = pOverlay->GetGraphics(pGraphics.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        pGraphics.Reset();
        pOverlay.Reset();
    }
    return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairsEnabled(LONG bEnabled) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairsEnabled, bEnabled);
    const BOOL bWasEnabled = m_crosshair.bEnabled;
    m_crosshair.bEnabled = bEnabled;
    if (bEnabled && !m_crosshair.bCreated) {
        const HRESULT hr = CreateCrosshair();
        if (FAILED(hr)) {
            // Memory running out leaves the object as it was.
            if (hr == E_OUTOFMEMORY) m_crosshair.bEnabled = bWasEnabled;
            return hr;
        }
        m_crosshair.bCreated = true;
    }
    // Disabling hides the elements; they are deleted only at final release.
    if (m_crosshair.bCreated) {
        if (!m_pHostView) return E_FAIL;
        ComPtr<IHostOverlay> pOverlay;
        VANTOR_RETURN_IF_FAILED(m_pHostView.As(pOverlay));
        for (LONG i = 0; i < m_crosshair.aElements.GetCount(); ++i)
            (void)pOverlay->SetElementVisible(m_crosshair.aElements[i], m_crosshair.bEnabled);
    }
    return S_OK;
}

HRESULT CVantor::CreateCrosshair() {
    ComPtr<IHostOverlay> pOverlay;
    ComPtr<IHostOverlayGraphics> pGraphics;
    VANTOR_RETURN_IF_FAILED(GetOverlay(m_pHostView, pOverlay, pGraphics));

    // One point buffer for all arms: the host copies the points in CreateElement.
    float aPoints[4];
    HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, 2, 2, aPoints, {0, 0, 0}};
    for (LONG i = 0; i < kCrosshairArms; ++i) {
        FillArm(i, m_crosshair.fViewAspect, aPoints);
        DWORD dwElement = 0;
        // An arm the host refuses is left out.
        if (FAILED(pGraphics->CreateElement(&desc, &dwElement))) continue;
        if (FAILED(m_crosshair.aElements.Add(dwElement))) {
            // Out of memory: take back what was made, so a later enable starts clean.
            (void)pGraphics->DeleteElement(dwElement);
            for (LONG j = 0; j < m_crosshair.aElements.GetCount(); ++j) (void)pGraphics->DeleteElement(m_crosshair.aElements[j]);
            m_crosshair.aElements.RemoveAll();
            return E_OUTOFMEMORY;
        }
    }

    const Rgb color = ColorOf(m_crosshair.dwColor);
    const float fWidth = static_cast<float>(m_crosshair.iLineWidth);
    const float aCentre[2] = {0.5f, 0.5f};
    for (LONG i = 0; i < m_crosshair.aElements.GetCount(); ++i) {
        const DWORD dwElement = m_crosshair.aElements[i];
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR, 3, color.f);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR2, 3, color.f);
        (void)pGraphics->SetElementFloat(dwElement, HOST_OVERLAY_ATTR_LINE_WIDTH, fWidth);
        (void)pOverlay->SetElementVisible(dwElement, 1);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_POSITION, 2, aCentre);
    }
    return S_OK;
}

HRESULT CVantor::UpdateCrosshair() {
    ComPtr<IHostOverlay> pOverlay;
    ComPtr<IHostOverlayGraphics> pGraphics;
    VANTOR_RETURN_IF_FAILED(GetOverlay(m_pHostView, pOverlay, pGraphics));

    // Position as fractions of the view size; scale from the aspect (height / width).
    const float aPos[2] = {static_cast<float>(m_crosshair.iPosX) / static_cast<float>(m_crosshair.iViewWidth),
                           static_cast<float>(m_crosshair.iPosY) / static_cast<float>(m_crosshair.iViewHeight)};
    const float a = m_crosshair.fViewAspect;
    float aScale[2] = {0.0f, 0.0f};
    if (a > 1.0f) {
        aScale[0] = a;
        aScale[1] = 1.0f;
    } else if (a != 0.0f) {
        aScale[0] = 1.0f;
        aScale[1] = 1.0f / a;
    }
    const Rgb color = ColorOf(m_crosshair.dwColor);
    const float fWidth = static_cast<float>(m_crosshair.iLineWidth);
    for (LONG i = 0; i < m_crosshair.aElements.GetCount(); ++i) {
        const DWORD dwElement = m_crosshair.aElements[i];
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_SCALE, 2, aScale);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_POSITION, 2, aPos);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR, 3, color.f);
        (void)pGraphics->SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR2, 3, color.f);
        (void)pGraphics->SetElementFloat(dwElement, HOST_OVERLAY_ATTR_LINE_WIDTH, fWidth);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairColor(DWORD dwColorRef) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairColor, dwColorRef);
    m_crosshair.dwColor = dwColorRef;
    if (m_crosshair.bCreated) (void)UpdateCrosshair();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairLineWidth(INT iLineWidth) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairLineWidth, iLineWidth);
    m_crosshair.iLineWidth = iLineWidth;
    if (m_crosshair.bCreated) (void)UpdateCrosshair();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::SetCrosshairPos(LONG x, LONG y) {
    VANTOR_RECORD(kRec_IVantor_SetCrosshairPos, x, y);
    m_crosshair.iPosX = x;
    m_crosshair.iPosY = y;
    if (m_pHostViewport) {
        LONG lWidth = m_crosshair.iViewWidth, lHeight = m_crosshair.iViewHeight;
        (void)m_pHostViewport->GetWindowSize(&lWidth, &lHeight);
        // A zero size (a minimised view) would divide by zero: keep the last good one.
        if (lWidth != 0 && lHeight != 0) {
            m_crosshair.iViewWidth = lWidth;
            m_crosshair.iViewHeight = lHeight;
            m_crosshair.fViewAspect = static_cast<float>(m_crosshair.iViewHeight) / static_cast<float>(m_crosshair.iViewWidth);
        }
    }
    if (m_crosshair.bCreated) (void)UpdateCrosshair();
    return S_OK;
}

// Final release: the elements leave the overlay when it can still be reached.
void CVantor::DeleteCrosshair() {
    ComPtr<IHostOverlay> pOverlay;
    ComPtr<IHostOverlayGraphics> pGraphics;
    if (FAILED(GetOverlay(m_pHostView, pOverlay, pGraphics))) return;
    for (LONG i = 0; i < m_crosshair.aElements.GetCount(); ++i) (void)pGraphics->DeleteElement(m_crosshair.aElements[i]);
    m_crosshair.aElements.RemoveAll();
    m_crosshair.bCreated = false;
}
