// The text grid in a real window, driven with real messages.
#include "Errors.h"
#include "Form.h"
#include "InputSupport.h"
#include "LoopInput.h"
#include "TestSupport.h"
#include "TextGrid.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
#include <memory>

namespace {

// A hidden popup holding the grid: focus and input work as in a shown form, pixels are read
// through WM_PRINTCLIENT. (Under Wine without a window manager, hiding or destroying a shown
// top-level window waits two seconds.)
class THostWindow : public TWindow {
  public:
    // A WS_POPUP is top-level, so the grid gets focus and keyboard input without the host ever
    // being shown.
    THostWindow() {
        TCreateParams params;
        params.ClassName = L"VesmoTextGridTestHost";
        params.Style = WS_POPUP;
        params.Left = params.Top = 0;
        params.Width = 460;
        params.Height = 340;
        // Size 460 x 340 leaves room for the grid placed at 10..450 by 10..330 in SetUp.
        CreateHandle(params);
    }
};

// Exposes the tilt operations, whose results the message does not carry.
class TTestGrid : public TTextGrid {
  public:
    using TTextGrid::DoMouseTilt;
};

// Integer halves of the cell rectangle; a point there is well inside the cell, away from every
// border band.
POINT CellCenter(const TStringGrid& grid, int col, int row) {
    RECT r = grid.CellRect(col, row);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class TextGridTest : public ::testing::Test {
  protected:
    THostWindow Host;
    TTestGrid Grid;

    void SetUp() override {
        // The grid is created anew for each test, inside a host that is also created anew.
        Grid.Create(Host.Handle(), RECT{10, 10, 450, 330});
        // Key tests send to the focused window, so the grid must hold the focus before any test
        // runs.
        Grid.SetFocus();
    }
    HWND H() const { return Grid.Handle(); }
    void Click(int col, int row) {
        POINT p = CellCenter(Grid, col, row);
        ClickAt(H(), p.x, p.y);
    }
    // Each cell holds "column:row", so a moved or lost text shows which cell it came from; for
    // example cell (2,1) holds "2:1".
    void Fill() {
        for (int c = 0; c < Grid.ColCount(); ++c)
            for (int r = 0; r < Grid.RowCount(); ++r)
                Grid.SetCells(c, r, Format(L"%d:%d", c, r));
    }
};

} // namespace

// ---- Sections

TEST_F(TextGridTest, StartsWithSectionsForFiveColumnsAndRows) {
    // Five columns and five rows; earlier tests take one of each as fixed.
    EXPECT_EQ(5, Grid.ColSections().Count());
    EXPECT_EQ(5, Grid.RowSections().Count());
    EXPECT_EQ(goHideSelection, Grid.OptionsEx());
    EXPECT_EQ(Grid.DefaultColWidth(), Grid.ColSections()[0].Width());
    EXPECT_EQ(Grid.DefaultRowHeight(), Grid.RowSections()[4].Height());
    EXPECT_EQ(taLeftJustify, Grid.ColSections()[0].Alignment());
    // -1 while no editing session has begun.
    EXPECT_EQ(-1, Grid.EditCol());
}

// Row sections are trimmed from the end, so the surviving sections stay the same objects with
// their captions.
TEST_F(TextGridTest, RowSectionsFollowTheRowCountFromTheEnd) {
    for (int i = 0; i < 5; ++i)
        Grid.RowSections()[i].SetCaption(Format(L"r%d", i));
    TRowSection* first = &Grid.RowSections()[0];
    Grid.SetRowCount(2);
    ASSERT_EQ(2, Grid.RowSections().Count());
    // Compares addresses, so it fails if shrinking reallocates or rebuilds the remaining sections.
    EXPECT_EQ(first, &Grid.RowSections()[0]) << "the first sections are kept";
    EXPECT_EQ(L"r1", Grid.RowSections()[1].Caption());
    Grid.SetRowCount(5);
    ASSERT_EQ(5, Grid.RowSections().Count());
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(L"", Grid.RowSections()[i].Caption()) << "new sections are empty";
        EXPECT_EQ(Grid.DefaultRowHeight(), Grid.RowSections()[i].Height());
    }
}

// Adding or deleting a section changes the column or row count. Setting a section's width does not
// touch ColWidths, which stays at the default 64.
TEST_F(TextGridTest, SectionsChangedByCodeChangeTheCounts) {
    Grid.ColSections().Add();
    EXPECT_EQ(6, Grid.ColCount());
    Grid.RowSections().Delete(0);
    EXPECT_EQ(4, Grid.RowCount());
    Grid.ColSections()[1].SetWidth(99);
    EXPECT_EQ(6, Grid.ColCount());
    EXPECT_EQ(64, Grid.ColWidths(1)) << "a section's width is not applied to the column";
}

