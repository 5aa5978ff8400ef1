// The plain-Win32 frame of the start-up floors (cobbet/, tamsel/ and ostrel/bench): one window
// of the tool's size holding the controls its first paint shows, each made at its final place
// in the form's font, the hand-over's DDE service where the tool has one, and a dialog-style
// message loop. No class library, no settings.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <ddeml.h>

#include <string>

namespace floor_window {

inline HFONT& Font() {
    static HFONT font;
    return font;
}

inline LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

inline std::wstring Text(UINT id) {
    wchar_t buffer[256] = L"";
    ::LoadStringW(::GetModuleHandleW(nullptr), id, buffer, 256);
    return buffer;
}

// The window, hidden, with the client size of the tool's form (96 DPI).
inline HWND Create(DWORD classes, const std::wstring& caption, DWORD style, int clientWidth,
                   int clientHeight) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), classes};
    ::InitCommonControlsEx(&controls);
    Font() = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &WndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"ControlsFloor";
    ::RegisterClassW(&wc);
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, style | WS_CLIPCHILDREN, FALSE, WS_EX_CONTROLPARENT);
    return ::CreateWindowExW(WS_EX_CONTROLPARENT, L"ControlsFloor", caption.c_str(),
                             style | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                             instance, nullptr);
}

inline HWND Child(HWND parent, const wchar_t* className, const std::wstring& caption, DWORD style,
                  int left, int top, int width, int height, DWORD exStyle = 0) {
    HWND child = ::CreateWindowExW(exStyle, className, caption.c_str(),
                                   WS_CHILD | WS_VISIBLE | style, left, top, width, height, parent,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    return child;
}

// A DDE service registered for the floor's life, as the tools with a hand-over have one before
// their first paint.
class TDdeService {
  public:
    explicit TDdeService(const wchar_t* name) {
        ::DdeInitializeW(&FInstance, &Callback, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0);
        FName = ::DdeCreateStringHandleW(FInstance, name, CP_WINUNICODE);
        ::DdeNameService(FInstance, FName, nullptr, DNS_REGISTER);
    }
    ~TDdeService() {
        ::DdeNameService(FInstance, FName, nullptr, DNS_UNREGISTER);
        ::DdeFreeStringHandle(FInstance, FName);
        ::DdeUninitialize(FInstance);
    }
    TDdeService(const TDdeService&) = delete;
    TDdeService& operator=(const TDdeService&) = delete;

  private:
    static HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
        return nullptr;
    }
    DWORD FInstance = 0;
    HSZ FName = nullptr;
};

// Shows and paints the window, then answers until it is closed.
inline int Run(HWND window, int show) {
    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (::IsDialogMessageW(window, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DeleteObject(Font());
    return 0;
}

} // namespace floor_window
