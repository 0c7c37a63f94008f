// The rubber band: the zoom rectangle drawn as a focus rectangle while it is
// dragged, and drawn again after every frame the host renders over it. Focus
// rectangles invert pixels, so drawing one again removes it.
#pragma once

#include "object/WindowOverlay.h"
#include "vantor/com.h"

class CRubberBandController {
public:
    // The drag from (iOrigX, iOrigY) moved from (iPrevX, iPrevY) to (iNewX, iNewY):
    // the previous rectangle is removed (empty at a drag's first call) and the new
    // one drawn and kept. E_FAIL without a window; a pointer that did not move draws nothing.
    HRESULT Drag(IWindowOverlay& overlay, HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY, LONG iNewX,
                 LONG iNewY);
    // Removes the rectangle to (iPrevX, iPrevY) and stops the redraw after each
    // frame, even when refused (E_FAIL without a window).
    HRESULT Erase(IWindowOverlay& overlay, HWND hWnd, LONG iOrigX, LONG iOrigY, LONG iPrevX, LONG iPrevY);
    // After a rendered frame: the band, while shown, drawn again over it.
    void Redraw(IWindowOverlay& overlay) const {
        if (m_bShown) Draw(overlay, m_hWnd, m_iOrigY, m_iOrigX, m_iNewY, m_iNewX);
    }
    bool Shown() const noexcept { return m_bShown; }

private:
    static void Draw(IWindowOverlay& overlay, HWND hWnd, LONG iTop, LONG iLeft, LONG iBottom, LONG iRight);

    HWND m_hWnd = nullptr;
    bool m_bShown = false;
    LONG m_iOrigY = 0;
    LONG m_iNewY = 0;
    LONG m_iOrigX = 0;
    LONG m_iNewX = 0;
};
