// Rubber band: the zoom rectangle drawn as a focus rectangle while it is dragged.
// Focus rectangles invert pixels, so drawing one again removes it.
#include <utility>

#include "object/Vantor.h"

void CVantor::DrawZoomAreaRect(HWND hWnd, LONG iTop, LONG iLeft, LONG iBottom, LONG iRight) {
    HDC hDC = GetDC(hWnd);
    // A drag toward the upper left gives the same rectangle as its mirror.
    RECT rc = {iLeft, iTop, iRight, iBottom};
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
    (void)DrawFocusRect(hDC, &rc);
    (void)ReleaseDC(hWnd, hDC);
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomArea(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY, LONG iNewX,
                                            LONG iNewY) {
    VANTOR_RECORD(kRec_IVantor_ZoomArea, RecWindow{hWnd}, iOrigX, iOrigY, iPrevX, iPrevY, iNewX, iNewY);
    StopGestureMotion();
    if (!hWnd) return E_FAIL;
    if (iNewX == iPrevX && iNewY == iPrevY) return S_OK;
    // Remove the previous rectangle (empty at the first call of a drag).
    DrawZoomAreaRect(hWnd, iOrigY, iOrigX, iPrevY, iPrevX);
    // Kept so that every rendered frame can draw it again.
    m_rubberBand.hWnd = hWnd;
    m_rubberBand.bShown = 1;
    m_rubberBand.iOrigY = iOrigY;
    m_rubberBand.iNewY = iNewY;
    m_rubberBand.iOrigX = iOrigX;
    m_rubberBand.iNewX = iNewX;
    DrawZoomAreaRect(hWnd, iOrigY, iOrigX, iNewY, iNewX);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVantor::ZoomAreaErase(HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY) {
    VANTOR_RECORD(kRec_IVantor_ZoomAreaErase, RecWindow{hWnd}, iOrigX, iOrigY, iPrevX, iPrevY);
    // Cleared first: even a refused call stops the per-frame redraw.
    m_rubberBand.bShown = 0;
    if (!hWnd) return E_FAIL;
    DrawZoomAreaRect(hWnd, iOrigY, iOrigX, iPrevY, iPrevX);
    return S_OK;
}
