// What a string grid shows, without a window: cell texts and objects, counts and fixed counts,
// column widths and row heights, the current cell and the selection, the scrolled position and
// the geometry that follows from them. TStringGrid puts it on the screen.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct TGridCoord {
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

struct TGridCoordHash {
    std::size_t operator()(const TGridCoord& c) const noexcept {
        return std::hash<unsigned long long>()(
            (static_cast<unsigned long long>(static_cast<unsigned>(c.X)) << 32) |
            static_cast<unsigned>(c.Y));
    }
};

// Columns Left..Right and rows Top..Bottom, both ends included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
    bool Contains(int col, int row) const {
        return Left <= col && col <= Right && Top <= row && row <= Bottom;
    }
    bool IsSingleCell() const { return Left == Right && Top == Bottom; }
};

enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goEditing = 1u << 8,
    goTabs = 1u << 9,
    goRowSelect = 1u << 10,
    goAlwaysShowEditor = 1u << 11,
    goThumbTracking = 1u << 12,
};
using TGridOptions = unsigned;
constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// One direction of the grid: the columns (extents are widths) or the rows (heights).
// Positions are client pixels along that direction; fixed cells come first and never scroll,
// then the cells from First on. Each cell is followed by a grid line of LineWidth pixels.
class TGridAxis {
  public:
    int Count() const { return static_cast<int>(FExtents.size()); }
    int FixedCount() const { return FFixed; }
    int First() const { return FFirst; }
    int LineWidth() const { return FLineWidth; }
    int ClientExtent() const { return FClient; }
    int DefaultExtent() const { return FDefault; }
    int Extent(int index) const { return FExtents[static_cast<std::size_t>(index)]; }

    void SetCount(int count);
    void SetFixedCount(int count) { FFixed = count; }
    void SetDefaultExtent(int extent);
    void SetExtent(int index, int extent) { FExtents[static_cast<std::size_t>(index)] = extent; }
    void SetLineWidth(int width) { FLineWidth = width; }
    void SetClientExtent(int extent) { FClient = extent; }
    void SetFirst(int first) { FFirst = first; }
    void Move(int from, int to);

    // Pixels taken by the fixed cells and their lines.
    int FixedExtent() const;
    // Start of a cell, or -1 when it is scrolled out (before First).
    int Position(int index) const;
    // The cell at a position (its trailing line included), or -1 past the last cell.
    int IndexAt(int position) const;
    // The last cell that starts inside the client area (drawn, perhaps cut).
    int LastVisible() const;
    // Scrolling cells shown whole from First on (at least 1 when any scrolling cell exists).
    int FullyVisibleCount() const;
    // The largest First that still fills the client area.
    int MaxFirst() const;
    // First changed so that the cell is shown whole (or starts at the fixed edge when it is
    // larger than the client area); true when First changed.
    bool ScrollIntoView(int index);
    void ClampFirst();

  private:
    std::vector<int> FExtents;
    int FFixed = 0;
    int FFirst = 0;
    int FDefault = 24;
    int FLineWidth = 1;
    int FClient = 0;
};

struct TGridCell {
    std::wstring Text;
    void* Object = nullptr; // the caller's; never freed by the grid
};

class TGridModel {
  public:
    TGridModel();

    int ColCount() const { return FCols.Count(); }
    int RowCount() const { return FRows.Count(); }
    int FixedCols() const { return FCols.FixedCount(); }
    int FixedRows() const { return FRows.FixedCount(); }
    // Shrinking drops the cells beyond; the current cell and the selection stay inside.
    void SetColCount(int count);
    void SetRowCount(int count);
    // Must stay below the count (std::out_of_range otherwise).
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    int DefaultColWidth() const { return FCols.DefaultExtent(); }
    int DefaultRowHeight() const { return FRows.DefaultExtent(); }
    // Sets every column width (row height) to the new default, as a grid does.
    void SetDefaultColWidth(int width) { FCols.SetDefaultExtent(width); }
    void SetDefaultRowHeight(int height) { FRows.SetDefaultExtent(height); }
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    int GridLineWidth() const { return FLineWidth; }
    void SetGridLineWidth(int width);

    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions options);
    bool Has(TGridOption option) const { return (FOptions & option) != 0; }

    const std::wstring& Cell(int col, int row) const { return At(col, row).Text; }
    void SetCell(int col, int row, std::wstring text) { At(col, row).Text = std::move(text); }
    void* Object(int col, int row) const { return At(col, row).Object; }
    void SetObject(int col, int row, void* object) { At(col, row).Object = object; }
    std::vector<std::wstring> ColTexts(int col) const;
    std::vector<std::wstring> RowTexts(int row) const;
    // Writes the list from the first cell on; cells past its end are emptied.
    void SetColTexts(int col, const std::vector<std::wstring>& texts);
    void SetRowTexts(int row, const std::vector<std::wstring>& texts);

    // Contents and size travel; the current cell and the anchor follow their cells.
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);
    void DeleteColumn(int col);
    void DeleteRow(int row);

    TGridCoord Current() const { return FCurrent; }
    TGridCoord Anchor() const { return FAnchor; }
    bool IsSelectable(int col, int row) const;
    // No checks and no events: the control decides whether the move is allowed.
    void SetCurrent(TGridCoord cell, bool moveAnchor);
    void SetAnchor(TGridCoord cell) { FAnchor = cell; }
    // The rectangle spanned by the anchor and the current cell; whole rows with goRowSelect.
    TGridRect Selection() const;
    // Anchor at the top left, current cell at the bottom right.
    void SetSelection(const TGridRect& rect);

    // Scrolling and geometry, in client pixels of a window of the given size.
    void SetClientSize(int width, int height);
    int LeftCol() const { return FCols.First(); }
    int TopRow() const { return FRows.First(); }
    void SetLeftCol(int col);
    void SetTopRow(int row);
    int VisibleColCount() const { return FCols.FullyVisibleCount(); }
    int VisibleRowCount() const { return FRows.FullyVisibleCount(); }
    // Makes the cell visible; true when the view scrolled.
    bool ScrollIntoView(TGridCoord cell);
    // The cell's rectangle without its grid lines; empty when it is scrolled out.
    RECT CellRect(int col, int row) const;
    // The cell at a client point; (-1, -1) outside every cell.
    TGridCoord MouseCoord(int x, int y) const;
    // Cells that are on screen, at least partly: fixed ones and LeftCol/TopRow to these.
    int LastVisibleCol() const { return FCols.LastVisible(); }
    int LastVisibleRow() const { return FRows.LastVisible(); }
    const TGridAxis& Cols() const { return FCols; }
    const TGridAxis& Rows() const { return FRows; }

  private:
    TGridCell& At(int col, int row);
    const TGridCell& At(int col, int row) const;
    void CheckCol(int col) const;
    void CheckRow(int row) const;
    void ClampCells();
    void UpdateLineWidths();

    TGridAxis FCols;
    TGridAxis FRows;
    std::vector<std::vector<TGridCell>> FCells; // by row, then column
    TGridOptions FOptions = DefaultGridOptions;
    int FLineWidth = 1;
    TGridCoord FCurrent;
    TGridCoord FAnchor;
};
