#include "ToolStart.h"

#include <shellapi.h>

#include <vector>

namespace {

thread_local const TPackagedHandOver* CurrentHandOver = nullptr;

// PROC_THREAD_ATTRIBUTE_DESKTOP_APP_POLICY and
// PROCESS_CREATION_DESKTOP_APP_BREAKAWAY_ENABLE_PROCESS_TREE, which headers for the oldest
// system this module supports do not declare.
constexpr DWORD_PTR DesktopAppPolicyAttribute = 0x00020012;
constexpr DWORD BreakawayProcessTree = 0x1;
// As long as the shell waits for a started program's first input.
constexpr DWORD InputIdleMs = 60000;

// The attribute that starts a process outside the package's identity; empty where the system
// does not know it (before Windows 10 1703), and the process then starts as the system allows.
class TBreakawayAttributes {
  public:
    TBreakawayAttributes() {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        FBuffer.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(FBuffer.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        if (!::UpdateProcThreadAttribute(list, 0, DesktopAppPolicyAttribute, &FPolicy,
                                         sizeof(FPolicy), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list);
            return;
        }
        FList = list;
    }
    ~TBreakawayAttributes() {
        if (FList)
            ::DeleteProcThreadAttributeList(FList);
    }
    TBreakawayAttributes(const TBreakawayAttributes&) = delete;
    TBreakawayAttributes& operator=(const TBreakawayAttributes&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return FList; }

  private:
    DWORD FPolicy = BreakawayProcessTree;
    std::vector<BYTE> FBuffer;
    LPPROC_THREAD_ATTRIBUTE_LIST FList = nullptr;
};

bool StartOutsidePackage(const std::wstring& executable, TUniqueHandleH& process) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_SHOWNORMAL;
    TBreakawayAttributes attributes;
    DWORD flags = 0;
    if (attributes.List()) {
        startup.lpAttributeList = attributes.List();
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring commandLine = L"\"" + executable + L"\"";
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &started))
        return false;
    ::CloseHandle(started.hThread);
    process.Reset(started.hProcess);
    // The user just chose the command: the tool's window may come to the front.
    ::AllowSetForegroundWindow(started.dwProcessId);
    ::WaitForInputIdle(started.hProcess, InputIdleMs);
    return true;
}

} // namespace

TPackagedHandOver::TPackagedHandOver(HWND owner) : FOwner(owner), FOuter(CurrentHandOver) {
    CurrentHandOver = this;
}

TPackagedHandOver::~TPackagedHandOver() {
    CurrentHandOver = FOuter;
}

const TPackagedHandOver* TPackagedHandOver::Current() {
    return CurrentHandOver;
}

bool StartTool(const std::wstring& executable, TUniqueHandleH& process) {
    if (TPackagedHandOver::Current())
        return StartOutsidePackage(executable, process);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_WAITFORINPUTIDLE | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC |
                 SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = executable.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info))
        return false;
    process.Reset(info.hProcess);
    return true;
}
