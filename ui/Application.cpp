/*
 * Runs the program's user-interface thread. Run and RunUntil take messages with PeekMessageW and
 * pass each through PreTranslate before translating and dispatching it; PreTranslate tries action
 * shortcuts, then the form's own key preview, then dialog keys. Whenever the queue is empty they
 * call Idle. Idle runs the idle handlers, arms a thread timer for the after-idle handlers and
 * updates every registered action list. Exceptions from handlers, shortcuts and updates are caught
 * at each of these edges and go to ShowException, so one failure ends only its own step.
 */
#include "Application.h"

#include "Actions.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Form.h"

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <utility>

// A function-local static: it is created on the first call, and every later caller gets the same
// object.
TApplication& Application() {
    static TApplication application;
    return application;
}

TApplication::TApplication() {
    wchar_t path[MAX_PATH + 1] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring name = path;
    // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so a bare name
    // is kept whole; C:\Apps\tool.exe leaves tool.exe here and tool after the next step.
    name = name.substr(name.find_last_of(L"\\/:") + 1);
    // Without a dot, find_last_of gives npos and the whole name stays the title.
    FTitle = name.substr(0, name.find_last_of(L'.'));
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{
        sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_DATE_CLASSES |
                              ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

int TApplication::Run() {
    FRunning = true;
    if (FMainForm && FShowMainForm)
        FMainForm->Show();
    MSG message{};
    int code = 0;
    // If Terminate was called before Run, FTerminated is already set, so the loop is skipped and
    // Run gives 0.
    while (!FTerminated) {
        // WaitMessage sleeps only when every idle handler said done; otherwise the loop peeks
        // again at once, so a busy handler keeps being called.
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // WM_QUIT is never dispatched: its wParam, the code given to PostQuitMessage,
                // becomes Run's result.
                code = static_cast<int>(message.wParam);
                break;
            }
            HandleOne(message);
        } else if (Idle()) {
            ::WaitMessage();
        }
    }
    FRunning = false;
    return code;
}

int TApplication::RunMainForm(const std::function<std::unique_ptr<TForm>()>& make) {
    try {
        std::unique_ptr<TForm> form = make();
        // The form is the main form before Create, so code run during its creation already sees
        // it; it is cleared after Run because the form is destroyed at the end of this block.
        SetMainForm(form.get());
        form->Create();
        int code = Run();
        SetMainForm(nullptr);
        return code;
    } catch (...) {
        // The form is gone by now; the error box must not take it as its owner.
        SetMainForm(nullptr);
        ShowException(std::current_exception());
        return 1;
    }
}

void TApplication::Terminate() {
    FTerminated = true;
    // Outside the loop there is nothing to post to; the flag alone stops a later Run.
    if (FRunning)
        ::PostQuitMessage(0);
}

bool TApplication::HandleOne(MSG& message) {
    if (!PreTranslate(message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

void TApplication::ProcessMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again rather than swallowed, so the enclosing Run loop still sees it
        // and ends.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        HandleOne(message);
    }
}

bool TApplication::RunUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        ProcessMessages();
        if (done())
            return true;
        bool allDone = Idle();
        // done is checked again after the idle pass, since either the messages or the idle work
        // may be what finishes the wait.
        if (done())
            return true;
        // Unsigned subtraction survives the tick counter's wrap: a start of 0xFFFFFF00 and a
        // current count of 0x10 give 0x110, which is 272 ms.
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        // Waits at most 10 ms for input, and only when the idle work is finished.
        if (allDone)
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

int TApplication::AddIdleHandler(TIdleHandler handler) {
    // All three kinds of handler draw ids from one counter, so RemoveIdleHandler can search both
    // lists by the id alone.
    FIdleHandlers.push_back({FNextIdleId, std::move(handler), false});
    return FNextIdleId++;
}

int TApplication::AddOneShotIdleHandler(std::function<void()> handler) {
    // The wrapper never touches done, so a one-shot handler never asks to be called again.
    FIdleHandlers.push_back(
        {FNextIdleId, [handler = std::move(handler)](bool&) { handler(); }, true});
    return FNextIdleId++;
}

int TApplication::AddAfterIdleHandler(std::function<void()> handler) {
    FAfterIdle.emplace_back(FNextIdleId, std::move(handler));
    return FNextIdleId++;
}

void TApplication::RemoveIdleHandler(int id) {
    std::erase_if(FIdleHandlers, [id](const TIdleEntry& e) { return e.Id == id; });
    std::erase_if(FAfterIdle, [id](const auto& entry) { return entry.first == id; });
}

// A thread timer a moment after an idle pass: by then the loop has waited for input, which is
// when some systems first count the program as ready (waiting in the idle pass is not enough).
void CALLBACK TApplication::AfterIdleTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    TApplication& application = Application();
    // Only a tick of the current timer runs the handlers; any other timer id passed here is
    // ignored.
    if (timer == application.FAfterIdleTimer)
        application.RunAfterIdle();
}

