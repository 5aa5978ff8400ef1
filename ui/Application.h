// The application object: message loop, idle processing, action shortcuts and updates, the
// main form and the error box for exceptions that escape an event handler.
//
// Each pass of the loop: take a message; give action shortcuts of the window's form a chance
// (before the focused control sees the key), then the form's own look at the key (its tab
// controls' page keys), then dialog keys (Tab, arrows, access keys); dispatch. When the
// queue is empty: run the idle handlers (one-shot ones once), update every action, wait.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

class TForm;
class TActionList;
class TDdeServer;

class TApplication {
  public:
    // An idle handler sets `done` to false to be called again at once, without waiting for a
    // message (it stays installed either way until removed).
    using TIdleHandler = std::function<void(bool& done)>;
    using TExceptionHandler = std::function<void(std::exception_ptr)>;

    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Registers the common controls. Call once at the start of the program. COM is not started
    // here: what uses it holds a TComInit for its own lifetime (starting COM costs start-up time).
    void Initialize();

    // The caption of error boxes; the executable's name without its extension by default.
    const std::wstring& Title() const { return FTitle; }
    void SetTitle(std::wstring title) { FTitle = std::move(title); }

    // The main form, on the task bar: shown when Run starts (unless ShowMainForm is off); its
    // closing ends Run.
    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* form) { FMainForm = form; }
    // Off: Run does not show the main form (it may still be shown later by the program).
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool show) { FShowMainForm = show; }

    // Runs the message loop until Terminate or the main form closes; gives WM_QUIT's code.
    int Run();
    // A program's whole life: the form `make` gives becomes the main form, is created and runs
    // until it closes; gives Run's code. A failure on the way is shown and gives 1.
    int RunMainForm(const std::function<std::unique_ptr<TForm>()>& make);
    // Ends Run (posts WM_QUIT when the loop is running) and marks the application terminated.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Handles all waiting messages (with shortcuts), without idle processing.
    void ProcessMessages();
    // Handles messages and idle time like Run until `done` is true or the time is up; for
    // modal waits and tests. Gives `done`.
    bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs);

    // Idle handlers run in the order added. A one-shot handler runs at the next idle moment
    // and is then removed. Both give an id for RemoveIdleHandler.
    int AddIdleHandler(TIdleHandler handler);
    int AddOneShotIdleHandler(std::function<void()> handler);
    // Runs the handler once soon after the next idle moment, when the program has waited for
    // input (its window is up and answering; the system counts it ready then): for work that
    // the first sight of a window does without. The id is for RemoveIdleHandler too.
    int AddAfterIdleHandler(std::function<void()> handler);
    void RemoveIdleHandler(int id);
    // One idle pass: handlers, then action updates. True when every handler said done.
    bool Idle();

    // Shows an exception in the standard error box (its message, an OK button) or hands it to
    // the handler set here (nullptr restores the box). The program goes on afterwards. While
    // a box is open, further errors are not shown: they are mostly its own repaints failing.
    void ShowException(std::exception_ptr error);
    // For errors raised where a modal box must not open (painting, a notification sent from
    // inside another handler, a DDE callback): remembered, and shown as one box at the next
    // idle moment; later errors until then are dropped.
    void ShowExceptionLater(std::exception_ptr error);
    void SetExceptionHandler(TExceptionHandler handler) { FExceptionHandler = std::move(handler); }

    // Our DDE server, when the program started one (see DdeServer.h).
    TDdeServer* DdeServer() const { return FDdeServer; }
    void SetDdeServer(TDdeServer* server) { FDdeServer = server; }

    // Action lists register themselves for updates and shortcuts.
    void RegisterActionList(TActionList* list);
    void UnregisterActionList(TActionList* list);

    // The pre-translate step: action shortcuts of the message window's form, dialog keys.
    // True when the message was consumed.
    bool PreTranslate(MSG& message);

  private:
    bool HandleOne(MSG& message);
    static void CALLBACK AfterIdleTimer(HWND, UINT, UINT_PTR timer, DWORD);
    void RunAfterIdle();
    struct TIdleEntry {
        int Id;
        TIdleHandler Handler;
        bool OneShot;
    };
    std::wstring FTitle;
    TForm* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FRunning = false;
    bool FTerminated = false;
    int FNextIdleId = 1;
    std::vector<TIdleEntry> FIdleHandlers;
    std::vector<std::pair<int, std::function<void()>>> FAfterIdle;
    UINT_PTR FAfterIdleTimer = 0;
    std::vector<TActionList*> FActionLists;
    TExceptionHandler FExceptionHandler;
    std::exception_ptr FPendingError;
    bool FErrorBoxOpen = false;
    TDdeServer* FDdeServer = nullptr;
};

// The one application object of the program (of the thread that runs the user interface).
TApplication& Application();
