// A tool bar whose buttons are actions: each shows its action's image (no caption), its short
// hint (or caption) as tool tip, its enabled, visible and checked state, and runs it when
// pressed. Actions of a group (GroupIndex > 0) or with AutoCheck are check buttons. A button
// may carry a drop-down list of actions (a split button): its arrow opens the list, its face
// runs its own action.
//
// By keys, as a menu bar: Alt with a button's access key presses it (a drop-down button opens
// its list); F10, or Alt pressed and released alone, puts the keyboard on the bar's first button
// that can be pressed, with a focus mark. There Left and Right (Home, End) move across the
// buttons that can be pressed, Enter and Space press, Down opens a drop-down list, a letter
// is an access key, and Escape (or F10, or Alt alone again) gives the keyboard back to the
// control that had it, as a pressed button does. A bar in the tab order is reached by Tab as
// well; Escape there is the window's.
//
// A screen reader finds the buttons as children of the bar (IAccessible, made at its first
// request): the action's caption as name, a role by kind, the states, the shortcut (else the
// access key), and a focus event as the keyboard moves.
#pragma once

#include "Actions.h"
#include "Menu.h"
#include "Window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TComInit;
class TToolBarAccessible;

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
        // The caption declared on each button, in the order of Buttons; its "&" letter is the
        // button's access key. Missing or empty: the action's caption.
        std::vector<std::wstring> Captions;
        // In the tab order; otherwise the keyboard comes by F10 or Alt alone only.
        bool TabStop = false;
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
    // The button's action; nullptr for a separator or no button.
    TAction* ButtonAction(int index) const;
    // The caption declared on the button (with its access key).
    std::wstring ButtonCaption(int index) const;
    // The button is shown, enabled and no separator: the keyboard stops on it.
    bool Usable(int index) const;
    // The drop-down list of a button; nullptr when it has none.
    TPopupMenu* DropDownOf(int index) const;
    // Opens the button's drop-down list below it and runs the action picked; false when the
    // button has no list. From the keyboard the list comes with its first item selected.
    bool OpenDropDown(int index, bool byKeyboard = false);
    // Presses the button as a click does: its drop-down list opens, or its action runs.
    void Press(int index, bool byKeyboard);
    // The same once the messages waiting now are handled (for a caller that must return first).
    void PressLater(int index);

    // The button the keyboard is on; -1 while the bar does not have the keyboard.
    int FocusIndex() const { return FFocus; }
    // Gives the keyboard to the bar, on the button (the first that can be pressed for -1),
    // remembering the control that had it. False when no button can be pressed.
    bool TakeKeyboard(int index = -1);
    // Gives the keyboard back to the control that had it before TakeKeyboard (or the first in
    // tab order when that one cannot take it now).
    void ReturnKeyboard();
    // Presses the shown and enabled button whose access key this is; false for none.
    bool HandleAccessKey(wchar_t key);
    // The tool-bar keys of a key message of the form's loop, taken before the dialog keys:
    // access keys with Alt, F10 and Alt alone. True when taken.
    static bool PreviewFormKey(HWND form, const MSG& message);

    // The object given to screen readers; nullptr until one asked (WM_GETOBJECT).
    IAccessible* Accessible() const;

  protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool HandleCommand(WORD code, WORD id) override;
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void DpiChanged(UINT oldDpi, UINT newDpi) override;

  private:
    void Sync(size_t index);
    // The tool tip, made when the mouse first comes over the bar, with a tool per button.
    void MakeToolTips();
    // The next button that can be pressed from `from` in `step`'s direction, round the ends;
    // -1 for none.
    int NextUsable(int from, int step) const;
    void SetFocusIndex(int index);
    bool KeyDown(WPARAM key);
    bool DrawFocusMark(NMTBCUSTOMDRAW& draw, LRESULT& result) const;
    LRESULT AccessibleResult(WPARAM flags);
    TOwnedWindow FToolTips;
    std::vector<TAction*> FActions;
    std::vector<std::wstring> FCaptions;
    std::vector<BYTE> FStates; // as last shown, for state events
    std::map<size_t, std::unique_ptr<TPopupMenu>> FDropDowns;
    std::vector<int> FSubscriptions;
    std::wstring FTip;
    int FFocus = -1;
    int FLastFocus = -1;      // kept while the bar lacks the keyboard, for its next visit
    int FPendingFocus = -1;   // the button TakeKeyboard chose, for the coming WM_SETFOCUS
    bool FEntered = false;    // the keyboard came by F10, Alt or an access key, not by Tab
    HWND FReturnTo = nullptr; // where the keyboard goes back
    std::unique_ptr<TComInit> FAccessCom;
    Microsoft::WRL::ComPtr<TToolBarAccessible> FAccessible;
    friend class TToolBarAccessible;
};
