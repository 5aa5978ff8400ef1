/*
 * A combo box whose items, selection and events go straight to the control through messages; only
 * the creation arguments are kept. The window is made 200 pixels taller than the field so its open
 * list has room, and the DPI and placement methods keep that room when they size it. CBN
 * notifications arrive through HandleCommand, which maps them to DropDown, CloseUp and OnChange.
 */
#include "ComboBox.h"

#include <commctrl.h>

TComboBox::TComboBox(TWindow& parent, TArgs args) : FArgs(std::move(args)) {
    // The protected constructor skips this step, for derived classes that create the window
    // themselves.
    CreateComboWindow(parent.Handle(), NextId());
}

void TComboBox::CreateComboWindow(HWND parent, HMENU id) {
    TCreateParams params;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                   (FArgs.Style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    params.Left = FArgs.Left, params.Top = FArgs.Top;
    // The window's height includes the open list; the visible field keeps the font's height.
    params.Width = FArgs.Width;
    // A Height of 21 makes a 221-pixel window: the field keeps its font's height and the rest is
    // room for the open list.
    params.Height = FArgs.Height + 200;
    params.Parent = parent;
    params.Menu = id;
    CreateSubclassed(WC_COMBOBOXW, params);
    ::SendMessageW(Handle(), CB_SETMINVISIBLE, static_cast<WPARAM>(FArgs.DropDownCount), 0);
    for (const auto& item : FArgs.Items)
        AddItem(item);
    // An ItemIndex of -1 leaves no item selected.
    if (FArgs.ItemIndex >= 0)
        SetItemIndex(FArgs.ItemIndex);
}

void TComboBox::DpiChanged(UINT, UINT) {
    // The height is rescaled from the stored height plus the list's room, not from the current
    // size.
    SetHeight(Scale(FArgs.Height + 200));
}

void TComboBox::SetHorizontal(int left, int width) {
    RECT bounds = Bounds();
    ::SetWindowPos(Handle(), nullptr, left, bounds.top, width, Scale(FArgs.Height + 200),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

int TComboBox::Count() const {
    return static_cast<int>(::SendMessageW(Handle(), CB_GETCOUNT, 0, 0));
}

std::wstring TComboBox::Item(int index) const {
    LRESULT length = ::SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    // CB_GETLBTEXTLEN leaves out the NUL, hence the extra character; the string is then cut back
    // to the length actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(text.data()));
    text.resize(length == CB_ERR ? 0 : static_cast<size_t>(length));
    return text;
}

std::vector<std::wstring> TComboBox::Items() const {
    std::vector<std::wstring> items;
    for (int i = 0, n = Count(); i < n; ++i)
        items.push_back(Item(i));
    return items;
}

int TComboBox::AddItem(const std::wstring& text) {
    // Without CBS_SORT in the style, the item is added at the end; CB_ERR and CB_ERRSPACE come
    // back as negative numbers.
    return static_cast<int>(
        ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TComboBox::InsertItem(int index, const std::wstring& text) {
    ::SendMessageW(Handle(), CB_INSERTSTRING, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.c_str()));
}

void TComboBox::DeleteItem(int index) {
    ::SendMessageW(Handle(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TComboBox::ClearItems() {
    ::SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

HWND TComboBox::EditHandle() const {
    COMBOBOXINFO info{sizeof(info)};
    // A drop-down list reports the combo box itself as its item window, so it has no edit field.
    if (!::GetComboBoxInfo(Handle(), &info) || info.hwndItem == Handle())
        return nullptr;
    return info.hwndItem;
}

bool TComboBox::DroppedDown() const {
    return ::SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

void TComboBox::DropDown() {
    if (FArgs.OnDropDown)
        FArgs.OnDropDown(*this);
}

void TComboBox::CloseUp() {
    if (FArgs.OnCloseUp)
        FArgs.OnCloseUp(*this);
}

bool TComboBox::HandleCommand(WORD code, WORD) {
    switch (code) {
    case CBN_DROPDOWN:
        DropDown();
        return true;
    case CBN_CLOSEUP:
        CloseUp();
        return true;
    // Typing and choosing from the list both fire OnChange.
    case CBN_EDITCHANGE:
    case CBN_SELCHANGE:
        if (FArgs.OnChange)
            FArgs.OnChange(*this);
        return true;
    }
    return false;
}
