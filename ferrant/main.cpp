// Ferrant: sends files into a folder, renaming them on the way.
#include "Application.h"
#include "DdeServer.h"
#include "MainForm.h"

#include <shellapi.h>

#include <optional>

namespace {

std::vector<std::wstring> CommandLineParams() {
    std::vector<std::wstring> params;
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; args && i < count; ++i)
        params.emplace_back(args[i]);
    ::LocalFree(args);
    return params;
}

} // namespace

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
        TMainForm form({.Dde = dde ? &*dde : nullptr, .Params = CommandLineParams()});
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
