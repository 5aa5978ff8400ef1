// Properties sheets on the desktop and Pimbrel processes, for the tests.
#pragma once

#include "Handles.h"

#include <string>
#include <vector>

struct TSheet {
    HWND Window;
    DWORD ProcessId;
    std::wstring Caption;
};

std::wstring PimbrelExe();
// Visible top-level dialogs whose caption holds `name`.
std::vector<TSheet> SheetsNaming(const std::wstring& name);
// Waits (answering messages) until a sheet naming `name` exists; Window is nullptr on time-out.
TSheet WaitForSheet(const std::wstring& name, DWORD timeoutMs = 15000);
// Presses the sheet's Cancel as a user would.
void CloseSheet(HWND sheet);
bool WaitForExit(HANDLE process, DWORD timeoutMs);

// A started process, ended by force if a failing check leaves it running.
class TChildProcess {
  public:
    // Runs `exe` with `commandLine` as its whole command line, in `folder` ("" for ours).
    TChildProcess(const std::wstring& exe, const std::wstring& commandLine,
                  const std::wstring& folder = L"");
    explicit TChildProcess(DWORD processId);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    HANDLE Handle() const { return FProcess.Get(); }
    DWORD Id() const { return FId; }

  private:
    TUniqueHandleH FProcess;
    DWORD FId = 0;
};
