// Pimbrel: the properties of a shortcut's target.
#include "Application.h"
#include "Launch.h"
#include "MainForm.h"

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    Application().Initialize();
    return Application().RunMainForm(
        [] { return std::make_unique<TMainForm>(CommandLineParams()); });
}
