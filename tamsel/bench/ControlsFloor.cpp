// The floor of Tamsel's start-up: the controls its first paint shows (tab control, captions,
// six date-time pickers, buttons, the list's header, status bar) and its DDE service in plain
// Win32, with Tamsel's manifest and texts. Built as bench\floor\Tamsel.exe, so StartupBench
// pairs it with Tamsel's reference:
//   build/wine-run build/bench/StartupBench.exe Z:\...\dist\Tamsel.exe Z:\...\floor\Tamsel.exe
#include "../Resource.h"
#include "ControlsFloor.h"

using namespace floor_window;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int show) {
    TDdeService dde(L"TamselFloor");
    HWND window =
        Create(ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES,
               Text(IDS_CAPTION), WS_OVERLAPPEDWINDOW, 584, 336);
    HWND tabs = Child(window, WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS, 8, 8, 485, 136);
    for (UINT id : {IDS_DATETIME_TAB, IDS_ATTRIBUTE_TAB}) {
        std::wstring caption = Text(id);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        ::SendMessageW(tabs, TCM_INSERTITEMW, id - IDS_DATETIME_TAB,
                       reinterpret_cast<LPARAM>(&item));
    }
    const int rows[] = {8, 37, 66};
    for (int row = 0; row < 3; ++row) {
        int top = 8 + 27 + rows[row];
        Child(window, WC_STATICW, Text(IDS_CREATION_LBL + row), SS_LEFT, 16, top + 4, 86, 13);
        Child(window, DATETIMEPICK_CLASSW, L"", WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_SHOWNONE,
              102, top, 121, 21);
        Child(window, DATETIMEPICK_CLASSW, L"", WS_TABSTOP | DTS_TIMEFORMAT | DTS_SHOWNONE, 227,
              top, 121, 21);
    }
    for (int button = 0; button < 3; ++button)
        Child(window, WC_BUTTONW, Text(IDS_OK + button),
              WS_TABSTOP | (button == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 501, 28 + 33 * button,
              75, 25);
    HWND list =
        Child(window, WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA, 0,
              152, 584, 165, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const int widths[] = {140, 120, 120, 120, 50};
    for (int column = 0; column < 5; ++column) {
        std::wstring caption = Text(IDS_COLUMN_NAME + column);
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.cx = widths[column];
        info.pszText = caption.data();
        ListView_InsertColumn(list, column, &info);
    }
    Child(window, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 317, 584, 19);
    return Run(window, show);
}
