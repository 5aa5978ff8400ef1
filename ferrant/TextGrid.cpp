/*
 * Implements the text grid and its helpers. Section setters call Changed; unless the collection is
 * inside BeginUpdate/EndUpdate, that reaches the grid through Update, and the grid matches its
 * column or row count to the sections and repaints. When the grid changes size, SizeChanged
 * resizes the sections the other way. TCellSelection is driven in pairs: the down handlers may
 * clear it first, and the up handlers add or toggle the grid's selection rectangle once the base
 * grid has moved. The geometry helpers read only a TGridModel, while the grid's overrides mostly
 * call the base first and then fire the optional events.
 */
#include "TextGrid.h"

#include "Errors.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// Also used by DoHintShow, so a hint appears exactly when the drawn text would not fit inside
// these insets.
constexpr int FixedMargin = 3;
constexpr int CellMargin = 2;

// Page Up, Page Down, End, Home and the four arrows, the keys that move the current cell.
bool IsMoveKey(WORD key) {
    return key >= VK_PRIOR && key <= VK_DOWN;
} // 33 to 40

bool InHalfOpen(int value, int from, int to) {
    return from <= value && value < to;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sections

void TSection::SetTag(int tag) {
    FTag = tag;
    Changed();
}

void TSection::Changed() {
    FCollection.Changed();
}

void TSection::CannotAssign(const TSection& source) const {
    // Always throws, which is why Assign may use the cast result without another check; the
    // message names the source class first, then the target.
    throw EVesmoError(Format(L"%ls を %ls に代入できません", source.ClassName(), ClassName()));
}

void TColSection::Assign(const TSection& source) {
    // Only a section of the same kind is accepted, so a row section cannot be assigned to a column
    // section.
    auto* other = dynamic_cast<const TColSection*>(&source);
    if (!other)
        CannotAssign(source);
    FAlignment = other->FAlignment;
    FCaption = other->FCaption;
    FWidth = other->FWidth;
    // The fields are written directly and reported once, so there is one repaint instead of three.
    Changed(); // repaints
}

void TColSection::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    Changed();
}

void TColSection::SetCaption(const std::wstring& caption) {
    FCaption = caption;
    Changed();
}

void TColSection::SetWidth(int width) {
    FWidth = width;
    Changed();
}

void TRowSection::Assign(const TSection& source) {
    auto* other = dynamic_cast<const TRowSection*>(&source);
    if (!other)
        CannotAssign(source);
    FCaption = other->FCaption;
    FHeight = other->FHeight;
    Changed();
}

void TRowSection::SetCaption(const std::wstring& caption) {
    FCaption = caption;
    Changed();
}

void TRowSection::SetHeight(int height) {
    FHeight = height;
    Changed();
}

// An EndUpdate with no matching BeginUpdate does nothing; only the outermost one reports the
// change it held back.
void TSectionCollection::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TSectionCollection::Changed() {
    if (FUpdateCount == 0)
        Update();
}

std::unique_ptr<TColSection> TColSections::MakeItem() {
    // A new column section takes the grid's default column width at the moment it is made; later
    // changes to the default do not touch it.
    return std::make_unique<TColSection>(*this, Owner().DefaultColWidth());
}

void TColSections::Update() {
    Owner().ColSectionsChanged();
}

std::unique_ptr<TRowSection> TRowSections::MakeItem() {
    return std::make_unique<TRowSection>(*this, Owner().DefaultRowHeight());
}

void TRowSections::Update() {
    Owner().RowSectionsChanged();
}

// ---------------------------------------------------------------------------------------------
// Multi-selection

void TCellSelection::Set(int col, int row, bool selected) {
    if (selected)
        FCells.insert({col, row});
    else
        FCells.erase({col, row});
}

void TCellSelection::AddRect(const TGridRect& rect) {
    // Inclusive on both ends; a rectangle with Left > Right or Top > Bottom adds nothing.
    for (int col = rect.Left; col <= rect.Right; ++col)
        for (int row = rect.Top; row <= rect.Bottom; ++row)
            FCells.insert({col, row});
}

TGridRect TCellSelection::Boundary(int colCount, int rowCount) const {
    // Starts inverted and shrinks to fit: cells (2,5) and (4,1) give Left 2, Top 1, Right 4,
    // Bottom 5.
    TGridRect bound{colCount, rowCount, 0, 0};
    for (const auto& cell : FCells) {
        bound.Left = std::min(bound.Left, cell.X);
        bound.Top = std::min(bound.Top, cell.Y);
        bound.Right = std::max(bound.Right, cell.X);
        bound.Bottom = std::max(bound.Bottom, cell.Y);
    }
    return bound;
}

