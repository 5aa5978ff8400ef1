/*
 * Exercises the window layer: TControl and TForm subclasses get their own messages and their
 * children's notifications, exceptions thrown in handlers are caught at the window procedure and
 * reported, forms take a fixed shape and manage keyboard focus, and Application runs idle
 * handlers, updates actions and dispatches their shortcuts. Test forms record what happens in
 * public vectors and counters, and where a test holds a TCatchErrors, error texts are read from
 * its Messages. Each test creates its own form, so no window carries over between tests.
 */
#include "Actions.h"
#include "Application.h"
#include "CatchErrors.h"
#include "Errors.h"
#include "Form.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

// A private message both test windows turn into a thrown EVesmoError; WM_APP and above is the
// range kept for an application's own messages.
const UINT WM_THROW = WM_APP + 1;

class TButton : public TControl {
  public:
    TButton(HWND parent, const wchar_t* caption) {
        TCreateParams params;
        params.Caption = caption;
        params.Style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        params.Left = 10, params.Top = 10, params.Width = 80, params.Height = 24;
        params.Parent = parent;
        // For a child window the menu field carries the control id, which WM_COMMAND from the
        // button reports to its parent.
        params.Menu = NextId();
        CreateSubclassed(WC_BUTTONW, params);
    }
    int Clicks = 0;
    std::vector<std::wstring> TextsSet;

  protected:
    // Claims only BN_CLICKED; returning false leaves every other notification to default handling.
    bool HandleCommand(WORD code, WORD) override {
        if (code != BN_CLICKED)
            return false;
        ++Clicks;
        return true;
    }
    // Records each WM_SETTEXT before passing it on, so a test can see that SetText went through
    // the subclass.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT)
            TextsSet.push_back(reinterpret_cast<const wchar_t*>(lParam));
        if (message == WM_THROW)
            throw EVesmoError(L"ボタンの失敗");
        return TControl::WndProc(message, wParam, lParam);
    }
};

class TTestForm : public TForm {
  public:
    // The positional defaults give the caption and the 300 by 200 client size that MainWindowShape
    // checks; the booleans follow TArgs's field order.
    explicit TTestForm(TArgs args = {L"テスト", 300, 200, true, true, false, true}) : TForm(args) {}
    std::unique_ptr<TButton> Button;
    std::vector<std::wstring> Events;
    std::vector<std::wstring> Dropped;

  protected:
    // The button is made on the form's handle during Create, so it exists as soon as Create
    // returns.
    void CreateControls() override { Button = std::make_unique<TButton>(Handle(), L"押す"); }
    void FormCreate() override { Events.push_back(L"create"); }
    void FormDestroy() override { Events.push_back(L"destroy"); }
    void WMDropFiles(const std::vector<std::wstring>& paths) override { Dropped = paths; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_THROW)
            throw EVesmoError(L"ハンドラの失敗");
        return TForm::WndProc(message, wParam, lParam);
    }
};

// BM_CLICK makes the button send BN_CLICKED to the form; the form is expected to hand it back to
// TButton::HandleCommand, counting one click.
TEST(Window, ChildNotificationsGoBackToTheChildObject) {
    TTestForm form;
    form.Create();
    ::SendMessageW(form.Button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Button->Clicks, 1);
    EXPECT_EQ(TWindow::FromHandle(form.Button->Handle()), form.Button.get());
    EXPECT_EQ(TWindow::FromHandle(form.Handle()), &form);
    // The subclassed control sees its own messages, and still behaves as a button.
    form.Button->SetText(L"新しい");
    EXPECT_EQ(form.Button->TextsSet, std::vector<std::wstring>{L"新しい"});
    EXPECT_EQ(form.Button->Text(), L"新しい");
}

