/*
 * A two-state check box that reports clicks and, with AutoSize, refits its width to the caption
 * whenever its font or text changes.
 */
#include "CheckBox.h"

#include "Label.h"

#include <commctrl.h>

TCheckBox::TCheckBox(TWindow& parent, TArgs args)
    : FOnClick(std::move(args.OnClick)), FAutoSize(args.AutoSize) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_BUTTONW, params);
    // The checked state can only be set once the window exists.
    SetChecked(args.Checked);
}

bool TCheckBox::Checked() const {
    // Anything but BST_CHECKED reads as unticked.
    return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    ::SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::HandleCommand(WORD code, WORD) {
    if (code != BN_CLICKED)
        return false;
    if (FOnClick)
        FOnClick(*this);
    return true;
}

void TCheckBox::FitCaption() {
    // The box is 13 pixels at 96 DPI; the caption starts half a digit's width after it, and
    // the focus frame around the caption takes a pixel either side.
    HDC dc = ::GetDC(Handle());
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    INT digit = 0;
    ::GetCharWidth32W(dc, L'0', L'0', &digit);
    ::SelectObject(dc, old);
    ::ReleaseDC(Handle(), dc);
    // With 7-pixel digits at 96 DPI, the width added beside the caption is 13 + 3 + 2 = 18 pixels.
    FitToCaption(*this, Scale(13) + digit / 2 + 2);
}

LRESULT TCheckBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base procedure runs first, so the new font or text is already in place when the caption
    // is measured.
    LRESULT result = TControl::WndProc(message, wParam, lParam);
    if (FAutoSize && (message == WM_SETFONT || message == WM_SETTEXT))
        FitCaption();
    return result;
}
