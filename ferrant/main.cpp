// Ferrant: sends files into a folder, renaming them on the way.
#include "Application.h"
#include "CommandLine.h"
#include "DdeServer.h"
#include "MainForm.h"

#include <memory>
#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    Application().Initialize();
    // Outlives the form.
    std::optional<TDdeServer> dde;
    return Application().RunMainForm([&] {
        // The hand-over's service exists before the window; without it the tool still works on
        // its command line and drops.
        try {
            dde.emplace();
        } catch (...) {
        }
        std::vector<std::wstring> params = CommandLineParams();
        std::wstring key = TakeHandOverKey(params);
        return std::make_unique<TMainForm>(TMainForm::TArgs{.Dde = dde ? &*dde : nullptr,
                                                            .Params = std::move(params),
                                                            .HandOverKey = std::move(key)});
    });
}