void TCellSelection::ToggleOrAdd(const TGridRect& selection) {
    // Ctrl on a single cell flips it; Ctrl over a dragged rectangle adds it and never removes
    // anything.
    if (selection.IsSingleCell())
        Set(selection.Left, selection.Top, !Contains(selection.Left, selection.Top));
    else
        AddRect(selection);
}

// A plain click empties the set now, so the press itself already shows nothing selected.
void TCellSelection::MouseDown(TShiftState shift) {
    if (!(shift & (ssCtrl | ssShift)))
        Clear();
}

void TCellSelection::MouseUp(TShiftState shift, const TGridRect& selection) {
    // Ctrl is tested first, so Ctrl+Shift behaves like Ctrl; a plain release replaces the set with
    // the rectangle.
    if (shift & ssCtrl) {
        ToggleOrAdd(selection);
    } else if (shift & ssShift) {
        AddRect(selection);
    } else {
        Clear();
        AddRect(selection);
    }
}

void TCellSelection::KeyDown(WORD key, TShiftState shift) {
    // A plain move key drops the set on press, so the set does not linger while the key repeats.
    if (IsMoveKey(key) && !(shift & (ssCtrl | ssShift)))
        Clear();
}

void TCellSelection::KeyUp(WORD key, TShiftState shift, const TGridRect& selection) {
    // Space picks the current rectangle: with Ctrl it is toggled or added, otherwise it replaces
    // the set.
    if (key == VK_SPACE) {
        if (shift & ssCtrl) {
            ToggleOrAdd(selection);
        } else {
            Clear();
            AddRect(selection);
        }
    } else if (IsMoveKey(key)) {
        // After a move, Shift extends the set with the new rectangle; Ctrl alone keeps the set
        // unchanged.
        if (!(shift & (ssCtrl | ssShift)))
            Clear();
        else if (shift & ssShift)
            AddRect(selection);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry and movement

TGridCoord ColumnBorderAt(const TGridModel& model, int x, int y) {
    TGridCoord cell = model.MouseCoord(x, y);
    // A negative column from MouseCoord means the point is on no cell.
    if (cell.X < 0)
        return {-1, -1};
    RECT r = model.CellRect(cell.X, cell.Y);
    int w = model.GridLineWidth();
    // The band runs from w+2 pixels before a line to 2 pixels after it: with w = 1 and r.right =
    // 100, x from 97 to 101 counts.
    bool rows = InHalfOpen(y, r.top - w - 2, r.bottom + 2);
    // The right border is tested first, so in a very narrow cell the point's own column wins over
    // the one before.
    if (rows && InHalfOpen(x, r.right - w - 2, r.right + 2))
        return {cell.X, cell.Y};
    if (rows && InHalfOpen(x, r.left - w - 2, r.left + 2))
        return {cell.X - 1, cell.Y};
    return {-1, -1};
}

TGridCoord RowBorderAt(const TGridModel& model, int x, int y) {
    TGridCoord cell = model.MouseCoord(x, y);
    if (cell.X < 0)
        return {-1, -1};
    RECT r = model.CellRect(cell.X, cell.Y);
    int w = model.GridLineWidth();
    bool cols = InHalfOpen(x, r.left - w - 2, r.right + 2);
    if (cols && InHalfOpen(y, r.bottom - w - 2, r.bottom + 2))
        return {cell.X, cell.Y};
    if (cols && InHalfOpen(y, r.top - w - 2, r.top + 2))
        return {cell.X, cell.Y - 1};
    return {-1, -1};
}

// Wraps within the non-fixed cells: with 4 columns, 1 fixed column and 4 rows, (3,2) forward
// becomes (1,3), and (3,3) forward becomes (1, FixedRows).
TGridCoord EnterTarget(const TGridModel& model, bool backward) {
    TGridCoord cell = model.Current();
    if (backward) {
        // Backward from the first non-fixed column goes to the last column of the row above, and
        // from the first non-fixed row to the last row.
        if (--cell.X < model.FixedCols()) {
            cell.X = model.ColCount() - 1;
            if (--cell.Y < model.FixedRows())
                cell.Y = model.RowCount() - 1;
        }
    } else if (++cell.X >= model.ColCount()) {
        cell.X = model.FixedCols();
        if (++cell.Y >= model.RowCount())
            cell.Y = model.FixedRows();
    }
    return cell;
}

// ---------------------------------------------------------------------------------------------
// TTextGrid

TTextGrid::TTextGrid()
    : FColSections(std::make_unique<TColSections>(*this)),
      FRowSections(std::make_unique<TRowSections>(*this)) {
    // Gives the sections the grid's starting counts; both collections are built in the initializer
    // list, before this runs.
    SizeChanged(ColCount(), RowCount());
}

TTextGrid::~TTextGrid() {
    DestroyHandle();
}

void TTextGrid::SetOptionsEx(TGridOptionsEx options) {
    // Setting the same options again causes no repaint.
    if (options == FOptionsEx)
        return;
    FOptionsEx = options;
    Invalidate();
}

void TTextGrid::SizeChanged(int oldColCount, int oldRowCount) {
    // Resize brackets its work in BeginUpdate/EndUpdate, so each collection reports once; its
    // count then already equals the grid's, and the grid only repaints.
    FColSections->Resize(ColCount());
    FRowSections->Resize(RowCount());
    TStringGrid::SizeChanged(oldColCount, oldRowCount);
}

void TTextGrid::ColSectionsChanged() {
    // Adding or deleting a section drives the grid's count; Delete puts the item back when this
    // throws.
    if (FColSections->Count() != ColCount())
        SetColCount(FColSections->Count());
    Invalidate();
}

void TTextGrid::RowSectionsChanged() {
    if (FRowSections->Count() != RowCount())
        SetRowCount(FRowSections->Count());
    // No sections means no rows of data; the grid still keeps its one empty row.
    if (FRowSections->Count() != RowCount())
        FRowSections->Resize(RowCount());
    Invalidate();
}

// ---- Selection

void TTextGrid::SetSelection(const TGridRect& rect) {
    TStringGrid::SetSelection(rect);
    // The rectangle becomes the whole multi-selection, dropping cells picked before.
    FSelects.Clear();
    FSelects.AddRect(rect);
    Invalidate();
}

TGridRect TTextGrid::SelBoundary() const {
    // Without goMultiSelect the multi-selection is still kept up to date, but the base selection
    // decides.
    if (FOptionsEx & goMultiSelect)
        return FSelects.Boundary(ColCount(), RowCount());
    return Selection();
}

bool TTextGrid::GetSelects(int col, int row) const {
    if (FOptionsEx & goMultiSelect)
        return FSelects.Contains(col, row);
    return Selection().Contains(col, row);
}

void TTextGrid::SetSelects(int col, int row, bool selected) {
    FSelects.Set(col, row, selected);
    Invalidate();
}

// ---- Data and change events

void TTextGrid::SetCells(int col, int row, const std::wstring& text) {
    TStringGrid::SetCells(col, row, text);
    if (OnCellsChange)
        OnCellsChange(*this, col, row);
}

void TTextGrid::SetEditText(int col, int row, const std::wstring& text) {
    // Compared before storing, since afterwards the texts would always be equal; typing that
    // leaves the text unchanged fires no event.
    bool changed = Cells(col, row) != text;
    StoreCell(col, row, text);
    if (changed && OnCellsChange)
        OnCellsChange(*this, col, row);
}

void TTextGrid::SetObjects(int col, int row, void* object) {
    TStringGrid::SetObjects(col, row, object);
    if (OnObjectsChange)
        OnObjectsChange(*this, col, row);
}

void TTextGrid::SetCols(int col, const TStringList& texts) {
    TStringGrid::SetCols(col, texts);
    if (OnColsChange)
        OnColsChange(*this, col);
}

void TTextGrid::SetRows(int row, const TStringList& texts) {
    TStringGrid::SetRows(row, texts);
    if (OnRowsChange)
        OnRowsChange(*this, row);
}

void TTextGrid::InsertColumn(int col) {
    // The column is appended, cleared and then moved into place, so the column arriving at 'col'
    // is empty.
    SetColCount(ColCount() + 1);
    EmptyCol(ColCount() - 1);
    MoveColumn(ColCount() - 1, col);
}

void TTextGrid::InsertRow(int row) {
    SetRowCount(RowCount() + 1);
    EmptyRow(RowCount() - 1);
    MoveRow(RowCount() - 1, row);
}

void TTextGrid::DeleteColumn(int col) {
    // The current column is remembered before deletion: with 5 columns and the current at 4, it
    // becomes 3 afterwards.
    int current = Col();
    EmptyCol(col);
    TStringGrid::DeleteColumn(col);
    if (current >= ColCount())
        --current;
    // Only moved when that cell can be selected.
    if (Model().IsSelectable(current, Row()))
        MoveCurrent(current, Row(), true, true);
}

void TTextGrid::DeleteRow(int row) {
    int current = Row();
    EmptyRow(row);
    TStringGrid::DeleteRow(row);
    if (current >= RowCount())
        --current;
    if (Model().IsSelectable(Col(), current))
        MoveCurrent(Col(), current, true, true);
}

void TTextGrid::ColWidthsChanged() {
    TStringGrid::ColWidthsChanged();
    if (OnColWidthsChanged)
        OnColWidthsChanged(*this);
}

void TTextGrid::RowHeightsChanged() {
    TStringGrid::RowHeightsChanged();
    if (OnRowHeightsChanged)
        OnRowHeightsChanged(*this);
}

// ---- Drawing

void TTextGrid::DrawCell(int col, int row, RECT rect, TGridDrawState state) {
    // Default drawing covers only cells that have a section; OnDrawCell is called for every cell
    // all the same.
    if (DefaultDrawing() && col < FColSections->Count() && row < FRowSections->Count()) {
        std::wstring text = Cells(col, row);
        int margin;
        if (state & gdFixed) {
            margin = FixedMargin;
            // An empty fixed cell shows a caption: the column's in row 0, the row's in column 0;
            // cell (0,0) gets the row caption, since that is tested last.
            if (text.empty()) {
                if (row == 0)
                    text = (*FColSections)[col].Caption();
                if (col == 0)
                    text = (*FRowSections)[row].Caption();
            }
        } else {
            margin = CellMargin;
            // A one-cell selection is not highlighted from the drawing state alone, so only the
            // multi-selection marks the current cell.
            if (GetSelects(col, row) || (!Selection().IsSingleCell() && (state & gdSelected)))
                DrawCellHighlight(rect, state, col, row);
            else
                DrawCellBackground(rect, Color(), state, col, row);
        }
        ::InflateRect(&rect, -margin, -margin);
        // DT_NOPREFIX draws an ampersand as itself instead of as an underline marker.
        UINT format = DT_NOPREFIX;
        switch ((*FColSections)[col].Alignment()) {
        case taRightJustify:
            format |= DT_RIGHT;
            break;
        case taCenter:
            format |= DT_CENTER;
            break;
        case taLeftJustify:
            break;
        }
        ::DrawTextExW(Canvas(), text.data(), static_cast<int>(text.size()), &rect, format, nullptr);
    }
    if (OnDrawCell)
        OnDrawCell(*this, col, row, rect, state);
}

// ---- Editor

std::unique_ptr<TInplaceEdit> TTextGrid::CreateEditor() {
    auto editor = TStringGrid::CreateEditor();
    // With goHideSelection the editor hides its text selection while unfocused.
    editor->SetHideSelection((FOptionsEx & goHideSelection) != 0);
    return editor;
}

TEditStyle TTextGrid::GetEditStyle(int col, int row) {
    // esSimple unless OnGetEditStyle changes it.
    TEditStyle style = esSimple;
    if (OnGetEditStyle)
        OnGetEditStyle(*this, col, row, style);
    return style;
}

void TTextGrid::GetPickListItems(int col, int row, TStringList& items) {
    if (OnGetPickListItems)
        OnGetPickListItems(*this, col, row, items);
}

void TTextGrid::EditButtonClick() {
    if (OnEditButtonClick)
        OnEditButtonClick(*this);
}

LRESULT TTextGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEHWHEEL: {
        // For WM_MOUSEHWHEEL the low word holds the key state and the high word a signed delta,
        // positive for a tilt to the right; the point is in screen coordinates.
        TShiftState shift = ShiftStateFromMouseKeys(LOWORD(wParam));
        int delta = static_cast<short>(HIWORD(wParam));
        POINT mouse{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        DoMouseTilt(shift, delta, mouse);
        break;
    }
    case WM_COMMAND: {
        // The base handles the notification first; only the in-place editor's own focus notices
        // are followed.
        LRESULT result = TStringGrid::WndProc(msg, wParam, lParam);
        if (InplaceEditor() && reinterpret_cast<HWND>(lParam) == InplaceEditor()->Handle()) {
            if (HIWORD(wParam) == EN_SETFOCUS) {
                // Recorded on focus so that OnEditExit names the cell that was edited, even if the
                // current cell moves before focus leaves.
                FEditCol = Col();
                FEditRow = Row();
            } else if (HIWORD(wParam) == EN_KILLFOCUS && OnEditExit) {
                OnEditExit(*this, FEditCol, FEditRow);
            }
        }
        return result;
    }
    }
    return TStringGrid::WndProc(msg, wParam, lParam);
}

// ---- Keyboard

void TTextGrid::KeyDown(WORD& key, TShiftState shift) {
    // The multi-selection sees the key before the base moves the current cell.
    if (IsMoveKey(key)) {
        FSelects.KeyDown(key, shift);
        Invalidate();
    }
    if (shift & ssCtrl) {
        // In right-to-left layout Ctrl+Left moves to the next column, so the arrow follows the
        // screen.
        int d = UseRightToLeftAlignment() ? -1 : 1;
        int col = Col(), row = Row();
        switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            int target = key == VK_LEFT ? col - d : col + d;
            // Kept within the non-fixed columns and ignored in row-select mode; returning skips
            // the base handling of the key.
            if (!(Options() & goRowSelect) && target >= FixedCols() && target <= ColCount() - 1)
                SetCol(target);
            return; // not passed on
        }
        case VK_UP:
        case VK_DOWN: {
            int target = key == VK_UP ? row - 1 : row + 1;
            if (target >= FixedRows() && target <= RowCount() - 1)
                SetRow(target);
            return;
        }
        }
    }
    TStringGrid::KeyDown(key, shift);
}

