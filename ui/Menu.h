// A popup menu whose items are actions: each item shows its action's caption (or a caption of
// its own, with its access key) and its action's shortcut, is enabled, shown and checked as its
// action is at the moment the menu opens, and runs its action when picked.
#pragma once

#include "Actions.h"

#include "Handles.h"

#include <string>
#include <vector>

class TPopupMenu {
  public:
    struct TItem {
        TAction* Action = nullptr; // nullptr: a separator
        // Shown instead of the action's caption while the action keeps the caption it had when
        // the menu was made. A caption set later at run time (a folder's path) is shown as
        // plain text followed by this caption's access key: "C:\データ(&X)".
        std::wstring Caption;
    };

    explicit TPopupMenu(std::vector<TItem> items);
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    const std::vector<TItem>& Items() const { return FItems; }
    // The text an item shows now, without its shortcut.
    std::wstring ItemCaption(size_t index) const;

    // A fresh menu handle in the actions' current states (updated first); item ids are the
    // item index plus one, texts the caption, a tab and the shortcut. Hidden actions are left
    // out, and separators that would then lead, trail or repeat.
    TMenuHandle Build() const;
    // Shows the menu at a screen point for the owner window and runs the action picked; gives
    // that action, or nullptr when the menu was dismissed. Opened by the keyboard, it comes
    // with its first item selected, as a menu bar's menus do.
    TAction* Popup(HWND owner, int x, int y, UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN,
                   bool byKeyboard = false);

  private:
    std::vector<TItem> FItems;
    std::vector<std::wstring> FFirstCaptions;
};
