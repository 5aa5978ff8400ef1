// A list view that sorts by the clicked column with the header's own sort arrows, and the
// pieces of it that need no window.
#pragma once

#include <windows.h>

#include <string_view>

// What ScrollBy found for a point: outside the working area, inside without scrolling, or the
// direction it scrolled one line.
enum TDirectionTest { dtOuter, dtInner, dtLeft, dtRight, dtUp, dtDown };

// Compares by UTF-16 code unit with only the ASCII letters folded; a prefix sorts first by the
// length difference.
int CompareListTexts(std::wstring_view first, std::wstring_view second);

// Where a client point lies in the working area: dtOuter outside it (left and top edges
// inside), otherwise the edge it is within 'range' pixels of, or dtInner.
TDirectionTest ClassifyScrollPoint(const RECT& area, POINT point, int range);
