// The grid's data and geometry, without a window.
#include "GridModel.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Ferrant's layout: two columns, column 0 fixed, no fixed row, 20-pixel cells, no lines.
TGridModel NameGridModel(int rows) {
    TGridModel model;
    model.SetOptions(goEditing | goAlwaysShowEditor);
    model.SetColCount(2);
    model.SetFixedRows(0);
    model.SetRowCount(rows);
    model.SetDefaultColWidth(20);
    model.SetDefaultRowHeight(20);
    // A 100-pixel client with 20-pixel rows gives exactly five whole visible rows, which the
    // scrolling test relies on.
    model.SetClientSize(200, 100);
    return model;
}

} // namespace

TEST(GridModel, StartsAsFiveByFiveWithOneFixedColumnAndRow) {
    TGridModel model;
    EXPECT_EQ(5, model.ColCount());
    EXPECT_EQ(5, model.RowCount());
    EXPECT_EQ(1, model.FixedCols());
    EXPECT_EQ(1, model.FixedRows());
    // The current cell and the selection start at the first non-fixed cell.
    EXPECT_EQ((TGridCoord{1, 1}), model.Current());
    EXPECT_EQ((TGridRect{1, 1, 1, 1}), model.Selection());
}

// Shrinking a count pulls the current cell back inside and discards the cells that were cut off.
TEST(GridModel, CountsKeepCellsAndCurrentCellInside) {
    TGridModel model;
    model.SetCell(4, 4, L"corner");
    model.SetCell(1, 1, L"kept");
    // True moves the selection anchor along with the current cell; false leaves the anchor and
    // extends the selection.
    model.SetCurrent({4, 4}, true);
    model.SetRowCount(3);
    // Row 4 no longer exists among 3 rows, so the current row is clamped to the last one, 2, while
    // the column stays 4.
    EXPECT_EQ((TGridCoord{4, 2}), model.Current());
    model.SetRowCount(5);
    EXPECT_EQ(L"", model.Cell(4, 4)) << "a dropped row comes back empty";
    EXPECT_EQ(L"kept", model.Cell(1, 1));
    model.SetColCount(1);
    EXPECT_EQ(0, model.FixedCols()) << "the fixed count gives way to a smaller count";
}

// Indexes at or past the count, negative indexes, a fixed count equal to the column count and a
// zero row count all throw out_of_range.
TEST(GridModel, RefusesIndexesOutOfRange) {
    TGridModel model;
    EXPECT_THROW(model.Cell(5, 0), std::out_of_range);
    EXPECT_THROW(model.SetCell(0, -1, L"x"), std::out_of_range);
    EXPECT_THROW(model.ColWidth(5), std::out_of_range);
    EXPECT_THROW(model.SetFixedCols(5), std::out_of_range);
    EXPECT_THROW(model.SetRowCount(0), std::out_of_range);
}

TEST(GridModel, MoveCarriesContentsSizeAndCurrentCell) {
    TGridModel model;
    for (int c = 0; c < 5; ++c)
        model.SetCell(c, 2, std::wstring(1, static_cast<wchar_t>(L'a' + c)));
    model.SetColWidth(1, 99);
    model.SetCurrent({1, 2}, true);
    // Moving column 1 to 3 shifts c and d left by one, so b lands at index 3 with its width of 99.
    // Index 1 now holds c at the default width of 64.
    model.MoveColumn(1, 3);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"c", L"d", L"b", L"e"}), model.RowTexts(2));
    EXPECT_EQ(99, model.ColWidth(3));
    EXPECT_EQ(64, model.ColWidth(1));
    // The current cell follows its column from 1 to 3.
    EXPECT_EQ(3, model.Current().X);
    model.MoveColumn(3, 1);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"e"}), model.RowTexts(2));

    model.SetColTexts(2, {L"0", L"1", L"2"});
    // Column 2 reads 0, 1, 2, empty, empty; moving row 0 to 4 moves the others up one, and 0 lands
    // at the end.
    model.MoveRow(0, 4);
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"", L"", L"0"}), model.ColTexts(2));
}

TEST(GridModel, DeleteDropsTheLineAndKeepsTheOthersInOrder) {
    TGridModel model;
    model.SetRowTexts(1, {L"a", L"b", L"c", L"d", L"e"});
    model.DeleteColumn(1);
    EXPECT_EQ(4, model.ColCount());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"c", L"d", L"e"}), model.RowTexts(1));
    model.SetColTexts(0, {L"0", L"1", L"2", L"3", L"4"});
    model.DeleteRow(0);
    EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L"3", L"4"}), model.ColTexts(0));
}

TEST(GridModel, SelectionSpansAnchorAndCurrentCell) {
    TGridModel model;
    model.SetCurrent({3, 2}, true);
    model.SetCurrent({1, 4}, false);
    // The rectangle spans anchor (3,2) and current cell (1,4), taking the smaller coordinates as
    // left and top.
    EXPECT_EQ((TGridRect{1, 2, 3, 4}), model.Selection());
    model.SetOptions(model.Options() | goRowSelect);
    // goRowSelect stretches the selection across the non-fixed columns 1 to 4.
    EXPECT_EQ((TGridRect{1, 2, 4, 4}), model.Selection());
    // SetOptions replaces the whole set, so the range behaviour set earlier is gone.
    model.SetOptions(goEditing);
    model.SetCurrent({2, 3}, false);
    EXPECT_EQ((TGridRect{2, 3, 2, 3}), model.Selection()) << "without range selection";
}

