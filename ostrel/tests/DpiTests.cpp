// Ostrel's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "DpiSupport.h"
#include "MainForm.h"

#include <gtest/gtest.h>

namespace {

class OstrelDpi : public DpiFormTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(Form, SIZE{402, 165})); }

    void ExpectLaidOutAt(UINT dpi) {
        ExpectFormScaled(dpi);
        ExpectBoundsScaled(RECT{4, 4, 398, 124}, dpi, BoundsInParent(Form.InfoPanel->Handle()));
        ExpectBoundsScaled(RECT{98, 132, 228, 157}, dpi,
                           BoundsInParent(Form.RunAsButton->Handle()));
        ExpectBoundsScaled(RECT{236, 132, 311, 157}, dpi,
                           BoundsInParent(Form.OpenButton->Handle()));
        ExpectBoundsScaled(RECT{369, 62, 390, 83}, dpi,
                           BoundsInParent(Form.DirectoryBtn->Handle()));
        // Each caption whole in the font of the DPI; the boxes start after the widest (at the
        // layout's column where they fit) and keep their right edge beside the buttons.
        std::pair<TWindow*, TWindow*> rows[] = {
            {Form.FileLbl.get(), Form.FileEdt.get()},
            {Form.ParametersLbl.get(), Form.ParametersEdt.get()},
            {Form.DirectoryLbl.get(), Form.DirectoryEdt.get()},
            {Form.ShowLbl.get(), Form.ShowCbx.get()}};
        int widest = 0;
        for (auto [label, box] : rows) {
            EXPECT_TRUE(CaptionFits(label->Handle(), 0, box->Handle())) << "at " << dpi;
            EXPECT_SCALED(4, dpi, BoundsInParent(label->Handle()).left);
            widest = std::max<int>(widest, BoundsInParent(label->Handle()).right);
        }
        // A combo box's height follows its font; its place and width follow the layout.
        RECT box = BoundsInParent(Form.ParametersEdt->Handle());
        EXPECT_NEAR(box.left, std::max(widest, ScaleDpi(75, dpi)), 1);
        EXPECT_SCALED(33, dpi, box.top);
        EXPECT_SCALED(365, dpi, box.right);
        EXPECT_EQ(BoundsInParent(Form.ShowCbx->Handle()).left, box.left);
        EXPECT_SCALED(145, dpi,
                      BoundsInParent(Form.ShowCbx->Handle()).right -
                          BoundsInParent(Form.ShowCbx->Handle()).left);
        for (HWND control : {Form.ParametersEdt->Handle(), Form.OpenButton->Handle(),
                             Form.ShowLbl->Handle(), Form.ShowCbx->Handle()})
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)),
                      Form.Font());
        // The box is high enough for its text and no higher than the row it sits in.
        EXPECT_GE(box.bottom - box.top, ScaleDpi(11, dpi));
        EXPECT_LE(box.bottom, BoundsInParent(Form.DirectoryEdt->Handle()).top);
        // The open list keeps its room for items (200 pixels at 96 DPI, less what rounding
        // to whole items takes).
        RECT list{};
        ::SendMessageW(Form.ShowCbx->Handle(), CB_GETDROPPEDCONTROLRECT, 0,
                       reinterpret_cast<LPARAM>(&list));
        EXPECT_GE(list.bottom - list.top, ScaleDpi(180, dpi));
    }

    TTempDir Dir;
    TMainForm Form{TMainForm::TArgs{.SettingsFile = Dir / L"Ostrel.ini"}};
};

TEST_F(OstrelDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveShot(L"ostrel");
}

TEST_F(OstrelDpi, MovingTo192DpiLaysOutAtTwice) {
    MoveTo(192);
    ExpectLaidOutAt(192);
    SaveShot(L"ostrel");
}

} // namespace
