// Checks for programs that run at a DPI other than 96 (vesmo_test's DPI): the layout's 96-DPI
// figures against what a window shows.
#pragma once

#include "Application.h"
#include "Form.h"
#include "TestSupport.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The DPI of the display these programs run on.
constexpr UINT KDisplayDpi = 144;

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
// suggested rectangle keeps the frame, holds the client area `design` at that DPI and stays on
// the screen (so a screenshot can see all of it).
inline void SendDpiChanged(HWND form, UINT dpi, SIZE design) {
    RECT window{};
    ::GetWindowRect(form, &window);
    SIZE client = ClientSize(form);
    int width =
        window.right - window.left - client.cx + ::MulDiv(design.cx, static_cast<int>(dpi), 96);
    int height =
        window.bottom - window.top - client.cy + ::MulDiv(design.cy, static_cast<int>(dpi), 96);
    int left = std::max(0L, std::min<LONG>(window.left, ::GetSystemMetrics(SM_CXSCREEN) - width));
    int top = std::max(0L, std::min<LONG>(window.top, ::GetSystemMetrics(SM_CYSCREEN) - height));
    RECT suggested{left, top, left + width, top + height};
    ::SendMessageW(form, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

// The height of a font in pixels (its cell height, as CreateFont's negative heights give).
inline int FontHeight(HFONT font) {
    LOGFONTW info{};
    ::GetObjectW(font, sizeof(info), &info);
    return info.lfHeight < 0 ? -info.lfHeight : info.lfHeight;
}

// The pixels of what `paint` draws into a white area of width x height (0x00RRGGBB, by rows).
inline std::vector<DWORD> PaintedPixels(int width, int height,
                                        const std::function<void(HDC)>& paint) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    paint(dc);
    ::GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD*>(bits),
                              static_cast<DWORD*>(bits) + static_cast<size_t>(width) * height);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// A tool bar's images are its 16-pixel design at `dpi`, and its buttons hold them. Each image
// is, pixel for pixel, the cell of the bitmap strip `drawingId` (magenta background), the
// drawing made for that size: no smaller drawing blurred or stretched.
inline void ExpectToolImagesScaled(HIMAGELIST images, HWND toolBar, UINT dpi, UINT drawingId) {
    int width = 0, height = 0;
    ::ImageList_GetIconSize(images, &width, &height);
    EXPECT_EQ(width, ::MulDiv(16, static_cast<int>(dpi), 96));
    EXPECT_EQ(height, width);
    RECT button{};
    ::SendMessageW(toolBar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    EXPECT_GE(button.bottom - button.top, height);

    HANDLE strip = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(drawingId),
                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_TRUE(strip) << "bitmap " << drawingId;
    BITMAP info{};
    ::GetObjectW(strip, sizeof(info), &info);
    EXPECT_EQ(info.bmHeight, height);
    int count = ::ImageList_GetImageCount(images);
    EXPECT_EQ(info.bmWidth, count * width);
    for (int i = 0; i < count; ++i) {
        std::vector<DWORD> drawing = PaintedPixels(width, height, [&](HDC dc) {
            HDC source = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(source, strip);
            ::BitBlt(dc, 0, 0, width, height, source, i * width, 0, SRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        });
        for (DWORD& pixel : drawing)
            if (pixel == 0xFF00FF)
                pixel = 0xFFFFFF;
        std::vector<DWORD> shown = PaintedPixels(
            width, height, [&](HDC dc) { ::ImageList_Draw(images, i, dc, 0, 0, ILD_NORMAL); });
        EXPECT_EQ(shown, drawing) << "image " << i << " at " << dpi << " DPI";
    }
    ::DeleteObject(strip);
}

// The window's icons are the program's icon 1 at the DPI's sizes, each an image of its own in
// the icon (not a smaller one enlarged).
inline void ExpectIconsScaled(HWND window, UINT dpi) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_TRUE(group) << "the program has icon 1";
    auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(module, group)));
    for (auto [type, design] : {std::pair{ICON_SMALL, 16}, std::pair{ICON_BIG, 32}}) {
        int size = ScaleDpi(design, dpi);
        auto icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, type, 0));
        ASSERT_TRUE(icon) << "icon of " << size << " pixels";
        ICONINFO parts{};
        ASSERT_TRUE(::GetIconInfo(icon, &parts));
        BITMAP colour{};
        ::GetObjectW(parts.hbmColor ? parts.hbmColor : parts.hbmMask, sizeof(colour), &colour);
        ::DeleteObject(parts.hbmColor);
        ::DeleteObject(parts.hbmMask);
        EXPECT_EQ(colour.bmWidth, size);
        int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_TRUE(image);
        auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, image)));
        int drawn = 0;
        if (std::memcmp(bytes, "\x89PNG", 4) == 0) // the width in the PNG header, big-endian
            drawn = bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
        else
            drawn = reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biWidth;
        EXPECT_EQ(drawn, size) << "the icon has an image of " << size << " pixels";
    }
}

// A tool's main form on the display of KDisplayDpi: Open shows it once the display is known to
// have that DPI, MoveTo does what the system does when the window reaches a monitor of another.
class DpiFormTest : public testing::Test {
  protected:
    // `design`: the form's client size at 96 DPI. Fails fatally when the program does not run
    // at the display's DPI: no figure below would mean anything.
    void Open(TForm& form, SIZE design) {
        FForm = &form;
        FDesign = design;
        form.Create();
        ASSERT_EQ(DpiOfWindow(form.Handle()), KDisplayDpi);
        form.Show();
        Application().Idle();
    }
    void MoveTo(UINT dpi) {
        SendDpiChanged(FForm->Handle(), dpi, FDesign);
        Application().Idle();
    }
    // The client area and the font of the form at `dpi`.
    void ExpectFormScaled(UINT dpi) {
        SIZE client = ClientSize(FForm->Handle());
        EXPECT_SCALED(FDesign.cx, dpi, client.cx);
        EXPECT_SCALED(FDesign.cy, dpi, client.cy);
        EXPECT_SCALED(11, dpi, FontHeight(FForm->Font()));
        ExpectIconsScaled(FForm->Handle(), dpi);
    }
    // Saves the window (the form by default), fully painted, as `<name>-<dpi>dpi.bmp` in the
    // test output folder.
    void SaveShot(const std::wstring& name, TWindow* window = nullptr) {
        if (!window)
            window = FForm;
        ::RedrawWindow(window->Handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application().ProcessMessages();
        SaveScreenshot(window->Handle(), TestOutputDir() + L"\\" + name + L"-" +
                                             std::to_wstring(window->Dpi()) + L"dpi.bmp");
    }

  private:
    TForm* FForm = nullptr;
    SIZE FDesign{};
};

// A caption shows whole and stops before the control beside it: its text (with `inset`
// pixels before it, a check box's box) fits its width, and its right edge is not past `next`.
inline ::testing::AssertionResult CaptionFits(HWND caption, int inset, HWND next) {
    wchar_t text[256] = L"";
    ::GetWindowTextW(caption, text, 256);
    HDC dc = ::GetDC(caption);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(caption, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, 0, 0};
    ::DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(caption, dc);
    RECT bounds = BoundsInParent(caption), beside = BoundsInParent(next);
    if (bounds.right - bounds.left < inset + needed.right)
        return ::testing::AssertionFailure() << "the caption is cut: " << bounds.right - bounds.left
                                             << " pixels for " << inset + needed.right;
    if (bounds.right > beside.left)
        return ::testing::AssertionFailure() << "the caption runs " << bounds.right - beside.left
                                             << " pixels under the control beside it";
    return ::testing::AssertionSuccess();
}
