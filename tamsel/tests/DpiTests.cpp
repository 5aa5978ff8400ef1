// Tamsel's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "DpiSupport.h"
#include "MainForm.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>

namespace {

class TamselDpi : public DpiFormTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(Form, SIZE{584, 336})); }

    void ExpectLaidOutAt(UINT dpi) {
        ExpectFormScaled(dpi);
        ExpectBoundsScaled(RECT{501, 28, 576, 53}, dpi, BoundsInParent(Form.OKButton->Handle()));
        // The status bar (19 pixels) is below the list.
        ExpectBoundsScaled(RECT{0, 152, 584, 317}, dpi, BoundsInParent(Form.ResultView->Handle()));
        HWND list = Form.ResultView->Handle();
        EXPECT_SCALED(140, dpi, ListView_GetColumnWidth(list, 0));
        EXPECT_SCALED(50, dpi, ListView_GetColumnWidth(list, 4));
        // The date columns are the layout's, or wider where the font of the DPI needs it for the
        // longest date with the list's margins: no row loses its seconds.
        std::wstring widest = WidestDateTimeText();
        const int text = ListView_GetStringWidth(list, widest.c_str());
        for (int i = 1; i <= 3; ++i) {
            const int width = ListView_GetColumnWidth(list, i);
            EXPECT_GE(width, ScaleDpi(120, dpi) - 1) << "at " << dpi;
            EXPECT_GE(width, text + ScaleDpi(12, dpi)) << widest << " at " << dpi;
        }
        std::printf("at %u DPI: the longest date is %d px, its column %d px (the layout's %d)\n",
                    dpi, text, ListView_GetColumnWidth(list, 1), ScaleDpi(120, dpi));
        // Every caption whole in the font of the DPI, before the control beside it.
        std::pair<TWindow*, TWindow*> labels[] = {
            {Form.CreationLbl.get(), Form.CreationDatePic.get()},
            {Form.ModifyLbl.get(), Form.ModifyDatePic.get()},
            {Form.AccessLbl.get(), Form.AccessDatePic.get()}};
        for (auto [label, picker] : labels)
            EXPECT_TRUE(CaptionFits(label->Handle(), 0, picker->Handle())) << "at " << dpi;
        std::pair<TWindow*, TWindow*> boxes[] = {{Form.ReadonlyChk.get(), Form.ReadonlyTgl.get()},
                                                 {Form.HiddenChk.get(), Form.HiddenTgl.get()},
                                                 {Form.SystemChk.get(), Form.SystemTgl.get()},
                                                 {Form.ArchiveChk.get(), Form.ArchiveTgl.get()}};
        for (auto [box, toggle] : boxes)
            EXPECT_TRUE(CaptionFits(box->Handle(), ScaleDpi(13, dpi), toggle->Handle()))
                << "at " << dpi;
    }

    TMainForm Form;
};

TEST_F(TamselDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveShot(L"tamsel");
    Form.PropertyPage->SetActivePageIndex(1);
    SaveShot(L"tamsel-attributes");
}

TEST_F(TamselDpi, MovingTo192DpiLaysOutAtTwice) {
    MoveTo(192);
    ExpectLaidOutAt(192);
    SaveShot(L"tamsel");
}

} // namespace
