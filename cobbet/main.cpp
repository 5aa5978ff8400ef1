// Cobbet: names or file contents to the clipboard.
#include "Application.h"
#include "CommandLine.h"
#include "DdeServer.h"
#include "MainForm.h"

#include <memory>
#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    Application().Initialize();
    // The hand-over's service exists before the window; without it the tool still works on
    // its command line and drops.
    std::optional<TDdeServer> dde;
    try {
        dde.emplace();
    } catch (...) {
    }
    return Application().RunMainForm(
        [&] { return std::make_unique<TMainForm>(dde ? &*dde : nullptr, CommandLineParams()); });
}
