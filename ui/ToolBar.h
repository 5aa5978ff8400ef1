// A tool bar whose buttons are actions: each shows its action's image (no caption), its short
// hint (or caption) as tool tip, its enabled, visible and checked state, and runs it when
// pressed. Actions of a group (GroupIndex > 0) or with AutoCheck are check buttons.
#pragma once

#include "Actions.h"
#include "Window.h"

#include <commctrl.h>

#include <string>
#include <vector>

class TToolBar : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 26;
        HIMAGELIST Images = nullptr;   // not owned
        std::vector<TAction*> Buttons; // nullptr: a separator
    };
    TToolBar(TWindow& parent, TArgs args);
    ~TToolBar() override;

    int ButtonCount() const;
    // The button's rectangle in tool-bar coordinates (for tests and layout).
    RECT ButtonRect(int index) const;
    // The tool bar button state flags (TBSTATE_*) of the action's button; 0 when missing.
    BYTE ButtonState(const TAction& action) const;

  protected:
    bool HandleCommand(WORD code, WORD id) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void DpiChanged(UINT oldDpi, UINT newDpi) override;

  private:
    void Sync(size_t index);
    std::vector<TAction*> FActions;
    std::vector<int> FSubscriptions;
    std::wstring FTip;
};
