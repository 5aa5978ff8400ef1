/*
 * TGridAxis holds the extents of one direction (columns or rows), the count of fixed leading
 * items, the first scrolled item, a line width added after each item and the client extent, and
 * maps indices to pixel positions and back. TGridModel pairs a column axis and a row axis with a
 * row-major table of cells, a current cell and an anchor. Changes to counts, extents, line widths,
 * client size and the first scrolled index re-clamp that index. Count, fixed-count and move
 * changes also clamp the current cell and anchor into the scrolling area. Moves and deletes
 * reorder cells and extents together.
 */
#include "GridModel.h"

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void IndexError() {
    throw std::out_of_range("Grid index out of range");
}

// Moving 1 to 3 turns [a,b,c,d] into [a,c,d,b]; moving 3 to 1 gives [a,d,b,c]; equal indices
// change nothing.
template <typename T> void MoveItem(std::vector<T>& items, int from, int to) {
    auto first = items.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (from > to)
        std::rotate(first + to, first + from, first + from + 1);
}

// Where an index ends up when the item at 'from' moves to 'to'.
int MovedIndex(int index, int from, int to) {
    // With from 1 and to 3, index 1 becomes 3, 2 becomes 1, 3 becomes 2, and 0 stays.
    if (index == from)
        return to;
    if (from < to && index > from && index <= to)
        return index - 1;
    if (from > to && index >= to && index < from)
        return index + 1;
    return index;
}

} // namespace

// ---- TGridAxis

void TGridAxis::SetCount(int count) {
    // New items take the default extent; shrinking drops items from the end.
    FExtents.resize(static_cast<std::size_t>(count), FDefault);
}

void TGridAxis::SetDefaultExtent(int extent) {
    FDefault = extent;
    // Also overwrites every extent that was set one by one.
    std::fill(FExtents.begin(), FExtents.end(), extent);
}

void TGridAxis::Move(int from, int to) {
    MoveItem(FExtents, from, to);
}

int TGridAxis::FixedExtent() const {
    int total = 0;
    // Each fixed item counts with the line after it.
    for (int i = 0; i < FFixed && i < Count(); ++i)
        total += Extent(i) + FLineWidth;
    return total;
}

int TGridAxis::Position(int index) const {
    // Gives -1 for an index out of range or one scrolled off, between the fixed items and FFirst.
    if (index < 0 || index >= Count())
        return -1;
    int position = 0;
    if (index < FFixed) {
        for (int i = 0; i < index; ++i)
            position += Extent(i) + FLineWidth;
        return position;
    }
    if (index < FFirst)
        return -1;
    position = FixedExtent();
    // Cells far below the client area are not looked for pixel by pixel.
    for (int i = FFirst; i < index; ++i) {
        position += Extent(i) + FLineWidth;
        // Past the client extent by more than 0x10000 the walk stops, and the position returned is
        // only known to be off screen.
        if (position > FClient + 0x10000)
            return position;
    }
    return position;
}

int TGridAxis::IndexAt(int position) const {
    if (position < 0)
        return -1;
    int edge = 0;
    for (int i = 0; i < FFixed && i < Count(); ++i) {
        edge += Extent(i) + FLineWidth;
        if (position < edge)
            return i;
    }
    for (int i = FFirst; i < Count(); ++i) {
        edge += Extent(i) + FLineWidth;
        if (position < edge)
            return i;
        // The walk stops after the first item that reaches past the client area, so a point beyond
        // it gives -1.
        if (edge > FClient)
            break;
    }
    return -1;
}

int TGridAxis::LastVisible() const {
    int edge = FixedExtent();
    // Stays FFixed - 1 when no scrolling item fits at all.
    int last = FFixed - 1;
    for (int i = FFirst; i < Count() && edge < FClient; ++i) {
        last = i;
        edge += Extent(i) + FLineWidth;
    }
    return last;
}

int TGridAxis::FullyVisibleCount() const {
    int edge = FixedExtent();
    int count = 0;
    for (int i = FFirst; i < Count(); ++i) {
        // An item counts as fully visible without the line after it having to fit.
        edge += Extent(i);
        if (edge > FClient)
            break;
        edge += FLineWidth;
        ++count;
    }
    // At least one whenever a scrolling item exists, so paging always moves.
    return (count == 0 && FFirst < Count()) ? 1 : count;
}

int TGridAxis::MaxFirst() const {
    int room = FClient - FixedExtent();
    int i = Count() - 1;
    while (i >= FFixed && Extent(i) <= room) {
        room -= Extent(i) + FLineWidth;
        --i;
    }
    // When even the last item does not fit, i + 1 is Count and is cut to Count - 1.
    return std::max(FFixed, std::min(i + 1, Count() - 1));
}

void TGridAxis::ClampFirst() {
    FFirst = std::clamp(FFirst, FFixed, std::max(FFixed, MaxFirst()));
}

