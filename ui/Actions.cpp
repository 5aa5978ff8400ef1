/*
 * Turns keys into shortcuts and menu text, and keeps the state of actions. Each TAction holds its
 * TArgs, calls its subscribers after every change of state, and keeps checked actions exclusive
 * within a group. A TActionList owns its actions in the order they were added and is registered
 * with the application from construction to destruction. A shortcut goes to the first action in
 * the list that declares it, and Execute runs OnUpdate before it tests Enabled and Visible.
 */
#include "Actions.h"

#include "Application.h"

#include <algorithm>

TShortCut ShortCutFromKey(WORD key) {
    TShortCut shortCut{key, 0};
    // GetKeyState is negative when the key's high bit is set, that is, when the key was down as of
    // the message being handled.
    if (::GetKeyState(VK_SHIFT) < 0)
        shortCut.Modifiers |= TShortCut::scShift;
    if (::GetKeyState(VK_CONTROL) < 0)
        shortCut.Modifiers |= TShortCut::scCtrl;
    if (::GetKeyState(VK_MENU) < 0)
        shortCut.Modifiers |= TShortCut::scAlt;
    return shortCut;
}

std::wstring ShortCutText(TShortCut shortCut) {
    if (shortCut.Key == 0)
        return {};
    std::wstring text;
    // The prefixes always come in the order Ctrl, Shift, Alt, whatever the bit order: modifiers
    // scShift|scCtrl with F5 give "Ctrl+Shift+F5".
    if (shortCut.Modifiers & TShortCut::scCtrl)
        text += L"Ctrl+";
    if (shortCut.Modifiers & TShortCut::scShift)
        text += L"Shift+";
    if (shortCut.Modifiers & TShortCut::scAlt)
        text += L"Alt+";
    WORD key = shortCut.Key;
    // The virtual-key codes of letters and digits are their upper-case characters, so 'D' with
    // scCtrl gives "Ctrl+D".
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return text + static_cast<wchar_t>(key);
    // F1 to F24 have consecutive codes: VK_F1 + 4 gives "F5".
    if (key >= VK_F1 && key <= VK_F24)
        return text + L"F" + std::to_wstring(key - VK_F1 + 1);
    // Any other key by the keyboard's own name for it.
    LONG data = static_cast<LONG>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    // GetKeyNameText reads the scan code from bits 16 to 23 and the extended flag from bit 24.
    // Without that flag these keys would be named after their number-pad twins.
    switch (key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        data |= 1 << 24; // the extended keys, not the number pad's
        break;
    }
    // If GetKeyNameText fails, the buffer stays empty and only the modifier prefix is returned.
    wchar_t name[64] = L"";
    ::GetKeyNameTextW(data, name, 64);
    return text + name;
}

TAction::TAction(TActionList& list, TArgs args) : FList(list), FArgs(std::move(args)) {}

std::wstring TAction::ShortHint() const {
    // find gives npos when there is no '|', and substr(0, npos) is then the whole hint.
    // "Open|Opens a file" gives "Open".
    return FArgs.Hint.substr(0, FArgs.Hint.find(L'|'));
}

bool TAction::OwnsShortCut() const {
    // A key-0 shortcut finds nullptr, so an action without a shortcut never owns one.
    return FList.FindShortCut(FArgs.ShortCut) == this;
}

void TAction::SetEnabled(bool enabled) {
    // Listeners are called only on a real change; setting the same value again is silent.
    if (FArgs.Enabled != enabled) {
        FArgs.Enabled = enabled;
        Changed();
    }
}

void TAction::SetVisible(bool visible) {
    if (FArgs.Visible != visible) {
        FArgs.Visible = visible;
        Changed();
    }
}

void TAction::SetCaption(std::wstring caption) {
    if (FArgs.Caption != caption) {
        FArgs.Caption = std::move(caption);
        Changed();
    }
}

void TAction::SetChecked(bool checked) {
    // The others are unchecked through SetChecked, so each one that was checked notifies its own
    // listeners. Unchecking never touches the rest of the group.
    if (checked && FArgs.GroupIndex > 0) {
        for (auto& other : FList.FActions) {
            if (other.get() != this && other->FArgs.GroupIndex == FArgs.GroupIndex)
                other->SetChecked(false);
        }
    }
    if (FArgs.Checked != checked) {
        FArgs.Checked = checked;
        Changed();
    }
}

bool TAction::Execute() {
    // Update comes first so that OnUpdate can enable or disable the action just before the test.
    Update();
    if (!FArgs.Enabled || !FArgs.Visible)
        return false;
    if (FArgs.AutoCheck)
        SetChecked(FArgs.GroupIndex > 0 ? true : !FArgs.Checked);
    if (FArgs.OnExecute)
        FArgs.OnExecute(*this);
    return true;
}

void TAction::Update() {
    if (FArgs.OnUpdate)
        FArgs.OnUpdate(*this);
}

int TAction::Subscribe(std::function<void()> listener) {
    FListeners.emplace_back(FNextListener, std::move(listener));
    // Ids start at 1 and only grow, so an id is never handed out twice.
    return FNextListener++;
}

void TAction::Unsubscribe(int id) {
    std::erase_if(FListeners, [id](const auto& entry) { return entry.first == id; });
}

void TAction::Changed() {
    // Listeners are called on a copy, so one that subscribes or unsubscribes during the call
    // cannot invalidate the loop. A listener removed meanwhile still runs this round.
    auto listeners = FListeners;
    for (auto& [id, listener] : listeners)
        listener();
}

TActionList::TActionList(HWND ownerForm) : FOwner(ownerForm) {
    Application().RegisterActionList(this);
}

TActionList::~TActionList() {
    Application().UnregisterActionList(this);
}

TAction& TActionList::Add(TAction::TArgs args) {
    // Each action is held by unique_ptr, so it keeps its address as the vector grows. References
    // from Add and pointers from FindShortCut stay valid for the life of the list.
    FActions.push_back(std::make_unique<TAction>(*this, std::move(args)));
    return *FActions.back();
}

void TActionList::UpdateActions() {
    for (auto& action : FActions)
        action->Update();
}

TAction* TActionList::FindShortCut(TShortCut shortCut) const {
    if (shortCut.Key == 0)
        return nullptr;
    for (auto& action : FActions) {
        if (action->ShortCut() == shortCut)
            return action.get();
    }
    return nullptr;
}

bool TActionList::HandleShortCut(TShortCut shortCut) {
    if (shortCut.Key == 0)
        return false;
    // The first action that declares the key owns it, also when another one declares it too
    // and the first cannot run now: then the key goes on to the control.
    TAction* action = FindShortCut(shortCut);
    // False both for no action and for one that cannot run now, so the caller can pass the key on.
    return action && action->Execute();
}
