/*
 * Builds a Win32 popup menu from a list of actions and maps the user's pick back to the action it
 * came from. Each call to Popup builds a fresh menu through Build, which first updates every
 * action, so the menu always reflects the actions' state at that moment. Item ids are the item
 * index plus one, and TrackPopupMenuEx returns that id. FFirstCaptions, filled in the constructor,
 * lets ItemCaption tell whether an action's caption has changed since the menu was made.
 */
#include "Menu.h"

#include "Label.h"

// Separators record an empty caption so that FFirstCaptions stays index-aligned with FItems.
TPopupMenu::TPopupMenu(std::vector<TItem> items) : FItems(std::move(items)) {
    for (const auto& item : FItems)
        FFirstCaptions.push_back(item.Action ? item.Action->Caption() : std::wstring());
}

std::wstring TPopupMenu::ItemCaption(size_t index) const {
    const TItem& item = FItems.at(index);
    if (!item.Action)
        return {};
    if (item.Caption.empty())
        return item.Action->Caption();
    // The action still has the caption it had at construction, so the item's own caption, with its
    // own markup, is shown.
    if (item.Action->Caption() == FFirstCaptions[index])
        return item.Caption;
    // A caption of the run is text, not markup; the item keeps its access key.
    std::wstring caption = EscapeAccessKeys(item.Action->Caption());
    // An item caption without an access key adds nothing.
    if (wchar_t key = AccessKeyOf(item.Caption))
        caption += std::wstring(L"(&") + key + L")";
    return caption;
}

TMenuHandle TPopupMenu::Build() const {
    TMenuHandle menu(::CreatePopupMenu());
    // separatorDue is set only once a visible item has been appended, so separators at the start
    // are dropped. Repeated separators collapse into one, and a trailing separator is never
    // written because one is only emitted just before the next visible item.
    bool separatorDue = false, any = false;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TAction* action = FItems[i].Action;
        if (!action) {
            separatorDue = any;
            continue;
        }
        // Update runs before Visible, Enabled and Checked are read, so the menu shows current
        // states.
        action->Update();
        if (!action->Visible())
            continue;
        if (separatorDue)
            ::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
        separatorDue = false;
        any = true;
        UINT flags = MF_STRING;
        if (!action->Enabled())
            flags |= MF_GRAYED;
        if (action->Checked())
            flags |= MF_CHECKED;
        std::wstring text = ItemCaption(i);
        if (action->OwnsShortCut())
            text += L"\t" + ShortCutText(action->ShortCut());
        ::AppendMenuW(menu.Get(), flags, i + 1, text.c_str());
    }
    return menu;
}

TAction* TPopupMenu::Popup(HWND owner, int x, int y, UINT flags, bool byKeyboard) {
    TMenuHandle menu = Build();
    // The menu's own loop reads the thread's keys, this one first.
    if (byKeyboard)
        ::PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
    UINT id = static_cast<UINT>(::TrackPopupMenuEx(
        menu.Get(), flags | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, owner, nullptr));
    // The menu's own loop ran; WM_NULL lets the owner's queue carry on as after a menu command.
    ::PostMessageW(owner, WM_NULL, 0, 0);
    // A zero, out-of-range or separator id counts as no pick.
    if (id == 0 || id > FItems.size() || !FItems[id - 1].Action)
        return nullptr;
    TAction* action = FItems[id - 1].Action;
    // A picked action whose Execute returns false also yields nullptr.
    return action->Execute() ? action : nullptr;
}