TEST(Window, ExceptionInAHandlerIsCaughtAtTheWindowProcedureAndTheProgramGoesOn) {
    TCatchErrors errors;
    TTestForm form;
    form.Create();
    // A window whose handler threw still answers SendMessage with 0; the error is caught at the
    // window procedure and its text recorded, and a later click still works.
    EXPECT_EQ(::SendMessageW(form.Handle(), WM_THROW, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(form.Button->Handle(), WM_THROW, 0, 0), 0);
    EXPECT_EQ(errors.Messages, (std::vector<std::wstring>{L"ハンドラの失敗", L"ボタンの失敗"}));
    ::SendMessageW(form.Button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Button->Clicks, 1);
}

TEST(Window, UncaughtErrorShowsTheStandardErrorBox) {
    TTestForm form;
    form.Create();
    form.Show();
    // With no TCatchErrors the error goes to a box titled with the application's title; the
    // message is posted, so it is thrown from inside the message loop.
    TMessageBoxWatcher watcher(Application().Title());
    ::PostMessageW(form.Handle(), WM_THROW, 0, 0);
    // Runs the loop until the watcher sees the box's text or 10000 ms pass.
    Application().RunUntil([&] { return !watcher.Text().empty(); }, 10000);
    ASSERT_TRUE(watcher.Wait());
    EXPECT_EQ(watcher.Text(), L"ハンドラの失敗");
    EXPECT_TRUE(::IsWindow(form.Handle()));
}

namespace {

// Fails in every paint and every change notification, as a broken handler would.
class TFailingForm : public TForm {
  public:
    TFailingForm() : TForm(TArgs{.Caption = L"失敗"}) {}
    int Failures = 0;

  protected:
    // Throws on every WM_PAINT and every EN_CHANGE notification, numbering the failures in the
    // text so the test can tell which one is shown.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT || (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)) {
            ++Failures;
            throw EVesmoError(Format(L"失敗 %d", Failures));
        }
        return TForm::WndProc(message, wParam, lParam);
    }
};

} // namespace

TEST(Window, ErrorsWhilePaintingOrInAChangeShowOneBoxAtTheNextIdle) {
    TCatchErrors errors;
    TFailingForm form;
    form.Create();
    for (int i = 0; i < 3; ++i) {
        ::SendMessageW(form.Handle(), WM_PAINT, 0, 0);
        ::SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(1, EN_CHANGE), 0);
    }
    // Six failures in three rounds, yet no message during painting or a change; the first idle
    // shows only "失敗 1" and the second shows nothing more, so the later failures are not shown.
    EXPECT_EQ(6, form.Failures);
    EXPECT_TRUE(errors.Messages.empty()) << "no box inside painting or a change";
    Application().Idle();
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{L"失敗 1"});
    Application().Idle();
    EXPECT_EQ(1u, errors.Messages.size());
}

