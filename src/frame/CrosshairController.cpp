// The crosshair: each arm runs from kArmInner to kArmOuter away from the
// centre (view units), leaving the centre itself open.
#include "frame/CrosshairController.h"

#include "frame/OverlayLook.h"

namespace {

constexpr LONG kCrosshairArms = 4;
constexpr float kArmInner = 0.005f;
constexpr float kArmOuter = 0.02f;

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

}  // namespace

HRESULT CCrosshairController::SetEnabled(IOverlayAccess& overlay, LONG bEnabled) {
    const BOOL bWasEnabled = m_bEnabled;
    m_bEnabled = bEnabled;
    if (bEnabled && !m_bCreated) {
        const HRESULT hr = Create(overlay);
        if (FAILED(hr)) {
            // Memory running out leaves the object as it was.
            if (hr == E_OUTOFMEMORY) m_bEnabled = bWasEnabled;
            return hr;
        }
        m_bCreated = true;
    }
    // Disabling hides the elements; they are deleted only at final release.
    if (m_bCreated) {
        const HRESULT hr = overlay.OpenOverlay();
        if (FAILED(hr)) return hr;
        for (LONG i = 0; i < m_aElements.GetCount(); ++i) (void)overlay.SetElementVisible(m_aElements[i], m_bEnabled);
    }
    return S_OK;
}

HRESULT CCrosshairController::Create(IOverlayAccess& overlay) {
    const HRESULT hr = overlay.OpenGraphics();
    if (FAILED(hr)) return hr;

    // One point buffer for all arms: the host copies the points in CreateElement.
    float aPoints[4];
    const HostOverlayElementDesc desc = {HOST_OVERLAY_KIND_LINES, 0, 2, 2, aPoints, {0, 0, 0}};
    for (LONG i = 0; i < kCrosshairArms; ++i) {
        FillArm(i, m_fViewAspect, aPoints);
        DWORD dwElement = 0;
        // An arm the host refuses is left out.
        if (FAILED(overlay.CreateElement(desc, &dwElement))) continue;
        if (FAILED(m_aElements.Add(dwElement))) {
            // Out of memory: take back what was made, so a later enable starts clean.
            (void)overlay.DeleteElement(dwElement);
            for (LONG j = 0; j < m_aElements.GetCount(); ++j) (void)overlay.DeleteElement(m_aElements[j]);
            m_aElements.RemoveAll();
            return E_OUTOFMEMORY;
        }
    }

    const overlaylook::Rgb color = overlaylook::ColorOf(m_dwColor);
    const float fWidth = static_cast<float>(m_iLineWidth);
    const float aCentre[2] = {0.5f, 0.5f};
    for (LONG i = 0; i < m_aElements.GetCount(); ++i) {
        const DWORD dwElement = m_aElements[i];
        (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR, 3, color.f);
        (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR2, 3, color.f);
        (void)overlay.SetElementFloat(dwElement, HOST_OVERLAY_ATTR_LINE_WIDTH, fWidth);
        (void)overlay.SetElementVisible(dwElement, 1);
        (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_POSITION, 2, aCentre);
    }
    return S_OK;
}

HRESULT CCrosshairController::Update(IOverlayAccess& overlay) {
    const HRESULT hr = overlay.OpenGraphics();
    if (FAILED(hr)) return hr;

    // Position as fractions of the view size; scale from the aspect (height / width).
    const float aPos[2] = {static_cast<float>(m_iPosX) / static_cast<float>(m_iViewWidth),
                           static_cast<float>(m_iPosY) / static_cast<float>(m_iViewHeight)};
    const float a = m_fViewAspect;
    float aScale[2] = {0.0f, 0.0f};
    if (a > 1.0f) {
        aScale[0] = a;
        aScale[1] = 1.0f;
    } else if (a != 0.0f) {
        aScale[0] = 1.0f;
        aScale[1] = 1.0f / a;
    }
    const overlaylook::Rgb color = overlaylook::ColorOf(m_dwColor);
    const float fWidth = static_cast<float>(m_iLineWidth);
    for (LONG i = 0; i < m_aElements.GetCount(); ++i) {
        const DWORD dwElement = m_aElements[i];
        overlaylook::SetPlacedLook(overlay, dwElement, aScale, aPos, color, fWidth);
    }
    return S_OK;
}

void CCrosshairController::SetColor(IOverlayAccess& overlay, COLORREF dwColor) {
    m_dwColor = dwColor;
    if (m_bCreated) (void)Update(overlay);
}

void CCrosshairController::SetLineWidth(IOverlayAccess& overlay, INT iLineWidth) {
    m_iLineWidth = iLineWidth;
    if (m_bCreated) (void)Update(overlay);
}

void CCrosshairController::SetPos(IOverlayAccess& overlay, IViewAccess& view, LONG x, LONG y) {
    m_iPosX = x;
    m_iPosY = y;
    LONG lWidth = m_iViewWidth, lHeight = m_iViewHeight;
    // Without a viewport nothing is written and the last good size stays.
    (void)view.GetWindowSize(&lWidth, &lHeight);
    if (lWidth != 0 && lHeight != 0) {
        m_iViewWidth = lWidth;
        m_iViewHeight = lHeight;
        m_fViewAspect = static_cast<float>(m_iViewHeight) / static_cast<float>(m_iViewWidth);
    }
    if (m_bCreated) (void)Update(overlay);
}

void CCrosshairController::Delete(IOverlayAccess& overlay) {
    if (FAILED(overlay.OpenGraphics())) return;
    for (LONG i = 0; i < m_aElements.GetCount(); ++i) (void)overlay.DeleteElement(m_aElements[i]);
    m_aElements.RemoveAll();
    m_bCreated = false;
}
