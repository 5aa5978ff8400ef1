// The whole program runs on a display of 144 DPI (see CMakeLists): forms and controls written
// with 96-DPI figures come out at 1.5 times, and at 2 times after a move to a 192-DPI monitor.
#include "Button.h"
#include "DpiSupport.h"
#include "Form.h"
#include "ListView.h"
#include "StatusBar.h"
#include "StringGrid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

namespace {

const UINT KDisplayDpi = 144;

class TScaledForm : public TForm {
  public:
    TScaledForm() : TForm({.Caption = L"DPI", .ClientWidth = 400, .ClientHeight = 300}) {}
    std::unique_ptr<TButton> Button;
    std::unique_ptr<TListView> List;
    std::unique_ptr<TStatusBar> Status;
    TStringGrid Grid;

  protected:
    void CreateControls() override {
        Button = std::make_unique<TButton>(
            *this, TButton::TArgs{.Caption = L"OK", .Left = 10, .Top = 20, .Width = 75});
        List = std::make_unique<TListView>(
            *this, TListView::TArgs{.Left = 10,
                                    .Top = 60,
                                    .Width = 300,
                                    .Height = 100,
                                    .Style = LVS_REPORT,
                                    .Columns = {{L"名前", 100}, {L"サイズ", 60}}});
        Grid.Create(Handle(), RECT{10, 170, 310, 270});
        Status = std::make_unique<TStatusBar>(
            *this, TStatusBar::TArgs{.Top = 281, .Width = 400, .PanelWidths = {100, 150}});
    }
};

class DpiForm : public testing::Test {
  protected:
    void SetUp() override {
        Form.Create();
        // Everything below means something only on a display of that DPI.
        ASSERT_EQ(DpiOfWindow(Form.Handle()), KDisplayDpi);
    }

    // Client size, one control's bounds, the font, list columns, grid sizes and status panels
    // are the 96-DPI figures at `dpi`.
    void ExpectLaidOutAt(UINT dpi) {
        SIZE client = ClientSize(Form.Handle());
        EXPECT_SCALED(400, dpi, client.cx);
        EXPECT_SCALED(300, dpi, client.cy);
        ExpectBoundsScaled(RECT{10, 20, 85, 45}, dpi, BoundsInParent(Form.Button->Handle()));
        ExpectBoundsScaled(RECT{10, 60, 310, 160}, dpi, BoundsInParent(Form.List->Handle()));
        EXPECT_SCALED(11, dpi, FontHeight(Form.Font()));
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Form.Button->Handle(), WM_GETFONT, 0, 0)),
                  Form.Font());
        EXPECT_SCALED(100, dpi, ListView_GetColumnWidth(Form.List->Handle(), 0));
        EXPECT_SCALED(60, dpi, ListView_GetColumnWidth(Form.List->Handle(), 1));
        EXPECT_SCALED(24, dpi, Form.Grid.DefaultRowHeight());
        EXPECT_SCALED(24, dpi, Form.Grid.RowHeights(1));
        EXPECT_SCALED(64, dpi, Form.Grid.ColWidths(0));
        int edges[2]{};
        ASSERT_EQ(
            ::SendMessageW(Form.Status->Handle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)),
            2);
        EXPECT_SCALED(100, dpi, edges[0]);
        EXPECT_SCALED(250, dpi, edges[1]);
    }

    TScaledForm Form;
};

TEST_F(DpiForm, LaysOutTheDesignAtTheDisplayDpi) {
    EXPECT_EQ(Form.Dpi(), KDisplayDpi);
    EXPECT_EQ(Form.Scale(100), 150);
    ExpectLaidOutAt(KDisplayDpi);
}

TEST_F(DpiForm, MovingToAnotherDpiLaysOutAgain) {
    SendDpiChanged(Form.Handle(), 192, SIZE{400, 300});
    EXPECT_EQ(Form.Dpi(), 192u);
    ExpectLaidOutAt(192);
    // And back: nothing drifts by rounding on the way.
    SendDpiChanged(Form.Handle(), KDisplayDpi, SIZE{400, 300});
    ExpectLaidOutAt(KDisplayDpi);
}

} // namespace
