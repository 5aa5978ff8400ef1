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
