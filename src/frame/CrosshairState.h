// The crosshair's settings and its overlay elements (src/frame/Crosshair.cpp).
#pragma once

#include "object/VantorArray.h"
#include "vantor/com.h"

// Default colour (COLORREF white) and line width (pixels).
constexpr COLORREF kDefaultCrosshairColor = 0x00FFFFFFu;
constexpr INT kDefaultCrosshairLineWidth = 2;
// View size assumed until the host reports one (pixels).
constexpr INT kDefaultViewSize = 200;

struct CCrosshairState {
    CVantorArray<DWORD> aElements;  // created on the first enable, kept until final release
    bool bCreated = false;
    BOOL bEnabled = FALSE;
    COLORREF dwColor = kDefaultCrosshairColor;
    INT iLineWidth = kDefaultCrosshairLineWidth;
    INT iPosX = 0;  // pixels
    INT iPosY = 0;
    INT iViewWidth = kDefaultViewSize;  // the last non-zero window size (pixels)
    INT iViewHeight = kDefaultViewSize;
    float fViewAspect = 1.0f;  // height / width
};
