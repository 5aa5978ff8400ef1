/*
 * Test helpers that find visible dialog windows (the system dialog class "#32770") whose caption
 * contains a given name, wait for one while PumpUntil runs with a time-out, close one by posting
 * Cancel, and wait for a process to exit. TChildProcess holds the handle of a process it started
 * or opened. If that process is still running when the object is destroyed, it is ended by force,
 * so a failed check leaves no stray process behind.
 */
#include "SheetSupport.h"

#include "TestSupport.h"

std::wstring PimbrelExe() {
    return TestProgramFolder() + L"..\\dist\\Pimbrel.exe";
}

std::vector<TSheet> SheetsNaming(const std::wstring& name) {
    struct TSearch {
        const std::wstring& Name;
        std::vector<TSheet> Found;
    } search{name, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(param);
            // Window text longer than 1023 characters is cut short, so a name that lies beyond
            // that point is never matched.
            wchar_t className[16] = L"", caption[1024] = L"";
            ::GetClassNameW(window, className, 16);
            ::GetWindowTextW(window, caption, 1024);
            if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window) &&
                std::wstring(caption).find(s.Name) != std::wstring::npos) {
                DWORD processId = 0;
                ::GetWindowThreadProcessId(window, &processId);
                s.Found.push_back({window, processId, caption});
            }
            // Returning TRUE lets the enumeration go on, so every matching top-level window is
            // collected, not just the first.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

TSheet WaitForSheet(const std::wstring& name, DWORD timeoutMs) {
    TSheet sheet{};
    PumpUntil(
        [&] {
            auto found = SheetsNaming(name);
            // When several windows match, the first one in enumeration order is taken.
            if (!found.empty())
                sheet = found[0];
            // If the wait times out, the sheet keeps its zeroed Window, and callers test for that.
            return sheet.Window != nullptr;
        },
        timeoutMs);
    return sheet;
}

// The message is posted and the call returns before the dialog has handled it.
void CloseSheet(HWND sheet) {
    ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
}

bool WaitForExit(HANDLE process, DWORD timeoutMs) {
    return PumpUntil([&] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

TChildProcess::TChildProcess(const std::wstring& exe, const std::wstring& commandLine,
                             const std::wstring& folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command-line buffer, so it gets a writable copy.
    std::wstring line = commandLine;
    if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        ::CloseHandle(info.hThread);
        // The thread handle is closed and only the process handle is kept. If the start fails,
        // FProcess stays empty and FId stays 0.
        FProcess.Reset(info.hProcess);
        FId = info.dwProcessId;
    }
}

// If OpenProcess fails, FProcess is empty while FId still holds the given id.
TChildProcess::TChildProcess(DWORD processId)
    : FProcess(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                             processId)),
      FId(processId) {}

TChildProcess::~TChildProcess() {
    // A process that has already ended is left alone. A running one is terminated, then waited on
    // for up to five seconds.
    if (FProcess && ::WaitForSingleObject(FProcess.Get(), 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(FProcess.Get(), 1);
        ::WaitForSingleObject(FProcess.Get(), 5000);
    }
}
