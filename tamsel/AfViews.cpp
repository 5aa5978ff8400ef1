#include "AfViews.h"

#include <algorithm>

namespace {

wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

} // namespace

int CompareListTexts(std::wstring_view first, std::wstring_view second) {
    size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        int difference =
            static_cast<int>(FoldAscii(first[i])) - static_cast<int>(FoldAscii(second[i]));
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(first.size()) - static_cast<int>(second.size());
}

TDirectionTest ClassifyScrollPoint(const RECT& area, POINT point, int range) {
    if (!::PtInRect(&area, point))
        return dtOuter;
    RECT inner = area;
    ::InflateRect(&inner, -range, -range);
    if (point.x < inner.left)
        return dtLeft;
    if (point.x > inner.right)
        return dtRight;
    if (point.y < inner.top)
        return dtUp;
    if (point.y > inner.bottom)
        return dtDown;
    return dtInner;
}
