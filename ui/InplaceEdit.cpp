/*
 * Runs the edit control the string grid lays over its current cell, with an owner-drawn button and
 * a popup pick list beside it. The grid calls Place with the cell rectangle and edit style, and
 * Hide when editing ends. A button click, Alt+Down, F4 or Ctrl+Enter goes to DropDown. For the
 * ellipsis style DropDown hands over to the grid's EditButtonClick. For a pick list it fills the
 * list from the grid's GetPickListItems and shows it under the cell; CloseUp(true) then copies the
 * chosen item into the text. WndProc decides per key whether the edit or the grid's KeyDown, KeyUp
 * and KeyPress get it. It also shifts the text down by FTextTop so it lines up with the grid's
 * drawing.
 */
#include "InplaceEdit.h"

#include "StringGrid.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// The edit's left and right margin, and how far below a cell's top the grid draws its text.
constexpr int TextMargin = 2;

} // namespace

// The button beside the editor: its click (handed back by the grid) drops the list down or
// runs the ellipsis action; the grid asks the editor to paint it.
class TInplaceEdit::TEditButton : public TControl {
  public:
    // Created with no size and as a child of the grid; Place sizes and shows it, and DrawButton
    // paints it because of BS_OWNERDRAW.
    explicit TEditButton(TInplaceEdit& editor) : FEditor(editor) {
        TCreateParams params;
        params.Style = WS_CHILD | BS_OWNERDRAW;
        params.Left = params.Top = params.Width = params.Height = 0;
        params.Parent = editor.FGrid.Handle();
        params.Menu = NextId();
        CreateSubclassed(WC_BUTTONW, params);
    }
    ~TEditButton() override { DestroyHandle(); }

  protected:
    bool HandleCommand(WORD code, WORD) override {
        if (code != BN_CLICKED)
            return false;
        // Focus goes back to the editor after the click, so typing keeps editing the cell rather
        // than going to the button.
        FEditor.DropDown();
        if (FEditor.Shown())
            ::SetFocus(FEditor.Handle());
        return true;
    }

  private:
    TInplaceEdit& FEditor;
};

// The pick list: a popup list box that never takes the activation from the form; a click on
// an item takes it.
class TInplaceEdit::TPickList : public TWindow {
  public:
    explicit TPickList(TInplaceEdit& editor) : FEditor(editor) {
        TCreateParams params;
        // LBS_NOINTEGRALHEIGHT keeps the exact height DropDown sets. WS_EX_NOACTIVATE and the
        // MA_NOACTIVATE reply keep the form active while the list is clicked.
        params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
        params.Left = params.Top = params.Width = params.Height = 0;
        params.Parent = editor.FGrid.Handle();
        CreateSubclassed(WC_LISTBOXW, params);
    }
    ~TPickList() override { DestroyHandle(); }

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_LBUTTONUP: {
            // The list box handles the click first so its selection moves to the clicked item
            // before CloseUp(true) reads it.
            LRESULT result = TWindow::WndProc(msg, wParam, lParam);
            FEditor.CloseUp(true);
            return result;
        }
        }
        return TWindow::WndProc(msg, wParam, lParam);
    }

  private:
    TInplaceEdit& FEditor;
};

// No window yet; CreateHandle makes the edit.
TInplaceEdit::TInplaceEdit(TStringGrid& grid) : FGrid(grid) {}

TInplaceEdit::~TInplaceEdit() {
    DestroyHandle();
}

void TInplaceEdit::CreateHandle() {
    TCreateParams params;
    // Without FHideSelection, ES_NOHIDESEL keeps the selection shown when the edit loses focus.
    params.Style = WS_CHILD | ES_AUTOHSCROLL | (FHideSelection ? 0 : ES_NOHIDESEL);
    params.Left = params.Top = params.Width = params.Height = 0;
    params.Parent = FGrid.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_EDITW, params);
    ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FGrid.Font()), FALSE);
    ::SendMessageW(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                   MAKELPARAM(TextMargin, TextMargin));
    // A one-line edit draws its text at the top of its formatting rectangle; the grid draws a
    // cell's text TextMargin pixels below the cell's top.
    ::SetWindowPos(Handle(), nullptr, 0, 0, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    // The temporary 100 x 50 size gives EM_GETRECT a real formatting rectangle. FTextTop is the
    // gap still needed to reach TextMargin: a top of 0 gives 2, and a top of 2 or more gives 0.
    RECT format{};
    ::SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    FTextTop = std::max(0, TextMargin - static_cast<int>(format.top));
}

