// The text grid's rules that need no window: multi-selection, Enter movement, border tests.
#include "TextGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// One input step of a multi-selection sequence.
struct TStep {
    // Kind decides which TCellSelection call the step replays: Down and Up drive the mouse calls
    // and KeyDown and KeyUp the key calls. Shift goes to every call.
    enum TKind { Down, Up, KeyDown, KeyUp } Kind;
    TShiftState Shift;
    // Only the Up and KeyUp calls receive this rectangle; for Down and KeyDown it is carried but
    // unused.
    TGridRect Selection; // what the grid reports at that moment
    // Read only by the KeyDown and KeyUp steps; mouse steps leave it at 0.
    WORD Key = 0;
};

// Orders the set by row, then column, so the comparison does not depend on the set's own iteration
// order; for example {3,2}, {2,3}, {2,2} becomes (2,2), (3,2), (2,3).
std::vector<TGridCoord> Sorted(const TCellSet& cells) {
    std::vector<TGridCoord> list(cells.begin(), cells.end());
    // Compares Y first, so every cell of a row comes before any cell of the next row.
    std::sort(list.begin(), list.end(),
              [](auto a, auto b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
    return list;
}

struct TSequenceCase {
    const char* Name;
    std::vector<TStep> Steps;
    // Must already be in the order Sorted produces, or EXPECT_EQ fails even when the same cells
    // are selected.
    std::vector<TGridCoord> Expected; // by row, then column
};

class MultiSelection : public ::testing::TestWithParam<TSequenceCase> {};

// Each case replays its steps on a fresh TCellSelection, so no state carries over between cases,
// and only the final set is checked.
TEST_P(MultiSelection, FollowsTheInputRules) {
    TCellSelection selects;
    for (const TStep& step : GetParam().Steps) {
        switch (step.Kind) {
        case TStep::Down:
            selects.MouseDown(step.Shift);
            break;
        case TStep::Up:
            selects.MouseUp(step.Shift, step.Selection);
            break;
        case TStep::KeyDown:
            selects.KeyDown(step.Key, step.Shift);
            break;
        case TStep::KeyUp:
            selects.KeyUp(step.Key, step.Shift, step.Selection);
            break;
        }
    }
    EXPECT_EQ(GetParam().Expected, Sorted(selects.Cells()));
}

// The rectangles are Left, Top, Right, Bottom: A and B are the single cells (1,1) and (3,2), and
// BtoC covers columns 2..3 of rows 2..3, that is four cells.
const TGridRect A{1, 1, 1, 1}, B{3, 2, 3, 2}, BtoC{2, 2, 3, 3};

// Name also becomes the gtest name suffix through the last lambda, so each must be unique and a
// valid identifier. In CtrlSpaceTogglesAndSpaceSelectsJustTheRange, the first Ctrl+Space toggles
// (3,2) in and the second toggles (1,1) out, which leaves only (3,2).
INSTANTIATE_TEST_SUITE_P(
    Sequences, MultiSelection,
    ::testing::Values(
        TSequenceCase{
            "ClickSelectsJustTheCell", {{TStep::Down, 0, A}, {TStep::Up, 0, A}}, {{1, 1}}},
        TSequenceCase{"CtrlClickTwiceTakesTheCellOutAgain",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::Down, ssCtrl, B},
                       {TStep::Up, ssCtrl, B},
                       {TStep::Down, ssCtrl, B},
                       {TStep::Up, ssCtrl, B}},
                      {{1, 1}}},
        TSequenceCase{"ShiftClickAddsTheReportedRange",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::Down, ssShift, BtoC},
                       {TStep::Up, ssShift, BtoC}},
                      {{1, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        TSequenceCase{"CtrlDragAddsTheRangeInsteadOfToggling",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::Down, ssCtrl, BtoC},
                       {TStep::Up, ssCtrl, BtoC}},
                      {{1, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        TSequenceCase{"PlainArrowEmptiesTheSelection",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::KeyDown, 0, B, VK_DOWN},
                       {TStep::KeyUp, 0, B, VK_DOWN}},
                      {}},
        TSequenceCase{
            "ShiftArrowAddsTheRange",
            {{TStep::KeyDown, ssShift, BtoC, VK_RIGHT}, {TStep::KeyUp, ssShift, BtoC, VK_RIGHT}},
            {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        TSequenceCase{"CtrlArrowKeepsTheSelection",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::KeyDown, ssCtrl, B, VK_DOWN},
                       {TStep::KeyUp, ssCtrl, B, VK_DOWN}},
                      {{1, 1}}},
        TSequenceCase{"CtrlSpaceTogglesAndSpaceSelectsJustTheRange",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::KeyUp, ssCtrl, B, VK_SPACE},
                       {TStep::KeyUp, ssCtrl, A, VK_SPACE}},
                      {{3, 2}}},
        TSequenceCase{"SpaceAloneReplacesTheSelection",
                      {{TStep::Down, 0, A}, {TStep::Up, 0, A}, {TStep::KeyUp, 0, B, VK_SPACE}},
                      {{3, 2}}},
        TSequenceCase{"OtherKeysLeaveItAlone",
                      {{TStep::Down, 0, A},
                       {TStep::Up, 0, A},
                       {TStep::KeyDown, 0, B, VK_TAB},
                       {TStep::KeyUp, 0, B, VK_RETURN}},
                      {{1, 1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Boundary is given the column and row counts, which it returns as Left and Top with 0 as Right
// and Bottom when nothing is selected.
TEST(MultiSelectionBoundary, IsTheSmallestRectangleOrInvertedWhenEmpty) {
    TCellSelection selects;
    // 7 > 0 and 9 > 0, so an empty selection yields a rectangle whose left exceeds its right.
    EXPECT_EQ((TGridRect{7, 9, 0, 0}), selects.Boundary(7, 9));
    selects.Set(4, 2, true);
    selects.Set(2, 6, true);
    // Cells (4,2) and (2,6) give the minimum X 2 and Y 2 and the maximum X 4 and Y 6.
    EXPECT_EQ((TGridRect{2, 2, 4, 6}), selects.Boundary(7, 9));
    selects.Set(4, 2, false);
    // Once (4,2) is cleared, the boundary shrinks to the one remaining cell instead of keeping its
    // old extent.
    EXPECT_EQ((TGridRect{2, 6, 2, 6}), selects.Boundary(7, 9));
}

struct TEnterCase {
    TGridCoord From;
    bool Backward;
    TGridCoord To;
};

class EnterMove : public ::testing::TestWithParam<TEnterCase> {};

TEST_P(EnterMove, WrapsAroundTheNonFixedCells) {
    TGridModel model; // 5 x 5, one fixed column and row
    model.SetCurrent(GetParam().From, true);
    // Forward Enter steps right through columns 1..4, then to column 1 of the next row; backward
    // does the reverse. Both wrap between (4,4) and (1,1).
    EXPECT_EQ(GetParam().To, EnterTarget(model, GetParam().Backward));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterMove,
    ::testing::Values(TEnterCase{{1, 1}, false, {2, 1}}, TEnterCase{{4, 1}, false, {1, 2}},
                      TEnterCase{{4, 4}, false, {1, 1}}, TEnterCase{{2, 3}, true, {1, 3}},
                      TEnterCase{{1, 3}, true, {4, 2}}, TEnterCase{{1, 1}, true, {4, 4}}));

struct TBorderCase {
    int X, Y;
    // {-1, -1} means no column border near the point.
    TGridCoord Column; // ColumnBorderAt
    TGridCoord Row;    // RowBorderAt
};

class BorderHitTest : public ::testing::TestWithParam<TBorderCase> {};

// Cells of 64 x 24 with one-pixel lines: column 1 spans x 65..128 (line at 129), row 1 spans
// y 25..48 (line at 49). With w = 1 the bands are [edge - 3, edge + 2).
TEST_P(BorderHitTest, FindsTheBorderNearThePoint) {
    // A 400-pixel client leaves x = 399 past the last line: columns 1..4 end at 129, 194, 259 and
    // 324.
    TGridModel model;
    model.SetClientSize(400, 300);
    const auto& c = GetParam();
    EXPECT_EQ(c.Column, ColumnBorderAt(model, c.X, c.Y)) << c.X << "," << c.Y;
    EXPECT_EQ(c.Row, RowBorderAt(model, c.X, c.Y)) << c.X << "," << c.Y;
}

// Column 1's right band [126, 131) and column 2's left band [127, 132) overlap, so x 126..131 all
// find the border. Rows likewise hit for y 46..51, from row 1's bottom at 49 and row 2's top at
// 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, BorderHitTest,
    ::testing::Values(
        // Middle of cell (1, 1): no border.
        TBorderCase{96, 36, {-1, -1}, {-1, -1}},
        // Near the right edge of column 1 (right = 129): the band starts at 126.
        TBorderCase{125, 36, {-1, -1}, {-1, -1}}, TBorderCase{126, 36, {1, 1}, {-1, -1}},
        TBorderCase{129, 36, {1, 1}, {-1, -1}},
        // Just right of the line the point is in column 2, near its left edge (130).
        TBorderCase{130, 36, {1, 1}, {-1, -1}}, TBorderCase{131, 36, {1, 1}, {-1, -1}},
        TBorderCase{132, 36, {-1, -1}, {-1, -1}},
        // Rows: bottom of row 1 is 49; top of row 2 is 50.
        TBorderCase{96, 45, {-1, -1}, {-1, -1}}, TBorderCase{96, 46, {-1, -1}, {1, 1}},
        TBorderCase{96, 51, {-1, -1}, {1, 1}}, TBorderCase{96, 52, {-1, -1}, {-1, -1}},
        // At the very first column and row the left and top bands mean -1.
        TBorderCase{0, 12, {-1, 0}, {-1, -1}}, TBorderCase{30, 0, {-1, -1}, {0, -1}},
        // Outside every cell.
        TBorderCase{399, 36, {-1, -1}, {-1, -1}}));

} // namespace
