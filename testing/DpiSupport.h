// Checks for programs that run at a DPI other than 96 (vesmo_test's DPI): the layout's 96-DPI
// figures against what a window shows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

// The DPI every window of the program shows at; GetDpiForWindow where the system has it.
inline UINT DpiOfWindow(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    auto get = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return get ? get(window) : 0;
}

// A window's bounds in its parent's client coordinates.
inline RECT BoundsInParent(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline SIZE ClientSize(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

// `actual` is `design` (96 DPI) at `dpi`, within a pixel of rounding.
#define EXPECT_SCALED(design, dpi, actual) EXPECT_NEAR((actual), (design) * (dpi) / 96.0, 1.0)

inline void ExpectBoundsScaled(const RECT& design, UINT dpi, const RECT& actual) {
    EXPECT_SCALED(design.left, dpi, actual.left);
    EXPECT_SCALED(design.top, dpi, actual.top);
    EXPECT_SCALED(design.right - design.left, dpi, actual.right - actual.left);
    EXPECT_SCALED(design.bottom - design.top, dpi, actual.bottom - actual.top);
}

// Sends WM_DPICHANGED as the system does when the window moves to a monitor of `dpi`: the
// suggested rectangle keeps the frame and holds the client area `design` at that DPI. It starts
// at the work area's corner, so that the larger window fits on the test display wherever
// earlier windows left the default position.
inline void SendDpiChanged(HWND form, UINT dpi, SIZE design) {
    RECT window{};
    ::GetWindowRect(form, &window);
    SIZE client = ClientSize(form);
    int frameWidth = window.right - window.left - client.cx;
    int frameHeight = window.bottom - window.top - client.cy;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT suggested{area.left, area.top,
                   area.left + ::MulDiv(design.cx, static_cast<int>(dpi), 96) + frameWidth,
                   area.top + ::MulDiv(design.cy, static_cast<int>(dpi), 96) + frameHeight};
    ::SendMessageW(form, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

// The height of a font in pixels (its cell height, as CreateFont's negative heights give).
inline int FontHeight(HFONT font) {
    LOGFONTW info{};
    ::GetObjectW(font, sizeof(info), &info);
    return info.lfHeight < 0 ? -info.lfHeight : info.lfHeight;
}