void TTextGrid::KeyPress(wchar_t& key) {
    if (key == L'\r' && (FOptionsEx & goEnter)) {
        // The high byte of GetKeyState is set while Shift is down; the base still receives the
        // carriage return afterwards.
        bool backward = (::GetKeyState(VK_SHIFT) & 0xFF00) != 0;
        TGridCoord target = EnterTarget(Model(), backward);
        SetCol(target.X);
        SetRow(target.Y);
    }
    TStringGrid::KeyPress(key);
}

bool TTextGrid::WantsDialogKey(WORD key, TShiftState shift) const {
    // Lets Enter reach the grid instead of the dialog's default button when goEnter is set.
    return (key == VK_RETURN && (FOptionsEx & goEnter)) || TStringGrid::WantsDialogKey(key, shift);
}

void TTextGrid::KeyUp(WORD& key, TShiftState shift) {
    if (key == VK_SPACE || IsMoveKey(key)) {
        // Sent on release, so the rectangle passed is where the base grid has already moved.
        FSelects.KeyUp(key, shift, Selection());
        Invalidate();
    }
    TStringGrid::KeyUp(key, shift);
}

// ---- Mouse

void TTextGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                int& sizingOfs) {
    TStringGrid::CalcSizingState(x, y, state, index, sizingPos, sizingOfs);
    // Replaces the base's verdict when the point lies on a column border whose row is at most
    // FixedRows.
    if (FOptionsEx & goFixedColSizing) {
        TGridCoord border = ColumnBorderAt(Model(), x, y);
        if (border.X >= 0 && border.Y <= FixedRows()) {
            state = gsColSizing;
            index = border.X;
            // The line after the column found, which is the point's cell or the one before it.
            int right = Model().Cols().Position(border.X) + ColWidths(border.X);
            sizingPos = right;
            // The pointer's distance from the line: a column at 150 with width 80 has its line at
            // 230, and x = 228 gives 2.
            sizingOfs = right - x;
        }
    }
    if (FOptionsEx & goFixedRowSizing) {
        TGridCoord border = RowBorderAt(Model(), x, y);
        if (border.Y >= 0 && border.X <= FixedCols()) {
            state = gsRowSizing;
            index = border.Y;
            int bottom = Model().Rows().Position(border.Y) + RowHeights(border.Y);
            sizingPos = bottom;
            sizingOfs = bottom - y;
        }
    }
}

void TTextGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    FSelects.MouseDown(shift);
    Invalidate();
    if (FOptionsEx & goFixedColSizing) {
        TGridCoord border = ColumnBorderAt(Model(), x, y);
        // Remembers the dragged column and column 0's width, which MouseUp puts back.
        FSizingCol = border.X >= 0 && border.Y <= FixedRows() ? border.X : -1;
        if (FSizingCol >= 0)
            FFirstColWidth = ColWidths(0);
    }
    if (FOptionsEx & goFixedRowSizing) {
        TGridCoord border = RowBorderAt(Model(), x, y);
        FSizingRow = border.Y >= 0 && border.X <= FixedCols() ? border.Y : -1;
        if (FSizingRow >= 0)
            FFirstRowHeight = RowHeights(0);
    }
    TStringGrid::MouseDown(button, shift, x, y);
}

void TTextGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    FSelects.MouseUp(shift, Selection());
    Invalidate();
    if ((FOptionsEx & goFixedColSizing) && FSizingCol >= 0) {
        // Column 0 returns to its width at mouse down; the dragged column is then measured from
        // its left edge to the release point.
        SetColWidths(0, FFirstColWidth);
        if (FSizingCol < ColCount())
            SetColWidths(FSizingCol, std::max(0, x - Model().Cols().Position(FSizingCol)));
        FSizingCol = -1;
    }
    if ((FOptionsEx & goFixedRowSizing) && FSizingRow >= 0) {
        SetRowHeights(0, FFirstRowHeight);
        if (FSizingRow < RowCount())
            SetRowHeights(FSizingRow, std::max(0, y - Model().Rows().Position(FSizingRow)));
        FSizingRow = -1;
    }
    TStringGrid::MouseUp(button, shift, x, y);
}

