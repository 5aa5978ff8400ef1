/*
 * Message boxes get the thread's active window as owner only while it is visible; with no owner,
 * MB_TASKMODAL still blocks input to the thread's top-level windows.
 */
#include "Dialogs.h"

#include "Application.h"

namespace {

HWND BoxOwner() {
    HWND active = ::GetActiveWindow();
    return active && ::IsWindowVisible(active) ? active : nullptr;
}

} // namespace

void ShowErrorBox(const std::wstring& message) {
    MessageDlg(message, MB_OK | MB_ICONERROR);
}

int MessageDlg(const std::wstring& message, UINT flags) {
    HWND owner = BoxOwner();
    return ::MessageBoxW(owner, message.c_str(), Application().Title().c_str(),
                         flags | (owner ? 0 : MB_TASKMODAL));
}
