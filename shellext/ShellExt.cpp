#include "ShellExt.h"

#include "DdeClient.h"
#include "Errors.h"
#include "HandOver.h"
#include "MenuIcons.h"
#include "MenuPackage.h"
#include "RegData.h"
#include "ShellExtRes.h"
#include "ToolStart.h"

#include <shellapi.h>

#include <algorithm>
#include <vector>

namespace {

constexpr TCommand Commands[CommandCount] = {
    {L"Ferrant", IDS_FERRANT_CAPTION, IDS_FERRANT_DESCRIPTION, IDI_FERRANT},
    {L"Cobbet", IDS_COBBET_CAPTION, IDS_COBBET_DESCRIPTION, IDI_COBBET},
    {L"Tamsel", IDS_TAMSEL_CAPTION, IDS_TAMSEL_DESCRIPTION, IDI_TAMSEL},
};

// A started tool may not serve its topic yet when ShellExecuteExW returns (the input-idle
// wait is not honoured everywhere), so the connection is retried for a while.
constexpr DWORD ConnectRetryMs = 100;
constexpr DWORD ConnectDeadlineMs = 10000;

// Owns what GetData handed out.
class TStgMedium {
  public:
    explicit TStgMedium(STGMEDIUM& medium) : FMedium(medium) {}
    ~TStgMedium() { ::ReleaseStgMedium(&FMedium); }
    TStgMedium(const TStgMedium&) = delete;
    TStgMedium& operator=(const TStgMedium&) = delete;

  private:
    STGMEDIUM& FMedium;
};

// Waits up to 'ms' or until the process ends (true). Messages that other threads send to
// this one are answered meanwhile, so a DDE broadcast elsewhere does not hang on us; posted
// messages stay queued for the file manager's own loop.
bool WaitForExit(HANDLE process, DWORD ms) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms)
            return false;
        DWORD result = ::MsgWaitForMultipleObjects(process ? 1 : 0, &process, FALSE, ms - elapsed,
                                                   QS_SENDMESSAGE);
        if (process && result == WAIT_OBJECT_0)
            return true;
        if (result == WAIT_OBJECT_0 + (process ? 1 : 0)) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (result == WAIT_FAILED) {
            ::Sleep(ms - elapsed);
            return false;
        }
    }
}

// Only the started process is talked to: another instance of the tool serves the same service
// and would take the selection in place of the new window.
bool ConnectToTool(TDdeClientConv& conv, const std::wstring& service, const std::wstring& topic,
                   HANDLE process) {
    const DWORD processId = process ? ::GetProcessId(process) : 0;
    if (!processId)
        return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (conv.SetLink(service, topic, processId))
            return true;
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ConnectDeadlineMs)
            return false;
        if (WaitForExit(process, std::min(ConnectRetryMs, ConnectDeadlineMs - elapsed)))
            return false;
    }
}

// The tool's folder as registration wrote it; empty when the key or value is missing or
// the value is not a string.
std::wstring ReadToolFolder(const std::wstring& toolName) {
    TRegData reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(EnablingKeyPath()))
        return std::wstring();
    try {
        return reg.ReadStrDef(toolName, L"");
    } catch (const ERegistryError&) {
        return std::wstring();
    }
}

} // namespace

std::wstring ClassKeyPath() {
    return std::wstring(L"Software\\Classes\\CLSID\\") + ShellExtensionClassId;
}

std::wstring EnablingKeyPath() {
    return ClassKeyPath() + L"\\InprocServer32";
}

const TCommand& CommandAt(UINT offset) {
    return Commands[offset];
}

TEnabledCommands EnabledCommands() {
    TEnabledCommands enabled{};
    TRegistry reg(KEY_READ);
    if (reg.OpenKeyReadOnly(EnablingKeyPath()))
        for (UINT offset = 0; offset < CommandCount; ++offset)
            enabled[offset] = reg.ValueExists(Commands[offset].Tool);
    return enabled;
}

HINSTANCE ModuleInstance() {
    static const HMODULE module = [] {
        HMODULE found = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&ModuleInstance), &found);
        return found;
    }();
    return module;
}

void ShowFailure(const std::wstring& text) {
    // The Windows 11 menu's worker shows it over the file manager's window, in front.
    const TPackagedHandOver* packaged = TPackagedHandOver::Current();
    HWND owner = packaged && ::IsWindow(packaged->Owner()) ? packaged->Owner() : nullptr;
    ::MessageBoxW(owner, text.c_str(), L"Vesmo",
                  MB_OK | MB_ICONERROR | (packaged ? MB_SETFOREGROUND : 0));
}

