// The crosshair's defaults, and the view size that overlay drawing and the
// motions assume until the host reports one.
#pragma once

#include "vantor/com.h"

// Default colour (COLORREF white) and line width (pixels).
constexpr COLORREF kDefaultCrosshairColor = 0x00FFFFFFu;
constexpr INT kDefaultCrosshairLineWidth = 2;
// View size assumed until the host reports one (pixels).
constexpr INT kDefaultViewSize = 200;
