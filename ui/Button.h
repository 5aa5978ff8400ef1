// A push button with a click event; a form's default button answers Enter, its cancel button
// Esc.
#pragma once

#include "Window.h"

#include <functional>
#include <string>

class TButton : public TControl {
  public:
    struct TArgs {
        std::wstring Caption;
        int Left = 0, Top = 0, Width = 75, Height = 25;
        bool Default = false; // Enter clicks it
        bool Cancel = false;  // Esc clicks it
        std::function<void(TButton& sender)> OnClick;
    };
    TButton(TWindow& parent, TArgs args);

    bool IsDefault() const { return FDefault; }
    bool IsCancel() const { return FCancel; }
    // Does what a click does.
    virtual void Click();

  protected:
    bool HandleCommand(WORD code, WORD id) override;

  private:
    bool FDefault, FCancel;
    std::function<void(TButton&)> FOnClick;
};

// Enter and Esc in a form: the dialog-key handling asks the form for its default button
// (DM_GETDEFID) and sends it WM_COMMAND with that id, IDOK or IDCANCEL. A form calls this
// first from its window procedure; true when the message was taken, with its result.
bool HandleDialogButtons(HWND form, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
