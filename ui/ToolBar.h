// A tool bar whose buttons are actions: each shows its action's image (no caption), its short
// hint (or caption) as tool tip, its enabled, visible and checked state, and runs it when
// pressed. Actions of a group (GroupIndex > 0) or with AutoCheck are check buttons. A button
// may carry a drop-down list of actions (a split button): its arrow opens the list, its face
// runs its own action.
#pragma once

#include "Actions.h"
#include "Menu.h"
#include "Window.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TToolBar : public TControl {
  public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 26;
        HIMAGELIST Images = nullptr;   // not owned
        std::vector<TAction*> Buttons; // nullptr: a separator
        // The drop-down lists, each for the button of its action.
        struct TDropDown {
            TAction* Button = nullptr;
            std::vector<TPopupMenu::TItem> Items;
        };
        std::vector<TDropDown> DropDowns;
    };
    TToolBar(TWindow& parent, TArgs args);
    ~TToolBar() override;

    int ButtonCount() const;
    // The button's rectangle in tool-bar coordinates (for tests and layout).
    RECT ButtonRect(int index) const;
    // The tool bar button state flags (TBSTATE_*) of the action's button; 0 when missing.
    BYTE ButtonState(const TAction& action) const;
    // The index of the button at a client point; -1 for none (or a separator).
    int ButtonAt(POINT client) const;
    // The drop-down list of a button; nullptr when it has none.
    TPopupMenu* DropDownOf(int index) const;
    // Opens the button's drop-down list below it and runs the action picked; false when the
    // button has no list.
    bool OpenDropDown(int index);

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleCommand(WORD code, WORD id) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void DpiChanged(UINT oldDpi, UINT newDpi) override;

  private:
    void Sync(size_t index);
    // The tool tip, made when the mouse first comes over the bar, with a tool per button.
    void MakeToolTips();
    TOwnedWindow FToolTips;
    std::vector<TAction*> FActions;
    std::map<size_t, std::unique_ptr<TPopupMenu>> FDropDowns;
    std::vector<int> FSubscriptions;
    std::wstring FTip;
};
