// Ferrant: sends files into a folder, renaming them on the way.
#include "Application.h"
#include "CommandLine.h"
#include "DdeServer.h"
#include "MainForm.h"

#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    Application().Initialize();
    try {
        // Taken before any window exists.
        TFolderFilter::Get();
        // The hand-over's service exists before the window; without it the tool still works on
        // its command line and drops.
        std::optional<TDdeServer> dde;
        try {
            dde.emplace();
        } catch (...) {
        }
        std::vector<std::wstring> params = CommandLineParams();
        std::wstring token = TakeHandOverToken(params);
        TMainForm form({.Dde = dde ? &*dde : nullptr,
                        .Params = std::move(params),
                        .HandOverToken = std::move(token)});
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
