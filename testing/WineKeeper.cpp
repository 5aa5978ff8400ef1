// Keeps Wine's desktop process alive for a whole test run. Wine starts that process from the
// first program that needs a window, and it inherits that program's output pipes; started
// from here, detached, no test's pipe stays open after the test has ended.
#include <windows.h>

//   wine_keeper.exe <ready file>   creates the file once the desktop is up
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr);
    if (!window)
        return 1;
    if (commandLine && *commandLine) {
        HANDLE ready = ::CreateFileW(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                     nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            ::CloseHandle(ready);
    }
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}
