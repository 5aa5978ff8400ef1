// A check box (auto-checking BUTTON) with a click event.
#pragma once

#include "Window.h"

#include <functional>
#include <string>

class TCheckBox : public TControl {
  public:
    struct TArgs {
        std::wstring Caption;
        int Left = 0, Top = 0, Width = 120, Height = 17;
        bool Checked = false;
        // As wide as its box and caption in its font (whatever the font and DPI); it follows
        // changes of either. Width is the size until the font comes.
        bool AutoSize = false;
        std::function<void(TCheckBox& sender)> OnClick;
    };
    TCheckBox(TWindow& parent, TArgs args);

    bool Checked() const;
    void SetChecked(bool checked);

  protected:
    bool HandleCommand(WORD code, WORD id) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void FitCaption();
    std::function<void(TCheckBox&)> FOnClick;
    bool FAutoSize;
};
