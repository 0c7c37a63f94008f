// Drawing over the host's window between its frames, as the rubber band is
// drawn: the object draws through the platform's window calls
// (object/HostWindowOverlay.h); a controller's tests log the rectangles.
#pragma once

#include "vantor/com.h"

class IWindowOverlay {
public:
    // Inverts the outline of rc (left <= right, top <= bottom) in the pixels of
    // hWnd, so that drawing it again removes it.
    virtual void InvertFocusRect(HWND hWnd, const RECT& rc) = 0;

protected:
    ~IWindowOverlay() = default;
};
