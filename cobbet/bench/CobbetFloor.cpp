// Cobbet's floor: the minimal window with what Cobbet cannot do without before its first
// paint -- the common controls, the hand-over's DDE service, and the controls of its first page
// (tool bar, three check boxes, a group of three radio buttons, the status bar) in one font,
// made by plain calls, with no class library. Built as floor\Cobbet.exe, so that StartupBench
// pairs it with Cobbet's reference:
//   StartupBench.exe ..\dist\Cobbet.exe floor\Cobbet.exe
#include <windows.h>
#include <commctrl.h>
#include <ddeml.h>

static HDDEDATA CALLBACK DdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

static HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, int left, int top,
                  int width, int height, HWND parent, HFONT font) {
    HWND child =
        ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, left, top, width,
                          height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int show) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    DWORD dde = 0;
    ::DdeInitializeW(&dde, &DdeCallback, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0);
    HSZ service = ::DdeCreateStringHandleW(dde, L"CobbetFloor", CP_WINUNICODE);
    ::DdeNameService(dde, service, nullptr, DNS_REGISTER);

    WNDCLASSW wc{};
    wc.lpfnWndProc = &WndProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"CobbetFloor";
    ::RegisterClassW(&wc);
    HWND window =
        ::CreateWindowExW(WS_EX_CONTROLPARENT, L"CobbetFloor", L"Floor",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                          CW_USEDEFAULT, 377, 239, nullptr, nullptr, instance, nullptr);
    HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                               0, 0, L"Tahoma");

    HWND bar = Child(TOOLBARCLASSNAMEW, L"",
                     TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 371, 26,
                     window, font);
    ::SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {{0, 1, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
                           {1, 2, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECKGROUP, {}, 0, 0},
                           {2, 3, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, 0}};
    ::SendMessageW(bar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    const wchar_t* checks[3] = {L"ファイル名のみ(&O)", L"拡張子を含めない(&E)",
                                L"DOS 8.3 形式(&S)"};
    for (int i = 0; i < 3; ++i)
        Child(L"Button", checks[i], WS_TABSTOP | BS_AUTOCHECKBOX, 12, 40 + 24 * i, 170, 17, window,
              font);
    // As in a dialog, the radio buttons lie over the group box, not inside it.
    Child(L"Button", L"区切り記号", BS_GROUPBOX, 196, 32, 163, 86, window, font);
    const wchar_t* radios[3] = {L"セミコロン(&;)", L"改行(&R)", L"空白(&B)"};
    for (int i = 0; i < 3; ++i)
        Child(L"Button", radios[i], BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 204,
              50 + 22 * i, 143, 17, window, font);
    HWND status = Child(STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 195, 371, 19,
                        window, font);
    int edges[2] = {50, 100};
    ::SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    ::SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"0項目"));

    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(window, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    ::DeleteObject(font);
    ::DdeNameService(dde, service, nullptr, DNS_UNREGISTER);
    ::DdeFreeStringHandle(dde, service);
    ::DdeUninitialize(dde);
    return 0;
}
