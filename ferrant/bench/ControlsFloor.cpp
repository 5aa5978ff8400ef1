// The floor of Ferrant's start-up: the controls its first paint shows (the tool bar with its ten
// images, the folder tree before it is filled, the splitter, the two handed-over names, the
// status bar) and its DDE service in plain Win32, with Ferrant's manifest and images. The name
// grid is a list box here: the floor measures what the system costs, not our grid. Built as
// bench\floor\Ferrant.exe, so StartupBench pairs it with Ferrant's reference:
//   build/wine-run build/bench/StartupBench.exe Z:\...\dist\Ferrant.exe Z:\...\floor\Ferrant.exe
#include "../resource.h"
#include "ControlsFloor.h"

using namespace floor_window;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int show) {
    TDdeService dde(L"FerrantFloor");
    const int width = 371, height = 390, barHeight = 26, statusHeight = 19, gridHeight = 120;
    HWND window = Create(ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES, L"Ferrant",
                         WS_OVERLAPPEDWINDOW, width, height);

    HWND bar = Child(window, TOOLBARCLASSNAMEW, L"",
                     TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0, width,
                     barHeight);
    ::SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    HIMAGELIST images = ::ImageList_LoadImageW(instance, MAKEINTRESOURCEW(IDB_ACTIONS), 16, 0,
                                               CLR_DEFAULT, IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ::SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[12]{};
    for (int image = 0, slot = 0; slot < 12; ++slot) {
        TBBUTTON& button = buttons[slot];
        if (slot == 5 || slot == 8) {
            button.fsStyle = BTNS_SEP;
            continue;
        }
        button.iBitmap = image++;
        button.idCommand = 100 + slot;
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON;
    }
    ::SendMessageW(bar, TB_ADDBUTTONSW, 12, reinterpret_cast<LPARAM>(buttons));

    const int treeHeight = height - barHeight - statusHeight - gridHeight - 3;
    Child(window, WC_TREEVIEWW, L"", WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS,
          0, barHeight, width, treeHeight, WS_EX_CLIENTEDGE);
    HWND names = Child(window, WC_LISTBOXW, L"", WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 0,
                       barHeight + treeHeight + 3, width, gridHeight, WS_EX_CLIENTEDGE);
    for (const wchar_t* name : {L"a.txt", L"b.txt"})
        ::SendMessageW(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));

    HWND status = Child(window, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                        height - statusHeight, width, statusHeight);
    const int parts[] = {50, width + 8};
    ::SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    ::SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"2項目"));
    const int result = Run(window, show);
    ::ImageList_Destroy(images);
    return result;
}
