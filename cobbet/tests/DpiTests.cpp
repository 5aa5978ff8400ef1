// Cobbet's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "DdeServer.h"
#include "DpiSupport.h"
#include "MainForm.h"
#include "resource.h"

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
        ExpectToolImagesScaled(Form.ActionImages->Handle(), Form.ActionToolBar->Handle(), dpi,
                               dpi == 192 ? IDB_ACTIONS32 : IDB_ACTIONS24);
    }

    TDdeServer Dde;
    TMainForm Form{&Dde, {L"C:\\一.txt", L"C:\\二.txt"}};
};

TEST_F(CobbetDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveShot(L"cobbet");
}

TEST_F(CobbetDpi, MovingTo192DpiLaysOutAtTwice) {
    MoveTo(192);
    ExpectLaidOutAt(192);
    SaveShot(L"cobbet");
}

} // namespace
