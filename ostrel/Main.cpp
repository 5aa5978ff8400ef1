// Ostrel.exe: the window over the library, with the paths of the command line.
#include "MainForm.h"

#include "AppData.h"
#include "Application.h"

#include <shellapi.h>

namespace {

std::vector<std::wstring> CommandLinePaths() {
    std::vector<std::wstring> paths;
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return paths;
    for (int i = 1; i < count; ++i)
        paths.emplace_back(arguments[i]);
    ::LocalFree(arguments);
    return paths;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Application().Initialize();
    try {
        TMainForm form({.SettingsFile = AppDataFileName(L"Marrowby\\Vesmo\\Ostrel.ini"),
                        .Params = CommandLinePaths()});
        Application().SetMainForm(&form);
        form.Create();
        int code = Application().Run();
        Application().SetMainForm(nullptr);
        return code;
    } catch (...) {
        Application().ShowException(std::current_exception());
        return 1;
    }
}