STDMETHODIMP TShellExtension::Initialize(PCIDLIST_ABSOLUTE, IDataObject* dataObject, HKEY) {
    return ComGuard([&]() -> HRESULT {
        if (!dataObject)
            return E_FAIL;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        HRESULT result = dataObject->GetData(&format, &medium);
        if (FAILED(result))
            return result;
        TStgMedium owner(medium);
        std::vector<std::wstring> paths;
        if (medium.tymed != TYMED_HGLOBAL || !ReadDropList(medium.hGlobal, paths))
            return E_INVALIDARG;
        FFiles = JoinPathLines(paths);
        return result;
    });
}

STDMETHODIMP TShellExtension::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT,
                                               UINT) {
    return ComGuard([&] {
        UINT used = 0;
        if (MenuLeftToPackage(FFiles))
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, used); // its command offers them here
        const TEnabledCommands enabled = EnabledCommands();
        int iconSize = 0;
        for (UINT offset = 0; offset < CommandCount; ++offset) {
            if (!enabled[offset])
                continue;
            std::wstring caption = LoadStr(ModuleInstance(), Commands[offset].Caption);
            if (!::InsertMenuW(menu, indexMenu + 1 + offset, MF_BYPOSITION, idCmdFirst + offset,
                               caption.c_str()))
                continue;
            used = offset + 1;
            // An item whose image cannot be made is shown without one.
            if (!FBitmaps[offset]) {
                if (!iconSize)
                    iconSize = MenuIconSize(MenuDpi());
                FBitmaps[offset] = MenuBitmap(ModuleInstance(), Commands[offset].Icon, iconSize);
            }
            MENUITEMINFOW item{};
            item.cbSize = sizeof(item);
            item.fMask = MIIM_BITMAP;
            item.hbmpItem = static_cast<HBITMAP>(FBitmaps[offset].Get());
            if (item.hbmpItem)
                ::SetMenuItemInfoW(menu, idCmdFirst + offset, FALSE, &item);
        }
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, used);
    });
}

STDMETHODIMP TShellExtension::GetCommandString(UINT_PTR idCmd, UINT type, UINT*, CHAR* name,
                                               UINT cchMax) {
    return ComGuard([&] {
        if (idCmd >= CommandCount)
            return E_INVALIDARG;
        if (type == GCS_VERBA || type == GCS_VERBW) {
            std::wstring description = LoadStr(ModuleInstance(), Commands[idCmd].Description);
            if (type == GCS_VERBA)
                CopyVerbA(description, name, cchMax);
            else
                CopyVerbW(description, reinterpret_cast<wchar_t*>(name), cchMax);
        }
        return S_OK;
    });
}

STDMETHODIMP TShellExtension::InvokeCommand(CMINVOKECOMMANDINFO* info) {
    return ComGuard([&] {
        if (!info)
            return E_INVALIDARG;
        const auto verb = reinterpret_cast<ULONG_PTR>(info->lpVerb);
        if (verb >> 16)
            return E_FAIL; // a verb given as text is not ours
        const UINT offset = LOWORD(verb);
        if (offset >= CommandCount) {
            ShowFailure(L"FAIL: IContextMenu.InvokeCommand");
            return E_INVALIDARG;
        }
        ExecuteServer(Commands[offset].Tool, HandOverTopic);
        return S_OK;
    });
}

void ExecuteServer(const std::wstring& files, const std::wstring& toolName,
                   const std::wstring& topic) {
    const std::wstring executable = ExecutablePath(ReadToolFolder(toolName), toolName);
    const wchar_t* failStep = nullptr;

    TUniqueHandleH process;
    if (!StartTool(executable, process)) {
        failStep = L"ShellExecuteEx";
    } else {
        TDdeClient client;
        TDdeClientConv conv(client);
        if (!ConnectToTool(conv, toolName, topic, process.Get())) {
            failStep = L"SetLink";
        } else {
            std::string ansi;
            bool posted = ToAnsiExactly(files, ansi)
                              ? conv.ExecuteMacro(ansi)
                              : conv.PokeData(HandOverItem, CF_UNICODETEXT, ToUnicodeBytes(files));
            if (!posted)
                failStep = L"ExecuteMacroLines";
        }
    }
    if (failStep)
        ShowFailure(std::wstring(L"FAIL: ExecuteServer.") + failStep);
}
