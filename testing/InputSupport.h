// Keyboard and mouse input for tests that drive a real control with real messages.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

// Holds keys (VK_CONTROL, VK_SHIFT, ...) down in this thread's keyboard state, as GetKeyState
// sees it, for the object's lifetime.
class THeldKeys {
  public:
    THeldKeys(std::initializer_list<int> keys) : THeldKeys(std::vector<int>(keys)) {}
    explicit THeldKeys(const std::vector<int>& keys);
    ~THeldKeys();
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

  private:
    BYTE FSaved[256];
};

// The window with the keyboard focus, or 'fallback' when none has it.
HWND FocusOr(HWND fallback);
// WM_KEYDOWN then WM_KEYUP of a virtual key, sent to the focused window (or 'target').
void PressKey(UINT key, HWND target = nullptr);
void SendKeyDown(UINT key, HWND target = nullptr);
void SendKeyUp(UINT key, HWND target = nullptr);
// WM_CHAR of each character, sent to the focused window (or 'target').
void TypeText(const wchar_t* text, HWND target = nullptr);

// MK_ flags of the keys held (from GetKeyState) plus the given buttons.
WPARAM MouseKeys(WPARAM buttons);
// Button down and up at a client point of the window; 'down' is WM_LBUTTONDOWN, WM_RBUTTONDOWN
// or WM_MBUTTONDOWN.
void ClickAt(HWND window, int x, int y, UINT down = WM_LBUTTONDOWN);
void MouseDownAt(HWND window, int x, int y, UINT down = WM_LBUTTONDOWN);
void MouseUpAt(HWND window, int x, int y, UINT up = WM_LBUTTONUP);
void MouseMoveTo(HWND window, int x, int y, WPARAM buttons = 0);
// One WM_MOUSEWHEEL (or WM_MOUSEHWHEEL) of 'delta' at a client point, screen coordinates in
// the message as Windows sends them.
void WheelAt(HWND window, int x, int y, int delta, UINT message = WM_MOUSEWHEEL);
