// Tamsel.exe: the window over the library, with the paths of the command line.
#include "MainForm.h"

#include "Application.h"
#include "CommandLine.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Application().Initialize();
    // Without DDE the window still takes the command line and drops.
    std::unique_ptr<TDdeServer> server;
    try {
        server = std::make_unique<TDdeServer>();
        Application().SetDdeServer(server.get());
    } catch (...) {
    }
    int code =
        Application().RunMainForm([] { return std::make_unique<TMainForm>(CommandLineParams()); });
    Application().SetDdeServer(nullptr);
    return code;
}