// Inserting a column shifts the cell texts right by one but leaves the captions at their indexes.
// Old column 1's "1:2" is now in column 2, and the new column 1 is empty.
TEST_F(TextGridTest, InsertingAColumnMovesContentsButNotSections) {
    Fill();
    Grid.ColSections()[1].SetCaption(L"一");
    Grid.ColSections()[2].SetCaption(L"二");
    Grid.InsertColumn(1);
    EXPECT_EQ(6, Grid.ColCount());
    EXPECT_EQ(L"", Grid.Cells(1, 2));
    EXPECT_EQ(L"1:2", Grid.Cells(2, 2));
    EXPECT_EQ(L"4:2", Grid.Cells(5, 2));
    EXPECT_EQ(L"一", Grid.ColSections()[1].Caption());
    EXPECT_EQ(L"二", Grid.ColSections()[2].Caption());
    EXPECT_EQ(6, Grid.ColSections().Count());

    // Rows follow the same rule: old row 2 moves to row 3 and the new row 2 is empty.
    Grid.InsertRow(2);
    EXPECT_EQ(L"", Grid.Cells(2, 2));
    EXPECT_EQ(L"1:2", Grid.Cells(2, 3));
}

// Assign copies alignment, caption and width between sections of the same kind. Across column and
// row sections it throws, in both directions.
TEST_F(TextGridTest, SectionsTakeOverValuesOfTheirOwnKindOnly) {
    TColSection& a = Grid.ColSections()[1];
    TColSection& b = Grid.ColSections()[2];
    b.SetAlignment(taCenter);
    b.SetCaption(L"名前");
    b.SetWidth(40);
    a.Assign(b);
    EXPECT_EQ(taCenter, a.Alignment());
    EXPECT_EQ(L"名前", a.Caption());
    EXPECT_EQ(40, a.Width());
    EXPECT_THROW(a.Assign(Grid.RowSections()[0]), EVesmoError);
    EXPECT_THROW(Grid.RowSections()[0].Assign(b), EVesmoError);
}

// ---- Drawing

TEST_F(TextGridTest, DrawCellGetsTheRectangleShrunkByTheMargin) {
    // Records the rectangle each cell is drawn with, keyed by column and row.
    std::map<std::pair<int, int>, RECT> rects;
    Grid.OnDrawCell = [&](TStringGrid&, int col, int row, const RECT& rect, TGridDrawState) {
        rects[{col, row}] = rect;
    };
    auto expectShrunk = [&](int col, int row, int margin) {
        RECT cell = Grid.CellRect(col, row);
        RECT got = rects.at({col, row});
        EXPECT_EQ(cell.left + margin, got.left) << col << "," << row;
        EXPECT_EQ(cell.top + margin, got.top);
        EXPECT_EQ(cell.right - margin, got.right);
        EXPECT_EQ(cell.bottom - margin, got.bottom);
    };
    { TClientImage image(H()); }
    // The braced TClientImage above is what makes the grid paint and fill rects. Fixed cells (row
    // 0 or column 0) shrink by 3 pixels and normal ones by 2.
    expectShrunk(0, 0, 3);
    expectShrunk(2, 0, 3);
    expectShrunk(0, 2, 3);
    expectShrunk(2, 2, 2);
    Grid.SetDefaultDrawing(false);
    rects.clear();
    { TClientImage image(H()); }
    // With default drawing off, the handler gets the full cell rectangle for fixed and normal
    // cells alike.
    expectShrunk(0, 2, 0);
    expectShrunk(2, 2, 0);
}

TEST_F(TextGridTest, CaptionsFillEmptyFixedCells) {
    // Both gradient ends are the window colour, so the fixed cells' background matches a plain
    // cell and only text counts as ink.
    Grid.SetDrawingStyle(gdsGradient);
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    Grid.SetGradientColors(window, window);
    Grid.ColSections()[2].SetCaption(L"列");
    Grid.ColSections()[0].SetCaption(L"左");
    Grid.RowSections()[3].SetCaption(L"行");
    auto inked = [&](int col, int row) {
        TClientImage image(H());
        // InkColumns reports a negative first column when it finds no ink in the rectangle.
        return image.InkColumns(Grid.CellRect(col, row)).first >= 0;
    };
    EXPECT_TRUE(inked(2, 0)) << "column caption in row 0";
    EXPECT_FALSE(inked(3, 0));
    EXPECT_TRUE(inked(0, 3)) << "row caption in column 0";
    EXPECT_FALSE(inked(0, 2));
    // Cell (0,0) draws row 0's caption, so column 0's caption "左" does not appear there.
    EXPECT_FALSE(inked(0, 0)) << "cell (0, 0) shows row 0's caption, which is empty";
    Grid.RowSections()[0].SetCaption(L"角");
    EXPECT_TRUE(inked(0, 0));
}

TEST_F(TextGridTest, AlignmentAndMarginsPlaceTheText) {
    Grid.SetDrawingStyle(gdsGradient);
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    Grid.SetGradientColors(window, window);
    for (int row = 0; row < 5; ++row)
        Grid.SetCells(2, row, L"|||");
    // Returns the gap from the cell's left edge to the first ink and from the last ink to the
    // cell's right edge.
    auto ink = [&](int col, int row) {
        TClientImage image(H());
        RECT cell = Grid.CellRect(col, row);
        auto [first, last] = image.InkColumns(cell);
        return std::pair{first - cell.left, cell.right - 1 - last};
    };
    // The same text in a fixed cell (row 0) and a normal one (row 2) of the same column: the
    // glyphs' own side bearings cancel out, the margins differ by one.
    auto fixedLeft = ink(2, 0), normalLeft = ink(2, 2);
    // The same text in the same column has the same side bearings, so the difference is the margin
    // alone: 3 in a fixed cell against 2 in a normal one.
    EXPECT_EQ(fixedLeft.first, normalLeft.first + 1);
    Grid.ColSections()[2].SetAlignment(taRightJustify);
    auto fixedRight = ink(2, 0), normalRight = ink(2, 2);
    EXPECT_EQ(fixedRight.second, normalRight.second + 1);
    // The right margin of 2, plus up to 2 pixels of the glyphs' own bearing.
    EXPECT_LE(normalRight.second, 2 + 2) << "against the right edge minus 2";
    // A shift of more than 20 pixels shows the text really moved right, not just a pixel or two.
    EXPECT_GT(normalRight.first, normalLeft.first + 20);
    Grid.ColSections()[2].SetAlignment(taCenter);
    auto centred = ink(2, 2);
    // Centred text leaves gaps on each side that differ by at most 2 pixels.
    EXPECT_LE(std::abs(centred.first - centred.second), 2);
}

