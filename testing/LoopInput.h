// Keys delivered as the user's keys are: posted to the focused window's queue and taken by the
// application's own loop, so action shortcuts, the form's dialog keys (Tab, Enter, Escape, access
// keys), TranslateMessage and the control's handling all take part. For test programs that link
// the class library.
#pragma once

#include "Application.h"
#include "InputSupport.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace loop_input {

inline LPARAM KeyData(UINT key, bool up, bool alt) {
    UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    LPARAM data = 1 | (static_cast<LPARAM>(scan) << 16);
    if (alt)
        data |= 1LL << 29; // context code: Alt is down
    if (up)
        data |= (1LL << 30) | (1LL << 31);
    return data;
}

} // namespace loop_input

// Presses and releases a key with the modifiers held (VK_CONTROL, VK_SHIFT, VK_MENU): both
// messages go to the window with the focus when they are posted, then the loop runs until the
// queue is empty. With VK_MENU held they are system keys, as Windows makes them.
inline void LoopKey(UINT key, const std::vector<int>& held) {
    THeldKeys keys(held);
    bool alt = false;
    for (int modifier : held)
        alt = alt || modifier == VK_MENU;
    HWND focus = ::GetFocus();
    ::PostMessageW(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key,
                   loop_input::KeyData(key, false, alt));
    Application().ProcessMessages();
    // The key-down may have moved the focus; the key-up goes where it is now.
    ::PostMessageW(FocusOr(focus), alt ? WM_SYSKEYUP : WM_KEYUP, key,
                   loop_input::KeyData(key, true, alt));
    Application().ProcessMessages();
}

inline void LoopKey(UINT key, std::initializer_list<int> held = {}) {
    LoopKey(key, std::vector<int>(held));
}

// Types the characters (as WM_CHAR, which TranslateMessage would make of their keys) into
// whatever has the focus, each through the loop.
inline void LoopText(const std::wstring& text) {
    for (wchar_t c : text) {
        ::PostMessageW(::GetFocus(), WM_CHAR, c, 1);
        Application().ProcessMessages();
    }
}

// Keys for the next popup menu of this thread, posted once it shows: a menu runs a loop of its
// own, which reads the thread's keys and dispatches its timers. Also notes what the menu showed
// when it opened: its items' texts and which one was selected.
class TMenuKeys {
  public:
    explicit TMenuKeys(std::vector<UINT> keys) : FKeys(std::move(keys)) {
        Current() = this;
        FTimer = ::SetTimer(nullptr, 0, 20, &Tick);
    }
    ~TMenuKeys() {
        ::KillTimer(nullptr, FTimer);
        Current() = nullptr;
    }
    TMenuKeys(const TMenuKeys&) = delete;
    TMenuKeys& operator=(const TMenuKeys&) = delete;

    bool Delivered() const { return FDelivered; }
    const std::vector<std::wstring>& Items() const { return FItems; }
    // The position of the item selected when the menu showed; -1 for none.
    int Selected() const { return FSelected; }

  private:
    static TMenuKeys*& Current() {
        static thread_local TMenuKeys* current = nullptr;
        return current;
    }
    static BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        if (std::wstring(name) != L"#32768" || !::IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TMenuKeys* self = Current();
        HWND window = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), &FindMenu, reinterpret_cast<LPARAM>(&window));
        if (!self || self->FDelivered || !window)
            return;
        self->FDelivered = true;
        auto menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
        for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[256] = L"";
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            self->FItems.push_back(text);
            if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE)
                self->FSelected = i;
        }
        for (UINT key : self->FKeys) {
            ::PostMessageW(window, WM_KEYDOWN, key, loop_input::KeyData(key, false, false));
            ::PostMessageW(window, WM_KEYUP, key, loop_input::KeyData(key, true, false));
        }
    }
    std::vector<UINT> FKeys;
    UINT_PTR FTimer = 0;
    bool FDelivered = false;
    std::vector<std::wstring> FItems;
    int FSelected = -1;
};
