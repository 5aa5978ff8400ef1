/*
 * Drives a window procedure directly with SendMessageW, so each handler has run before the call
 * returns and no message loop takes part. THeldKeys fakes modifiers by editing this thread's
 * keyboard state, which GetKeyState reads, and MouseKeys turns that state into MK_ flags, so a
 * THeldKeys must be alive around the sends it should affect.
 */
#include "InputSupport.h"

#include <cstring>

THeldKeys::THeldKeys(const std::vector<int>& keys) {
    ::GetKeyboardState(FSaved);
    BYTE state[256];
    std::memcpy(state, FSaved, sizeof(state));
    for (int key : keys) {
        // Bit 0x80 marks a key as down; the generic code alone would leave the left-hand code up,
        // so the left one is set too.
        state[key] |= 0x80;
        if (key == VK_CONTROL)
            state[VK_LCONTROL] |= 0x80;
        if (key == VK_SHIFT)
            state[VK_LSHIFT] |= 0x80;
        if (key == VK_MENU)
            state[VK_LMENU] |= 0x80;
    }
    ::SetKeyboardState(state);
}

THeldKeys::~THeldKeys() {
    ::SetKeyboardState(FSaved);
}

HWND FocusOr(HWND fallback) {
    HWND focus = ::GetFocus();
    return focus ? focus : fallback;
}

namespace {

LPARAM KeyLParam(UINT key, bool up) {
    UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // Repeat count 1 in the low word, scan code from bit 16; a key-up also sets bit 30 (was down)
    // and bit 31 (being released).
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16);
    if (up)
        lParam |= (1LL << 30) | (1LL << 31);
    return lParam;
}

LPARAM ClientPoint(int x, int y) {
    // The casts to short keep negative coordinates in their own word, e.g. x = -5 stays 0xFFFB.
    return MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
}

} // namespace

void SendKeyDown(UINT key, HWND target) {
    ::SendMessageW(target ? target : ::GetFocus(), WM_KEYDOWN, key, KeyLParam(key, false));
}

void SendKeyUp(UINT key, HWND target) {
    ::SendMessageW(target ? target : ::GetFocus(), WM_KEYUP, key, KeyLParam(key, true));
}

void PressKey(UINT key, HWND target) {
    HWND window = target ? target : ::GetFocus();
    SendKeyDown(key, window);
    // The key-down may have moved the focus (to an editor); the key-up goes where it is now,
    // as a real key would.
    SendKeyUp(key, target ? target : FocusOr(window));
}

void TypeText(const wchar_t* text, HWND target) {
    for (; *text; ++text)
        ::SendMessageW(target ? target : ::GetFocus(), WM_CHAR, *text, 1);
}

WPARAM MouseKeys(WPARAM buttons) {
    WPARAM keys = buttons;
    if (::GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (::GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    return keys;
}

void MouseDownAt(HWND window, int x, int y, UINT down) {
    WPARAM button = down == WM_RBUTTONDOWN   ? MK_RBUTTON
                    : down == WM_MBUTTONDOWN ? MK_MBUTTON
                                             : MK_LBUTTON;
    ::SendMessageW(window, down, MouseKeys(button), ClientPoint(x, y));
}

void MouseUpAt(HWND window, int x, int y, UINT up) {
    ::SendMessageW(window, up, MouseKeys(0), ClientPoint(x, y));
}

void ClickAt(HWND window, int x, int y, UINT down) {
    MouseDownAt(window, x, y, down);
    // Each button's up message is its down message plus one.
    MouseUpAt(window, x, y, down + 1);
}

void MouseMoveTo(HWND window, int x, int y, WPARAM buttons) {
    ::SendMessageW(window, WM_MOUSEMOVE, MouseKeys(buttons), ClientPoint(x, y));
}

void WheelAt(HWND window, int x, int y, int delta, UINT message) {
    // Wheel messages carry screen coordinates; the delta fills wParam's high word, e.g. -120 as
    // 0xFF88.
    POINT screen{x, y};
    ::ClientToScreen(window, &screen);
    ::SendMessageW(window, message, MAKEWPARAM(MouseKeys(0), static_cast<WORD>(delta)),
                   MAKELPARAM(static_cast<short>(screen.x), static_cast<short>(screen.y)));
}