// ---- Change events

TEST_F(TextGridTest, CellsChangeOnEveryWriteButFromTheEditorOnlyOnRealChange) {
    std::vector<std::wstring> events;
    // Every handler appends to one list, so both the order and the kind of each change event are
    // checked.
    Grid.OnCellsChange = [&](TTextGrid&, int col, int row) {
        events.push_back(Format(L"cells %d,%d", col, row));
    };
    Grid.OnObjectsChange = [&](TTextGrid&, int col, int row) {
        events.push_back(Format(L"objects %d,%d", col, row));
    };
    Grid.OnColsChange = [&](TTextGrid&, int col) { events.push_back(Format(L"cols %d", col)); };
    Grid.OnRowsChange = [&](TTextGrid&, int row) { events.push_back(Format(L"rows %d", row)); };
    Grid.SetCells(1, 1, L"a");
    // Writing the same value again still fires, which gives the two "cells 1,1" entries expected
    // below.
    Grid.SetCells(1, 1, L"a");
    int object = 0;
    Grid.SetObjects(2, 3, &object);
    TStringList list;
    list.Add(L"x");
    Grid.SetCols(3, list);
    Grid.SetRows(4, list);
    EXPECT_EQ((std::vector<std::wstring>{L"cells 1,1", L"cells 1,1", L"objects 2,3", L"cols 3",
                                         L"rows 4"}),
              events);
    EXPECT_EQ(&object, Grid.Objects(2, 3));

    events.clear();
    // Moving the focus away and back makes the editor appear on the current cell (1,1), which
    // holds the "a" written above.
    Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
    ::SetFocus(Host.Handle());
    Grid.SetFocus();
    ASSERT_TRUE(Grid.EditorMode());
    // From the editor an event fires only when the text really changes, so retyping the same text
    // adds nothing.
    TypeText(L"a"); // replaces the selected "a" by "a"
    EXPECT_TRUE(events.empty());
    // The editor's caret sits after the "a", so typing "b" yields "ab" and exactly one event.
    TypeText(L"b");
    EXPECT_EQ((std::vector<std::wstring>{L"cells 1,1"}), events);
    EXPECT_EQ(L"ab", Grid.Cells(1, 1));
}

TEST_F(TextGridTest, EditExitReportsTheCellWhereEditingBegan) {
    std::vector<TGridCoord> exits;
    Grid.OnEditExit = [&](TTextGrid&, int col, int row) { exits.push_back({col, row}); };
    Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
    ::SetFocus(Host.Handle());
    Grid.SetFocus();
    EXPECT_EQ(1, Grid.EditCol());
    EXPECT_EQ(1, Grid.EditRow());
    // Without this, the exit caused by the SetFocus round trip would also be counted.
    exits.clear(); // the refocusing above ended an editing session too
    PressKey(VK_DOWN);
    EXPECT_EQ(2, Grid.Row());
    ::SetFocus(Host.Handle());
    // Moving down and then losing the focus records only one exit, for (1,1).
    EXPECT_EQ((std::vector<TGridCoord>{{1, 1}}), exits);
}

// ES_NOHIDESEL is decided from goHideSelection when the editor window is created and is not
// changed afterwards.
TEST_F(TextGridTest, HideSelectionIsTakenWhenTheEditorIsCreated) {
    auto noHideSel = [&] {
        return (::GetWindowLongW(Grid.InplaceEditor()->Handle(), GWL_STYLE) & ES_NOHIDESEL) != 0;
    };
    // Clears goHideSelection, which is on by default, before any editor exists.
    Grid.SetOptionsEx(0);
    Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
    ::SetFocus(Host.Handle());
    Grid.SetFocus();
    ASSERT_NE(nullptr, Grid.InplaceEditor());
    EXPECT_TRUE(noHideSel()) << "without goHideSelection the selection stays visible";
    Grid.SetOptionsEx(goHideSelection);
    EXPECT_TRUE(noHideSel()) << "an existing editor is not changed";

    // A second grid keeps the default goHideSelection, so its new editor is created without
    // ES_NOHIDESEL.
    TTextGrid other;
    other.Create(Host.Handle(), RECT{0, 0, 200, 100});
    other.SetOptions(other.Options() | goEditing);
    other.SetFocus();
    other.SetEditorMode(true);
    ASSERT_NE(nullptr, other.InplaceEditor());
    EXPECT_EQ(0, ::GetWindowLongW(other.InplaceEditor()->Handle(), GWL_STYLE) & ES_NOHIDESEL);
}