bool TGridAxis::ScrollIntoView(int index) {
    if (index < FFixed || index >= Count())
        return false;
    int old = FFirst;
    if (index < FFirst) {
        FFirst = index;
    } else {
        // Walk back from the cell while the cells up to it still fit.
        int room = FClient - FixedExtent() - Extent(index);
        int first = index;
        // Stopping at FFirst means this branch only scrolls forward; a cell already in view leaves
        // FFirst as it is.
        while (first > FFixed && first > FFirst && Extent(first - 1) + FLineWidth <= room) {
            room -= Extent(first - 1) + FLineWidth;
            --first;
        }
        if (first > FFirst)
            FFirst = first;
    }
    return FFirst != old;
}

// ---- TGridModel

TGridModel::TGridModel() {
    // Default extents come first so the new items take them; counts come before fixed counts,
    // which must stay below them.
    FCols.SetDefaultExtent(64);
    FRows.SetDefaultExtent(24);
    // The result is a 5 by 5 grid with one fixed column and row, 64 by 24 pixels each.
    SetColCount(5);
    SetRowCount(5);
    SetFixedCols(1);
    SetFixedRows(1);
    UpdateLineWidths();
}

void TGridModel::SetColCount(int count) {
    if (count < 1)
        IndexError();
    // Leaves at least one scrolling column; a count of 1 leaves no fixed column.
    if (FixedCols() >= count)
        FCols.SetFixedCount(count - 1);
    FCols.SetCount(count);
    for (auto& row : FCells)
        row.resize(static_cast<std::size_t>(count));
    ClampCells();
}

void TGridModel::SetRowCount(int count) {
    if (count < 1)
        IndexError();
    if (FixedRows() >= count)
        FRows.SetFixedCount(count - 1);
    FRows.SetCount(count);
    FCells.resize(static_cast<std::size_t>(count));
    // New rows start empty and are filled to the column count here.
    for (auto& row : FCells)
        if (row.size() != static_cast<std::size_t>(ColCount()))
            row.resize(static_cast<std::size_t>(ColCount()));
    ClampCells();
}

void TGridModel::SetFixedCols(int count) {
    // At least one scrolling column must remain, which ClampCells needs for its ranges to be
    // valid.
    if (count < 0 || count >= ColCount())
        throw std::out_of_range("Fixed column count must be less than column count");
    FCols.SetFixedCount(count);
    // A new fixed count starts the view and the current cell at the first scrolling column.
    FCols.SetFirst(count);
    FCurrent.X = FAnchor.X = count;
    ClampCells();
}

void TGridModel::SetFixedRows(int count) {
    if (count < 0 || count >= RowCount())
        throw std::out_of_range("Fixed row count must be less than row count");
    FRows.SetFixedCount(count);
    FRows.SetFirst(count);
    FCurrent.Y = FAnchor.Y = count;
    ClampCells();
}

void TGridModel::ClampCells() {
    // Keeps a cell inside the scrolling area: fixed count up to count - 1 on each axis.
    auto clamp = [](TGridCoord c, const TGridAxis& cols, const TGridAxis& rows) {
        return TGridCoord{std::clamp(c.X, cols.FixedCount(), cols.Count() - 1),
                          std::clamp(c.Y, rows.FixedCount(), rows.Count() - 1)};
    };
    FCurrent = clamp(FCurrent, FCols, FRows);
    FAnchor = clamp(FAnchor, FCols, FRows);
    FCols.ClampFirst();
    FRows.ClampFirst();
}

int TGridModel::ColWidth(int col) const {
    CheckCol(col);
    return FCols.Extent(col);
}

int TGridModel::RowHeight(int row) const {
    CheckRow(row);
    return FRows.Extent(row);
}

void TGridModel::SetColWidth(int col, int width) {
    CheckCol(col);
    // A negative width is stored as 0.
    FCols.SetExtent(col, std::max(0, width));
    FCols.ClampFirst();
}

void TGridModel::SetRowHeight(int row, int height) {
    CheckRow(row);
    FRows.SetExtent(row, std::max(0, height));
    FRows.ClampFirst();
}

void TGridModel::SetGridLineWidth(int width) {
    FLineWidth = std::max(0, width);
    UpdateLineWidths();
}

void TGridModel::SetOptions(TGridOptions options) {
    FOptions = options;
    UpdateLineWidths();
}

void TGridModel::UpdateLineWidths() {
    // Space for lines is kept only when some lines are drawn.
    bool lines = Has(goFixedVertLine) || Has(goVertLine) || Has(goFixedHorzLine) || Has(goHorzLine);
    FCols.SetLineWidth(lines ? FLineWidth : 0);
    FRows.SetLineWidth(lines ? FLineWidth : 0);
    FCols.ClampFirst();
    FRows.ClampFirst();
}

void TGridModel::CheckCol(int col) const {
    if (col < 0 || col >= ColCount())
        IndexError();
}

void TGridModel::CheckRow(int row) const {
    if (row < 0 || row >= RowCount())
        IndexError();
}

