/*
 * Builds the radio group as a subclassed button-class group box that holds one auto radio button
 * per item, laid out column by column. It keeps the chosen index in step with the buttons' checks.
 * SetItemIndex sets both the checks and the tab stops. WndProc paints the background, passes font
 * changes on to the buttons, and turns a click on a newly checked button into a choice and an
 * OnClick.
 */
#include "RadioGroup.h"

#include <commctrl.h>

#include <algorithm>

TRadioGroup::TRadioGroup(TWindow& parent, TArgs args) : FOnClick(std::move(args.OnClick)) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    params.ExStyle = WS_EX_CONTROLPARENT; // Tab and arrows reach the buttons inside
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_BUTTONW, params);

    int count = static_cast<int>(args.Items.size());
    int columns = std::max(1, args.Columns);
    // Rows are the count divided by the columns, rounded up: 5 items in 2 columns give 3 rows,
    // with 3 items in the first column and 2 in the second.
    int rows = (count + columns - 1) / columns;
    // Below the caption, rows share the height evenly; columns share the width.
    const int top = 16, margin = 8, bottom = 4;
    // With no items, rows is 0, and this guard avoids a division by zero.
    int rowHeight = rows ? (args.Height - top - bottom) / rows : 0;
    int columnWidth = (args.Width - 2 * margin) / columns;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(parent.Handle(), WM_GETFONT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Item i goes in column i / rows and row i % rows: with 3 rows, item 4 sits in column 1,
        // row 1.
        int column = rows ? i / rows : 0, row = rows ? i % rows : 0;
        // WS_GROUP on the first button starts the group that the arrow keys move within.
        DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        // Each child id is the item index plus one; WM_COMMAND maps it back to the index.
        HWND button = ::CreateWindowExW(0, WC_BUTTONW, args.Items[static_cast<size_t>(i)].c_str(),
                                        style, Scale(margin + column * columnWidth),
                                        Scale(top + row * rowHeight + (rowHeight - 17) / 2),
                                        Scale(columnWidth - 4), Scale(17), Handle(),
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)),
                                        ::GetModuleHandleW(nullptr), nullptr);
        if (font)
            ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FButtons.push_back(button);
    }
    SetItemIndex(args.ItemIndex);
}

void TRadioGroup::SetItemIndex(int index) {
    // Any out-of-range index, -1 included, clears the choice and unchecks every button.
    FItemIndex = index >= 0 && index < Count() ? index : -1;
    for (int i = 0; i < Count(); ++i) {
        ::SendMessageW(FButtons[static_cast<size_t>(i)], BM_SETCHECK,
                       i == FItemIndex ? BST_CHECKED : BST_UNCHECKED, 0);
        // Only the chosen button is a tab stop, as in a dialog's radio group.
        LONG style = ::GetWindowLongW(FButtons[static_cast<size_t>(i)], GWL_STYLE);
        // With nothing chosen, the first button is the tab stop, so Tab can still reach the group.
        bool stop = i == (FItemIndex >= 0 ? FItemIndex : 0);
        ::SetWindowLongW(FButtons[static_cast<size_t>(i)], GWL_STYLE,
                         stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

LRESULT TRadioGroup::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        // A group box paints only its frame and caption, and a parent that clips its children
        // paints nothing below it: the inside would keep whatever was on the screen.
        RECT client = ClientRect();
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    if (message == WM_SETFONT) {
        for (HWND button : FButtons)
            ::SendMessageW(button, WM_SETFONT, wParam, lParam);
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // Ids are the index plus one, so subtracting one gives the item; ids outside the range
        // fail the check below and are ignored.
        int index = LOWORD(wParam) - 1;
        if (index >= 0 && index < Count() &&
            ::SendMessageW(FButtons[static_cast<size_t>(index)], BM_GETCHECK, 0, 0) ==
                BST_CHECKED) {
            // This is taken before SetItemIndex stores the new index, so OnClick fires only when
            // the choice actually changed.
            bool changed = index != FItemIndex;
            SetItemIndex(index);
            if (changed && FOnClick)
                FOnClick(*this);
        }
        return 0;
    }
    return TControl::WndProc(message, wParam, lParam);
}
