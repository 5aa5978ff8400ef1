// Ostrel.exe: the window over the library, with the paths of the command line.
#include "MainForm.h"

#include "AppData.h"
#include "Application.h"
#include "CommandLine.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Application().Initialize();
    return Application().RunMainForm([] {
        return std::make_unique<TMainForm>(
            TMainForm::TArgs{.SettingsFile = AppDataFileName(L"Marrowby\\Vesmo\\Ostrel.ini"),
                             .Params = CommandLineParams()});
    });
}
