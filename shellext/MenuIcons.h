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

// The module's icon resource as such a bitmap, size by size pixels: the icon's own image for
// that size where it has one (read straight from the resource, no icon object made), else the
// system's scaling of the nearest; empty when it cannot be made.
TGdiObject MenuBitmap(HINSTANCE module, UINT iconId, int size);

// The pixels (blue, green, red, alpha; top row first) of a 32-bit icon image as stored in an
// icon resource (a BITMAPINFOHEADER of twice the height, the colours bottom-up, then the
// mask), premultiplied; false when the image is not one of size by size pixels in 32 bits.
bool IconImagePixels(const BYTE* image, size_t bytes, int size, std::vector<RGBQUAD>& pixels);

// Premultiplies colours by alpha. An image without any alpha takes it from its mask: opaque
// where 'masked' is false, transparent and black where it is true.
void PremultiplyPixels(std::vector<RGBQUAD>& pixels, const std::vector<bool>& masked);
