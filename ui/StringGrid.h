// A grid of texts with fixed header cells, scrolling, keyboard and mouse selection, column and
// row sizing and an in-place editor. TStringGrid owns a TGridModel (the data and geometry) and
// shows it; derived grids change its behaviour through the protected virtual operations.
//
// The editor is kept in step in both directions: when the current cell moves or code writes
// the current cell, the grid loads the cell's text into the editor (all of it selected) with
// its own change notifications muted; every EN_CHANGE of the editor passes the editor's text to
// SetEditText, which stores it in the cell. Painting goes through a kept bitmap and visits only
// the cells on screen, so the row count does not matter to a repaint.
#pragma once

#include "GdiScope.h"
#include "GridModel.h"
#include "InplaceEdit.h"
#include "Input.h"
#include "StringList.h"
#include "Window.h"

#include "Handles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TGridDrawFlag : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
};
using TGridDrawState = unsigned;

enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing };

// What a hint shows: the text and the client area in which it stays.
struct THintInfo {
    POINT CursorPos{};
    RECT CursorRect{};
    std::wstring HintStr;
};

class TStringGrid : public TControl {
  public:
    TStringGrid();
    ~TStringGrid() override;

    // Creates the window as a child of 'parent'.
    void Create(HWND parent, const RECT& bounds);
    void Invalidate();
    void SetFocus();
    bool Focused() const; // the grid or its editor has the focus

