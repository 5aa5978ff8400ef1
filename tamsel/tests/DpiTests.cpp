// Tamsel's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "Application.h"
#include "DpiSupport.h"
#include "MainForm.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

const UINT KDisplayDpi = 144;

class TamselDpi : public testing::Test {
  protected:
    void SetUp() override {
        Form.Create();
        ASSERT_EQ(DpiOfWindow(Form.Handle()), KDisplayDpi);
        Form.Show();
        Application().Idle();
    }

    void ExpectLaidOutAt(UINT dpi) {
        SIZE client = ClientSize(Form.Handle());
        EXPECT_SCALED(584, dpi, client.cx);
        EXPECT_SCALED(336, dpi, client.cy);
        EXPECT_SCALED(11, dpi, FontHeight(Form.Font()));
        ExpectBoundsScaled(RECT{501, 28, 576, 53}, dpi, BoundsInParent(Form.OKButton->Handle()));
        // The status bar (19 pixels) is below the list.
        ExpectBoundsScaled(RECT{0, 152, 584, 317}, dpi, BoundsInParent(Form.ResultView->Handle()));
        const int widths[] = {140, 120, 120, 120, 50};
        for (int i = 0; i < 5; ++i)
            EXPECT_SCALED(widths[i], dpi, ListView_GetColumnWidth(Form.ResultView->Handle(), i));
    }

    TMainForm Form;
};

TEST_F(TamselDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveScreenshot(Form.Handle(), TestOutputDir() + L"\\tamsel-144dpi.bmp");
}

TEST_F(TamselDpi, MovingTo192DpiLaysOutAtTwice) {
    SendDpiChanged(Form.Handle(), 192, SIZE{584, 336});
    Application().Idle();
    ExpectLaidOutAt(192);
    SaveScreenshot(Form.Handle(), TestOutputDir() + L"\\tamsel-192dpi.bmp");
}

} // namespace
