// The floor of Ostrel's start-up: the controls its first paint shows (captions, the three
// history boxes with their browse buttons, the show box, the bevel, the three buttons) in plain
// Win32, with Ostrel's manifest and texts. Built as bench\floor\Ostrel.exe, so StartupBench
// pairs it with Ostrel's reference:
//   build/wine-run build/bench/StartupBench.exe Z:\...\dist\Ostrel.exe Z:\...\floor\Ostrel.exe
#include "../resource.h"
#include "ControlsFloor.h"

using namespace floor_window;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int show) {
    HWND window = Create(ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES, L"Ostrel",
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 402, 165);
    const int rows[] = {4, 33, 62};
    for (int row = 0; row < 3; ++row) {
        int top = 4 + rows[row];
        Child(window, WC_STATICW, Text(IDS_FILE + row), SS_LEFT, 8, top + 4, 71, 13);
        Child(window, WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWN,
              79, top, 290, 221);
        Child(window, WC_BUTTONW, Text(IDS_BROWSE), WS_TABSTOP, 373, top, 21, 21);
    }
    Child(window, WC_STATICW, Text(IDS_SHOW), SS_LEFT, 8, 99, 71, 13);
    HWND showBox =
        Child(window, WC_COMBOBOXW, L"",
              WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST, 79, 95, 145, 221);
    for (int item = 0; item < 3; ++item)
        ::SendMessageW(showBox, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(Text(IDS_SHOW_ITEMS + item).c_str()));
    ::SendMessageW(showBox, CB_SETCURSEL, 0, 0);
    Child(window, WC_STATICW, L"", SS_ETCHEDHORZ, 4, 122, 394, 2);
    HWND runAs = Child(window, WC_BUTTONW, Text(IDS_RUN_AS), WS_TABSTOP, 98, 132, 130, 25);
    ::SendMessageW(runAs, BCM_SETSHIELD, 0, TRUE);
    Child(window, WC_BUTTONW, Text(IDS_OPEN), WS_TABSTOP | BS_DEFPUSHBUTTON, 236, 132, 75, 25);
    Child(window, WC_BUTTONW, Text(IDS_CANCEL), WS_TABSTOP, 319, 132, 75, 25);
    return Run(window, show);
}
