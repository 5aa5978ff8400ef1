// A popup menu whose items are actions: each item shows its action's caption (or a caption of
// its own), is enabled, shown and checked as its action is at the moment the menu opens, and
// runs its action when picked.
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
        // the menu was made (a caption set later at run time is shown as it is).
        std::wstring Caption;
    };

    explicit TPopupMenu(std::vector<TItem> items);
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    const std::vector<TItem>& Items() const { return FItems; }
    // The text an item shows now.
    std::wstring ItemCaption(size_t index) const;

    // A fresh menu handle in the actions' current states (updated first); item ids are the
    // item index plus one. Hidden actions are left out, and separators that would then lead,
    // trail or repeat.
    TMenuHandle Build() const;
    // Shows the menu at a screen point for the owner window and runs the action picked; gives
    // that action, or nullptr when the menu was dismissed.
    TAction* Popup(HWND owner, int x, int y, UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN);

  private:
    std::vector<TItem> FItems;
    std::vector<std::wstring> FFirstCaptions;
};
