// The floor of Cobbet's start-up: what Cobbet cannot do without before its first paint -- the
// common controls, the hand-over's DDE service, and the controls of its first page (tool bar,
// three check boxes, a group of three radio buttons, the status bar) in one font -- made by
// plain calls, with no class library. Built as bench\floor\Cobbet.exe, so StartupBench pairs it
// with Cobbet's reference:
//   build/wine-run build/bench/StartupBench.exe Z:\...\dist\Cobbet.exe Z:\...\floor\Cobbet.exe
#include "ControlsFloor.h"

using namespace floor_window;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int show) {
    TDdeService dde(L"CobbetFloor");
    HWND window = Create(ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES, L"Floor",
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 371, 214);

    HWND bar =
        Child(window, TOOLBARCLASSNAMEW, L"",
              TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0, 371, 26);
    ::SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[3] = {{0, 1, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
                           {1, 2, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECKGROUP, {}, 0, 0},
                           {2, 3, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, 0}};
    ::SendMessageW(bar, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
    const wchar_t* checks[3] = {L"ファイル名のみ(&O)", L"拡張子を含めない(&E)",
                                L"DOS 8.3 形式(&S)"};
    for (int i = 0; i < 3; ++i)
        Child(window, WC_BUTTONW, checks[i], WS_TABSTOP | BS_AUTOCHECKBOX, 12, 40 + 24 * i, 170,
              17);
    // As in a dialog, the radio buttons lie over the group box, not inside it.
    Child(window, WC_BUTTONW, L"区切り記号", BS_GROUPBOX, 196, 32, 163, 86);
    const wchar_t* radios[3] = {L"セミコロン(&;)", L"改行(&R)", L"空白(&B)"};
    for (int i = 0; i < 3; ++i)
        Child(window, WC_BUTTONW, radios[i],
              BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 204, 50 + 22 * i, 143, 17);
    HWND status =
        Child(window, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 195, 371, 19);
    int edges[2] = {50, 100};
    ::SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    ::SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"0項目"));
    return Run(window, show);
}
