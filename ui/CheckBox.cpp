#include "CheckBox.h"

#include <commctrl.h>

TCheckBox::TCheckBox(TWindow& parent, TArgs args) : FOnClick(std::move(args.OnClick)) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_BUTTONW, params);
    SetChecked(args.Checked);
}

bool TCheckBox::Checked() const {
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
