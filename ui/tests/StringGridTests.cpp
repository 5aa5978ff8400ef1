// The grid control in a real window, driven with real messages.
#include "Application.h"
#include "CatchErrors.h"
#include "Errors.h"
#include "Form.h"
#include "InputSupport.h"
#include "LoopInput.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

namespace {

// A hidden popup holding the grid. Focus and input work as in a shown form; pixels are read
// through WM_PRINTCLIENT. (Under Wine without a window manager, hiding or destroying a shown
// top-level window waits two seconds, which a test per process would pay every time.)
class THostWindow : public TWindow {
  public:
    // A popup of 420 by 320 at the screen origin that is never shown; the grid's 400 by 300
    // rectangle at 10,10 fits inside it.
    THostWindow() {
        TCreateParams params;
        params.ClassName = L"VesmoGridTestHost";
        params.Style = WS_POPUP;
        params.Left = params.Top = 0;
        params.Width = 420;
        params.Height = 320;
        CreateHandle(params);
    }
};

// Client point in the middle of CellRect, used to aim mouse input at a cell.
POINT CellCenter(const TStringGrid& grid, int col, int row) {
    RECT r = grid.CellRect(col, row);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A grid that offers a pick list or an ellipsis button, as a derived grid would.
class TListGrid : public TStringGrid {
  public:
    // Edit style returned for every cell. The pick-list test moves to another cell after changing
    // it and only then checks the editor's style.
    TEditStyle Style = esSimple;
    int ButtonClicks = 0;

  protected:
    TEditStyle GetEditStyle(int, int) override { return Style; }
    // The same three items for every cell.
    void GetPickListItems(int, int, TStringList& items) override {
        items.Add(L"赤");
        items.Add(L"緑");
        items.Add(L"青");
    }
    void EditButtonClick() override { ++ButtonClicks; }
};

class StringGridTest : public ::testing::Test {
  protected:
    THostWindow Host;
    TListGrid Grid;

    // Creates the grid on the host, focuses it and writes "col:row" into every cell, so each
    // cell's text names its own coordinates.
    void SetUp() override {
        Grid.Create(Host.Handle(), RECT{10, 10, 410, 310});
        Grid.SetFocus();
        for (int c = 0; c < Grid.ColCount(); ++c)
            for (int r = 0; r < Grid.RowCount(); ++r)
                Grid.SetCells(c, r, Format(L"%d:%d", c, r));
    }
    // Focus goes to the host and back, so the grid gets the focus again with the new options in
    // force; callers then expect the editor shown and focused.
    void MakeEditing() {
        Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
        ::SetFocus(Host.Handle());
        Grid.SetFocus();
    }
    HWND H() const { return Grid.Handle(); }
};

} // namespace

// OnSelectCell runs before Col and Row change, so sender still reports the old cell. Setting
// canSelect false leaves the current cell where it was.
TEST_F(StringGridTest, SelectCellEventComesFirstAndCanRefuse) {
    std::vector<std::wstring> seen;
    Grid.OnSelectCell = [&](TStringGrid& sender, int col, int row, bool& canSelect) {
        seen.push_back(Format(L"%d,%d from %d,%d", col, row, sender.Col(), sender.Row()));
        canSelect = row != 3;
    };
    Grid.SetRow(2);
    Grid.SetRow(3);
    Grid.SetCol(4);
    // The move to row 3 is refused, so SetCol(4) starts from 1,2 and the grid ends at column 4,
    // row 2.
    EXPECT_EQ((std::vector<std::wstring>{L"1,2 from 1,1", L"1,3 from 1,2", L"4,2 from 1,2"}), seen);
    EXPECT_EQ(4, Grid.Col());
    EXPECT_EQ(2, Grid.Row());
    // Row 5 is past the default rows 0 to 4.
    EXPECT_THROW(Grid.SetRow(5), std::out_of_range);
    EXPECT_THROW(Grid.SetCol(0), std::out_of_range) << "a fixed column is not selectable";
}

TEST_F(StringGridTest, EditorShowsTheCurrentCellAndPassesEveryChangeBack) {
    MakeEditing();
    TInplaceEdit* editor = Grid.InplaceEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(editor->Shown());
    EXPECT_TRUE(editor->Focused());
    EXPECT_EQ(L"1:1", editor->Text());
    EXPECT_EQ(0, editor->SelStart());
    // The editor opens with its whole text selected, all 3 characters of 1:1.
    EXPECT_EQ(3, editor->SelLength());

    PressKey(VK_DOWN);
    EXPECT_EQ(2, Grid.Row());
    EXPECT_EQ(L"1:2", editor->Text());
    EXPECT_EQ(3, editor->SelLength()) << "a new cell's text comes all selected";
    // The editor's screen rectangle is mapped into grid client coordinates and must start at the
    // cell's top-left corner.
    RECT cell = Grid.CellRect(1, 2), placed;
    ::GetWindowRect(editor->Handle(), &placed);
    ::MapWindowPoints(nullptr, H(), reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(cell.left, placed.left);
    EXPECT_EQ(cell.top, placed.top);

    TypeText(L"新しい");
    EXPECT_EQ(L"新しい", Grid.Cells(1, 2)) << "typing replaced the selected text";

    // A write to the current cell through SetCells reaches the editor and selects the new text,
    // all 7 characters.
    Grid.SetCells(1, 2, L"written");
    EXPECT_EQ(L"written", editor->Text());
    EXPECT_EQ(7, editor->SelLength());

    editor->SetSelStart(2);
    editor->SetSelLength(3);
    EXPECT_EQ(L"itt", editor->SelText());
    editor->SetSelText(L"ABCD");
    // Replacing itt (start 2, length 3) with ABCD gives wrABCDen, which reaches the cell at once.
    EXPECT_EQ(L"wrABCDen", Grid.Cells(1, 2));
    EXPECT_EQ(6, editor->SelStart()) << "the caret stands after the inserted text";
    EXPECT_EQ(0, editor->SelLength());

    PressKey(VK_ESCAPE);
    EXPECT_EQ(L"written", Grid.Cells(1, 2)) << "Escape puts back the text the editor got";
}

// Without goAlwaysShowEditor the first typed character opens the editor and replaces the cell
// text.
TEST_F(StringGridTest, EditorCanBeStartedByTypingWhenNotAlwaysShown) {
    Grid.SetOptions(Grid.Options() | goEditing);
    Grid.SetFocus();
    EXPECT_FALSE(Grid.EditorMode());
    TypeText(L"z", H());
    ASSERT_TRUE(Grid.EditorMode());
    EXPECT_EQ(L"z", Grid.Cells(1, 1));
    TypeText(L"\r");
    EXPECT_FALSE(Grid.EditorMode()) << "Enter ends editing";
    EXPECT_EQ(H(), ::GetFocus());
}

struct TKeyCase {
    UINT Key;
    bool Ctrl, Shift;
    TGridRect Expected; // the selection; its bottom right is the current cell
};

class StringGridKeys : public StringGridTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(StringGridKeys, MoveTheCurrentCell) {
    const TKeyCase& c = GetParam();
    Grid.SetRowCount(40);
    Grid.SetCol(2);
    Grid.SetRow(10);
    // The chosen modifiers stay held while held lives, which is the rest of the test body, so
    // PressKey sees them down.
    THeldKeys held = c.Ctrl && c.Shift ? THeldKeys{VK_CONTROL, VK_SHIFT}
                     : c.Ctrl          ? THeldKeys{VK_CONTROL}
                     : c.Shift         ? THeldKeys{VK_SHIFT}
                                       : THeldKeys{};
    PressKey(c.Key, H());
    EXPECT_EQ(c.Expected, Grid.Selection());
    EXPECT_EQ(c.Expected.Right, Grid.Col());
    EXPECT_EQ(c.Expected.Bottom, Grid.Row());
    EXPECT_GE(Grid.Row(), Grid.TopRow()) << "the current cell stays in view";
    EXPECT_LT(Grid.Row(), Grid.TopRow() + Grid.VisibleRowCount());
}

// Every case starts at column 2, row 10 of 40 rows, with one fixed row and column. Home and End go
// to columns 1 and 4, Ctrl+Home to 1,1 and Ctrl+End to 4,39. PageUp stops at row 1, and Shift
// keeps the anchor at 2,10 while the current cell moves.
INSTANTIATE_TEST_SUITE_P(Cases, StringGridKeys,
                         ::testing::Values(TKeyCase{VK_DOWN, false, false, {2, 11, 2, 11}},
                                           TKeyCase{VK_UP, false, false, {2, 9, 2, 9}},
                                           TKeyCase{VK_LEFT, false, false, {1, 10, 1, 10}},
                                           TKeyCase{VK_RIGHT, false, false, {3, 10, 3, 10}},
                                           TKeyCase{VK_HOME, false, false, {1, 10, 1, 10}},
                                           TKeyCase{VK_END, false, false, {4, 10, 4, 10}},
                                           TKeyCase{VK_HOME, true, false, {1, 1, 1, 1}},
                                           TKeyCase{VK_END, true, false, {4, 39, 4, 39}},
                                           TKeyCase{VK_NEXT, false, false, {2, 20, 2, 20}},
                                           TKeyCase{VK_PRIOR, false, false, {2, 1, 2, 1}},
                                           TKeyCase{VK_DOWN, false, true, {2, 10, 2, 11}},
                                           TKeyCase{VK_RIGHT, false, true, {2, 10, 3, 10}}));

TEST_F(StringGridTest, ClicksAndDragsSelectCells) {
    POINT p = CellCenter(Grid, 3, 2);
    ClickAt(H(), p.x, p.y);
    EXPECT_EQ((TGridRect{3, 2, 3, 2}), Grid.Selection());
    {
        // Shift stays held only inside this block, so the click extends from anchor 3,2 to the new
        // current cell 1,4.
        THeldKeys shift{VK_SHIFT};
        p = CellCenter(Grid, 1, 4);
        ClickAt(H(), p.x, p.y);
    }
    EXPECT_EQ((TGridRect{1, 2, 3, 4}), Grid.Selection());
    EXPECT_EQ((TGridCoord{1, 4}), Grid.Model().Current());

    // A drag from 1,1 to 2,3 with the button down replaces the earlier selection with the span
    // between them.
    p = CellCenter(Grid, 1, 1);
    MouseDownAt(H(), p.x, p.y);
    p = CellCenter(Grid, 2, 3);
    MouseMoveTo(H(), p.x, p.y, MK_LBUTTON);
    MouseUpAt(H(), p.x, p.y);
    EXPECT_EQ((TGridRect{1, 1, 2, 3}), Grid.Selection());

    p = CellCenter(Grid, 0, 2);
    ClickAt(H(), p.x, p.y);
    EXPECT_EQ((TGridCoord{2, 3}), Grid.Model().Current()) << "fixed cells are not selected";
}

TEST_F(StringGridTest, WheelMovesTheRowAndScrollBarsScrollTheView) {
    Grid.SetRowCount(200);
    POINT p = CellCenter(Grid, 2, 2);
    // A negative delta turns the wheel down; one notch moves the current row from 1 to 2.
    WheelAt(H(), p.x, p.y, -WHEEL_DELTA);
    EXPECT_EQ(2, Grid.Row());
    WheelAt(H(), p.x, p.y, -2 * WHEEL_DELTA);
    EXPECT_EQ(4, Grid.Row()) << "one row per notch";
    WheelAt(H(), p.x, p.y, WHEEL_DELTA);
    EXPECT_EQ(3, Grid.Row());

    // SB_PAGEDOWN from top row 1 moves the view by one page to 1 + page, without moving Row.
    int page = Grid.VisibleRowCount();
    ::SendMessageW(H(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(1 + page, Grid.TopRow());
    EXPECT_EQ(3, Grid.Row()) << "scrolling leaves the current cell";
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(H(), SB_VERT, &info));
    // Scroll positions count from the first non-fixed row: position page matches top row 1 + page,
    // and nMax 198 is the last row 199 less the one fixed row.
    EXPECT_EQ(page, info.nPos);
    EXPECT_EQ(198, info.nMax);
    ::SendMessageW(H(), WM_VSCROLL, SB_BOTTOM, 0);
    // SB_BOTTOM makes row 199 the last whole visible row, and a further line down leaves it there.
    EXPECT_EQ(199, Grid.TopRow() + Grid.VisibleRowCount() - 1);
    ::SendMessageW(H(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(199, Grid.TopRow() + Grid.VisibleRowCount() - 1) << "not past the end";

    // Selecting a row far outside the view scrolls it into view.
    Grid.SetRow(150);
    EXPECT_LE(Grid.TopRow(), 150);
    EXPECT_GT(Grid.TopRow() + Grid.VisibleRowCount(), 150);
}

// Sizing is grabbed on the one-pixel line after a header cell, and only with goColSizing or
// goRowSizing set.
TEST_F(StringGridTest, DraggingAHeaderLineResizesTheColumn) {
    RECT header = Grid.CellRect(1, 0);
    int line = header.right; // the one-pixel line after column 1
    int y = (header.top + header.bottom) / 2;
    MouseDownAt(H(), line, y);
    MouseMoveTo(H(), line + 30, y, MK_LBUTTON);
    MouseUpAt(H(), line + 30, y);
    EXPECT_EQ(64, Grid.ColWidths(1)) << "sizing is off by default";

    Grid.SetOptions(Grid.Options() | goColSizing | goRowSizing);
    MouseDownAt(H(), line, y);
    MouseMoveTo(H(), line + 30, y, MK_LBUTTON);
    // The default width of 64 plus the 30-pixel move.
    EXPECT_EQ(94, Grid.ColWidths(1)) << "the column follows the mouse";
    MouseUpAt(H(), line + 40, y);
    // The button-up point, 40 past the line, sets the final width: 64 + 40 = 104.
    EXPECT_EQ(104, Grid.ColWidths(1));

    // Row sizing from the fixed column: pressing on the line below row 2 and letting go 10 pixels
    // higher makes the row 24 - 10 = 14 pixels tall.
    RECT fixed = Grid.CellRect(0, 2);
    MouseDownAt(H(), 10, fixed.bottom);
    MouseUpAt(H(), 10, fixed.bottom - 10);
    EXPECT_EQ(14, Grid.RowHeights(2));
}

// With 100000 rows and row 50000 current, only the rows in view reach OnDrawCell.
TEST_F(StringGridTest, PaintsOnlyTheCellsOnScreen) {
    Grid.SetRowCount(100000);
    Grid.SetRow(50000);
    int calls = 0, lowest = INT_MAX, highest = -1;
    Grid.OnDrawCell = [&](TStringGrid&, int, int row, const RECT&, TGridDrawState) {
        ++calls;
        if (row >= Grid.FixedRows()) {
            lowest = std::min(lowest, row);
            highest = std::max(highest, row);
        }
    };
    // Capturing the client image makes the grid paint at once, calling OnDrawCell for each cell it
    // draws.
    TClientImage image(H());
    // The fixed row, a page of whole rows and one partly shown row at the bottom.
    int rowsShown = Grid.FixedRows() + Grid.VisibleRowCount() + 1;
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, rowsShown * Grid.ColCount());
    EXPECT_LE(lowest, 50000);
    EXPECT_GE(highest, 50000);
    EXPECT_LE(highest - lowest, Grid.VisibleRowCount());
}

TEST_F(StringGridTest, GradientStyleWithWindowColoursPaintsPlainFixedCells) {
    Grid.SetDefaultDrawing(false); // no text in the way of the pixels
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    ASSERT_NE(window, face);
    auto fixedPixel = [&] {
        TClientImage image(H());
        RECT r = Grid.CellRect(0, 2);
        // Samples the top and bottom pixel rows of fixed cell 0,2, three pixels in from its left
        // edge.
        return std::pair{image.Pixel(r.left + 3, r.top), image.Pixel(r.left + 3, r.bottom - 1)};
    };
    Grid.SetDrawingStyle(gdsGradient);
    Grid.SetGradientColors(window, window);
    EXPECT_EQ((std::pair{window, window}), fixedPixel());
    Grid.SetGradientColors(RGB(255, 0, 0), RGB(0, 0, 255));
    // The gradient runs from top to bottom: the first colour is at the top pixel and the second at
    // the bottom one.
    EXPECT_EQ((std::pair{RGB(255, 0, 0), RGB(0, 0, 255)}), fixedPixel());
    Grid.SetDrawingStyle(gdsThemed);
    // The themed style paints fixed cells in the button face colour instead.
    EXPECT_EQ((std::pair{face, face}), fixedPixel());
}

// An exception thrown from OnSelectCell during a key press reaches TCatchErrors, whose Messages
// the test reads, and the move does not happen.
TEST_F(StringGridTest, ErrorInAnEventEndsOnlyThatOperation) {
    TCatchErrors errors;
    Grid.OnSelectCell = [](TStringGrid&, int, int row, bool&) {
        if (row == 2)
            throw EVesmoError(L"選択の失敗");
    };
    PressKey(VK_DOWN, H());
    EXPECT_EQ((std::vector<std::wstring>{L"選択の失敗"}), errors.Messages);
    EXPECT_EQ(1, Grid.Row());
    Grid.OnSelectCell = nullptr;
    PressKey(VK_DOWN, H());
    EXPECT_EQ(2, Grid.Row());
}

TEST_F(StringGridTest, PickListFillsTheCellAndEllipsisRunsTheButtonAction) {
    Grid.Style = esPickList;
    MakeEditing();
    TInplaceEdit* editor = Grid.InplaceEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(esPickList, editor->EditStyle());
    PressKey(VK_F4);
    ASSERT_TRUE(editor->ListVisible());
    // F4 opened the list with no item chosen, so two Down presses reach 緑, the second item.
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    TypeText(L"\r");
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(L"緑", Grid.Cells(1, 1));

    Grid.Style = esEllipsis;
    PressKey(VK_DOWN);
    EXPECT_EQ(esEllipsis, editor->EditStyle());
    {
        THeldKeys ctrl{VK_CONTROL};
        SendKeyDown(VK_RETURN);
    }
    EXPECT_EQ(1, Grid.ButtonClicks);
}

// ---- Inside a form, with keys through the application's own loop

namespace {

// A hidden form holding the grid; it counts the OK and Cancel commands the dialog manager
// gives it for Enter and Escape.
class TGridForm : public TForm {
  public:
    TGridForm() : TForm(TArgs{.Caption = L"grid", .ClientWidth = 420, .ClientHeight = 320}) {}
    TStringGrid Grid;
    int OkCount = 0, CancelCount = 0;

  protected:
    void CreateControls() override { Grid.Create(Handle(), RECT{10, 10, 410, 310}); }
    // Counts IDOK and IDCANCEL commands, then passes every message on, so the form still handles
    // them as usual.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
            ++OkCount;
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
            ++CancelCount;
        return TForm::WndProc(message, wParam, lParam);
    }
};

class StringGridFormTest : public ::testing::Test {
  protected:
    TGridForm Form;
    // A reference into Form; it is declared after Form, so it binds to an already built grid.
    TStringGrid& Grid = Form.Grid;

    // Writes nameNN.txt into column 1 of every row, with two digits: row 1 gets name01.txt.
    void SetUp() override {
        Form.Create();
        for (int r = 0; r < Grid.RowCount(); ++r)
            Grid.SetCells(1, r, Format(L"name%02d.txt", r));
    }
    // Turns on editing, with the editor always shown when asked, and focuses the grid.
    void Edit(bool alwaysShown) {
        Grid.SetOptions(Grid.Options() | goEditing |
                        (alwaysShown ? TGridOptions{goAlwaysShowEditor} : 0));
        Grid.SetFocus();
    }
};

} // namespace

// Ten Ctrl+Down presses scroll the view while row 0 stays current. The editor hides while its row
// is out of view but still gets writes, and it comes back focused once the row scrolls in.
TEST_F(StringGridFormTest, EditorFollowsTheCurrentRowAfterItWasScrolledAway) {
    Grid.SetFixedRows(0); // as the name grid: row 0 holds the first name
    Grid.SetRowCount(30);
    for (int r = 0; r < 30; ++r)
        Grid.SetCells(1, r, Format(L"name%02d.txt", r));
    Edit(true);
    TInplaceEdit* editor = Grid.InplaceEditor();
    ASSERT_NE(nullptr, editor);
    ASSERT_EQ(0, Grid.Row());
    for (int i = 0; i < 10; ++i)
        LoopKey(VK_DOWN, {VK_CONTROL}); // scrolls the view, leaves the current cell
    ASSERT_EQ(10, Grid.TopRow());
    EXPECT_FALSE(editor->Shown()) << "its cell is out of view";
    // While the editor is hidden, the keyboard stays with the grid.
    EXPECT_TRUE(Grid.Focused());
    Grid.SetCells(1, 0, L"written.txt");
    EXPECT_EQ(L"written.txt", editor->Text()) << "a write to the current cell reaches the editor";
    for (int i = 0; i < 10; ++i)
        LoopKey(VK_UP, {VK_CONTROL});
    EXPECT_TRUE(editor->Shown());
    EXPECT_TRUE(editor->Focused()) << "the keyboard is back with the editor";

    // What the replace dialog does: move to a row, replace the start of its name.
    Grid.SetRow(3);
    EXPECT_EQ(L"name03.txt", editor->Text());
    editor->SetSelStart(0);
    editor->SetSelLength(4);
    editor->SetSelText(L"file");
    // Replacing the first 4 characters, name, with file turns name03.txt into file03.txt.
    EXPECT_EQ(L"file03.txt", Grid.Cells(1, 3));
    EXPECT_EQ(L"written.txt", Grid.Cells(1, 0)) << "row 0 is left alone";

    // Typing while the edited cell is scrolled away brings it back and edits that row only.
    ::SendMessageW(Grid.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    ASSERT_FALSE(editor->Shown());
    LoopText(L"x");
    EXPECT_TRUE(editor->Shown());
    // The caret stood right after the inserted file, at position 4, so x goes in there.
    EXPECT_EQ(L"filex03.txt", Grid.Cells(1, 3)) << "typed at the caret";
    EXPECT_EQ(L"name29.txt", Grid.Cells(1, 29));
}

TEST_F(StringGridFormTest, EnterAndEscapeReachTheGridOnlyWhenTheyMeanSomethingToIt) {
    Edit(false);
    // LoopKey passes through the application's message loop, where the form's dialog handling
    // decides whether the key becomes IDOK or IDCANCEL or reaches the grid.
    LoopKey(VK_RETURN);
    EXPECT_TRUE(Grid.EditorMode()) << "Enter starts editing";
    LoopText(L"新");
    EXPECT_EQ(L"新", Grid.Cells(1, 1));
    LoopKey(VK_ESCAPE);
    EXPECT_FALSE(Grid.EditorMode()) << "Escape gives up the edit";
    EXPECT_EQ(L"name01.txt", Grid.Cells(1, 1));
    // The first Escape cancelled the edit inside the grid, so the form got no IDCANCEL.
    EXPECT_EQ(0, Form.CancelCount);
    LoopKey(VK_ESCAPE);
    EXPECT_EQ(1, Form.CancelCount) << "with nothing to give up, Escape is the form's";
    EXPECT_EQ(0, Form.OkCount);

    Grid.SetOptions(Grid.Options() | goAlwaysShowEditor);
    Grid.SetFocus();
    ASSERT_TRUE(Grid.InplaceEditor()->Focused());
    LoopKey(VK_RETURN);
    EXPECT_EQ(1, Form.OkCount) << "an editor always shown leaves Enter to the form";
    LoopText(L"x");
    LoopKey(VK_ESCAPE);
    EXPECT_EQ(L"name01.txt", Grid.Cells(1, 1)) << "Escape puts back the changed text";
    // The Escape that undid a change stayed in the grid; the next one, with nothing to undo,
    // reaches the form.
    EXPECT_EQ(1, Form.CancelCount);
    LoopKey(VK_ESCAPE);
    EXPECT_EQ(2, Form.CancelCount);
}

// The handler cuts the grid to 5 rows while row 20 is being selected, so that move cannot happen.
// Row 2, current before it, stays current and editable.
TEST_F(StringGridFormTest, SelectCellHandlerThatShrinksTheGridLeavesAValidCell) {
    Grid.SetRowCount(30);
    Edit(true);
    Grid.OnSelectCell = [&](TStringGrid& sender, int, int row, bool&) {
        if (row == 20)
            sender.SetRowCount(5);
    };
    Grid.SetRow(2);
    Grid.SetRow(20);
    EXPECT_EQ(5, Grid.RowCount());
    EXPECT_EQ(2, Grid.Row());
    LoopText(L"z");
    EXPECT_EQ(L"z", Grid.Cells(1, 2)) << "editing goes on in the cell that is current";
    LoopKey(VK_DOWN);
    EXPECT_EQ(3, Grid.Row());
}

TEST_F(StringGridFormTest, ZeroRowsKeepOneEmptyRow) {
    // An object on row 3 shows that clearing rows drops their objects too.
    Grid.SetObjects(1, 3, &Grid);
    Edit(true);
    Grid.SetRow(3);
    Grid.SetFixedRows(0);
    // Unlike the model, which throws on a row count of 0, the grid keeps one empty row; -1 still
    // throws.
    Grid.SetRowCount(0);
    EXPECT_EQ(1, Grid.RowCount());
    EXPECT_EQ(0, Grid.Row());
    for (int c = 0; c < Grid.ColCount(); ++c) {
        EXPECT_EQ(L"", Grid.Cells(c, 0));
        EXPECT_EQ(nullptr, Grid.Objects(c, 0));
    }
    EXPECT_EQ(L"", Grid.InplaceEditor()->Text());
    LoopText(L"a");
    EXPECT_EQ(L"a", Grid.Cells(1, 0));
    EXPECT_THROW(Grid.SetRowCount(-1), std::out_of_range);
    // Growing the grid again keeps row 0's text and adds empty rows.
    Grid.SetRowCount(3);
    EXPECT_EQ(L"a", Grid.Cells(1, 0));
    EXPECT_EQ(L"", Grid.Cells(1, 2));
}
