// The window overlay over the platform's window calls: a device context for
// each rectangle, released before the call returns.
#pragma once

#include "object/WindowOverlay.h"

class CHostWindowOverlay final : public IWindowOverlay {
public:
    void InvertFocusRect(HWND hWnd, const RECT& rc) override {
        HDC hDC = GetDC(hWnd);
        (void)DrawFocusRect(hDC, &rc);
        (void)ReleaseDC(hWnd, hDC);
    }
};