// False when there is no window yet.
bool TInplaceEdit::Focused() const {
    return Handle() && ::GetFocus() == Handle();
}

bool TInplaceEdit::ListVisible() const {
    return FList && FList->Handle() && ::IsWindowVisible(FList->Handle());
}
int TInplaceEdit::SelStart() const {
    // Without a window the start stays 0.
    DWORD start = 0, end = 0;
    if (Handle())
        ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

void TInplaceEdit::SetSelStart(int start) {
    if (Handle())
        ::SendMessageW(Handle(), EM_SETSEL, start, start);
}

int TInplaceEdit::SelLength() const {
    DWORD start = 0, end = 0;
    if (Handle())
        ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

// Keeps the start and moves the end: start 3 with length 2 selects characters 3 and 4.
void TInplaceEdit::SetSelLength(int length) {
    int start = SelStart();
    if (Handle())
        ::SendMessageW(Handle(), EM_SETSEL, start, start + length);
}

std::wstring TInplaceEdit::SelText() const {
    std::wstring text = Text();
    // The start is clamped to the text length, so substr cannot throw; substr itself cuts a length
    // that runs past the end.
    int start = std::min<int>(SelStart(), static_cast<int>(text.size()));
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
}

void TInplaceEdit::SetSelText(const std::wstring& text) {
    if (Handle())
        ::SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TInplaceEdit::SelectAll() {
    if (Handle())
        ::SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TInplaceEdit::Place(const RECT& cell, TEditStyle style, bool show) {
    // Changing the style with the list open closes it without taking an item.
    if (style != FEditStyle && ListVisible())
        CloseUp(false);
    FEditStyle = style;
    RECT edit = cell;
    // The button is as wide as a vertical scroll bar. The edit gives up that width only when the
    // cell is wider. Example: cell 0..100 with a 17-pixel button gives the edit 0..83 and the
    // button 83..100. A narrower cell leaves the button 0 pixels wide.
    int buttonWidth = style == esSimple ? 0 : ::GetSystemMetrics(SM_CXVSCROLL);
    if (buttonWidth > 0 && edit.right - edit.left > buttonWidth)
        edit.right -= buttonWidth;
    if (buttonWidth > 0 && (!FButton || !FButton->Handle()))
        FButton = std::make_unique<TEditButton>(*this);
    // A scrolled-out cell has an empty rectangle, so the editor is hidden even when show is true.
    bool visible = show && cell.right > cell.left && cell.bottom > cell.top;
    RECT old{};
    ::GetClientRect(Handle(), &old);
    ::SetWindowPos(Handle(), HWND_TOP, edit.left, edit.top, edit.right - edit.left,
                   edit.bottom - edit.top,
                   SWP_NOACTIVATE | SWP_FRAMECHANGED | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // SWP_FRAMECHANGED above makes WM_NCCALCSIZE run again, so the FTextTop band follows the new
    // height.
    if (old.right != edit.right - edit.left) {
        // An edit keeps its horizontal scroll when it grows: scroll from the start again, so
        // a text that now fits is shown whole.
        DWORD start = 0, end = 0;
        ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        ::SendMessageW(Handle(), EM_SETSEL, 0, 0);
        ::SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
        ::SendMessageW(Handle(), EM_SETSEL, start, end);
        ::SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
    }
    // An esSimple style still moves the button but keeps it hidden. The repaint draws the arrow or
    // the ellipsis of the current style.
    if (FButton && FButton->Handle()) {
        bool buttonVisible = visible && buttonWidth > 0;
        ::SetWindowPos(FButton->Handle(), HWND_TOP, edit.right, cell.top, cell.right - edit.right,
                       cell.bottom - cell.top,
                       SWP_NOACTIVATE | (buttonVisible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        ::InvalidateRect(FButton->Handle(), nullptr, TRUE);
    }
}

void TInplaceEdit::Hide() {
    // Ending the edit drops any open list without accepting its item.
    CloseUp(false);
    if (Handle())
        ::ShowWindow(Handle(), SW_HIDE);
    if (FButton && FButton->Handle())
        ::ShowWindow(FButton->Handle(), SW_HIDE);
}

bool TInplaceEdit::DrawButton(const DRAWITEMSTRUCT& item) const {
    // False for any other owner-drawn item, so the grid can draw it itself.
    if (!FButton || item.hwndItem != FButton->Handle())
        return false;
    RECT rect = item.rcItem;
    UINT state = (item.itemState & ODS_SELECTED) ? DFCS_PUSHED : 0;
    if (FEditStyle == esPickList) {
        ::DrawFrameControl(item.hDC, &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | state);
    } else {
        ::DrawFrameControl(item.hDC, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | state);
        ::SetBkMode(item.hDC, TRANSPARENT);
        HGDIOBJ old = ::SelectObject(item.hDC, FGrid.Font());
        ::DrawTextW(item.hDC, L"...", 3, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(item.hDC, old);
    }
    return true;
}

void TInplaceEdit::DropDown() {
    if (FEditStyle == esEllipsis) {
        FGrid.EditButtonClick();
        return;
    }
    // The items are asked for each time the list opens, so they can differ per cell.
    if (FEditStyle != esPickList || ListVisible())
        return;
    TStringList items;
    FGrid.GetPickListItems(FGrid.Col(), FGrid.Row(), items);
    if (!FList || !FList->Handle()) {
        FList = std::make_unique<TPickList>(*this);
        ::SendMessageW(FList->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FGrid.Font()), FALSE);
    }
    HWND list = FList->Handle();
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::wstring text = Text();
    // The item equal to the current text is selected. With none equal, -1 leaves the list without
    // a selection, and CloseUp(true) then changes nothing. With duplicates the last match wins.
    int selected = -1;
    for (const auto& item : items) {
        int index = static_cast<int>(
            ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
        if (item == text)
            selected = index;
    }
    ::SendMessageW(list, LB_SETCURSEL, selected, 0);
    RECT cell = FGrid.CellRect(FGrid.Col(), FGrid.Row());
    POINT origin{cell.left, cell.bottom};
    ::ClientToScreen(FGrid.Handle(), &origin);
    int itemHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Between 1 and 8 items high, plus 2 pixels for the border. Example: 12 items of 16 pixels
    // give 130 pixels, and no items give 18. The list is as wide as the cell and placed under it
    // in screen coordinates, because it is a popup.
    int rows = std::clamp(items.Count(), 1, 8);
    ::SetWindowPos(list, HWND_TOPMOST, origin.x, origin.y, cell.right - cell.left,
                   rows * itemHeight + 2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TInplaceEdit::CloseUp(bool accept) {
    // A hidden list means nothing to accept or hide.
    if (!ListVisible())
        return;
    HWND list = FList->Handle();
    if (accept) {
        int index = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
        if (index >= 0) {
            int length = static_cast<int>(::SendMessageW(list, LB_GETTEXTLEN, index, 0));
            // One more character than the length for the terminating null LB_GETTEXT writes;
            // resize then drops it.
            std::wstring item(static_cast<size_t>(length) + 1, L'\0');
            ::SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()));
            item.resize(static_cast<size_t>(length));
            SetText(item);
            SelectAll();
        }
    }
    ::ShowWindow(list, SW_HIDE);
}

bool TInplaceEdit::WantsDialogKey(WPARAM key, TShiftState shift) const {
    if (key != VK_RETURN && key != VK_ESCAPE)
        return false;
    // While the list is open the editor keeps Enter and Escape so they close it; Ctrl+Enter runs
    // the ellipsis action. Otherwise the grid decides.
    if (ListVisible() || (key == VK_RETURN && FEditStyle == esEllipsis && (shift & ssCtrl)))
        return true;
    return FGrid.WantsDialogKey(static_cast<WORD>(key), shift);
}

bool TInplaceEdit::WantsKey(WPARAM key, TShiftState shift) const {
    // Keys that move between cells go to the grid; the rest edit the text.
    bool forward = FGrid.Options() & goAlwaysShowEditor;
    DWORD start = 0, end = 0;
    ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    int length = ::GetWindowTextLengthW(Handle());
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        return true;
    case VK_TAB:
        // Tab goes to the grid only with goTabs; otherwise the edit gets it.
        return (FGrid.Options() & goTabs) != 0;
    case VK_LEFT:
        // Left leaves only with Ctrl or with the caret at 0 and no selection. In "abc", Right
        // leaves with the caret at 3, but not with characters 1 to 3 selected.
        return forward && ((shift & ssCtrl) || (start == 0 && end == 0));
    case VK_RIGHT:
        return forward &&
               ((shift & ssCtrl) || (start == static_cast<DWORD>(length) && end == start));
    case VK_HOME:
    case VK_END:
        return forward && (shift & ssCtrl);
    case VK_F2:
        return true;
    default:
        return false;
    }
}

LRESULT TInplaceEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DefaultHandler(msg, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTCHARS |
                       ((FGrid.Options() & goTabs) ? DLGC_WANTTAB : 0);
        auto* key = reinterpret_cast<const MSG*>(lParam);
        // The MSG in lParam lets the editor claim Enter or Escape key by key, so the dialog
        // manager does not use them for its default or cancel buttons.
        if (key && key->message == WM_KEYDOWN && WantsDialogKey(key->wParam, KeyboardShiftState()))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN: {
        TShiftState shift = KeyboardShiftState();
        // The pick-list toggle is checked first, so Alt+Down opens the list before the grid could
        // take Down as a move.
        if (FEditStyle == esPickList &&
            ((wParam == VK_DOWN && (shift & ssAlt)) || wParam == VK_F4)) {
            ListVisible() ? CloseUp(true) : DropDown();
            return 0;
        }
        if (FEditStyle == esEllipsis && wParam == VK_RETURN && (shift & ssCtrl)) {
            DropDown();
            return 0;
        }
        if (ListVisible()) {
            if (wParam == VK_ESCAPE) {
                CloseUp(false);
                return 0;
            }
            // With the list open, moving keys scroll its selection instead of the grid's current
            // cell.
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT) {
                ::SendMessageW(FList->Handle(), msg, wParam, lParam);
                return 0;
            }
        }
        // Keys the grid takes never reach the edit.
        if (WantsKey(wParam, shift)) {
            WORD key = static_cast<WORD>(wParam);
            FGrid.KeyDown(key, shift);
            return 0;
        }
        break;
    }
    case WM_KEYUP: {
        WORD key = static_cast<WORD>(wParam);
        // A key of 0 after the grid's KeyUp is not passed on to the edit.
        FGrid.KeyUp(key, KeyboardShiftState());
        if (key == 0)
            return 0;
        break;
    }
    case WM_CHAR: {
        // Enter with the list open accepts the selected item.
        if (ListVisible() && wParam == VK_RETURN) {
            CloseUp(true);
            return 0;
        }
        wchar_t key = static_cast<wchar_t>(wParam);
        // The character as it stands after the grid's KeyPress is what the edit receives.
        FGrid.KeyPress(key);
        // Enter, Escape and Tab belong to the grid; an edit would only beep at them.
        if (key == 0 || key == L'\r' || key == L'\x1b' || key == L'\t' || key == L'\n')
            return 0;
        wParam = key;
        break;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // The wheel scrolls the grid even while the editor has focus.
        return ::SendMessageW(FGrid.Handle(), msg, wParam, lParam);
    case WM_NCCALCSIZE: {
        LRESULT result = TControl::WndProc(msg, wParam, lParam);
        RECT& client = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                              : *reinterpret_cast<RECT*>(lParam);
        // The client area starts FTextTop pixels lower, but never below its bottom. With FTextTop
        // 2, a 20-pixel editor has its client at 2..20.
        client.top = std::min(client.top + FTextTop, client.bottom);
        return result;
    }
    case WM_NCPAINT: {
        LRESULT result = TControl::WndProc(msg, wParam, lParam);
        if (FTextTop > 0) {
            // The band in the edit's own background.
            RECT band{};
            ::GetWindowRect(Handle(), &band);
            // The band is as tall as FTextTop but no taller than the window, and uses the brush
            // the grid returns for the editor. Without one it uses the window colour.
            band = {0, 0, band.right - band.left, std::min<LONG>(FTextTop, band.bottom - band.top)};
            HDC dc = ::GetWindowDC(Handle());
            auto brush = reinterpret_cast<HBRUSH>(
                ::SendMessageW(FGrid.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(Handle())));
            ::FillRect(dc, &band, brush ? brush : ::GetSysColorBrush(COLOR_WINDOW));
            ::ReleaseDC(Handle(), dc);
        }
        return result;
    }
    case WM_NCHITTEST:
        // A click on the band places the caret as one on the text would.
        return HTCLIENT;
    case WM_KILLFOCUS:
        // Focus going to the list keeps it open; focus going anywhere else closes it without
        // taking an item.
        if (ListVisible() && reinterpret_cast<HWND>(wParam) != FList->Handle())
            CloseUp(false);
        break;
    }
    return TControl::WndProc(msg, wParam, lParam);
}
