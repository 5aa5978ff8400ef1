// Menu item images made from our icons, in the form the file manager's own items use: 32-bit
// top-down bitmaps with premultiplied alpha, at the small-icon size of the menu's DPI.
#pragma once

#include "Handles.h"

#include <windows.h>

#include <vector>

// The DPI a menu of this thread shows at: that of the thread's active window when the thread
// follows each monitor's DPI, the system's when it follows that, and 96 when the system
// scales its windows.
UINT MenuDpi();

// The small-icon size at that DPI.
int MenuIconSize(UINT dpi);

// The module's icon resource as such a bitmap, size by size pixels (the icon's own image for
// that size where it has one); empty when it cannot be made.
TGdiObject MenuBitmap(HINSTANCE module, UINT iconId, int size);

// An icon image's pixels (blue, green, red, alpha; top row first) with their colours
// premultiplied by alpha. An image without any alpha takes it from its mask: opaque where the
// mask is black, transparent and black where it is white.
void PremultiplyPixels(std::vector<RGBQUAD>& pixels, const std::vector<RGBQUAD>& mask);
