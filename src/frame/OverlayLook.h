// What the overlay drawings (the crosshair, the pivot indicator) give each of
// their elements: the host's colour as floats, and the attributes set on every
// redraw, in the order the host sees them.
#pragma once

#include "object/OverlayAccess.h"
#include "vantor/com.h"

namespace overlaylook {

struct Rgb {
    float f[3];
};

// COLORREF: red in the low byte, then green, then blue.
inline Rgb ColorOf(COLORREF dwColor) {
    const float k = 1.0f / 255.0f;
    return {{static_cast<float>(dwColor & 0xFFu) * k, static_cast<float>((dwColor >> 8) & 0xFFu) * k,
             static_cast<float>((dwColor >> 16) & 0xFFu) * k}};
}

// Scale and position (two floats each), both colours, then the line width.
inline void SetPlacedLook(IOverlayAccess& overlay, DWORD dwElement, const float* aScale, const float* aPos,
                          const Rgb& color, float fWidth) {
    (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_SCALE, 2, aScale);
    (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_POSITION, 2, aPos);
    (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR, 3, color.f);
    (void)overlay.SetElementFloats(dwElement, HOST_OVERLAY_ATTR_COLOR2, 3, color.f);
    (void)overlay.SetElementFloat(dwElement, HOST_OVERLAY_ATTR_LINE_WIDTH, fWidth);
}

}  // namespace overlaylook
