// Rubber band: the zoom rectangle drawn as a focus rectangle while it is dragged.
#include "motion/RubberBandController.h"

#include <utility>

void CRubberBandController::Draw(IWindowOverlay& overlay, HWND hWnd, LONG iTop, LONG iLeft, LONG iBottom, LONG iRight) {
    // A drag toward the upper left gives the same rectangle as its mirror.
    RECT rc = {iLeft, iTop, iRight, iBottom};
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
    overlay.InvertFocusRect(hWnd, rc);
}

HRESULT CRubberBandController::Drag(IWindowOverlay& overlay, HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY,
                                    LONG iNewX, LONG iNewY) {
    if (!hWnd) return E_FAIL;
    if (iNewX == iPrevX && iNewY == iPrevY) return S_OK;
    Draw(overlay, hWnd, iOrigY, iOrigX, iPrevY, iPrevX);
    // Kept so that every rendered frame can draw it again.
    m_hWnd = hWnd;
    m_bShown = true;
    m_iOrigY = iOrigY;
    m_iNewY = iNewY;
    m_iOrigX = iOrigX;
    m_iNewX = iNewX;
    Draw(overlay, hWnd, iOrigY, iOrigX, iNewY, iNewX);
    return S_OK;
}

HRESULT CRubberBandController::Erase(IWindowOverlay& overlay, HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY) {
    // Cleared first: even a refused call stops the per-frame redraw.
    m_bShown = false;
    if (!hWnd) return E_FAIL;
    Draw(overlay, hWnd, iOrigY, iOrigX, iPrevY, iPrevX);
    return S_OK;
}