bool TTextGrid::DoMouseWheelDown(TShiftState shift, POINT mouse) {
    // Without goScrollWheel the base behaviour applies unchanged.
    if (!(FOptionsEx & goScrollWheel))
        return TStringGrid::DoMouseWheelDown(shift, mouse);
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(*this, shift, mouse, handled);
    if (!handled)
        ::SendMessageW(Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    return handled;
}

bool TTextGrid::DoMouseWheelUp(TShiftState shift, POINT mouse) {
    if (!(FOptionsEx & goScrollWheel))
        return TStringGrid::DoMouseWheelUp(shift, mouse);
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(*this, shift, mouse, handled);
    if (!handled)
        ::SendMessageW(Handle(), WM_VSCROLL, SB_LINEUP, 0);
    return handled;
}

bool TTextGrid::DoMouseTilt(TShiftState shift, int delta, POINT mouse) {
    bool handled = false;
    if (OnMouseTilt)
        OnMouseTilt(*this, shift, delta, mouse, handled);
    if (handled)
        return true;
    // A delta of zero is treated as a tilt to the left.
    return delta > 0 ? DoMouseTiltRight(shift, mouse) : DoMouseTiltLeft(shift, mouse);
}

bool TTextGrid::DoMouseTiltRight(TShiftState shift, POINT mouse) {
    bool handled = false;
    if (OnMouseTiltRight)
        OnMouseTiltRight(*this, shift, mouse, handled);
    if (handled)
        return true;
    // With goScrollWheel the view scrolls one line; otherwise the current column moves, stopping
    // at the last column.
    if (FOptionsEx & goScrollWheel) {
        ::SendMessageW(Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
        return false;
    }
    if (Col() < ColCount() - 1)
        SetCol(Col() + 1);
    return true;
}

bool TTextGrid::DoMouseTiltLeft(TShiftState shift, POINT mouse) {
    bool handled = false;
    if (OnMouseTiltLeft)
        OnMouseTiltLeft(*this, shift, mouse, handled);
    if (handled)
        return true;
    if (FOptionsEx & goScrollWheel) {
        ::SendMessageW(Handle(), WM_HSCROLL, SB_LINELEFT, 0);
        return false;
    }
    // Stops at the first non-fixed column.
    if (Col() > FixedCols())
        SetCol(Col() - 1);
    return true;
}

// ---- Hints

bool TTextGrid::DoHintShow(THintInfo& info) {
    if (FOptionsEx & goCellHint) {
        TGridCoord cell = MouseCoord(info.CursorPos.x, info.CursorPos.y);
        if (cell.X >= 0 && cell.Y >= 0) {
            bool fixed = cell.X < FixedCols() || cell.Y < FixedRows();
            int margin = fixed ? FixedMargin : CellMargin;
            std::wstring text = Cells(cell.X, cell.Y);
            SIZE size = TextExtent(text);
            // With width 64 and CellMargin 2, a text 62 pixels wide fits and shows no hint, while
            // one 63 pixels wide does.
            if (ColWidths(cell.X) < size.cx + margin || RowHeights(cell.Y) < size.cy + margin) {
                info.HintStr = text;
                // The hint stays up only while the pointer is inside this cell.
                info.CursorRect = CellRect(cell.X, cell.Y);
                return true;
            }
        }
    }
    return TStringGrid::DoHintShow(info);
}