// Thread timers repeat until they are killed, so the timer is killed first and FAfterIdleTimer
// goes back to 0, letting the next Idle arm a new one.
void TApplication::RunAfterIdle() {
    ::KillTimer(nullptr, FAfterIdleTimer);
    FAfterIdleTimer = 0;
    // The list is moved out before any handler runs, so a handler added meanwhile waits for a
    // later timer; the clear puts the moved-from vector in a known empty state.
    auto handlers = std::move(FAfterIdle);
    FAfterIdle.clear();
    for (auto& [id, handler] : handlers) {
        try {
            handler();
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
}

bool TApplication::Idle() {
    bool allDone = true;
    // A handler may add or remove handlers: work on a copy of the ids.
    std::vector<int> ids;
    for (const auto& entry : FIdleHandlers)
        ids.push_back(entry.Id);
    for (int id : ids) {
        auto it = std::find_if(FIdleHandlers.begin(), FIdleHandlers.end(),
                               [id](const TIdleEntry& e) { return e.Id == id; });
        if (it == FIdleHandlers.end())
            continue;
        // The handler is copied and a one-shot entry is erased before the call, so the callable
        // being run is not destroyed by the erase, and a one-shot handler that throws does not run
        // again.
        TIdleHandler handler = it->Handler;
        if (it->OneShot)
            FIdleHandlers.erase(it);
        // done starts true, so a handler that never sets it counts as finished.
        bool done = true;
        try {
            handler(done);
        } catch (...) {
            ShowException(std::current_exception());
        }
        allDone = allDone && done;
    }
    // The timer is armed once per batch; after-idle handlers added before it fires share it.
    if (!FAfterIdle.empty() && !FAfterIdleTimer)
        FAfterIdleTimer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &AfterIdleTimer);
    // The lists are copied like the ids because UpdateActions may unregister lists; a list that
    // has already been unregistered is skipped.
    std::vector<TActionList*> lists = FActionLists;
    for (TActionList* list : lists) {
        if (std::find(FActionLists.begin(), FActionLists.end(), list) == FActionLists.end())
            continue;
        try {
            list->UpdateActions();
        } catch (...) {
            ShowException(std::current_exception());
        }
    }
    return allDone;
}

void TApplication::ShowException(std::exception_ptr error) {
    // The flag is set only around the built-in box below; a handler set with SetExceptionHandler
    // runs without this guard.
    if (FErrorBoxOpen)
        return;
    if (FExceptionHandler) {
        FExceptionHandler(error);
        return;
    }
    FErrorBoxOpen = true;
    if (IsNotice(error))
        MessageDlg(ExceptionMessage(error), MB_OK | MB_ICONINFORMATION);
    else
        ShowErrorBox(ExceptionMessage(error));
    FErrorBoxOpen = false;
}

void TApplication::ShowExceptionLater(std::exception_ptr error) {
    // Only one error waits at a time, and none is queued while a box is open.
    if (FPendingError || FErrorBoxOpen)
        return;
    FPendingError = error;
    // The exchange clears the pending error before the box opens, so after the box closes a new
    // error can be queued again.
    AddOneShotIdleHandler([this] { ShowException(std::exchange(FPendingError, nullptr)); });
}

void TApplication::RegisterActionList(TActionList* list) {
    FActionLists.push_back(list);
}

void TApplication::UnregisterActionList(TActionList* list) {
    std::erase(FActionLists, list);
}

bool TApplication::PreTranslate(MSG& message) {
    if (!message.hwnd)
        return false;
    // Shortcuts and dialog keys are judged by the top-level window that holds the message's
    // window.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        TShortCut shortCut = ShortCutFromKey(static_cast<WORD>(message.wParam));
        for (TActionList* list : std::vector<TActionList*>(FActionLists)) {
            // Only lists owned by this root window take the key, and none of them while the root
            // is disabled.
            if (list->OwnerWindow() != root || !::IsWindowEnabled(root))
                continue;
            // The loop is an edge too: an action's error ends only that action.
            try {
                if (list->HandleShortCut(shortCut))
                    return true;
            } catch (...) {
                ShowException(std::current_exception());
                // A failing action still counts as handling the key, so the key is not passed on
                // to the control.
                return true;
            }
        }
    }
    // Tab and arrow keys between controls, as in a dialog; the form has the first look.
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST)
        return false;
    auto* form = dynamic_cast<TForm*>(TWindow::FromHandle(root));
    if (!form)
        return false;
    try {
        if (form->PreviewDialogKey(message))
            return true;
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
    // Last, IsDialogMessageW handles Tab, arrows and access keys, and turns Enter and Esc into the
    // commands that HandleDialogButtons answers.
    return ::IsDialogMessageW(root, &message) != FALSE;
}