TEST(Form, MainWindowShape) {
    TTestForm form;
    form.Create();
    wchar_t className[64] = L"";
    ::GetClassNameW(form.Handle(), className, 64);
    EXPECT_STREQ(className, L"TMainForm");
    EXPECT_EQ(form.Text(), L"テスト");
    RECT client = form.ClientRect();
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    RECT window{};
    ::GetWindowRect(form.Handle(), &window);
    // Centred on the screen within one pixel, allowing for halving in integers.
    EXPECT_NEAR((window.left + window.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((window.top + window.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    LONG style = ::GetWindowLongW(form.Handle(), GWL_STYLE);
    // A fixed-size frame: no sizing border and no maximize box, but a minimize box.
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    // WS_EX_ACCEPTFILES lets the window receive WM_DROPFILES, which reaches WMDropFiles.
    EXPECT_TRUE(::GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // The font is read from the child button, so the test covers the font a form's controls are
    // given.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(form.Button->Handle(), WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    ASSERT_TRUE(::GetObjectW(font, sizeof(logFont), &logFont));
    EXPECT_STREQ(logFont.lfFaceName, L"Tahoma");
    EXPECT_EQ(logFont.lfHeight, -11);
}

TEST(Form, ActivationGivesTheKeyboardToTheFirstTabStopThenBackToTheLastFocus) {
    TTestForm form;
    form.Create();
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 100,
                                  20, form.Handle(), nullptr, nullptr, nullptr);
    form.Show();
    if (::GetActiveWindow() != form.Handle())
        GTEST_SKIP() << "the window was not activated on this display";
    // With no focus chosen, showing the form gives the keyboard to the first WS_TABSTOP child, the
    // edit; the button has no WS_TABSTOP.
    EXPECT_EQ(::GetFocus(), edit);
    ::SendMessageW(form.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    ::SetFocus(nullptr);
    ::SendMessageW(form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    // Reactivation after focus was cleared gives the keyboard back to the edit that last had it.
    EXPECT_EQ(::GetFocus(), edit);
}

// Work that switches the focused control off gives the keyboard back when it ends: to that
// control, else to the next one that can take it; a control the user moved to keeps it.
TEST(Form, KeyboardComesBackAfterWorkThatSwitchedTheFocusedControlOff) {
    enum TAfter { aOnAgain, aStillOff, aGone, aUserMoved };
    struct {
        const char* Case;
        TAfter After;
        int Expected; // index of the edit with the keyboard afterwards
    } cases[] = {{"on again", aOnAgain, 1},
                 {"still off", aStillOff, 2},
                 {"gone", aGone, 0},
                 {"user moved", aUserMoved, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TTestForm form;
        form.Create();
        HWND edits[3];
        for (int i = 0; i < 3; ++i)
            edits[i] =
                ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                                  50 + 30 * i, 100, 20, form.Handle(), nullptr, nullptr, nullptr);
        form.Show();
        ::SetForegroundWindow(form.Handle());
        if (::GetActiveWindow() != form.Handle())
            GTEST_SKIP() << "the window was not activated on this display";
        ::SetFocus(edits[1]);
        ASSERT_EQ(::GetFocus(), edits[1]);
        {
            // The keeper's lifetime is the work: everything in this block runs while it exists,
            // and the focus is checked after it is destroyed.
            TFocusKeeper keeper(form);
            for (HWND edit : edits)
                ::EnableWindow(edit, FALSE);
            // Every edit is switched off, then each is switched on again except edits[1] in the
            // still-off and gone cases; still off expects edits[2], gone expects edits[0].
            for (HWND edit : edits)
                if (edit != edits[1] || c.After == aOnAgain || c.After == aUserMoved)
                    ::EnableWindow(edit, TRUE);
            if (c.After == aGone)
                ::DestroyWindow(edits[1]);
            // A focus change made during the work counts as the user's choice and is kept.
            if (c.After == aUserMoved)
                ::SetFocus(edits[0]);
        }
        EXPECT_EQ(::GetFocus(), edits[c.Expected]);
        // Each case closes its form, so the next case starts with a new window and new edits.
        form.Close();
    }
}

// FormCreate and FormDestroy each run once; after Close the handle is null and Closed is true.
TEST(Form, CreateAndDestroyHooksRunOnce) {
    TTestForm form;
    form.Create();
    EXPECT_EQ(form.Events, std::vector<std::wstring>{L"create"});
    form.Close();
    EXPECT_TRUE(form.Closed());
    EXPECT_FALSE(form.Handle());
    EXPECT_EQ(form.Events, (std::vector<std::wstring>{L"create", L"destroy"}));
}

TEST(Form, DropReadsEveryPathWholeInOrderAndReleasesTheDrop) {
    TTestForm form;
    form.Create();
    // 3 + 150 + 1 + 200 + 4 = 358 characters, longer than MAX_PATH's 260, checks that each path is
    // read whole rather than cut at a fixed buffer.
    std::wstring longPath =
        L"C:\\" + std::wstring(150, L'長') + L"\\" + std::wstring(200, L'x') + L".txt";
    std::vector<std::wstring> paths{L"C:\\b.txt", longPath, L"C:\\a.txt"};
    HGLOBAL drop = MakeDrop(paths);
    ::SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(form.Dropped, paths);
    // DragFinish freed the block.
    EXPECT_EQ(::GlobalFlags(drop), GMEM_INVALID_HANDLE);
}

TEST(Application, IdleHandlersRunInOrderOneShotOnceAndAgainWhenNotDone) {
    std::vector<std::wstring> calls;
    int again = 0;
    // First Idle runs every, once and busy (again 1, not done) and returns false; the second runs
    // every and busy (again 2), false; the third reaches again 3, done, true. With both removed
    // the fourth adds nothing, giving every, once, every, every.
    int every = Application().AddIdleHandler([&](bool&) { calls.push_back(L"every"); });
    Application().AddOneShotIdleHandler([&] { calls.push_back(L"once"); });
    int busy = Application().AddIdleHandler([&](bool& done) { done = ++again >= 3; });
    EXPECT_FALSE(Application().Idle());
    EXPECT_FALSE(Application().Idle());
    EXPECT_TRUE(Application().Idle());
    Application().RemoveIdleHandler(every);
    Application().RemoveIdleHandler(busy);
    Application().Idle();
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"every", L"once", L"every", L"every"}));
}

TEST(Application, ActionsAreUpdatedWhenIdleAndGroupsCheckLikeRadioItems) {
    TTestForm form;
    form.Create();
    TActionList actions(form.Handle());
    bool allow = false;
    std::vector<INT_PTR> executed;
    auto execute = [&](TAction& sender) { executed.push_back(sender.Tag()); };
    TAction& copy = actions.Add(
        {.Caption = L"コピー", .Tag = 1, .OnExecute = execute, .OnUpdate = [&](TAction& a) {
             a.SetEnabled(allow);
         }});
    TAction& names = actions.Add(
        {.Checked = true, .AutoCheck = true, .GroupIndex = 1, .Tag = 2, .OnExecute = execute});
    TAction& lines =
        actions.Add({.AutoCheck = true, .GroupIndex = 1, .Tag = 3, .OnExecute = execute});
    int changes = 0;
    copy.Subscribe([&] { ++changes; });
    Application().Idle();
    EXPECT_FALSE(copy.Enabled());
    EXPECT_FALSE(copy.Execute());
    allow = true;
    Application().Idle();
    EXPECT_TRUE(copy.Enabled());
    // The two idle updates are expected to give two change notifications.
    EXPECT_EQ(changes, 2);
    // Executing Lines checks it and unchecks Names in group 1; executed records Tags 3 then 1, as
    // the first Execute of copy was refused.
    EXPECT_TRUE(lines.Execute());
    EXPECT_TRUE(lines.Checked());
    EXPECT_FALSE(names.Checked());
    EXPECT_TRUE(copy.Execute());
    EXPECT_EQ(executed, (std::vector<INT_PTR>{3, 1}));
}

// Holds Ctrl down in this thread's keyboard state for the lifetime of the object.
struct TCtrlDown {
    // The whole state is saved so the destructor can restore it and Ctrl does not stay down for
    // later tests.
    BYTE Saved[256];
    TCtrlDown() {
        ::GetKeyboardState(Saved);
        BYTE state[256];
        std::copy(std::begin(Saved), std::end(Saved), state);
        // 0x80 is the high bit that marks a key as down; both the generic and the left Ctrl
        // entries are set.
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        ::SetKeyboardState(state);
    }
    ~TCtrlDown() { ::SetKeyboardState(Saved); }
};

TEST(Application, ActionShortcutIsHandledBeforeTheFocusedControl) {
    TTestForm form;
    form.Create();
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 50, 100, 20,
                                  form.Handle(), nullptr, nullptr, nullptr);
    form.Show();
    ::SetFocus(edit);
    TActionList actions(form.Handle());
    int runs = 0;
    bool enabled = true;
    actions.Add({.ShortCut = CtrlKey('K'),
                 .OnExecute = [&](TAction&) { ++runs; },
                 .OnUpdate = [&](TAction& a) { a.SetEnabled(enabled); }});
    // Posted, not sent, so WM_KEYDOWN goes through the application's loop, where the shortcut is
    // expected to be matched before the edit sees the key; lParam 1 is a repeat count of one.
    TCtrlDown ctrl;
    ::PostMessageW(edit, WM_KEYDOWN, 'K', 1);
    Application().ProcessMessages();
    EXPECT_EQ(runs, 1);
    // A disabled action leaves the key to the control; the key without Ctrl is not the shortcut.
    enabled = false;
    ::PostMessageW(edit, WM_KEYDOWN, 'K', 1);
    Application().ProcessMessages();
    EXPECT_EQ(runs, 1);
}

TEST(Application, ErrorOfAShortcutsActionIsShownAndTheLoopGoesOn) {
    TCatchErrors errors;
    TTestForm form;
    form.Create();
    TActionList actions(form.Handle());
    actions.Add({.ShortCut = CtrlKey('J'),
                 .OnExecute = [](TAction&) { throw EVesmoError(L"アクションの失敗"); }});
    TCtrlDown ctrl;
    ::PostMessageW(form.Handle(), WM_KEYDOWN, 'J', 1);
    // The action throws while the loop handles its shortcut; the error is recorded and a later
    // click still works.
    Application().ProcessMessages();
    EXPECT_EQ(errors.Messages, std::vector<std::wstring>{L"アクションの失敗"});
    ::SendMessageW(form.Button->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.Button->Clicks, 1);
}

TEST(Application, RunShowsTheMainFormAndEndsWhenItCloses) {
    TTestForm form;
    form.Create();
    Application().SetMainForm(&form);
    bool wasVisible = false;
    // Runs from inside Run, after the form is shown: records that it was visible, then posts
    // WM_CLOSE to end Run.
    Application().AddOneShotIdleHandler([&] {
        wasVisible = ::IsWindowVisible(form.Handle());
        ::PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    });
    Application().Run();
    // Cleared so later tests do not find this closed form as the main form.
    Application().SetMainForm(nullptr);
    EXPECT_TRUE(wasVisible);
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(Application().Terminated());
}

} // namespace
