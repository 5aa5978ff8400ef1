// Pimbrel: the properties of a shortcut's target.
#include "Application.h"
#include "Launch.h"
#include "MainForm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    Application().Initialize();
    try {
        TMainForm form(CommandLineParams());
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