    // --- Data
    int ColCount() const { return FModel.ColCount(); }
    int RowCount() const { return FModel.RowCount(); }
    void SetColCount(int count);
    // 0 means no rows of data: one row stays, emptied (a grid always has a row).
    void SetRowCount(int count);
    int FixedCols() const { return FModel.FixedCols(); }
    int FixedRows() const { return FModel.FixedRows(); }
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    // A copy: it stays valid whatever happens to the grid afterwards.
    std::wstring Cells(int col, int row) const { return FModel.Cell(col, row); }
    virtual void SetCells(int col, int row, const std::wstring& text);
    void* Objects(int col, int row) const { return FModel.Object(col, row); }
    virtual void SetObjects(int col, int row, void* object);
    TStringList Cols(int col) const;
    TStringList Rows(int row) const;
    // Assigns a whole column (row): the list from the first cell on, the rest emptied.
    virtual void SetCols(int col, const TStringList& texts);
    virtual void SetRows(int row, const TStringList& texts);

    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);
    virtual void DeleteColumn(int col);
    virtual void DeleteRow(int row);

    // --- Sizes
    int DefaultColWidth() const { return FModel.DefaultColWidth(); }
    int DefaultRowHeight() const { return FModel.DefaultRowHeight(); }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const { return FModel.ColWidth(col); }
    int RowHeights(int row) const { return FModel.RowHeight(row); }
    void SetColWidths(int col, int width);
    void SetRowHeights(int row, int height);
    int GridLineWidth() const { return FModel.GridLineWidth(); }
    void SetGridLineWidth(int width);

    // --- Current cell, selection, view
    int Col() const { return FModel.Current().X; }
    int Row() const { return FModel.Current().Y; }
    // Raise the select-cell event first; a refused move changes nothing.
    void SetCol(int col);
    void SetRow(int row);
    TGridRect Selection() const { return FModel.Selection(); }
    virtual void SetSelection(const TGridRect& rect);
    int LeftCol() const { return FModel.LeftCol(); }
    int TopRow() const { return FModel.TopRow(); }
    void SetLeftCol(int col);
    void SetTopRow(int row);
    int VisibleColCount() const { return FModel.VisibleColCount(); }
    int VisibleRowCount() const { return FModel.VisibleRowCount(); }
    RECT CellRect(int col, int row) const { return FModel.CellRect(col, row); }
    TGridCoord MouseCoord(int x, int y) const { return FModel.MouseCoord(x, y); }
    const TGridModel& Model() const { return FModel; }

    // --- Look and behaviour
    TGridOptions Options() const { return FModel.Options(); }
    void SetOptions(TGridOptions options);
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle style);
    COLORREF GradientStartColor() const { return FGradientStart; }
    COLORREF GradientEndColor() const { return FGradientEnd; }
    void SetGradientColors(COLORREF start, COLORREF end);
    COLORREF Color() const { return FColor; }
    void SetColor(COLORREF color);
    COLORREF FixedColor() const { return FFixedColor; }
    void SetFixedColor(COLORREF color);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool on) { FDefaultDrawing = on; }
    HFONT Font() const { return FFont; }
    void SetFont(HFONT font); // not owned; must outlive the grid
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show) { FShowHint = show; }
    const std::wstring& Hint() const { return FHint; }
    void SetHint(const std::wstring& hint) { FHint = hint; }
    bool UseRightToLeftAlignment() const;

    // --- Drawing (valid inside the draw-cell event and DrawCell)
    // The device context cells are drawn on; a screen context outside painting.
    HDC Canvas() const;
    SIZE TextExtent(const std::wstring& text) const;
    void DrawCellBackground(const RECT& rect, COLORREF color, TGridDrawState state, int col,
                            int row);
    void DrawCellHighlight(const RECT& rect, TGridDrawState state, int col, int row);

    // --- Editor
    TInplaceEdit* InplaceEditor() const { return FEditor.get(); }
    // The editor is wanted over the current cell. It follows the current cell (its text too)
    // while the cell is scrolled out of view, hidden then, and comes back with the cell.
    bool EditorMode() const { return FEditorWanted && FEditor; }
    void SetEditorMode(bool on);

    // --- Events
    std::function<void(TStringGrid& sender, int col, int row, const RECT& rect,
                       TGridDrawState state)>
        OnDrawCell;
    std::function<void(TStringGrid& sender, int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(TStringGrid& sender)> OnTopLeftChanged;
    std::function<void(TStringGrid& sender, TShiftState shift, int delta, POINT mouse,
                       bool& handled)>
        OnMouseWheel;
    std::function<void(TStringGrid& sender, TShiftState shift, POINT mouse, bool& handled)>
        OnMouseWheelDown;
    std::function<void(TStringGrid& sender, TShiftState shift, POINT mouse, bool& handled)>
        OnMouseWheelUp;

    // The hint for a client point, as the grid would show it; false for none.
    bool HintAt(POINT client, THintInfo& info);

  protected:
    // The window procedure; derived grids handle messages and then call this.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // After the column or row count changed.
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void DrawCell(int col, int row, RECT rect, TGridDrawState state);
    virtual std::unique_ptr<TInplaceEdit> CreateEditor();
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    // Column widths and the default row height follow the DPI; sizes set before Create are
    // the 96-DPI layout's.
    void DpiChanged(UINT oldDpi, UINT newDpi) override;
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyPress(wchar_t& key);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int delta, POINT mouse);
    virtual bool DoMouseWheelDown(TShiftState shift, POINT mouse);
    virtual bool DoMouseWheelUp(TShiftState shift, POINT mouse);
    virtual bool SelectCell(int col, int row);
    // Whether Enter or Escape means something to the grid or its editor now; only then is the
    // key taken from the form (which would make it its default or cancel button's).
    virtual bool WantsDialogKey(WORD key, TShiftState shift) const;
    virtual std::wstring GetEditText(int col, int row);
    // The editor's text changed: store it in the cell.
    virtual void SetEditText(int col, int row, const std::wstring& text);
    virtual TEditStyle GetEditStyle(int col, int row);
    virtual void GetPickListItems(int col, int row, TStringList& items);
    virtual void EditButtonClick();
    // Whether a press at the point starts a resize: the state, the column or row, where the
    // line is and how far the point is from it.
    virtual void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                 int& sizingOfs);
    // Fills in the hint for the point; true shows it.
    virtual bool DoHintShow(THintInfo& info);

    // Moves the current cell (raising the select-cell event); scrolls it into view when asked.
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    // Stores a text in the model and repaints the cell, without events and editor update.
    void StoreCell(int col, int row, const std::wstring& text);
    // Empties every cell of a column (row), without events; the editor and the screen follow.
    void EmptyCol(int col);
    void EmptyRow(int row);
    void InvalidateCell(int col, int row);
    void HandleDestroyed() override;

  private:
    friend class TInplaceEdit;
    void ChangeSize(int colCount, int rowCount);
    void Paint();
    void PaintTo(HDC target, const RECT& update);
    void PaintCells(HDC dc, const RECT& update);
    void DrawLines(HDC dc);
    void UpdateScrollBars();
    void Scrolled(bool moved);
    void OnScroll(int bar, int code);
    void ShowEditor();
    void HideEditor();
    // The part of a cell on screen: inside the client area and, for a scrolling cell, outside
    // the fixed cells; empty when none of it is.
    RECT VisibleCellRect(int col, int row) const;
    // Typing while the edited cell is scrolled away brings it back; true when the editor is
    // shown afterwards.
    bool BringEditorIntoView();
    // Follows the current cell when the editor is shown.
    void UpdateEditor(bool loadText);
    void PlaceEditor(bool loadText);
    void EditorTextChanged();
    void RevertEditor();
    void RelayToHint(UINT msg, WPARAM wParam, LPARAM lParam);
    void UpdateHintTool(POINT client);
    void HandleMouseDown(TMouseButton button, WPARAM wParam, LPARAM lParam);
    void HandleMouseUp(TMouseButton button, WPARAM wParam, LPARAM lParam);
    bool IsEditorKey(HWND from) const;

    TGridModel FModel;
    TGridDrawingStyle FDrawingStyle = gdsThemed;
    COLORREF FGradientStart;
    COLORREF FGradientEnd;
    COLORREF FColor;
    COLORREF FFixedColor;
    bool FDefaultDrawing = true;
    HFONT FFont = nullptr;
    TGdiObject FOwnFont;
    bool FShowHint = false;
    std::wstring FHint;
    TOwnedWindow FToolTip;
    RECT FHintRect{};
    std::wstring FHintText; // what the tip shows; it reads the text after we answer

    std::wstring FEditOriginal;
    std::unique_ptr<TInplaceEdit> FEditor;
    bool FEditorWanted = false;
    bool FUpdatingEditor = false;

    // Painting: a bitmap kept between paints so a repaint allocates nothing.
    HDC FPaintDC = nullptr;
    mutable TOwnedDC FMeasureDC; // for Canvas() outside painting
    TGdiObject FBuffer;
    SIZE FBufferSize{};

    TGridState FGridState = gsNormal;
    int FSizingIndex = -1;
    int FSizingPos = 0;
    int FSizingOfs = 0;
    struct TScrollState {
        bool Needed = false;
        int Max = -1, Page = -1, Pos = -1;
        bool operator==(const TScrollState&) const = default;
    };
    TScrollState FScrollState[2]; // horizontal, vertical: as last given to the bars
    int FWheelAccumulator = 0;
    bool FInScrollBarUpdate = false;
};
