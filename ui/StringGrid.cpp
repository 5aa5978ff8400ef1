/*
 * Implements a string grid as a custom window whose data, sizes, current cell, selection and
 * scroll position live in FModel, while the window side turns messages into model changes and
 * repaints. Most changes end with the same three calls: UpdateScrollBars fits the bars to the
 * model, UpdateEditor moves (and perhaps reloads) the in-place editor over the current cell, and
 * Invalidate. Painting goes through an off-screen bitmap, so WM_PAINT and WM_PRINTCLIENT share
 * PaintTo and PaintCells. The editor is made on first use and kept while FEditorWanted is set;
 * each EN_CHANGE writes its text straight back into the cell, and a hint tool tip is made at the
 * first mouse message.
 */
#include "StringGrid.h"

#include "Application.h"
#include "Errors.h"
#include "GdiScope.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace {

const wchar_t GridClassName[] = L"VesmoStringGrid";
// The inset, in pixels, on every side of a cell's text rectangle in DrawCell.
constexpr int TextMargin = 2;
constexpr int SizingBand = 3; // pixels either side of a line that start a resize

} // namespace

namespace {

// Fills by drawing an empty opaque text run, which paints just the rectangle in the background
// colour; the previous background colour is then put back.
void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    COLORREF old = ::SetBkColor(dc, color);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

COLORREF Blend(COLORREF a, COLORREF b, int step, int steps) {
    // Linear blend per channel, `step` parts out of `steps`; a `steps` of 0 is taken as 1 so
    // nothing divides by zero. Blend(black, white, 1, 3) gives 255 * 1 / 3 = 85 in each channel.
    auto mix = [&](int x, int y) { return x + (y - x) * step / std::max(1, steps); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}

void FillGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    int height = rect.bottom - rect.top;
    if (top == bottom || height <= 1) {
        FillSolid(dc, rect, top);
        return;
    }
    // One blend per scan line, from `top` at y = 0 to `bottom` at y = height - 1: a 5-pixel
    // rectangle uses steps 0 to 4 of 4.
    for (int y = 0; y < height; ++y) {
        RECT line{rect.left, rect.top + y, rect.right, rect.top + y + 1};
        FillSolid(dc, line, Blend(top, bottom, y, height - 1));
    }
}

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TStringGrid: window

TStringGrid::TStringGrid()
    : FGradientStart(::GetSysColor(COLOR_WINDOW)), FGradientEnd(::GetSysColor(COLOR_BTNFACE)),
      FColor(::GetSysColor(COLOR_WINDOW)), FFixedColor(::GetSysColor(COLOR_BTNFACE)) {
    // Uses the system message font. If the query or CreateFontIndirectW fails, FOwnFont stays
    // empty and the stock GUI font is used instead.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        FOwnFont.Reset(::CreateFontIndirectW(&metrics.lfMessageFont));
    FFont = FOwnFont ? static_cast<HFONT>(FOwnFont.Get())
                     : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

TStringGrid::~TStringGrid() {
    // The window and its children go first: a focused editor's last messages must not reach
    // a grid whose members are going.
    DestroyHandle();
}

void TStringGrid::Create(HWND parent, const RECT& bounds) {
    TCreateParams params;
    params.ClassName = GridClassName;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
    params.ExStyle = WS_EX_CLIENTEDGE;
    params.Left = bounds.left;
    params.Top = bounds.top;
    params.Width = bounds.right - bounds.left;
    params.Height = bounds.bottom - bounds.top;
    params.Parent = parent;
    params.Menu = NextId();
    params.Background = nullptr; // every pixel is painted from the buffer
    params.ClassStyle = CS_DBLCLKS;
    CreateHandle(params);
    // The model's sizes start in design-DPI pixels; on a monitor at another DPI they are rescaled
    // once here, through the same path as a later DPI change.
    if (Dpi() != KDesignDpi)
        DpiChanged(KDesignDpi, Dpi());

    // The hint's tool tip comes with the first mouse message (RelayToHint).
    RECT client = ClientRect();
    // The model must know the client size before UpdateScrollBars can work out what fits.
    FModel.SetClientSize(client.right, client.bottom);
    UpdateScrollBars();
    // Comes last because ShowEditor returns early when there is no handle.
    if ((Options() & goEditing) && (Options() & goAlwaysShowEditor))
        ShowEditor();
}

// A sizing or selecting drag does not outlive the window.
void TStringGrid::HandleDestroyed() {
    FGridState = gsNormal;
}

void TStringGrid::Invalidate() {
    // FALSE, since the background is never erased and PaintCells fills every part of the update
    // area itself.
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TStringGrid::InvalidateCell(int col, int row) {
    if (!Handle())
        return;
    // Only cells on screen; a cell far below is not looked for.
    bool colShown = col < FixedCols() || (col >= LeftCol() && col <= FModel.LastVisibleCol());
    bool rowShown = row < FixedRows() || (row >= TopRow() && row <= FModel.LastVisibleRow());
    if (!colShown || !rowShown)
        return;
    RECT rect = CellRect(col, row);
    ::InvalidateRect(Handle(), &rect, FALSE);
}

void TStringGrid::SetFocus() {
    // While the editor shows, the keyboard belongs to it, so that typing and editing keys reach
    // the text.
    if (FEditor && FEditor->Shown())
        ::SetFocus(FEditor->Handle());
    else
        ::SetFocus(Handle());
}

bool TStringGrid::Focused() const {
    HWND focus = ::GetFocus();
    // The editor counts as part of the grid, so the focused-cell look stays while the user is
    // typing.
    return focus && (focus == Handle() || (FEditor && focus == FEditor->Handle()));
}

bool TStringGrid::UseRightToLeftAlignment() const {
    return Handle() && (::GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
}

// The hint's tool tip is made at the first mouse message, and the grid hands it the mouse
// messages itself: a grid that nobody points at costs no tip, and no message takes a detour.
void TStringGrid::RelayToHint(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!FToolTip.Handle())
        CreateAskingTip(FToolTip, Handle(), 0, 600);
    // Carries the message time and the cursor position in screen coordinates, as TTM_RELAYEVENT
    // expects of a relayed MSG.
    MSG relayed{Handle(), msg, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
    ::GetCursorPos(&relayed.pt);
    ::SendMessageW(FToolTip.Handle(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT TStringGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every mouse message reaches the tip first, whatever the grid does with it afterwards.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
        RelayToHint(msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_PRINTCLIENT:
        // Only the client area is drawn; the other PRF flags are ignored.
        if (lParam & PRF_CLIENT)
            PaintTo(reinterpret_cast<HDC>(wParam), ClientRect());
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. An erase before each paint would only flicker, since
        // the buffer covers the whole update area.
        return 1;
    case WM_SIZE: {
        // LOWORD and HIWORD hold the new client width and height.
        FModel.SetClientSize(LOWORD(lParam), HIWORD(lParam));
        UpdateScrollBars();
        // The editor follows its cell to its new place and keeps the text being edited.
        UpdateEditor(false);
        Invalidate();
        return 0;
    }
    case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FFont);
    case WM_GETDLGCODE: {
        // Arrow keys and characters always come to the grid; Tab only does with goTabs.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | ((Options() & goTabs) ? DLGC_WANTTAB : 0);
        auto* key = reinterpret_cast<const MSG*>(lParam);
        // For a key-down, lParam points at the message. An Enter or Escape that WantsDialogKey
        // claims is taken from the dialog manager and reaches KeyDown.
        if (key && key->message == WM_KEYDOWN &&
            WantsDialogKey(static_cast<WORD>(key->wParam), KeyboardShiftState()))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        // With an always-shown editor, focus on the grid passes straight on to the editor.
        if ((Options() & goEditing) && (Options() & goAlwaysShowEditor)) {
            ShowEditor();
            if (FEditor && FEditor->Shown())
                ::SetFocus(FEditor->Handle());
        }
        Invalidate();
        return 0;
    case WM_KILLFOCUS:
        Invalidate();
        return 0;
    case WM_KEYDOWN: {
        WORD key = static_cast<WORD>(wParam);
        KeyDown(key, KeyboardShiftState());
        return 0;
    }
    case WM_KEYUP: {
        WORD key = static_cast<WORD>(wParam);
        KeyUp(key, KeyboardShiftState());
        return 0;
    }
    case WM_CHAR: {
        wchar_t key = static_cast<wchar_t>(wParam);
        KeyPress(key);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a second click on the current cell starts editing
        HandleMouseDown(mbLeft, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
        HandleMouseDown(mbRight, wParam, lParam);
        return 0;
    case WM_MBUTTONDOWN:
        HandleMouseDown(mbMiddle, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        HandleMouseUp(mbLeft, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
        HandleMouseUp(mbRight, wParam, lParam);
        return TControl::WndProc(msg, wParam, lParam); // lets WM_CONTEXTMENU follow
    case WM_MBUTTONUP:
        HandleMouseUp(mbMiddle, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        // The hint tool is checked first, so leaving the area of a shown hint is noticed on any
        // move, drag or not.
        UpdateHintTool({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        MouseMove(ShiftStateFromMouseKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. Unless it is the grid itself, any sizing or
        // selecting drag ends here, for example when another window takes the capture.
        if (reinterpret_cast<HWND>(lParam) != Handle())
            FGridState = gsNormal;
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            POINT pt;
            ::GetCursorPos(&pt);
            ::ScreenToClient(Handle(), &pt);
            // During a drag the cursor follows the drag's state; otherwise it shows what a press
            // at this point would start.
            TGridState state = FGridState;
            int index = -1, pos = 0, ofs = 0;
            if (state == gsNormal)
                CalcSizingState(pt.x, pt.y, state, index, pos, ofs);
            if (state == gsColSizing || state == gsRowSizing) {
                ::SetCursor(::LoadCursorW(nullptr, state == gsColSizing ? IDC_SIZEWE : IDC_SIZENS));
                // TRUE keeps the default handler from putting the arrow back.
                return TRUE;
            }
        }
        return TControl::WndProc(msg, wParam, lParam);
    case WM_MOUSEWHEEL: {
        POINT mouse{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Partial deltas add up: three messages of 40 reach 120 and make one step, leaving 0.
        FWheelAccumulator += GET_WHEEL_DELTA_WPARAM(wParam);
        TShiftState shift = ShiftStateFromMouseKeys(GET_KEYSTATE_WPARAM(wParam));
        // A delta of 240 in one message makes two steps; the remainder, of either sign, waits for
        // the next message.
        while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
            int notch = FWheelAccumulator > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
            FWheelAccumulator -= notch;
            DoMouseWheel(shift, notch, mouse);
        }
        return 0;
    }
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_COMMAND:
        // Only the editor's own notifications are consumed here; WM_COMMAND from any other child
        // goes to the base.
        if (FEditor && reinterpret_cast<HWND>(lParam) == FEditor->Handle()) {
            if (HIWORD(wParam) == EN_CHANGE)
                EditorTextChanged();
            return 0;
        }
        return TControl::WndProc(msg, wParam, lParam);
    case WM_DRAWITEM:
        if (FEditor && FEditor->DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        return TControl::WndProc(msg, wParam, lParam);
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == FToolTip.Handle() && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            POINT pt;
            ::GetCursorPos(&pt);
            ::ScreenToClient(Handle(), &pt);
            THintInfo hint;
            // Cleared first, so a point with no hint gives the tip an empty text and the area of
            // the last hint is kept.
            FHintText.clear();
            if (HintAt(pt, hint)) {
                FHintText = hint.HintStr;
                FHintRect = hint.CursorRect;
                // The hint's rectangle is kept so that UpdateHintTool can tell when the cursor
                // leaves it.
                SetAskingTipArea(FToolTip, Handle(), FHintRect);
            }
            // The tip copies the text before it asks again.
            info->lpszText = FHintText.data();
            return 0;
        }
        return TControl::WndProc(msg, wParam, lParam);
    }
    }
    return TControl::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Data

void TStringGrid::ChangeSize(int colCount, int rowCount) {
    // Only the counts that differ are set. When neither differs nothing else happens, so setting
    // the same size again costs no repaint.
    int oldCols = ColCount(), oldRows = RowCount();
    if (colCount != oldCols)
        FModel.SetColCount(colCount);
    if (rowCount != oldRows)
        FModel.SetRowCount(rowCount);
    if (colCount == oldCols && rowCount == oldRows)
        return;
    // SizeChanged gets the old counts; the model already holds the new ones.
    SizeChanged(oldCols, oldRows);
    UpdateScrollBars();
    UpdateEditor(true);
    Invalidate();
}

// An empty hook for derived grids, called after a real change of either count.
void TStringGrid::SizeChanged(int, int) {}

void TStringGrid::SetColCount(int count) {
    // At least one column is kept; rows may be set to 0 and are handled below.
    if (count < 1)
        throw std::out_of_range("Grid index out of range");
    ChangeSize(count, RowCount());
}

void TStringGrid::SetRowCount(int count) {
    if (count < 0)
        throw std::out_of_range("Grid index out of range");
    if (count > 0) {
        ChangeSize(ColCount(), count);
        return;
    }
    // No rows of data: the grid keeps one empty row, as it always has at least one.
    ChangeSize(ColCount(), 1);
    // The kept row loses its objects and its texts. Setting a 3-row grid to 0 rows leaves RowCount
    // 1, with row 0 blank.
    for (int col = 0; col < ColCount(); ++col)
        FModel.SetObject(col, 0, nullptr);
    EmptyRow(0);
}

// The fixed counts decide what can scroll, so the bars, the editor's place and the picture all
// follow.
void TStringGrid::SetFixedCols(int count) {
    FModel.SetFixedCols(count);
    UpdateScrollBars();
    UpdateEditor(true);
    Invalidate();
}

void TStringGrid::SetFixedRows(int count) {
    FModel.SetFixedRows(count);
    UpdateScrollBars();
    UpdateEditor(true);
    Invalidate();
}

// Stores the text and repaints only that cell, without reloading the editor. SetEditText uses it,
// so text typed in the editor is not put back into the editor while it is being typed.
void TStringGrid::StoreCell(int col, int row, const std::wstring& text) {
    FModel.SetCell(col, row, text);
    InvalidateCell(col, row);
}

void TStringGrid::SetCells(int col, int row, const std::wstring& text) {
    StoreCell(col, row, text);
    // A change to the current cell from outside reloads the editor, so that it shows the new text.
    if (TGridCoord{col, row} == FModel.Current())
        UpdateEditor(true);
}

void TStringGrid::EmptyCol(int col) {
    FModel.SetColTexts(col, {});
    // The current cell may lie in this column, so the editor reloads its text.
    if (col == Col())
        UpdateEditor(true);
    Invalidate();
}

void TStringGrid::EmptyRow(int row) {
    FModel.SetRowTexts(row, {});
    if (row == Row())
        UpdateEditor(true);
    Invalidate();
}

void TStringGrid::SetObjects(int col, int row, void* object) {
    FModel.SetObject(col, row, object);
    InvalidateCell(col, row);
}

// Builds a new list from the model's texts; SetCols is the way to write a list back.
TStringList TStringGrid::Cols(int col) const {
    TStringList list;
    for (const auto& text : FModel.ColTexts(col))
        list.Add(text);
    return list;
}

TStringList TStringGrid::Rows(int row) const {
    TStringList list;
    for (const auto& text : FModel.RowTexts(row))
        list.Add(text);
    return list;
}

void TStringGrid::SetCols(int col, const TStringList& texts) {
    FModel.SetColTexts(col, texts.Items());
    if (col == Col())
        UpdateEditor(true);
    Invalidate();
}

void TStringGrid::SetRows(int row, const TStringList& texts) {
    FModel.SetRowTexts(row, texts.Items());
    if (row == Row())
        UpdateEditor(true);
    Invalidate();
}

void TStringGrid::MoveColumn(int from, int to) {
    FModel.MoveColumn(from, to);
    // The layout is refreshed as after a change of width, and the editor reloads because its cell
    // may now hold another column's text.
    ColWidthsChanged();
    UpdateEditor(true);
    Invalidate();
}

void TStringGrid::MoveRow(int from, int to) {
    FModel.MoveRow(from, to);
    RowHeightsChanged();
    UpdateEditor(true);
    Invalidate();
}

void TStringGrid::DeleteColumn(int col) {
    if (col < 0 || col >= ColCount())
        throw std::out_of_range("Grid index out of range");
    // Deletes by moving the column to the end and cutting the count by one: deleting column 1 of 4
    // moves it to index 3, then ColCount becomes 3. Deleting the only column throws in
    // SetColCount.
    MoveColumn(col, ColCount() - 1);
    SetColCount(ColCount() - 1);
}

void TStringGrid::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        throw std::out_of_range("Grid index out of range");
    // The same as for columns. Deleting the only row goes through SetRowCount(0), which leaves one
    // blank row.
    MoveRow(row, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

// ---------------------------------------------------------------------------------------------
// Sizes

void TStringGrid::SetDefaultColWidth(int width) {
    FModel.SetDefaultColWidth(width);
    ColWidthsChanged();
}

void TStringGrid::SetDefaultRowHeight(int height) {
    FModel.SetDefaultRowHeight(height);
    RowHeightsChanged();
}

// An unchanged width returns early, so a sizing drag that does not change the width repaints
// nothing.
void TStringGrid::SetColWidths(int col, int width) {
    if (FModel.ColWidth(col) == width)
        return;
    FModel.SetColWidth(col, width);
    ColWidthsChanged();
}

void TStringGrid::SetRowHeights(int row, int height) {
    if (FModel.RowHeight(row) == height)
        return;
    FModel.SetRowHeight(row, height);
    RowHeightsChanged();
}

void TStringGrid::ColWidthsChanged() {
    UpdateScrollBars();
    UpdateEditor(false);
    Invalidate();
}

void TStringGrid::RowHeightsChanged() {
    UpdateScrollBars();
    UpdateEditor(false);
    Invalidate();
}

// The line width moves the cell edges on both axes.
void TStringGrid::SetGridLineWidth(int width) {
    FModel.SetGridLineWidth(width);
    ColWidthsChanged();
    RowHeightsChanged();
}

// ---------------------------------------------------------------------------------------------
// Current cell, selection, scrolling

bool TStringGrid::WantsDialogKey(WORD key, TShiftState) const {
    switch (key) {
    case VK_RETURN:
        // Enter shows or hides the editor; an editor that is always shown has no use for it.
        return (Options() & goEditing) && !(Options() & goAlwaysShowEditor);
    case VK_ESCAPE:
        // Gives up an edit: hides the editor, or puts back a changed text.
        return EditorMode() &&
               (!(Options() & goAlwaysShowEditor) || FEditor->Text() != FEditOriginal);
    default:
        return false;
    }
}

// OnSelectCell may refuse the move by clearing canSelect; with no handler, every move is allowed.
bool TStringGrid::SelectCell(int col, int row) {
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(*this, col, row, canSelect);
    return canSelect;
}

void TStringGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
    if (!FModel.IsSelectable(col, row))
        throw std::out_of_range("Grid index out of range");
    TGridCoord target{col, row};
    // A move to the current cell skips the handler and the editor reload, but it still sets the
    // current cell and scrolls it into view.
    bool moves = target != FModel.Current();
    if (moves && !SelectCell(col, row))
        return;
    if (moves && !FModel.IsSelectable(col, row)) {
        // The handler changed the grid so that the cell is gone: the move is given up.
        UpdateEditor(true);
        Invalidate();
        return;
    }
    FModel.SetCurrent(target, moveAnchor);
    if (show)
        Scrolled(FModel.ScrollIntoView(target));
    if (moves)
        UpdateEditor(true);
    Invalidate();
}

void TStringGrid::SetCol(int col) {
    MoveCurrent(col, Row(), true, true);
}

void TStringGrid::SetRow(int row) {
    MoveCurrent(Col(), row, true, true);
}

void TStringGrid::SetSelection(const TGridRect& rect) {
    if (!FModel.IsSelectable(rect.Left, rect.Top) || !FModel.IsSelectable(rect.Right, rect.Bottom))
        throw std::out_of_range("Grid index out of range");
    TGridCoord old = FModel.Current();
    FModel.SetSelection(rect);
    Scrolled(FModel.ScrollIntoView(FModel.Current()));
    // The editor reloads only when the new selection moved the current cell.
    UpdateEditor(FModel.Current() != old);
    Invalidate();
}

// Scrolled acts only when the model's LeftCol really changed, so a request that leaves it as it
// was raises nothing.
void TStringGrid::SetLeftCol(int col) {
    int old = LeftCol();
    FModel.SetLeftCol(col);
    Scrolled(old != LeftCol());
}

void TStringGrid::SetTopRow(int row) {
    int old = TopRow();
    FModel.SetTopRow(row);
    Scrolled(old != TopRow());
}

// Shared by every scroll path. The editor follows its cell without reloading its text, and
// OnTopLeftChanged fires only after a real move.
void TStringGrid::Scrolled(bool moved) {
    if (!moved)
        return;
    UpdateScrollBars();
    UpdateEditor(false);
    Invalidate();
    if (OnTopLeftChanged)
        OnTopLeftChanged(*this);
}

void TStringGrid::UpdateScrollBars() {
    // ShowScrollBar changes the client area and so sends WM_SIZE, which calls back in here; the
    // flag stops that nested call.
    if (!Handle() || FInScrollBarUpdate)
        return;
    // Showing a bar shrinks the client area, which may need the other bar: settle in a loop.
    FInScrollBarUpdate = true;
    bool changed = false;
    // At most three rounds: a horizontal bar can take enough height to need the vertical one,
    // which takes width in turn.
    for (int pass = 0; pass < 3; ++pass) {
        const TGridAxis* axes[2] = {&FModel.Cols(), &FModel.Rows()};
        int bars[2] = {SB_HORZ, SB_VERT};
        for (int i = 0; i < 2; ++i) {
            const TGridAxis& axis = *axes[i];
            // A bar is needed only when First can move past the first scrolling cell.
            bool needed = axis.MaxFirst() > axis.FixedCount();
            // Positions count scrolling cells from 0. With 20 rows and 1 fixed, Max is 18
            // (positions 0 to 18 over 19 rows), Page is the fully visible count, and Pos is First
            // less the fixed count.
            TScrollState state{needed, needed ? axis.Count() - axis.FixedCount() - 1 : 0,
                               needed ? axis.FullyVisibleCount() : 0,
                               needed ? axis.First() - axis.FixedCount() : 0};
            // An axis whose state is unchanged sends nothing to the window.
            if (state == FScrollState[i])
                continue;
            FScrollState[i] = state;
            changed = true;
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_ALL;
            info.nMax = state.Max;
            info.nPage = static_cast<UINT>(state.Page);
            info.nPos = state.Pos;
            // Drawn with the next frame paint: scrolling row by row stays cheap.
            ::SetScrollInfo(Handle(), bars[i], &info, FALSE);
            DWORD style = static_cast<DWORD>(::GetWindowLongW(Handle(), GWL_STYLE));
            bool shown = style & (bars[i] == SB_VERT ? WS_VSCROLL : WS_HSCROLL);
            if (shown != needed)
                ::ShowScrollBar(Handle(), bars[i], needed);
        }
        RECT client = ClientRect();
        // When the client area matches the size the model was given, the layout has settled.
        if (client.right == FModel.Cols().ClientExtent() &&
            client.bottom == FModel.Rows().ClientExtent())
            break;
        // The model gets the client area the bars left, for the next round.
        FModel.SetClientSize(client.right, client.bottom);
    }
    // One frame redraw for all the bar changes of this call.
    if (changed)
        ::RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    FInScrollBarUpdate = false;
}

void TStringGrid::OnScroll(int bar, int code) {
    const TGridAxis& axis = bar == SB_VERT ? FModel.Rows() : FModel.Cols();
    int first = axis.First();
    // The page is at least 1, so Page Up and Page Down always move.
    int page = std::max(1, axis.FullyVisibleCount());
    switch (code) {
    case SB_LINEUP:
        --first;
        break;
    case SB_LINEDOWN:
        ++first;
        break;
    case SB_PAGEUP:
        first -= page;
        break;
    case SB_PAGEDOWN:
        first += page;
        break;
    case SB_TOP:
        first = axis.FixedCount();
        break;
    case SB_BOTTOM:
        first = axis.MaxFirst();
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Without goThumbTracking, only the release of the thumb scrolls the grid.
        if (code == SB_THUMBTRACK && !(Options() & goThumbTracking))
            return;
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(Handle(), bar, &info);
        // nTrackPos counts from 0 among the scrolling cells, so adding the fixed count gives the
        // index: position 4 with 1 fixed row is row 5.
        first = axis.FixedCount() + info.nTrackPos;
        break;
    }
    default:
        return;
    }
    // The value is not range-checked here; it goes to the model through SetTopRow or SetLeftCol,
    // and only a real change scrolls.
    if (bar == SB_VERT)
        SetTopRow(first);
    else
        SetLeftCol(first);
}

// ---------------------------------------------------------------------------------------------
// Look

void TStringGrid::SetOptions(TGridOptions options) {
    TGridOptions old = Options();
    FModel.SetOptions(options);
    // Only a change to goEditing or goAlwaysShowEditor shows or hides the editor: turning editing
    // off hides it, turning always-show on shows it, and other changes leave it as it is.
    if ((old ^ options) & (goEditing | goAlwaysShowEditor)) {
        if (!(options & goEditing))
            HideEditor();
        else if (options & goAlwaysShowEditor)
            ShowEditor();
    }
    UpdateScrollBars();
    UpdateEditor(false);
    Invalidate();
}

void TStringGrid::SetDrawingStyle(TGridDrawingStyle style) {
    FDrawingStyle = style;
    Invalidate();
}

void TStringGrid::SetGradientColors(COLORREF start, COLORREF end) {
    FGradientStart = start;
    FGradientEnd = end;
    Invalidate();
}

void TStringGrid::SetColor(COLORREF color) {
    FColor = color;
    Invalidate();
}

void TStringGrid::SetFixedColor(COLORREF color) {
    FFixedColor = color;
    Invalidate();
}

void TStringGrid::SetFont(HFONT font) {
    // A null font falls back to the stock GUI font, so FFont is never null.
    FFont = font ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (FEditor && FEditor->Handle())
        ::SendMessageW(FEditor->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting

HDC TStringGrid::Canvas() const {
    // While PaintTo runs, the buffer's context is used for both drawing and measuring. Outside
    // painting, a memory context is made once and gets FFont selected on each call, so the font of
    // the last SetFont is used.
    if (FPaintDC)
        return FPaintDC;
    // Outside painting: a context of our own for measuring, with the grid's font.
    if (!FMeasureDC)
        FMeasureDC.Reset(::CreateCompatibleDC(nullptr));
    ::SelectObject(FMeasureDC.Get(), FFont);
    return FMeasureDC.Get();
}

SIZE TStringGrid::TextExtent(const std::wstring& text) const {
    HDC dc = Canvas();
    HGDIOBJ old = ::SelectObject(dc, FFont);
    RECT rect{0, 0, 0, 0};
    DRAWTEXTPARAMS params{};
    params.cbSize = sizeof(params);
    ::DrawTextExW(dc, const_cast<wchar_t*>(text.c_str()), static_cast<int>(text.size()), &rect,
                  DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE, &params);
    // An empty text takes its height from the font's metrics, so it still measures as one line.
    if (text.empty()) {
        TEXTMETRICW metrics;
        ::GetTextMetricsW(dc, &metrics);
        rect.bottom = metrics.tmHeight;
    }
    ::SelectObject(dc, old);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

void TStringGrid::DrawCellBackground(const RECT& rect, COLORREF color, TGridDrawState state, int,
                                     int) {
    HDC dc = Canvas();
    // Gradient style fills fixed cells from start colour to end colour. Classic style adds a
    // raised edge only when no fixed grid lines are drawn. Every style sets the text colour for
    // the DrawCell that follows.
    if ((state & gdFixed) && FDrawingStyle == gdsGradient) {
        FillGradient(dc, rect, FGradientStart, FGradientEnd);
    } else {
        FillSolid(dc, rect, color);
        if ((state & gdFixed) && FDrawingStyle == gdsClassic &&
            !(Options() & (goFixedVertLine | goFixedHorzLine))) {
            RECT edge = rect;
            ::DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        }
    }
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
}

void TStringGrid::DrawCellHighlight(const RECT& rect, TGridDrawState, int, int) {
    HDC dc = Canvas();
    COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // The gradient runs from a point a third of the way from the highlight toward FColor, down to
    // the full highlight colour.
    if (FDrawingStyle == gdsGradient)
        FillGradient(dc, rect, Blend(highlight, FColor, 1, 3), highlight);
    else
        FillSolid(dc, rect, highlight);
    ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
}

void TStringGrid::DrawCell(int col, int row, RECT rect, TGridDrawState state) {
    // The default text is drawn first, so OnDrawCell can draw over it or add to it. The text
    // colour is the one the background step just set.
    if (FDefaultDrawing) {
        std::wstring text = Cells(col, row);
        RECT textRect = rect;
        ::InflateRect(&textRect, -TextMargin, -TextMargin);
        ::DrawTextW(Canvas(), text.c_str(), static_cast<int>(text.size()), &textRect,
                    DT_NOPREFIX | DT_SINGLELINE);
    }
    if (OnDrawCell)
        OnDrawCell(*this, col, row, rect, state);
}

void TStringGrid::Paint() {
    TPaintScope paint(Handle());
    PaintTo(paint.DC(), paint.Update());
}

void TStringGrid::PaintTo(HDC target, const RECT& update) {
    RECT client = ClientRect();
    if (IsEmpty(client) || IsEmpty(update))
        return;
    // The buffer only grows. It is made again when the client gets larger than it on either axis
    // and keeps the larger of each size: 800x600 and then 1000x400 gives 1000x600.
    if (!FBuffer || FBufferSize.cx < client.right || FBufferSize.cy < client.bottom) {
        FBufferSize = {std::max<LONG>(client.right, FBufferSize.cx),
                       std::max<LONG>(client.bottom, FBufferSize.cy)};
        // Compatible with the screen, whatever context a WM_PRINTCLIENT brings.
        HDC screen = ::GetDC(nullptr);
        FBuffer.Reset(::CreateCompatibleBitmap(screen, FBufferSize.cx, FBufferSize.cy));
        ::ReleaseDC(nullptr, screen);
    }
    TMemoryDC memory(target, FBuffer.Get(), FFont);
    ::SetBkMode(memory.DC(), TRANSPARENT);
    // FPaintDC points Canvas at the buffer for the span of PaintCells. The local guard clears it
    // when PaintTo leaves, even through an exception.
    FPaintDC = memory.DC();
    struct TReset {
        HDC& Dc;
        ~TReset() { Dc = nullptr; }
    } reset{FPaintDC};
    PaintCells(memory.DC(), update);
    ::BitBlt(target, update.left, update.top, update.right - update.left,
             update.bottom - update.top, memory.DC(), update.left, update.top, SRCCOPY);
}

void TStringGrid::PaintCells(HDC dc, const RECT& update) {
    RECT client;
    ::GetClientRect(Handle(), &client);
    // The whole update area first takes FColor, so space past the last cell shows the grid colour.
    FillSolid(dc, update, FColor);

    TGridRect selection = Selection();
    TGridCoord current = FModel.Current();
    bool focused = Focused();
    bool editing = EditorMode();
    int lastCol = FModel.LastVisibleCol();
    int lastRow = FModel.LastVisibleRow();
    // Walks the fixed indices, then first to last; scrolled-away cells between them are not
    // visited.
    auto visit = [&](int first, int last, int fixed, auto&& each) {
        for (int i = 0; i < fixed; ++i)
            each(i);
        for (int i = first; i <= last; ++i)
            each(i);
    };
    visit(TopRow(), lastRow, FixedRows(), [&](int row) {
        visit(LeftCol(), lastCol, FixedCols(), [&](int col) {
            RECT rect = CellRect(col, row);
            RECT clip;
            // Cells that do not touch the update area cost nothing.
            if (IsEmpty(rect) || !::IntersectRect(&clip, &rect, &update))
                return;
            TGridDrawState state = 0;
            // Fixed cells never get the selected or focused state.
            bool fixed = col < FixedCols() || row < FixedRows();
            if (fixed) {
                state |= gdFixed;
            } else {
                if (selection.Contains(col, row))
                    state |= gdSelected;
                if (focused && TGridCoord{col, row} == current)
                    state |= gdFocused;
            }
            // A selected cell that also has focus keeps the normal background, unless
            // goDrawFocusSelected or goRowSelect asks for the highlight; the focus rectangle then
            // marks it.
            if (fixed)
                DrawCellBackground(rect, FFixedColor, state, col, row);
            else if ((state & gdSelected) &&
                     (!(state & gdFocused) || (Options() & (goDrawFocusSelected | goRowSelect))))
                DrawCellHighlight(rect, state, col, row);
            else
                DrawCellBackground(rect, FColor, state, col, row);
            // DrawCell is clipped to its own cell so long text stays out of the neighbours; SaveDC
            // and RestoreDC take the clip off again.
            int saved = ::SaveDC(dc);
            ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
            DrawCell(col, row, rect, state);
            ::RestoreDC(dc, saved);
            // No focus rectangle while editing (the editor shows the cell) or in row-select mode.
            if ((state & gdFocused) && !editing && !(Options() & goRowSelect)) {
                ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
                ::DrawFocusRect(dc, &rect);
            }
        });
    });
    // Lines go over the finished cells.
    DrawLines(dc);
}

void TStringGrid::DrawLines(HDC dc) {
    // The column axis's line width is used for both directions.
    int width = FModel.Cols().LineWidth();
    if (width <= 0)
        return;
    TGridOptions options = Options();
    COLORREF fixedLine = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF line = ::GetSysColor(COLOR_BTNFACE);
    int lastCol = FModel.LastVisibleCol();
    int lastRow = FModel.LastVisibleRow();
    // Nothing is on screen when no column or no row is visible.
    if (lastCol < 0 || lastRow < 0)
        return;
    RECT last = CellRect(lastCol, lastRow);
    // Lines run to just past the last visible cell, not to the edge of the client area.
    int right = last.right + width, bottom = last.bottom + width;
    int fixedRight = FModel.Cols().FixedExtent(), fixedBottom = FModel.Rows().FixedExtent();
    auto drawVertical = [&](int col) {
        // A column's x is taken from its cell in the last fixed row (row 0 when there are none).
        // When that rectangle is empty, a scrolling column uses its cell in the top row.
        RECT r = CellRect(col, col < FixedCols() ? 0 : std::max(FixedRows() - 1, 0));
        if (IsEmpty(r) && col >= FixedCols())
            r = CellRect(col, TopRow());
        int x = r.right;
        bool fixedCol = col < FixedCols();
        if ((fixedCol && (options & goFixedVertLine)) || (!fixedCol && (options & goVertLine)))
            FillSolid(dc, RECT{x, fixedCol ? 0 : fixedBottom, x + width, bottom},
                      fixedCol ? fixedLine : line);
        // A scrolling column's line across the fixed rows takes the fixed-line colour.
        if (!fixedCol && (options & goFixedVertLine) && fixedBottom > 0)
            FillSolid(dc, RECT{x, 0, x + width, fixedBottom}, fixedLine);
    };
    auto drawHorizontal = [&](int row) {
        RECT r = CellRect(row < FixedRows() ? 0 : LeftCol(), row);
        if (FixedCols() > 0)
            r = CellRect(0, row);
        int y = r.bottom;
        bool fixedRow = row < FixedRows();
        if ((fixedRow && (options & goFixedHorzLine)) || (!fixedRow && (options & goHorzLine)))
            FillSolid(dc, RECT{fixedRow ? 0 : fixedRight, y, right, y + width},
                      fixedRow ? fixedLine : line);
        if (!fixedRow && (options & goFixedHorzLine) && fixedRight > 0)
            FillSolid(dc, RECT{0, y, fixedRight, y + width}, fixedLine);
    };
    for (int col = 0; col < FixedCols(); ++col)
        drawVertical(col);
    for (int col = LeftCol(); col <= lastCol; ++col)
        drawVertical(col);
    for (int row = 0; row < FixedRows(); ++row)
        drawHorizontal(row);
    for (int row = TopRow(); row <= lastRow; ++row)
        drawHorizontal(row);
}

// ---------------------------------------------------------------------------------------------
// Editor

std::unique_ptr<TInplaceEdit> TStringGrid::CreateEditor() {
    // A factory hook. A derived grid can return its own editor; ShowEditor calls it once.
    return std::make_unique<TInplaceEdit>(*this);
}

std::wstring TStringGrid::GetEditText(int col, int row) {
    return Cells(col, row);
}

void TStringGrid::SetEditText(int col, int row, const std::wstring& text) {
    StoreCell(col, row, text);
}

// In this class every cell gets a plain edit.
TEditStyle TStringGrid::GetEditStyle(int, int) {
    return esSimple;
}

void TStringGrid::GetPickListItems(int, int, TStringList&) {}

void TStringGrid::EditButtonClick() {}

// Turning edit mode off does nothing while goAlwaysShowEditor is set.
void TStringGrid::SetEditorMode(bool on) {
    if (on)
        ShowEditor();
    else if (!(Options() & goAlwaysShowEditor))
        HideEditor();
}

void TStringGrid::ShowEditor() {
    if (!Handle() || !(Options() & goEditing))
        return;
    bool hadFocus = Focused();
    // The editor is made once and is kept when it is hidden.
    if (!FEditor) {
        FEditor = CreateEditor();
        FEditor->CreateHandle();
    }
    // FEditorWanted marks edit mode. The editor is placed only on the way into edit mode; later
    // moves come through UpdateEditor.
    if (!FEditorWanted) {
        FEditorWanted = true;
        PlaceEditor(true);
    }
    // Focus moves to the editor only if the grid had it, so showing the editor does not pull focus
    // from another window.
    if (hadFocus && FEditor->Shown())
        ::SetFocus(FEditor->Handle());
    Invalidate();
}

void TStringGrid::HideEditor() {
    if (!FEditorWanted)
        return;
    FEditorWanted = false;
    // Focus comes back to the grid only if the editor had it.
    bool hadFocus = FEditor && FEditor->Focused();
    if (FEditor)
        FEditor->Hide();
    if (hadFocus)
        ::SetFocus(Handle());
    Invalidate();
}

void TStringGrid::UpdateEditor(bool loadText) {
    // Nothing happens outside edit mode or before the editor has a handle.
    if (FEditor && FEditor->Handle() && FEditorWanted)
        PlaceEditor(loadText);
}

RECT TStringGrid::VisibleCellRect(int col, int row) const {
    RECT cell = CellRect(col, row);
    RECT view = ClientRect();
    // Scrolling cells are cut off at the fixed area. A cell partly behind the fixed rows gives
    // only its visible part; a cell wholly out of view gives an empty rectangle.
    if (col >= FixedCols())
        view.left = FModel.Cols().FixedExtent();
    if (row >= FixedRows())
        view.top = FModel.Rows().FixedExtent();
    RECT shown{};
    if (IsEmpty(cell) || !::IntersectRect(&shown, &cell, &view))
        return RECT{};
    return shown;
}

void TStringGrid::PlaceEditor(bool loadText) {
    int col = Col(), row = Row();
    bool editorFocused = FEditor->Focused();
    // Both are read before Place changes what is shown.
    bool gridFocused = Handle() && ::GetFocus() == Handle();
    // Placed before the text goes in, so the edit scrolls for its real width. It covers the
    // part of the cell on screen, so its caret is always in view; a cell out of view (above or
    // below) hides it, and the keyboard then stays with the grid until the cell is back.
    FEditor->Place(VisibleCellRect(col, row), GetEditStyle(col, row), true);
    if (FEditor->Shown()) {
        if (gridFocused)
            ::SetFocus(FEditor->Handle());
    } else if (editorFocused) {
        ::SetFocus(Handle());
    }
    if (loadText) {
        std::wstring text = GetEditText(col, row);
        // The flag stops the EN_CHANGE that SetText raises from writing the same text back to the
        // cell.
        FUpdatingEditor = true;
        FEditor->SetText(text);
        FUpdatingEditor = false;
        FEditor->SelectAll();
        // FEditOriginal is what Escape puts back.
        FEditOriginal = text;
    }
}

// Each change in the editor goes to the cell at once, not when the edit ends.
void TStringGrid::EditorTextChanged() {
    if (FUpdatingEditor || !FEditor)
        return;
    SetEditText(Col(), Row(), FEditor->Text());
}

void TStringGrid::RevertEditor() {
    if (!FEditor)
        return;
    FEditor->SetText(FEditOriginal); // EN_CHANGE passes it on to the cell
    FEditor->SelectAll();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TStringGrid::KeyDown(WORD& key, TShiftState shift) {
    TGridCoord cur = FModel.Current();
    TGridCoord target = cur;
    bool rowSelect = Options() & goRowSelect;
    // Shift extends the selection only with goRangeSelect.
    bool extend = (shift & ssShift) && (Options() & goRangeSelect);
    int pageRows = std::max(1, VisibleRowCount());
    int firstCol = FixedCols(), lastCol = ColCount() - 1;
    int firstRow = FixedRows(), lastRow = RowCount() - 1;
    bool ctrl = shift & ssCtrl;
    switch (key) {
    case VK_UP:
        if (ctrl) {
            SetTopRow(TopRow() - 1);
            return;
        }
        --target.Y;
        break;
    case VK_DOWN:
        if (ctrl) {
            SetTopRow(TopRow() + 1);
            return;
        }
        ++target.Y;
        break;
    case VK_LEFT:
        if (ctrl) {
            SetLeftCol(LeftCol() - 1);
            return;
        }
        // In row-select mode, Left and Right scroll the columns instead of moving the current
        // cell.
        if (rowSelect) {
            SetLeftCol(LeftCol() - 1);
            return;
        }
        // In a right-to-left layout, Left moves to a higher column index.
        target.X += UseRightToLeftAlignment() ? 1 : -1;
        break;
    case VK_RIGHT:
        if (ctrl) {
            SetLeftCol(LeftCol() + 1);
            return;
        }
        if (rowSelect) {
            SetLeftCol(LeftCol() + 1);
            return;
        }
        target.X += UseRightToLeftAlignment() ? -1 : 1;
        break;
    // A page is the number of visible rows, at least 1.
    case VK_PRIOR:
        target.Y -= pageRows;
        break;
    case VK_NEXT:
        target.Y += pageRows;
        break;
    // Home goes to the first scrolling column, and with Ctrl also to the first scrolling row; in
    // row-select mode the column stays.
    case VK_HOME:
        if (ctrl)
            target.Y = firstRow;
        if (!rowSelect)
            target.X = firstCol;
        break;
    case VK_END:
        if (ctrl)
            target.Y = lastRow;
        if (!rowSelect)
            target.X = lastCol;
        break;
    // Tab wraps: from the last column it goes to the first column of the next row, and from the
    // last cell back to the first scrolling cell.
    case VK_TAB:
        if (!(Options() & goTabs) || (shift & ssAlt))
            return;
        if (shift & ssShift) {
            if (--target.X < firstCol) {
                target.X = lastCol;
                if (--target.Y < firstRow)
                    target.Y = lastRow;
            }
        } else if (++target.X > lastCol) {
            target.X = firstCol;
            if (++target.Y > lastRow)
                target.Y = firstRow;
        }
        // Tab always moves the anchor too.
        extend = false;
        break;
    case VK_F2:
        SetEditorMode(true);
        return;
    case VK_DELETE:
        // Deleting text in an edited cell scrolled out of view: back into view, and the key
        // goes on to the editor.
        if (EditorMode() && !FEditor->Shown() && BringEditorIntoView()) {
            ::SendMessageW(FEditor->Handle(), WM_KEYDOWN, key, 0);
            key = 0;
        }
        return;
    case VK_ESCAPE:
        // Escape puts back the original text and then leaves edit mode, unless the editor is
        // always shown.
        if (EditorMode()) {
            RevertEditor();
            SetEditorMode(false);
        }
        return;
    default:
        return;
    }
    // The target is clamped to the scrolling cells. Page Down from row 18 with 10 visible rows in
    // a 20-row grid lands on row 19.
    target.X = std::clamp(target.X, firstCol, lastCol);
    target.Y = std::clamp(target.Y, firstRow, lastRow);
    // A Shift move blocked at the edge does nothing. A plain key always calls MoveCurrent, which
    // resets the anchor even on the same cell.
    if (target != cur || !extend)
        MoveCurrent(target.X, target.Y, !extend, true);
}

void TStringGrid::KeyPress(wchar_t& key) {
    if (!(Options() & goEditing))
        return;
    // Enter leaves edit mode, enters it, or, with an always-shown editor, selects the whole text.
    if (key == L'\r') {
        if (EditorMode() && !(Options() & goAlwaysShowEditor))
            HideEditor();
        else if (!EditorMode())
            ShowEditor();
        else
            FEditor->SelectAll();
        return;
    }
    if (EditorMode() && !FEditor->Shown()) {
        // Typing while the edited cell is scrolled away brings it back first; so does an
        // editing control character (Backspace, Ctrl+V, ...).
        if (key == 0 || key == L'\t' || key == L'\n' || key == L'\x1b' || !BringEditorIntoView())
            return;
        ::SendMessageW(FEditor->Handle(), WM_CHAR, key, 0);
        key = 0;
    } else if (key >= L' ' && !EditorMode()) {
        // Typing starts editing with the typed character in place of the text.
        ShowEditor();
        if (FEditor && FEditor->Shown()) {
            ::SendMessageW(FEditor->Handle(), WM_CHAR, key, 0);
            key = 0;
        }
    }
}

// True only if the editor is on screen after scrolling the current cell into view.
bool TStringGrid::BringEditorIntoView() {
    Scrolled(FModel.ScrollIntoView(FModel.Current()));
    return FEditor && FEditor->Shown();
}

void TStringGrid::KeyUp(WORD&, TShiftState) {}

// ---------------------------------------------------------------------------------------------
// Mouse

void TStringGrid::HandleMouseDown(TMouseButton button, WPARAM wParam, LPARAM lParam) {
    // A click focuses the grid (or its editor). Capture lets moves and the release outside the
    // window still reach a drag.
    if (!Focused())
        SetFocus();
    ::SetCapture(Handle());
    MouseDown(button, ShiftStateFromMouseKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

void TStringGrid::HandleMouseUp(TMouseButton button, WPARAM wParam, LPARAM lParam) {
    MouseUp(button, ShiftStateFromMouseKeys(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (::GetCapture() == Handle())
        ::ReleaseCapture();
}

void TStringGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos,
                                  int& sizingOfs) {
    state = gsNormal;
    index = -1;
    const TGridAxis& cols = FModel.Cols();
    const TGridAxis& rows = FModel.Rows();
    // The cells on screen along an axis: the fixed ones, then First to the last visible.
    auto shown = [](const TGridAxis& axis, int last) {
        std::vector<int> cells;
        for (int i = 0; i < axis.FixedCount(); ++i)
            cells.push_back(i);
        for (int i = axis.First(); i <= last; ++i)
            cells.push_back(i);
        return cells;
    };
    // Lines between header cells: columns in the fixed rows, rows in the fixed columns.
    if ((Options() & goColSizing) && y >= 0 && y < rows.FixedExtent()) {
        for (int col : shown(cols, FModel.LastVisibleCol())) {
            RECT r = CellRect(col, 0);
            // A hit lies within SizingBand of the middle of the line. With a 1-pixel line and a
            // right edge at 100, x from 97 to 103 hits. Later columns overwrite earlier ones, so
            // the last match wins.
            if (std::abs(x - (r.right + cols.LineWidth() / 2)) <= SizingBand) {
                state = gsColSizing;
                index = col;
                sizingPos = r.right;
                // The offset from the cursor to the edge keeps the edge from jumping to the cursor
                // when the drag starts.
                sizingOfs = r.right - x;
            }
        }
    }
    // Row lines are tried only when no column line was hit.
    if (state == gsNormal && (Options() & goRowSizing) && x >= 0 && x < cols.FixedExtent()) {
        for (int row : shown(rows, FModel.LastVisibleRow())) {
            RECT r = CellRect(0, row);
            if (std::abs(y - (r.bottom + rows.LineWidth() / 2)) <= SizingBand) {
                state = gsRowSizing;
                index = row;
                sizingPos = r.bottom;
                sizingOfs = r.bottom - y;
            }
        }
    }
}

void TStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft)
        return;
    TGridState state = gsNormal;
    int index = -1, pos = 0, ofs = 0;
    CalcSizingState(x, y, state, index, pos, ofs);
    // A press on a line starts sizing and leaves the selection alone.
    if (state == gsColSizing || state == gsRowSizing) {
        FGridState = state;
        FSizingIndex = index;
        FSizingPos = pos;
        FSizingOfs = ofs;
        return;
    }
    TGridCoord cell = MouseCoord(x, y);
    // A press on a fixed cell or outside the cells selects nothing.
    if (!FModel.IsSelectable(cell.X, cell.Y))
        return;
    bool extend = (shift & ssShift) && (Options() & goRangeSelect);
    bool wasCurrent = cell == FModel.Current();
    MoveCurrent(cell.X, cell.Y, !extend, true);
    // With goRangeSelect, moving the mouse while the button is down extends the selection.
    if (Options() & goRangeSelect)
        FGridState = gsSelecting;
    // wasCurrent is taken before the move, so the first click only moves to a cell and a second
    // plain click on it starts editing.
    if (wasCurrent && !extend && (Options() & goEditing) && !EditorMode())
        ShowEditor();
}

void TStringGrid::MouseMove(TShiftState, int x, int y) {
    switch (FGridState) {
    case gsSelecting: {
        TGridCoord cell = MouseCoord(x, y);
        if (FModel.IsSelectable(cell.X, cell.Y) && cell != FModel.Current())
            MoveCurrent(cell.X, cell.Y, false, true);
        break;
    }
    case gsColSizing: {
        RECT r = CellRect(FSizingIndex, 0);
        // The new width is cursor plus offset minus the cell's left edge: with the left edge at
        // 40, an offset of 2 and the cursor at 120, it is 82. It never goes below 0.
        SetColWidths(FSizingIndex, std::max(0, x + FSizingOfs - static_cast<int>(r.left)));
        break;
    }
    case gsRowSizing: {
        RECT r = CellRect(0, FSizingIndex);
        SetRowHeights(FSizingIndex, std::max(0, y + FSizingOfs - static_cast<int>(r.top)));
        break;
    }
    default:
        break;
    }
}

void TStringGrid::MouseUp(TMouseButton, TShiftState, int x, int y) {
    // The final size is applied once more, with the index checked against the current count. Any
    // button-up ends the drag.
    if (FGridState == gsColSizing && FSizingIndex >= 0 && FSizingIndex < ColCount()) {
        RECT r = CellRect(FSizingIndex, 0);
        SetColWidths(FSizingIndex, std::max(0, x + FSizingOfs - static_cast<int>(r.left)));
    } else if (FGridState == gsRowSizing && FSizingIndex >= 0 && FSizingIndex < RowCount()) {
        RECT r = CellRect(0, FSizingIndex);
        SetRowHeights(FSizingIndex, std::max(0, y + FSizingOfs - static_cast<int>(r.top)));
    }
    FGridState = gsNormal;
    FSizingIndex = -1;
}

bool TStringGrid::DoMouseWheel(TShiftState shift, int delta, POINT mouse) {
    bool handled = false;
    // OnMouseWheel may claim the step before the down or up handlers see it.
    if (OnMouseWheel)
        OnMouseWheel(*this, shift, delta, mouse, handled);
    if (handled)
        return true;
    // A negative delta is a turn toward the user, which moves down.
    return delta < 0 ? DoMouseWheelDown(shift, mouse) : DoMouseWheelUp(shift, mouse);
}

bool TStringGrid::DoMouseWheelDown(TShiftState shift, POINT mouse) {
    bool handled = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(*this, shift, mouse, handled);
    // By default the current row moves by one, stopping at the last row here and at the first
    // scrolling row on the way up.
    if (!handled && Row() < RowCount() - 1) {
        MoveCurrent(Col(), Row() + 1, true, true);
        handled = true;
    }
    return handled;
}

bool TStringGrid::DoMouseWheelUp(TShiftState shift, POINT mouse) {
    bool handled = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(*this, shift, mouse, handled);
    if (!handled && Row() > FixedRows()) {
        MoveCurrent(Col(), Row() - 1, true, true);
        handled = true;
    }
    return handled;
}

// ---------------------------------------------------------------------------------------------
// Hints

bool TStringGrid::DoHintShow(THintInfo& info) {
    // A hint appears only with FShowHint set and a non-empty FHint.
    if (!FShowHint || FHint.empty())
        return false;
    info.HintStr = FHint;
    return true;
}

bool TStringGrid::HintAt(POINT client, THintInfo& info) {
    // The cursor rectangle is the whole client area, so one hint covers the grid until the cursor
    // leaves it.
    info = THintInfo{};
    info.CursorPos = client;
    if (Handle())
        ::GetClientRect(Handle(), &info.CursorRect);
    return DoHintShow(info) && !info.HintStr.empty();
}

void TStringGrid::UpdateHintTool(POINT client) {
    // Returns when there is no tip yet, no area of a shown hint, or the cursor is still inside
    // that area.
    if (!FToolTip.Handle() || IsEmpty(FHintRect) || ::PtInRect(&FHintRect, client))
        return;
    // Left the area of the shown hint: the next hint is asked for again.
    ::SendMessageW(FToolTip.Handle(), TTM_POP, 0, 0);
    FHintRect = RECT{};
    SetAskingTipArea(FToolTip, Handle(), FHintRect);
}

void TStringGrid::DpiChanged(UINT oldDpi, UINT newDpi) {
    auto rescale = [&](int value) {
        // MulDiv rounds the result: 64 from 96 to 144 DPI gives 96, and 25 gives 37.5, which
        // rounds to 38.
        return ::MulDiv(value, static_cast<int>(newDpi), static_cast<int>(oldDpi));
    };
    // Every column width is read and scaled before the defaults change, then written back as that
    // column's width.
    std::vector<int> widths;
    for (int col = 0; col < ColCount(); ++col)
        widths.push_back(rescale(ColWidths(col)));
    FModel.SetDefaultColWidth(rescale(DefaultColWidth()));
    FModel.SetDefaultRowHeight(rescale(DefaultRowHeight()));
    for (int col = 0; col < ColCount(); ++col)
        FModel.SetColWidth(col, widths[static_cast<size_t>(col)]);
    ColWidthsChanged();
    RowHeightsChanged();
}
