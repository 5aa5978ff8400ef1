// Ostrel.exe: the window over the library, with the paths of the command line.
#include "MainForm.h"

#include "AppData.h"
#include "Application.h"
#include "CommandLine.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Application().Initialize();
    try {
        TMainForm form({.SettingsFile = AppDataFileName(L"Marrowby\\Vesmo\\Ostrel.ini"),
                        .Params = CommandLineParams()});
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
