/*
 * Push buttons and the form-level handling of Enter and Esc. A button routes BN_CLICKED to its own
 * Click. HandleDialogButtons, called from a form's window procedure, answers DM_GETDEFID with the
 * default button's id. It also turns the id-only WM_COMMAND made for Enter or Esc into a Click on
 * the default or cancel button, found by walking the form's child windows.
 */
#include "Button.h"

#include <commctrl.h>

namespace {

struct TButtonSearch {
    bool WantDefault;
    TButton* Found = nullptr;
};

BOOL CALLBACK FindButton(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<TButtonSearch*>(param);
    auto* button = dynamic_cast<TButton*>(TWindow::FromHandle(child));
    // Enumeration stops at the first match, so with two default buttons the first one in
    // enumeration order wins.
    if (button && (search->WantDefault ? button->IsDefault() : button->IsCancel())) {
        search->Found = button;
        return FALSE;
    }
    return TRUE;
}

TButton* FindDialogButton(HWND form, bool wantDefault) {
    TButtonSearch search{wantDefault};
    ::EnumChildWindows(form, &FindButton, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace

TButton::TButton(TWindow& parent, TArgs args)
    : FDefault(args.Default), FCancel(args.Cancel), FOnClick(std::move(args.OnClick)) {
    TCreateParams params;
    params.Caption = args.Caption;
    params.Style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    params.Left = args.Left, params.Top = args.Top;
    params.Width = args.Width, params.Height = args.Height;
    params.Parent = parent.Handle();
    params.Menu = NextId();
    CreateSubclassed(WC_BUTTONW, params);
}

void TButton::Click() {
    if (FOnClick)
        FOnClick(*this);
}

bool TButton::HandleCommand(WORD code, WORD) {
    if (code != BN_CLICKED)
        return false;
    Click();
    return true;
}

bool HandleDialogButtons(HWND form, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == DM_GETDEFID) {
        TButton* button = FindDialogButton(form, true);
        if (!button)
            return false;
        // The id is the one NextId gave as the control's menu id; DC_HASDEFID in the high word
        // marks it as valid.
        result = MAKELRESULT(button->Id(), DC_HASDEFID);
        return true;
    }
    // A command without a control window: a button's own click always names its window.
    if (message != WM_COMMAND || lParam != 0 ||
        (HIWORD(wParam) != 0 && HIWORD(wParam) != BN_CLICKED))
        return false;
    WORD id = LOWORD(wParam);
    TButton* button = nullptr;
    // IDCANCEL goes to the cancel button; IDOK or the default button's own id goes to the default
    // button.
    if (id == IDCANCEL)
        button = FindDialogButton(form, false);
    else if (TButton* byDefault = FindDialogButton(form, true);
             byDefault && (id == IDOK || id == byDefault->Id()))
        button = byDefault;
    // With a disabled or missing button, the message is left to the window's usual handling.
    if (!button || !button->Enabled())
        return false;
    button->Click();
    result = 0;
    return true;
}
