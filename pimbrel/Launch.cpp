/*
 * Shows the shell's Properties sheet for a path, either through ShellExecuteEx with the
 * "properties" verb or through the item's context menu invoked with that verb. During the menu
 * route, a thread-local flag set by a CBT hook reports whether a top-level dialog was created.
 * PropertiesTarget chooses the path to show, following a shortcut when its target is an existing
 * file and reporting a target where nothing exists. PropertiesWindowOpen and
 * WaitForPropertiesWindow look for the sheet's window in this process, polling while answering
 * sent messages.
 */
#include "Launch.h"

#include "Handles.h"
#include "ShellLink.h"
#include "WndInfo.h"

#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

// `missing` is filled only for a shortcut whose resolved target differs from the path and has no
// attributes at all. When ExistingFile rejects the target, for example a folder, the path itself
// is returned.
std::wstring PropertiesTarget(const std::wstring& path, std::wstring* missing) {
    std::wstring target = ResolveLinkFileName(path);
    if (missing) {
        missing->clear();
        // A shortcut that names a place where nothing is (not even a folder).
        if (HasLinkExtension(path) && !target.empty() && target != path &&
            ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
            *missing = target;
    }
    return ExistingFile(target) ? target : path;
}

bool ShowPropertiesVerb(HWND owner, const std::wstring& path, bool shellMessages) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Without SEE_MASK_INVOKEIDLIST the verb is not invoked through the item's shell handlers.
    // SEE_MASK_FLAG_NO_UI suppresses the shell's error messages when shellMessages is false.
    info.fMask = SEE_MASK_INVOKEIDLIST | (shellMessages ? 0 : SEE_MASK_FLAG_NO_UI);
    info.hwnd = owner;
    info.lpVerb = L"properties";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

namespace {

// Thread-local, so a hook on one thread never sets the flag read by another.
thread_local bool GDialogCreated = false;

// Notes a top-level dialog created on this thread: a sheet the shell shows modally.
LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        wchar_t name[16] = L"";
        ::GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16);
        // Only windows without WS_CHILD and of exactly that class count, so child dialogs inside a
        // sheet are ignored.
        if (!(create->lpcs->style & WS_CHILD) && std::wstring(name) == L"#32770")
            GDialogCreated = true;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct THookTraits {
    static HHOOK Invalid() { return nullptr; }
    static void Close(HHOOK h) { ::UnhookWindowsHookEx(h); }
};

} // namespace

HRESULT ShowPropertiesByMenu(HWND owner, const std::wstring& path, bool& modalShown) {
    modalShown = false;
    TComInit com;
    TPidl item;
    HRESULT result = ::SHParseDisplayName(path.c_str(), nullptr, item.Put(), 0, nullptr);
    if (FAILED(result))
        return result;
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    result = ::SHBindToParent(item.Get(), IID_PPV_ARGS(&parent), &child);
    if (FAILED(result))
        return result;
    ComPtr<IContextMenu> menu;
    result = parent->GetUIObjectOf(owner, 1, &child, IID_IContextMenu, nullptr,
                                   reinterpret_cast<void**>(menu.GetAddressOf()));
    if (FAILED(result))
        return result;
    // The menu is filled with command ids 1 to 0x7FFF before the verb is invoked. If the popup
    // cannot be created, the invocation still goes ahead.
    TMenuHandle popup(::CreatePopupMenu());
    if (popup)
        menu->QueryContextMenu(popup.Get(), 0, 1, 0x7FFF, CMF_NORMAL);

    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof(info);
    info.fMask = CMIC_MASK_UNICODE;
    info.hwnd = owner;
    // Both verbs are set: CMIC_MASK_UNICODE lets handlers read lpVerbW, and others read lpVerb.
    info.lpVerb = "properties";
    info.lpVerbW = L"properties";
    info.nShow = SW_SHOWNORMAL;
    // The flag is cleared first and the hook is removed right after InvokeCommand, so modalShown
    // covers only windows created during that call. If hooking fails, the flag stays false.
    GDialogCreated = false;
    TUniqueHandle<HHOOK, THookTraits> hook(
        ::SetWindowsHookExW(WH_CBT, &WatchDialogs, nullptr, ::GetCurrentThreadId()));
    result = menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info));
    hook.Reset();
    modalShown = GDialogCreated;
    return result;
}

bool PropertiesWindowOpen() {
    return FindProcessWindow(::GetCurrentProcessId(), KPropertiesWindowClass, L"*") != nullptr;
}

bool WaitForPropertiesWindow(DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (PropertiesWindowOpen())
            return true;
        // Unsigned subtraction keeps elapsed right across a GetTickCount wrap. The signed test
        // below does the same for `until`.
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        // The shell's thread may send to our windows while it builds the sheet: answer that,
        // leave everything else queued.
        DWORD until = ::GetTickCount() + std::min<DWORD>(100, timeoutMs - elapsed);
        for (DWORD now = ::GetTickCount(); static_cast<int>(until - now) > 0;
             now = ::GetTickCount()) {
            ::MsgWaitForMultipleObjectsEx(0, nullptr, until - now, QS_SENDMESSAGE, 0);
            MSG message;
            ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}
