// Every text a status bar is given while the object lives, handed over as it is set: a hook on
// this thread's sent messages, for tests and benchmarks that follow a form's progress.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>

class TStatusTextHook {
  public:
    TStatusTextHook(HWND statusBar, std::function<void(const std::wstring&)> onText)
        : FStatusBar(statusBar), FOnText(std::move(onText)) {
        Current = this;
        FHook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Record, nullptr, ::GetCurrentThreadId());
    }
    ~TStatusTextHook() {
        ::UnhookWindowsHookEx(FHook);
        Current = nullptr;
    }
    TStatusTextHook(const TStatusTextHook&) = delete;
    TStatusTextHook& operator=(const TStatusTextHook&) = delete;

  private:
    static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam) {
        auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && Current && message->hwnd == Current->FStatusBar &&
            message->message == SB_SETTEXTW && message->lParam)
            Current->FOnText(reinterpret_cast<const wchar_t*>(message->lParam));
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline TStatusTextHook* Current = nullptr;
    HWND FStatusBar;
    std::function<void(const std::wstring&)> FOnText;
    HHOOK FHook = nullptr;
};