TEST_F(TextGridTest, EditStyleAndPickListComeFromTheEvents) {
    // Column 2 gets a pick list and column 3 an ellipsis button; every other column keeps
    // esSimple.
    Grid.OnGetEditStyle = [](TTextGrid&, int col, int, TEditStyle& style) {
        if (col == 2)
            style = esPickList;
        if (col == 3)
            style = esEllipsis;
    };
    // Items depend on the row, so row 3 offers "一3" and "二3".
    Grid.OnGetPickListItems = [](TTextGrid&, int, int row, TStringList& items) {
        items.Add(Format(L"一%d", row));
        items.Add(Format(L"二%d", row));
    };
    int clicks = 0;
    Grid.OnEditButtonClick = [&](TTextGrid& sender) {
        EXPECT_EQ(&Grid, &sender);
        ++clicks;
    };
    Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
    ::SetFocus(Host.Handle());
    Grid.SetFocus();
    TInplaceEdit* editor = Grid.InplaceEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(esSimple, editor->EditStyle());
    Grid.SetCol(2);
    Grid.SetRow(3);
    EXPECT_EQ(esPickList, editor->EditStyle());
    // F4 opens the list, two Downs reach the second item and Enter commits "二3" to cell (2,3).
    PressKey(VK_F4);
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    TypeText(L"\r");
    EXPECT_EQ(L"二3", Grid.Cells(2, 3));
    Grid.SetCol(3);
    {
        THeldKeys ctrl{VK_CONTROL};
        // Ctrl is held only inside this block; Ctrl+Enter in the ellipsis column fires
        // OnEditButtonClick once.
        SendKeyDown(VK_RETURN);
    }
    EXPECT_EQ(1, clicks);
}

// ---- Multi-selection

TEST_F(TextGridTest, MouseAndKeysBuildTheMultiSelection) {
    // goRangeSelect lets Shift+click extend the grid's rectangle; goMultiSelect then stores the
    // cells.
    Grid.SetOptions(Grid.Options() | goRangeSelect);
    Grid.SetOptionsEx(goMultiSelect);
    Click(1, 1);
    {
        THeldKeys ctrl{VK_CONTROL};
        Click(3, 2);
        EXPECT_TRUE(Grid.GetSelects(3, 2));
        // A second Ctrl+click on the same cell toggles it out again, leaving only (1,1).
        Click(3, 2);
    }
    EXPECT_EQ((TCellSet{{1, 1}}), Grid.EnumSelects());
    {
        THeldKeys shift{VK_SHIFT};
        Click(2, 4);
    }
    // The grid's range runs from the anchor (the last plain or Ctrl click) to the click.
    EXPECT_EQ((TCellSet{{1, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}, {2, 4}, {3, 4}}),
              Grid.EnumSelects());
    // SelBoundary spans every selected cell: X 1..3 and Y 1..4.
    EXPECT_EQ((TGridRect{1, 1, 3, 4}), Grid.SelBoundary());
    EXPECT_FALSE(Grid.GetSelects(1, 2));

    // A plain arrow empties the set, and the empty boundary is inverted as {ColCount, RowCount, 0,
    // 0}.
    PressKey(VK_DOWN, H());
    EXPECT_TRUE(Grid.EnumSelects().empty());
    EXPECT_EQ((TGridRect{5, 5, 0, 0}), Grid.SelBoundary());
    TClientImage image(H());
    POINT p = CellCenter(Grid, Grid.Col(), Grid.Row());
    // An empty multi-selection must not leave the current cell highlighted.
    EXPECT_EQ(::GetSysColor(COLOR_WINDOW), image.Pixel(p.x - 20, p.y))
        << "no cell is drawn highlighted";

    {
        THeldKeys ctrl{VK_CONTROL};
        PressKey(VK_SPACE, H());
    }
    // Ctrl+Space toggles the current cell into the set, and the cell is then drawn in the
    // highlight colour.
    EXPECT_EQ((TCellSet{{Grid.Col(), Grid.Row()}}), Grid.EnumSelects());
    TClientImage selected(H());
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), selected.Pixel(p.x - 20, p.y));
}

TEST_F(TextGridTest, SelectionWriteAndSelectsWithAndWithoutMultiSelect) {
    Grid.SetSelection(TGridRect{1, 2, 2, 3});
    EXPECT_EQ((TGridRect{1, 2, 2, 3}), Grid.Selection());
    EXPECT_EQ(4u, Grid.EnumSelects().size());
    // The flag is stored even without goMultiSelect; it only shows once goMultiSelect is on.
    Grid.SetSelects(4, 4, true);
    // Without goMultiSelect, only the selection rectangle decides what is selected.
    EXPECT_FALSE(Grid.GetSelects(4, 4)) << "without goMultiSelect the rectangle decides";
    EXPECT_TRUE(Grid.GetSelects(2, 2));
    EXPECT_EQ((TGridRect{1, 2, 2, 3}), Grid.SelBoundary());
    Grid.SetOptionsEx(goMultiSelect);
    EXPECT_TRUE(Grid.GetSelects(4, 4));
    // With goMultiSelect, the rectangle's cells and the stored (4,4) together give the boundary.
    EXPECT_EQ((TGridRect{1, 2, 4, 4}), Grid.SelBoundary());
    Grid.SetSelects(4, 4, false);
    EXPECT_EQ((TGridRect{1, 2, 2, 3}), Grid.SelBoundary());
}

