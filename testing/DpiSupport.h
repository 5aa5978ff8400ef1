// Checks for programs that run at a DPI other than 96 (vesmo_test's DPI): the layout's 96-DPI
// figures against what a window shows.
#pragma once

#include "Application.h"
#include "Form.h"
#include "TestSupport.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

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
// suggested rectangle keeps the frame and holds the client area `design` at that DPI.
inline void SendDpiChanged(HWND form, UINT dpi, SIZE design) {
    RECT window{};
    ::GetWindowRect(form, &window);
    SIZE client = ClientSize(form);
    int frameWidth = window.right - window.left - client.cx;
    int frameHeight = window.bottom - window.top - client.cy;
    RECT suggested{window.left, window.top,
                   window.left + ::MulDiv(design.cx, static_cast<int>(dpi), 96) + frameWidth,
                   window.top + ::MulDiv(design.cy, static_cast<int>(dpi), 96) + frameHeight};
    ::SendMessageW(form, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

// The height of a font in pixels (its cell height, as CreateFont's negative heights give).
inline int FontHeight(HFONT font) {
    LOGFONTW info{};
    ::GetObjectW(font, sizeof(info), &info);
    return info.lfHeight < 0 ? -info.lfHeight : info.lfHeight;
}

// A tool bar's images are its 16-pixel design at `dpi`, and its buttons hold them.
inline void ExpectToolImagesScaled(HIMAGELIST images, HWND toolBar, UINT dpi) {
    int width = 0, height = 0;
    ::ImageList_GetIconSize(images, &width, &height);
    EXPECT_EQ(width, ::MulDiv(16, static_cast<int>(dpi), 96));
    EXPECT_EQ(height, width);
    RECT button{};
    ::SendMessageW(toolBar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    EXPECT_GE(button.bottom - button.top, height);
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
    }
    // Saves the window as `<name>-<dpi>dpi.bmp` in the test output folder.
    void SaveShot(const std::wstring& name) {
        ::RedrawWindow(FForm->Handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application().ProcessMessages();
        SaveScreenshot(FForm->Handle(), TestOutputDir() + L"\\" + name + L"-" +
                                            std::to_wstring(FForm->Dpi()) + L"dpi.bmp");
    }

  private:
    TForm* FForm = nullptr;
    SIZE FDesign{};
};
