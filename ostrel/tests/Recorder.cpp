// A program for the tests to start: writes its command line, working folder and show state
// (one per line, UTF-16) to the file named by OSTREL_RECORD, then ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t target[32768] = L"";
    if (!::GetEnvironmentVariableW(L"OSTREL_RECORD", target, 32768))
        return 2;
    wchar_t folder[32768] = L"";
    ::GetCurrentDirectoryW(32768, folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    int show = startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1;
    std::wstring record =
        std::wstring(::GetCommandLineW()) + L"\n" + folder + L"\n" + std::to_wstring(show) + L"\n";
    HANDLE file = ::CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written,
                nullptr);
    ::CloseHandle(file);
    return 0;
}
