// Helpers for tests that run against the real Windows services (under Wine here).
#pragma once

#include "Handles.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A folder under %TEMP% removed with everything in it when the object goes.
class TTempDir {
  public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::wstring& Path() const { return FPath; }
    std::wstring operator/(const std::wstring& name) const { return FPath + L"\\" + name; }
    // Writes the bytes to a file below the folder (creating folders on the way); gives its path.
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const;
    std::wstring MakeDir(const std::wstring& name) const;

  private:
    std::wstring FPath;
};

// A unique key below HKCU\Software\VesmoTest, deleted with its subtree when the object goes.
class TScratchKey {
  public:
    TScratchKey();
    ~TScratchKey();
    TScratchKey(const TScratchKey&) = delete;
    TScratchKey& operator=(const TScratchKey&) = delete;
    // Path from HKEY_CURRENT_USER, without a leading backslash.
    const std::wstring& Path() const { return FPath; }

  private:
    std::wstring FPath;
};

// Reads a whole file's bytes; empty when it cannot be opened.
std::string ReadFileBytes(const std::wstring& path);
// A text file's characters: UTF-16 LE after its byte-order mark, otherwise the ANSI code page.
std::wstring ReadTextFile(const std::wstring& path);
bool FileExists(const std::wstring& path);

// A drop block as the shell builds it for WM_DROPFILES: DROPFILES, then NUL-separated wide
// paths. The receiver owns it (DragFinish frees it).
HGLOBAL MakeDrop(const std::vector<std::wstring>& paths);

// Runs the thread's message loop until 'done' is true or the time is up; gives 'done'.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
void PumpFor(DWORD ms);
// Runs 'work' on a thread of its own (a DDE client, as another program would be) while this
// thread's loop serves; false when it took longer than the time given.
bool PumpWhileOnThread(const std::function<void()>& work, DWORD timeoutMs = 20000);

// Waits on another thread for a top-level dialog (class #32770) with the caption (empty: any
// of this process), reads its text and closes it with `answer`, or with IDOK/IDCANCEL (OK where
// the box has it). Start before the call that shows the box.
class TMessageBoxWatcher {
  public:
    explicit TMessageBoxWatcher(std::wstring caption, DWORD timeoutMs = 10000, WPARAM answer = 0);
    ~TMessageBoxWatcher();
    TMessageBoxWatcher(const TMessageBoxWatcher&) = delete;
    TMessageBoxWatcher& operator=(const TMessageBoxWatcher&) = delete;
    // Waits for the watcher to finish; true when a box was seen and closed.
    bool Wait();
    const std::wstring& Text() const { return FText; }
    // A visible dialog (class #32770) of this process, whatever its caption; null when none.
    static HWND OwnDialog();

  private:
    static DWORD WINAPI Run(void* self);
    std::wstring FCaption;
    DWORD FTimeout;
    WPARAM FAnswer;
    std::wstring FText;
    bool FSeen = false;
    TUniqueHandleH FThread;
};

// Starts a program and waits for it, answering messages meanwhile; gives its exit code, or -1 when
// it did not start or timed out (it is then terminated). 'environment' lines NAME=VALUE are added
// to ours. They do not change the child's code page under Wine, which follows the Unix locale Wine
// was started with: a test needing another code page is a separate program that ctest runs
// with VESMO_LANG (see the wrapper), and it checks GetACP() first.
int RunProcess(const std::wstring& commandLine, const std::vector<std::wstring>& environment = {},
               DWORD timeoutMs = 30000);
// Same, without waiting: the process handle.
TUniqueHandleH StartProcess(const std::wstring& commandLine,
                            const std::vector<std::wstring>& environment = {});
// Ends a started program that is still running when the object goes, so that a failing check
// does not leave it behind for the tests after this one.
class TEndOnExit {
  public:
    explicit TEndOnExit(HANDLE process) : FProcess(process) {}
    ~TEndOnExit() {
        if (::WaitForSingleObject(FProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(FProcess, 1);
    }
    TEndOnExit(const TEndOnExit&) = delete;
    TEndOnExit& operator=(const TEndOnExit&) = delete;

  private:
    HANDLE FProcess;
};

// The folder of the running test program, with a trailing backslash.
std::wstring TestProgramFolder();
// The folder where tests leave files for a person (screenshots); created when missing.
std::wstring TestOutputDir();
// A window's client area as it paints it (through WM_PRINTCLIENT), for reading pixels; works
// for hidden windows too. From the screen instead, the child windows over it are in the image
// too (the window must be shown and on top).
class TClientImage {
  public:
    explicit TClientImage(HWND window, bool fromScreen = false);
    ~TClientImage();
    TClientImage(const TClientImage&) = delete;
    TClientImage& operator=(const TClientImage&) = delete;
    COLORREF Pixel(int x, int y) const { return ::GetPixel(FDC, x, y); }
    // The leftmost and rightmost columns inside 'rect' holding a pixel dark enough to be
    // text; {-1, -1} when there is none.
    std::pair<int, int> InkColumns(const RECT& rect) const;

  private:
    TGdiObject FBitmap;
    HDC FDC = nullptr;
    HGDIOBJ FOld = nullptr;
};

// Saves the window (or the whole screen for nullptr) as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::wstring& bmpPath);
