// Cobbet's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "DdeServer.h"
#include "DpiSupport.h"
#include "MainForm.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

class CobbetDpi : public DpiFormTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(Form, SIZE{371, 214})); }

    void ExpectLaidOutAt(UINT dpi) {
        ExpectFormScaled(dpi);
        ExpectBoundsScaled(RECT{0, 26, 371, 195}, dpi, BoundsInParent(Form.OptionPage->Handle()));
        ExpectBoundsScaled(RECT{0, 195, 371, 214}, dpi, BoundsInParent(Form.StatusBar->Handle()));
        // Inside a page, whose area the page control measures: the place within it scales.
        RECT check = BoundsInParent(Form.NameOnlyChk->Handle());
        EXPECT_SCALED(12, dpi, check.left);
        EXPECT_SCALED(14, dpi, check.top);
        EXPECT_SCALED(170, dpi, check.right - check.left);
        ExpectToolImagesScaled(Form.ActionImages->Handle(), Form.ActionToolBar->Handle(), dpi);
    }

    TDdeServer Dde;
    TMainForm Form{&Dde, {L"C:\\一.txt", L"C:\\二.txt"}};
};

TEST_F(CobbetDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveShot(L"cobbet");
}

TEST_F(CobbetDpi, MovingTo192DpiLaysOutAtTwiceAndDoublesTheImagePixels) {
    MoveTo(192);
    ExpectLaidOutAt(192);
    SaveShot(L"cobbet");

    // The 16-pixel drawing is enlarged by whole pixels: every 2x2 block is one colour, so no
    // image is blurred by a stretch.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 32);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 32, 32};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(::ImageList_Draw(Form.ActionImages->Handle(), 0, dc, 0, 0, ILD_NORMAL));
    int blocks = 0, colours = 0;
    COLORREF first = ::GetPixel(dc, 0, 0);
    for (int y = 0; y < 32; y += 2) {
        for (int x = 0; x < 32; x += 2) {
            COLORREF c = ::GetPixel(dc, x, y);
            blocks += c == ::GetPixel(dc, x + 1, y) && c == ::GetPixel(dc, x, y + 1) &&
                      c == ::GetPixel(dc, x + 1, y + 1);
            colours += c != first;
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    EXPECT_GT(colours, 0) << "the image was drawn";
    EXPECT_EQ(blocks, 16 * 16);
}

} // namespace