TGridCell& TGridModel::At(int col, int row) {
    CheckCol(col);
    CheckRow(row);
    // Cells are stored row first.
    return FCells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

const TGridCell& TGridModel::At(int col, int row) const {
    CheckCol(col);
    CheckRow(row);
    return FCells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

std::vector<std::wstring> TGridModel::ColTexts(int col) const {
    CheckCol(col);
    std::vector<std::wstring> texts;
    texts.reserve(FCells.size());
    // One text per row, fixed rows included.
    for (const auto& row : FCells)
        texts.push_back(row[static_cast<std::size_t>(col)].Text);
    return texts;
}

std::vector<std::wstring> TGridModel::RowTexts(int row) const {
    CheckRow(row);
    std::vector<std::wstring> texts;
    for (const auto& cell : FCells[static_cast<std::size_t>(row)])
        texts.push_back(cell.Text);
    return texts;
}

void TGridModel::SetColTexts(int col, const std::vector<std::wstring>& texts) {
    CheckCol(col);
    // Rows beyond the given texts are blanked; extra texts are ignored.
    for (std::size_t row = 0; row < FCells.size(); ++row)
        FCells[row][static_cast<std::size_t>(col)].Text = row < texts.size() ? texts[row] : L"";
}

void TGridModel::SetRowTexts(int row, const std::vector<std::wstring>& texts) {
    CheckRow(row);
    auto& cells = FCells[static_cast<std::size_t>(row)];
    for (std::size_t col = 0; col < cells.size(); ++col)
        cells[col].Text = col < texts.size() ? texts[col] : L"";
}

void TGridModel::MoveColumn(int from, int to) {
    CheckCol(from);
    CheckCol(to);
    // Cells, extents, current cell and anchor move together, so the selection stays on the same
    // data.
    for (auto& row : FCells)
        MoveItem(row, from, to);
    FCols.Move(from, to);
    FCurrent.X = MovedIndex(FCurrent.X, from, to);
    FAnchor.X = MovedIndex(FAnchor.X, from, to);
    ClampCells();
}

void TGridModel::MoveRow(int from, int to) {
    CheckRow(from);
    CheckRow(to);
    MoveItem(FCells, from, to);
    FRows.Move(from, to);
    FCurrent.Y = MovedIndex(FCurrent.Y, from, to);
    FAnchor.Y = MovedIndex(FAnchor.Y, from, to);
    ClampCells();
}

void TGridModel::DeleteColumn(int col) {
    CheckCol(col);
    // The column goes to the end and is then cut off; in a one-column grid, SetColCount(0) throws.
    MoveColumn(col, ColCount() - 1);
    SetColCount(ColCount() - 1);
}

void TGridModel::DeleteRow(int row) {
    CheckRow(row);
    MoveRow(row, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

bool TGridModel::IsSelectable(int col, int row) const {
    return col >= FixedCols() && col < ColCount() && row >= FixedRows() && row < RowCount();
}

void TGridModel::SetCurrent(TGridCoord cell, bool moveAnchor) {
    FCurrent = cell;
    // Without goRangeSelect the anchor follows, so the selection is the single current cell.
    if (moveAnchor || !Has(goRangeSelect))
        FAnchor = cell;
}

TGridRect TGridModel::Selection() const {
    // Normalised to corners; row select widens it over every scrolling column.
    TGridRect rect{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                   std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    if (Has(goRowSelect)) {
        rect.Left = FixedCols();
        rect.Right = ColCount() - 1;
    }
    return rect;
}

void TGridModel::SetSelection(const TGridRect& rect) {
    // The top-left corner becomes the anchor and the bottom-right the current cell; nothing is
    // clamped here.
    FAnchor = {rect.Left, rect.Top};
    FCurrent = {rect.Right, rect.Bottom};
}

void TGridModel::SetClientSize(int width, int height) {
    FCols.SetClientExtent(width);
    FRows.SetClientExtent(height);
    FCols.ClampFirst();
    FRows.ClampFirst();
}

void TGridModel::SetLeftCol(int col) {
    FCols.SetFirst(col);
    FCols.ClampFirst();
}

void TGridModel::SetTopRow(int row) {
    FRows.SetFirst(row);
    FRows.ClampFirst();
}

bool TGridModel::ScrollIntoView(TGridCoord cell) {
    // Both axes are scrolled before the results are combined, so one cannot skip the other.
    bool a = FCols.ScrollIntoView(cell.X);
    bool b = FRows.ScrollIntoView(cell.Y);
    return a || b;
}

RECT TGridModel::CellRect(int col, int row) const {
    int x = FCols.Position(col);
    int y = FRows.Position(row);
    // An empty rectangle when the column or the row is off view.
    if (x < 0 || y < 0)
        return RECT{};
    // The rectangle stops before the grid line.
    return RECT{x, y, x + FCols.Extent(col), y + FRows.Extent(row)};
}

TGridCoord TGridModel::MouseCoord(int x, int y) const {
    int col = FCols.IndexAt(x);
    int row = FRows.IndexAt(y);
    // A miss on either axis gives {-1, -1}.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}