// ---- Keys

struct TCtrlArrowCase {
    const char* Name;
    UINT Key;
    TGridCoord From;
    TGridCoord To;
};

class TextGridCtrlArrows : public TextGridTest,
                           public ::testing::WithParamInterface<TCtrlArrowCase> {};

TEST_P(TextGridCtrlArrows, MoveWithinTheNonFixedCellsAndAreNotPassedOn) {
    const auto& c = GetParam();
    // 30 by 60 makes columns 1..29 and rows 1..59 the non-fixed range the cases move in.
    Grid.SetColCount(30);
    Grid.SetRowCount(60);
    Grid.SetCol(c.From.X);
    Grid.SetRow(c.From.Y);
    // Scroll so that the grid's own Ctrl+arrow handling (scrolling) would show.
    Grid.SetLeftCol(5);
    Grid.SetTopRow(20);
    // Saved so the edge cases can show that Ctrl+arrow neither moved the cell nor scrolled the
    // view.
    int left = Grid.LeftCol(), top = Grid.TopRow();
    {
        THeldKeys ctrl{VK_CONTROL};
        PressKey(c.Key, H());
    }
    EXPECT_EQ(c.To, (TGridCoord{Grid.Col(), Grid.Row()}));
    if (c.To == c.From) {
        EXPECT_EQ(left, Grid.LeftCol());
        EXPECT_EQ(top, Grid.TopRow());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextGridCtrlArrows,
                         ::testing::Values(TCtrlArrowCase{"Right", VK_RIGHT, {3, 3}, {4, 3}},
                                           TCtrlArrowCase{"Left", VK_LEFT, {3, 3}, {2, 3}},
                                           TCtrlArrowCase{"Down", VK_DOWN, {3, 3}, {3, 4}},
                                           TCtrlArrowCase{"Up", VK_UP, {3, 3}, {3, 2}},
                                           TCtrlArrowCase{"LeftAtFirst", VK_LEFT, {1, 3}, {1, 3}},
                                           TCtrlArrowCase{
                                               "RightAtLast", VK_RIGHT, {29, 3}, {29, 3}},
                                           TCtrlArrowCase{"UpAtFirst", VK_UP, {3, 1}, {3, 1}},
                                           TCtrlArrowCase{"DownAtLast", VK_DOWN, {3, 59}, {3, 59}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextGridTest, CtrlLeftAndRightDoNothingWithRowSelect) {
    Grid.SetOptions(Grid.Options() | goRowSelect);
    Grid.SetCol(2);
    // Ctrl stays held until the end of the test, so the Down below is also a Ctrl+Down.
    THeldKeys ctrl{VK_CONTROL};
    PressKey(VK_RIGHT, H());
    EXPECT_EQ(2, Grid.Col());
    PressKey(VK_DOWN, H());
    // Ctrl+Down still moves the row, from 1 to 2.
    EXPECT_EQ(2, Grid.Row());
}

TEST_F(TextGridTest, EnterMovesToTheNextCellAndWrapsAround) {
    Grid.SetCol(4);
    Grid.SetRow(4);
    // Without goEnter, Enter leaves the current cell where it is.
    TypeText(L"\r", H());
    EXPECT_EQ((TGridCoord{4, 4}), Grid.Model().Current()) << "only with goEnter";
    Grid.SetOptionsEx(goEnter);
    TypeText(L"\r", H());
    // Forward from (4,4), the last non-fixed cell, wraps to (1,1); Shift+Enter then goes back to
    // (4,4).
    EXPECT_EQ((TGridCoord{1, 1}), Grid.Model().Current());
    {
        THeldKeys shift{VK_SHIFT};
        TypeText(L"\r", H());
    }
    EXPECT_EQ((TGridCoord{4, 4}), Grid.Model().Current());
    TypeText(L"\r", H());
    TypeText(L"\r", H());
    // From (4,4), the first Enter wraps to (1,1) and the second moves on to (2,1).
    EXPECT_EQ((TGridCoord{2, 1}), Grid.Model().Current());
}

TEST_F(TextGridTest, EnterInTheEditorMovesToo) {
    Fill();
    Grid.SetOptions(Grid.Options() | goEditing | goAlwaysShowEditor);
    Grid.SetOptionsEx(goEnter);
    ::SetFocus(Host.Handle());
    Grid.SetFocus();
    // Enter from the editor at (1,1) moves to (2,1), and the editor then shows that cell's text.
    TypeText(L"\r");
    EXPECT_EQ((TGridCoord{2, 1}), Grid.Model().Current());
    EXPECT_EQ(L"2:1", Grid.InplaceEditor()->Text());
    EXPECT_EQ(L"1:1", Grid.Cells(1, 1)) << "Enter itself is not typed into the cell";
}

// ---- Wheels

TEST_F(TextGridTest, VerticalWheelScrollsWithScrollWheelAndMovesWithout) {
    Grid.SetRowCount(100);
    POINT p = CellCenter(Grid, 2, 2);
    // Without goScrollWheel, a notch down moves the current row from 1 to 2 and leaves the view.
    WheelAt(H(), p.x, p.y, -WHEEL_DELTA);
    EXPECT_EQ(2, Grid.Row());
    EXPECT_EQ(1, Grid.TopRow());

    Grid.SetOptionsEx(goScrollWheel);
    // With goScrollWheel, the notch scrolls TopRow from 1 to 2 instead, and the row stays 2.
    WheelAt(H(), p.x, p.y, -WHEEL_DELTA);
    EXPECT_EQ(2, Grid.Row());
    EXPECT_EQ(2, Grid.TopRow());
    WheelAt(H(), p.x, p.y, WHEEL_DELTA);
    EXPECT_EQ(1, Grid.TopRow());

    int offered = 0;
    // Setting handled claims the notch, so the grid's own scrolling is skipped.
    Grid.OnMouseWheelDown = [&](TStringGrid&, TShiftState, POINT, bool& handled) {
        ++offered;
        handled = true;
    };
    WheelAt(H(), p.x, p.y, -WHEEL_DELTA);
    EXPECT_EQ(1, offered);
    EXPECT_EQ(1, Grid.TopRow()) << "a handled notch does not scroll";
}

TEST_F(TextGridTest, TiltMovesTheColumnOrScrollsTheView) {
    Grid.SetColCount(20);
    POINT p = CellCenter(Grid, 2, 2);
    // Tilting right moves the current column from 1 to 2, and tilting left moves it back.
    WheelAt(H(), p.x, p.y, WHEEL_DELTA, WM_MOUSEHWHEEL);
    EXPECT_EQ(2, Grid.Col());
    WheelAt(H(), p.x, p.y, -WHEEL_DELTA, WM_MOUSEHWHEEL);
    EXPECT_EQ(1, Grid.Col());
    // Called directly because the message result does not show the return value; at either edge
    // the tilt still counts as handled and nothing scrolls.
    EXPECT_TRUE(Grid.DoMouseTilt(0, -WHEEL_DELTA, p)) << "at the first column: handled";
    EXPECT_EQ(1, Grid.Col());

    Grid.SetCol(19);
    int left = Grid.LeftCol();
    EXPECT_TRUE(Grid.DoMouseTilt(0, WHEEL_DELTA, p)) << "at the last column: still handled";
    EXPECT_EQ(19, Grid.Col());
    EXPECT_EQ(left, Grid.LeftCol());

    Grid.SetCol(1);
    Grid.SetOptionsEx(goScrollWheel);
    // With goScrollWheel, the tilt scrolls the view and is not reported as handled.
    EXPECT_FALSE(Grid.DoMouseTilt(0, WHEEL_DELTA, p));
    EXPECT_EQ(1, Grid.Col());
    EXPECT_EQ(2, Grid.LeftCol());

    std::vector<std::wstring> events;
    // OnMouseTilt runs first with the signed delta and shift state. OnMouseTiltLeft then marks the
    // tilt handled, so the view stays at LeftCol 2.
    Grid.OnMouseTilt = [&](TTextGrid&, TShiftState shift, int delta, POINT, bool&) {
        events.push_back(Format(L"tilt %d %d", delta, (shift & ssCtrl) ? 1 : 0));
    };
    Grid.OnMouseTiltLeft = [&](TTextGrid&, TShiftState, POINT, bool& handled) {
        events.push_back(L"left");
        handled = true;
    };
    {
        THeldKeys ctrl{VK_CONTROL};
        WheelAt(H(), p.x, p.y, -WHEEL_DELTA, WM_MOUSEHWHEEL);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"tilt -120 1", L"left"}), events);
    EXPECT_EQ(2, Grid.LeftCol()) << "a handled tilt does not scroll";
}

// ---- Sizing and hints

TEST_F(TextGridTest, FixedAreaDragsResizeColumnsAndRows) {
    RECT header = Grid.CellRect(1, 0);
    int y = (header.top + header.bottom) / 2;
    // Without goFixedColSizing, dragging the header's right edge does not resize the column.
    MouseDownAt(H(), header.right, y);
    MouseUpAt(H(), header.right + 25, y);
    EXPECT_EQ(64, Grid.ColWidths(1)) << "off without goFixedColSizing";

    std::vector<std::wstring> events;
    Grid.OnColWidthsChanged = [&](TTextGrid&) { events.push_back(L"cols"); };
    Grid.OnRowHeightsChanged = [&](TTextGrid&) { events.push_back(L"rows"); };
    Grid.SetOptionsEx(goFixedColSizing | goFixedRowSizing);
    MouseDownAt(H(), header.right, y);
    MouseMoveTo(H(), header.right + 10, y, MK_LBUTTON);
    MouseUpAt(H(), header.right + 25, y);
    // The new width runs from the header's left edge to the release point.
    EXPECT_EQ(header.right + 25 - header.left, Grid.ColWidths(1));
    // Only the dragged column changes; its fixed neighbour keeps the default 64.
    EXPECT_EQ(64, Grid.ColWidths(0));
    EXPECT_FALSE(events.empty());
    EXPECT_EQ(L"cols", events.front());

    RECT fixed = Grid.CellRect(0, 2);
    // x = 20 lies in fixed column 0, on the bottom border of row 2.
    MouseDownAt(H(), 20, fixed.bottom);
    MouseUpAt(H(), 20, fixed.bottom + 15);
    EXPECT_EQ(fixed.bottom + 15 - fixed.top, Grid.RowHeights(2));
    EXPECT_EQ(L"rows", events.back());

    RECT inner = Grid.CellRect(3, 3);
    // A drag on a border between non-fixed cells does not resize, even with both sizing options
    // on.
    MouseDownAt(H(), inner.right, inner.top + 5);
    MouseUpAt(H(), inner.right + 30, inner.top + 5);
    EXPECT_EQ(64, Grid.ColWidths(3)) << "not outside the fixed area";
}

TEST_F(TextGridTest, HintShowsATextOnlyWhenItDoesNotFit) {
    const std::wstring text = L"長い名前のファイル.txt";
    Grid.SetCells(2, 2, text);
    Grid.SetCells(0, 2, text);
    // The text's pixel width, compared below against the cell width minus its margins.
    SIZE size = Grid.TextExtent(text);
    ASSERT_GT(size.cx, 0);
    POINT p = CellCenter(Grid, 2, 2);
    THintInfo hint;
    Grid.SetColWidths(2, 10);
    // No hint without goCellHint, even though the text far exceeds a 10-pixel column.
    EXPECT_FALSE(Grid.HintAt(p, hint)) << "only with goCellHint";

    Grid.SetOptionsEx(goCellHint);
    Grid.SetColWidths(2, size.cx + 2);
    p = CellCenter(Grid, 2, 2);
    // A normal cell fits when its width is at least the text width plus 2; one pixel less shows
    // the hint.
    EXPECT_FALSE(Grid.HintAt(p, hint)) << "exactly fitting";
    Grid.SetColWidths(2, size.cx + 1);
    p = CellCenter(Grid, 2, 2);
    ASSERT_TRUE(Grid.HintAt(p, hint)) << "one pixel short";
    EXPECT_EQ(text, hint.HintStr);
    RECT cell = Grid.CellRect(2, 2);
    EXPECT_TRUE(::EqualRect(&cell, &hint.CursorRect));

    Grid.SetColWidths(0, size.cx + 3);
    p = CellCenter(Grid, 0, 2);
    // Fixed cells need the text width plus 3; at plus 2 the hint appears.
    EXPECT_FALSE(Grid.HintAt(p, hint)) << "fixed cells have a margin of 3";
    Grid.SetColWidths(0, size.cx + 2);
    p = CellCenter(Grid, 0, 2);
    EXPECT_TRUE(Grid.HintAt(p, hint));

    // The tip that shows it comes with the first mouse message, and asks for the cell under the
    // cursor.
    auto tipOfGrid = [&] {
        // Looks among top-level windows for a tooltip owned by the grid's root window.
        HWND root = ::GetAncestor(H(), GA_ROOT);
        for (HWND window = ::GetTopWindow(nullptr); window;
             window = ::GetWindow(window, GW_HWNDNEXT)) {
            wchar_t className[64] = L"";
            ::GetClassNameW(window, className, 64);
            if (std::wstring(className) == TOOLTIPS_CLASSW && ::GetWindow(window, GW_OWNER) == root)
                return window;
        }
        return HWND{};
    };
    EXPECT_EQ(tipOfGrid(), nullptr);
    POINT screen = p;
    ::ClientToScreen(H(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(H(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    HWND tip = tipOfGrid();
    ASSERT_TRUE(tip);
    POINT at{};
    ::GetCursorPos(&at);
    // Skips when the cursor could not be placed at the cell; checking the tip's text would then be
    // meaningless.
    if (at.x != screen.x || at.y != screen.y)
        GTEST_SKIP() << "the cursor cannot be placed on this display";
    wchar_t shown[128] = L"";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = H();
    // The grid's tool must be registered under id 1, or the lookup finds no text.
    tool.uId = 1;
    tool.lpszText = shown;
    ::SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::wstring(shown), text);
}

// ---- Inserting and deleting

TEST_F(TextGridTest, DeletingKeepsTheCurrentCellInItsColumnOrTheOneBefore) {
    Fill();
    Grid.SetCol(4);
    Grid.SetRow(2);
    // Deleting the current column 4 moves the current cell to column 3; the selection, anchor
    // included, becomes the single cell (3,2).
    Grid.DeleteColumn(4);
    EXPECT_EQ(4, Grid.ColCount());
    EXPECT_EQ(4, Grid.ColSections().Count());
    EXPECT_EQ((TGridRect{3, 2, 3, 2}), Grid.Selection()) << "anchor included";

    Grid.SetCol(2);
    Grid.DeleteColumn(1);
    // Deleting a column before the current one keeps the same index, now showing old column 3's
    // "3:2".
    EXPECT_EQ(2, Grid.Col()) << "the remembered column, now holding old column 3";
    EXPECT_EQ(L"3:2", Grid.Cells(2, 2));

    Grid.SetRow(4);
    // Deleting the current last row moves the current cell up to row 3.
    Grid.DeleteRow(4);
    EXPECT_EQ(3, Grid.Row());
    Grid.SetRowCount(6);
    // Growing the row count again yields empty cells, not the deleted row's texts.
    EXPECT_EQ(L"", Grid.Cells(2, 5)) << "a deleted row's texts do not come back";
}

// ---- Inside a form, with keys through the application's own loop

namespace {

// A form holding a name grid as Ferrant's does; it counts the OK commands the dialog manager
// gives it for Enter.
class TGridForm : public TForm {
  public:
    // The grid set up in CreateControls fills the form's 371 x 200 client area.
    TGridForm() : TForm(TArgs{.Caption = L"grid", .ClientWidth = 371, .ClientHeight = 200}) {}
    TTextGrid Grid;
    int OkCount = 0;

  protected:
    void CreateControls() override {
        Grid.Create(Handle(), RECT{0, 0, 371, 200});
        Grid.SetColCount(2);
        // With no fixed rows, row 0 is editable and editing starts there.
        Grid.SetFixedRows(0);
        Grid.SetOptions(goEditing | goAlwaysShowEditor);
        Grid.SetRowCount(4);
        for (int r = 0; r < 4; ++r)
            Grid.SetCells(1, r, Format(L"name%d", r));
    }
    // Counts each IDOK command, then passes it to TForm, so the form handles it as usual.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
            ++OkCount;
        return TForm::WndProc(message, wParam, lParam);
    }
};

} // namespace

TEST(TextGridForm, EnterMovesToTheNextCellOnlyWithGoEnter) {
    TGridForm form;
    form.Create();
    form.Grid.SetFocus();
    ASSERT_TRUE(form.Grid.InplaceEditor()->Focused());
    // LoopKey sends the key through the application's own message loop, so the dialog manager can
    // turn Enter into IDOK.
    LoopKey(VK_RETURN);
    EXPECT_EQ(0, form.Grid.Row());
    EXPECT_EQ(1, form.OkCount) << "without goEnter, Enter is the form's";
    form.Grid.SetOptionsEx(goEnter);
    LoopKey(VK_RETURN);
    LoopKey(VK_RETURN, {VK_SHIFT});
    LoopKey(VK_RETURN);
    EXPECT_EQ(1, form.OkCount);
    // Enter, Shift+Enter and Enter leave the cell at row 1, with no further OK.
    EXPECT_EQ(1, form.Grid.Row());
    EXPECT_EQ(L"name1", form.Grid.InplaceEditor()->Text());
    EXPECT_EQ(L"name0", form.Grid.Cells(1, 0)) << "Enter itself is not typed into a cell";
}

TEST(TextGridForm, NoRowsLeaveOneEmptyRowWithItsSection) {
    TGridForm form;
    form.Create();
    TTextGrid& grid = form.Grid;
    // Zero rows is raised to one empty row, which keeps its section.
    grid.SetRowCount(0);
    EXPECT_EQ(1, grid.RowCount());
    EXPECT_EQ(1, grid.RowSections().Count());
    EXPECT_EQ(L"", grid.Cells(1, 0));
    EXPECT_EQ(L"", grid.InplaceEditor()->Text());

    // Deleting the last row section also leaves one row and one section.
    grid.RowSections().Delete(0);
    EXPECT_EQ(1, grid.RowCount());
    EXPECT_EQ(1, grid.RowSections().Count()) << "sections and rows agree";

    grid.SetColCount(1);
    grid.ColSections()[0].SetCaption(L"only");
    // Deleting the only column section throws and leaves the count, caption and column as they
    // were.
    EXPECT_THROW(grid.ColSections().Delete(0), std::out_of_range);
    ASSERT_EQ(1, grid.ColSections().Count()) << "a refused change changes nothing";
    EXPECT_EQ(L"only", grid.ColSections()[0].Caption());
    EXPECT_EQ(1, grid.ColCount());
}

// Destroying a shown form whose grid has the keyboard and an edited text, in a child process
// with the heap's own checks on (Wine's warn+heap: freed blocks are filled and checked).
TEST(TextGridHeap, DestroyingAShownFormWithAnEditedGridLeavesTheHeapSound) {
    std::wstring self = TestProgramFolder() + L"ferrant_tests.exe";
    // Runs this same executable as a child, filtered to TextGridHeap.Child, with the heap checks
    // enabled; a heap fault surfaces as a nonzero exit code.
    int code = RunProcess(L"\"" + self + L"\" --gtest_filter=TextGridHeap.Child",
                          {L"VESMO_HEAP_CHILD=1", L"WINEDEBUG=warn+heap"});
    EXPECT_EQ(0, code);
}

TEST(TextGridHeap, Child) {
    // Skips unless the variable is set, so the child body runs only when started by the test
    // above.
    if (!::GetEnvironmentVariableW(L"VESMO_HEAP_CHILD", nullptr, 0))
        GTEST_SKIP() << "run by DestroyingAShownFormWithAnEditedGridLeavesTheHeapSound";
    {
        auto form = std::make_unique<TGridForm>();
        form->Create();
        form->Show();
        form->Grid.SetFocus();
        LoopText(L"edited name.txt");
        ASSERT_EQ(L"edited name.txt", form->Grid.Cells(1, 0));
        ASSERT_TRUE(form->Grid.InplaceEditor()->Focused());
        // Destroys the form while it is shown and its editor holds focus and edited text.
        form.reset();
    }
    // Both the process heap and the C runtime heap are checked after the form is gone.
    EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
    EXPECT_EQ(_HEAPOK, _heapchk());
}
