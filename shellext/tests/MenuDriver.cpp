// Does the file manager's part for real: builds the selection's data object, creates our
// handler from its per-user registration, lets it fill a popup menu, shows that menu at the
// cursor and invokes the chosen command.
//
//   menu_driver.exe path...                 a window; right-click it for the menu
//   menu_driver.exe --command N path...     invokes command N at once (for scripts)
//   menu_driver.exe --items path...         ends with the number of items our handler adds
//
// The paths may lie in several folders, as the file manager's search results do.
#include "Handles.h"
#include "ShellHost.h"

#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

constexpr UINT OpenId = 1, PropertiesId = 2, FirstOurId = 100, LastOurId = 0x7FFF;
constexpr wchar_t Title[] = L"Vesmo menu driver";

std::vector<std::wstring> Paths;
TModule Module;
std::wstring Status = L"右クリックでメニューを開きます";

// A new handler for the selection, initialised: one per menu, as the file manager does.
ComPtr<IContextMenu> NewHandler() {
    ComPtr<IClassFactory> factory = HandlerFactory(Module.Get());
    ComPtr<IShellExtInit> init;
    ComPtr<IContextMenu> menu;
    ComPtr<IDataObject> data = ShellDataObject(Paths);
    if (!factory || !data || FAILED(factory->CreateInstance(nullptr, IID_PPV_ARGS(&init))) ||
        FAILED(init->Initialize(nullptr, data.Get(), nullptr)) || FAILED(init.As(&menu)))
        return nullptr;
    return menu;
}

HRESULT Invoke(IContextMenu* handler, UINT offset, HWND owner) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.nShow = SW_SHOWNORMAL;
    return handler->InvokeCommand(&info);
}

ComPtr<IContextMenu> MenuHandler; // the handler of the menu being shown

void ShowMenu(HWND window, POINT at) {
    MenuHandler = NewHandler();
    if (!MenuHandler) {
        Status = L"ハンドラーを作成できません";
        ::InvalidateRect(window, nullptr, TRUE);
        return;
    }
    TMenuHandle menu(::CreatePopupMenu());
    ::AppendMenuW(menu.Get(), MF_STRING, OpenId, L"開く(&O)");
    HRESULT added = MenuHandler->QueryContextMenu(menu.Get(), 0, FirstOurId, LastOurId, CMF_NORMAL);
    ::AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu.Get(), MF_STRING, PropertiesId, L"プロパティ(&R)");
    ::SetForegroundWindow(window);
    UINT chosen = ::TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                   window, nullptr);
    if (chosen >= FirstOurId && chosen < FirstOurId + HRESULT_CODE(added)) {
        HRESULT result = Invoke(MenuHandler.Get(), chosen - FirstOurId, window);
        wchar_t text[64];
        swprintf(text, 64, L"InvokeCommand(%u): 0x%08lX", chosen - FirstOurId,
                 static_cast<unsigned long>(result));
        Status = text;
    } else {
        Status = chosen ? L"(Vesmo のコマンドではありません)" : L"右クリックでメニューを開きます";
    }
    MenuHandler.Reset();
    ::InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CONTEXTMENU: {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1)
            ::GetCursorPos(&at);
        ShowMenu(window, at);
        return 0;
    }
    case WM_APP: { // the first menu, once the window is up
        POINT at;
        ::GetCursorPos(&at);
        ShowMenu(window, at);
        return 0;
    }
    case WM_MENUSELECT: {
        // The file manager's status bar shows the command's text.
        UINT id = LOWORD(wParam);
        if (MenuHandler && id >= FirstOurId && id < FirstOurId + 3) {
            wchar_t text[256] = L"";
            if (SUCCEEDED(MenuHandler->GetCommandString(id - FirstOurId, GCS_VERBW, nullptr,
                                                        reinterpret_cast<char*>(text), 256)))
                Status = text;
            ::InvalidateRect(window, nullptr, TRUE);
        }
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        RECT rect;
        ::GetClientRect(window, &rect);
        ::InflateRect(&rect, -8, -8);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        std::wstring text = Status + L"\n\n";
        for (const std::wstring& path : Paths)
            text += path + L"\n";
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, text.c_str(), -1, &rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int Fail(const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), Title, MB_OK | MB_ICONERROR);
    return 2;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    ::OleInitialize(nullptr);
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    int command = -1;
    bool countItems = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--command" && i + 1 < argc)
            command = _wtoi(argv[++i]);
        else if (arg == L"--items")
            countItems = true;
        else
            Paths.push_back(arg);
    }
    ::LocalFree(argv);

    const std::wstring dll = RegisteredModule();
    if (dll.empty())
        return Fail(L"Vesmo.x64.dll is not registered for this user (regsvr32 Vesmo.x64.dll).");
    Module.Reset(::LoadLibraryW(dll.c_str()));
    if (!Module)
        return Fail(L"Cannot load " + dll);
    if (Paths.empty())
        return Fail(L"Give the paths of the selection on the command line.");

    int exitCode = 0;
    if (countItems) {
        ComPtr<IContextMenu> handler = NewHandler();
        TMenuHandle menu(::CreatePopupMenu());
        exitCode = handler && SUCCEEDED(handler->QueryContextMenu(menu.Get(), 0, FirstOurId,
                                                                  LastOurId, CMF_NORMAL))
                       ? ::GetMenuItemCount(menu.Get())
                       : 100;
    } else if (command >= 0) {
        ComPtr<IContextMenu> handler = NewHandler();
        exitCode = handler && Invoke(handler.Get(), command, nullptr) == S_OK ? 0 : 1;
    } else {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = L"VesmoMenuDriver";
        ::RegisterClassW(&windowClass);
        HWND window = ::CreateWindowW(L"VesmoMenuDriver", Title, WS_OVERLAPPEDWINDOW, 80, 80, 640,
                                      240, nullptr, nullptr, instance, nullptr);
        ::ShowWindow(window, show);
        ::UpdateWindow(window);
        ::PostMessageW(window, WM_APP, 0, 0);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    Module.Reset();
    ::OleUninitialize();
    return exitCode;
}