// One hit test: scroll position and mouse point go in, and the expected cell and its rectangle
// come out.
struct TGeometryCase {
    TGridOptions Options;
    int LeftCol, TopRow;
    int X, Y;
    TGridCoord Cell;
    RECT Rect; // of Cell
};

class GridGeometry : public ::testing::TestWithParam<TGeometryCase> {};

TEST_P(GridGeometry, CellUnderPointAndItsRectangle) {
    const auto& c = GetParam();
    TGridModel model; // 64 x 24 cells, one fixed column and row
    model.SetRowCount(100);
    model.SetColCount(20);
    model.SetOptions(c.Options);
    model.SetClientSize(300, 200);
    model.SetLeftCol(c.LeftCol);
    model.SetTopRow(c.TopRow);
    EXPECT_EQ(c.Cell, model.MouseCoord(c.X, c.Y));
    RECT r = model.CellRect(c.Cell.X, c.Cell.Y);
    EXPECT_EQ(c.Rect.left, r.left);
    EXPECT_EQ(c.Rect.top, r.top);
    EXPECT_EQ(c.Rect.right, r.right);
    EXPECT_EQ(c.Rect.bottom, r.bottom);
}

// With lines, each column takes 65 pixels. Column 1 starts at 65 and its rectangle ends at 129,
// leaving pixel 129 for the line, so a point at 64 falls on column 0's line and hits column 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometry,
    ::testing::Values(
        // Lines take one pixel after every cell and belong to the cell before them.
        TGeometryCase{DefaultGridOptions, 1, 1, 0, 0, {0, 0}, {0, 0, 64, 24}},
        TGeometryCase{DefaultGridOptions, 1, 1, 64, 24, {0, 0}, {0, 0, 64, 24}},
        TGeometryCase{DefaultGridOptions, 1, 1, 65, 25, {1, 1}, {65, 25, 129, 49}},
        TGeometryCase{DefaultGridOptions, 1, 1, 130, 50, {2, 2}, {130, 50, 194, 74}},
        // Scrolled: the fixed cells stay, LeftCol and TopRow follow them.
        TGeometryCase{DefaultGridOptions, 3, 10, 70, 30, {3, 10}, {65, 25, 129, 49}},
        TGeometryCase{DefaultGridOptions, 3, 10, 10, 30, {0, 10}, {0, 25, 64, 49}},
        // Without lines cells touch.
        TGeometryCase{goEditing, 1, 1, 64, 24, {1, 1}, {64, 24, 128, 48}},
        TGeometryCase{goEditing, 1, 1, 63, 23, {0, 0}, {0, 0, 64, 24}}));

TEST(GridModel, PointsOutsideTheCellsHitNothing) {
    TGridModel model; // 5 x 5 cells of 65 x 25 with lines: 325 x 125
    model.SetClientSize(600, 400);
    // 325 is the first pixel past the line that ends column 4; 324 is that line and still hits
    // cell 4.
    EXPECT_EQ((TGridCoord{-1, -1}), model.MouseCoord(325, 10));
    EXPECT_EQ((TGridCoord{-1, -1}), model.MouseCoord(10, 125));
    EXPECT_EQ((TGridCoord{-1, -1}), model.MouseCoord(-1, 10));
    EXPECT_EQ((TGridCoord{4, 4}), model.MouseCoord(324, 124));
}

TEST(GridModel, ScrollingShowsTheCellWholeAndStopsAtTheEnd) {
    TGridModel model = NameGridModel(1000); // 5 rows of 20 in 100 pixels
    EXPECT_EQ(5, model.VisibleRowCount());
    // MaxFirst is the last row, 999, less the 5 visible rows plus one: 995.
    EXPECT_EQ(995, model.Rows().MaxFirst());
    EXPECT_FALSE(model.ScrollIntoView({1, 4}));
    // Row 5 is one past the visible rows 0 to 4, so the view scrolls by the least amount that
    // shows it.
    EXPECT_TRUE(model.ScrollIntoView({1, 5}));
    EXPECT_EQ(1, model.TopRow()) << "row 5 becomes the last visible row";
    EXPECT_TRUE(model.ScrollIntoView({1, 999}));
    EXPECT_EQ(995, model.TopRow());
    EXPECT_TRUE(model.ScrollIntoView({1, 0}));
    EXPECT_EQ(0, model.TopRow());
    model.SetTopRow(5000);
    EXPECT_EQ(995, model.TopRow()) << "never scrolled past the last full page";
    // At 90 pixels only four whole rows fit, so MaxFirst becomes 1000 - 4 = 996, and row 999 is
    // drawn cut off when the top row is 995.
    model.SetClientSize(200, 90);
    model.SetTopRow(995);
    EXPECT_EQ(4, model.VisibleRowCount()) << "a cut row is not counted";
    EXPECT_EQ(999, model.LastVisibleRow()) << "but it is drawn";
    EXPECT_EQ(996, model.Rows().MaxFirst());
}

// Row 6 is 500 pixels high and exceeds the 100-pixel client. Scrolling it into view makes it the
// top row at pixel 0, since this layout has no fixed row.
TEST(GridModel, CellLargerThanTheClientAreaStartsAtTheFixedEdge) {
    TGridModel model = NameGridModel(10);
    model.SetRowHeight(6, 500);
    model.ScrollIntoView({1, 6});
    EXPECT_EQ(6, model.TopRow());
    EXPECT_EQ(0, model.CellRect(1, 6).top);
    EXPECT_EQ(0, model.CellRect(1, 3).bottom - model.CellRect(1, 3).top)
        << "scrolled-out cells have no rectangle";
}
