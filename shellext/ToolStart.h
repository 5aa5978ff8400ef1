// How the extension starts a tool. From the classic menu, through the shell. From the Windows
// 11 menu the handler runs in a process that has the package's identity: the tool is started
// outside it where the system allows that, so it reads and writes the user's own settings as
// when started from the classic menu, and that handler's failure boxes belong to the file
// manager's window.
#pragma once

#include "Handles.h"

#include <windows.h>

#include <string>

// For its lifetime, the hand-overs this thread runs are the Windows 11 menu's: their failure
// boxes are owned by 'owner' (when it is a window) and come to the front, and StartTool starts
// the tool outside the package's identity.
class TPackagedHandOver {
  public:
    explicit TPackagedHandOver(HWND owner);
    ~TPackagedHandOver();
    TPackagedHandOver(const TPackagedHandOver&) = delete;
    TPackagedHandOver& operator=(const TPackagedHandOver&) = delete;

    HWND Owner() const { return FOwner; }
    // This thread's, or null.
    static const TPackagedHandOver* Current();

  private:
    HWND FOwner;
    const TPackagedHandOver* FOuter;
};

// Starts the executable with no arguments, shown normally, and gives its process (empty when
// the system started it without one); false when it cannot be started.
bool StartTool(const std::wstring& executable, TUniqueHandleH& process);
