// Ferrant's window on a display of 144 DPI (the whole program runs there, see CMakeLists), and
// after a move to a 192-DPI monitor.
#include "DpiSupport.h"
#include "MainForm.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

class FerrantDpi : public DpiFormTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(Form, SIZE{371, 390})); }

    void ExpectLaidOutAt(UINT dpi) {
        ExpectFormScaled(dpi);
        ExpectBoundsScaled(RECT{0, 0, 371, 26}, dpi, BoundsInParent(Form.ActionToolBar->Handle()));
        ExpectBoundsScaled(RECT{0, 26, 371, 248}, dpi, BoundsInParent(Form.FolderView->Handle()));
        ExpectBoundsScaled(RECT{0, 248, 371, 251}, dpi, BoundsInParent(Form.Splitter->Handle()));
        ExpectBoundsScaled(RECT{0, 251, 371, 371}, dpi, BoundsInParent(Form.NameGrid->Handle()));
        ExpectBoundsScaled(RECT{0, 371, 371, 390}, dpi, BoundsInParent(Form.StatusBar->Handle()));
        EXPECT_EQ(
            reinterpret_cast<HFONT>(::SendMessageW(Form.NameGrid->Handle(), WM_GETFONT, 0, 0)),
            Form.Font());

        TTextGrid& grid = *Form.NameGrid;
        EXPECT_SCALED(20, dpi, grid.DefaultRowHeight());
        EXPECT_SCALED(20, dpi, grid.RowHeights(0));
        EXPECT_SCALED(20, dpi, grid.ColWidths(0));
        // The name column reaches the window's right edge.
        EXPECT_GE(grid.ColWidths(0) + grid.ColWidths(1), ClientSize(Form.Handle()).cx);
        // The editor of the name cell is a row high, not a 96-DPI row.
        ASSERT_TRUE(grid.InplaceEditor());
        RECT editor = BoundsInParent(grid.InplaceEditor()->Handle());
        EXPECT_EQ(editor.bottom - editor.top, grid.RowHeights(0));
        // Its text stands where the grid draws a cell's text in this DPI's font: 2 pixels in
        // from the cell's left and top edges.
        HWND edit = grid.InplaceEditor()->Handle();
        EXPECT_EQ(LOWORD(::SendMessageW(edit, EM_GETMARGINS, 0, 0)), 2) << "at " << dpi;
        RECT format{}, window{}, client{};
        ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        ::GetWindowRect(edit, &window);
        ::GetClientRect(edit, &client);
        ::MapWindowPoints(edit, nullptr, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_EQ(client.top - window.top + format.top, 2) << "at " << dpi;

        EXPECT_SCALED(19, dpi, TreeView_GetIndent(Form.FolderView->Handle()));

        ExpectToolImagesScaled(Form.ActionImages->Handle(), Form.ActionToolBar->Handle(), dpi,
                               dpi == 192 ? IDB_ACTIONS32 : IDB_ACTIONS24);
    }

    TTempDir Dir;
    TMainForm Form{TMainForm::TArgs{.Params = {L"C:\\一.txt", L"C:\\二.txt"},
                                    .SettingsFile = Dir / L"Ferrant.ini"}};
};

TEST_F(FerrantDpi, MainFormIsTheDesignAtOneAndAHalfTimes) {
    ExpectLaidOutAt(KDisplayDpi);
    SaveShot(L"ferrant");
}

TEST_F(FerrantDpi, MovingTo192DpiLaysOutAtTwice) {
    MoveTo(192);
    ExpectLaidOutAt(192);
    SaveShot(L"ferrant");
    // And back: the splitter's place does not drift by rounding.
    MoveTo(KDisplayDpi);
    ExpectLaidOutAt(KDisplayDpi);
}

TEST_F(FerrantDpi, ReplaceDialogIsTheDesignAtTheDisplayDpiAndAfterAMove) {
    Form.ReplaceAct->Execute();
    Application().Idle();
    ASSERT_TRUE(Form.ReplaceDialog);
    TReplaceDialog& dialog = *Form.ReplaceDialog;
    for (UINT dpi : {KDisplayDpi, 192u}) {
        if (dpi != KDisplayDpi)
            SendDpiChanged(dialog.Handle(), dpi, SIZE{371, 170});
        SIZE client = ClientSize(dialog.Handle());
        EXPECT_SCALED(371, dpi, client.cx);
        EXPECT_SCALED(170, dpi, client.cy);
        EXPECT_SCALED(11, dpi, FontHeight(dialog.Font()));
        ExpectBoundsScaled(RECT{4, 33, 284, 91}, dpi, BoundsInParent(dialog.ModePanel->Handle()));
        ExpectBoundsScaled(RECT{186, 95, 280, 162}, dpi,
                           BoundsInParent(dialog.DirectionGrp->Handle()));
        // The position list keeps room for its items (100 pixels at 96 DPI, less rounding to
        // whole items).
        RECT list{};
        ::SendMessageW(dialog.PositionCbx->Handle(), CB_GETDROPPEDCONTROLRECT, 0,
                       reinterpret_cast<LPARAM>(&list));
        EXPECT_GE(list.bottom - list.top, ScaleDpi(80, dpi));
        SaveShot(L"ferrant-replace", &dialog);
    }
}

} // namespace
