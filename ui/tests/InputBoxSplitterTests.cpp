// The one-line input box and the splitter.
#include "Application.h"
#include "Button.h"
#include "Form.h"
#include "InputBox.h"
#include "InputSupport.h"
#include "Splitter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records what AnswerBox read from the box before acting on it. OwnerEnabled starts true, so it
// reads false only when the owner really was disabled while the box was open.
struct TBoxSeen {
    std::wstring Caption, Prompt, Text;
    bool OwnerEnabled = true;
};

// At the box's first idle moment: note what it shows, then let `act` answer it.
void AnswerBox(TBoxSeen& seen, HWND owner, std::function<void(HWND box, HWND edit)> act) {
    // AnswerBox must be called before InputBox, because InputBox does not return until the box
    // closes, and the handler then runs from inside the box's own loop. The owner and act are
    // captured by value so they outlive this call, while seen is a reference the test keeps alive.
    Application().AddOneShotIdleHandler([&seen, owner, act] {
        // The box is found by its window class, so only one box may be open at a time.
        HWND box = ::FindWindowW(L"TInputBox", nullptr);
        ASSERT_NE(box, nullptr);
        HWND edit = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
        HWND label = ::FindWindowExW(box, nullptr, L"Static", nullptr);
        ASSERT_NE(edit, nullptr);
        seen.Caption = TWindow::FromHandle(box)->Text();
        seen.Text = TWindow::FromHandle(edit)->Text();
        seen.Prompt = TWindow::FromHandle(label)->Text();
        // A null owner counts as not enabled.
        seen.OwnerEnabled = owner && ::IsWindowEnabled(owner);
        act(box, edit);
    });
}

class InputBoxTest : public ::testing::Test {
  protected:
    // The test is skipped rather than failed when the desktop will not make the owner active,
    // because the checks below are about activation and keyboard focus returning to it.
    void SetUp() override {
        Owner.Create();
        Owner.Show();
        ::SetActiveWindow(Owner.Handle());
        if (::GetActiveWindow() != Owner.Handle())
            GTEST_SKIP() << "the owner window was not activated on this display";
    }
    TForm Owner{{.Caption = L"持ち主"}};
    TBoxSeen Seen;
};

TEST_F(InputBoxTest, EnterGivesTheTypedTextWithTheOwnerDisabledMeanwhile) {
    AnswerBox(Seen, Owner.Handle(), [](HWND box, HWND edit) {
        SaveScreenshot(box, TestOutputDir() + L"\\input-box.bmp");
        TypeText(L"新規", edit); // replaces the initial text, which was all selected
        ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    });
    // This blocks until the key posted by the handler closes the box, and the answer it returns is
    // the edit's text at that moment.
    std::optional<std::wstring> result =
        InputBox({.Caption = L"新しいフォルダの作成", .Prompt = L"フォルダ名", .Text = L"初期"});
    EXPECT_EQ(Seen.Caption, L"新しいフォルダの作成");
    EXPECT_EQ(Seen.Prompt, L"フォルダ名");
    EXPECT_EQ(Seen.Text, L"初期");
    EXPECT_FALSE(Seen.OwnerEnabled);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, L"新規");
    EXPECT_TRUE(Owner.Enabled());
    EXPECT_EQ(::FindWindowW(L"TInputBox", nullptr), nullptr);
}

TEST_F(InputBoxTest, EscCloseBoxAndCancelButtonGiveNothing) {
    // Each way of cancelling is posted rather than sent, so the box handles it in its own loop
    // after the idle handler has returned.
    const std::function<void(HWND, HWND)> cancels[] = {
        [](HWND, HWND edit) { ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0); },
        [](HWND box, HWND) { ::PostMessageW(box, WM_CLOSE, 0, 0); },
        [](HWND box, HWND) {
            HWND button = ::FindWindowExW(box, nullptr, L"Button", L"キャンセル");
            ASSERT_NE(button, nullptr);
            ::PostMessageW(button, BM_CLICK, 0, 0);
        },
    };
    // A fresh handler is added before each InputBox call, so each box in turn gets answered.
    for (const auto& cancel : cancels) {
        AnswerBox(Seen, Owner.Handle(), [&cancel](HWND box, HWND edit) {
            TypeText(L"x", edit);
            cancel(box, edit);
        });
        // The typed "x" is thrown away, because every cancel path yields an empty optional.
        EXPECT_FALSE(InputBox({.Caption = L"c", .Prompt = L"p"}));
        EXPECT_TRUE(Owner.Enabled());
    }
    // OK by its button, with an empty text: an empty answer, not a cancel.
    AnswerBox(Seen, Owner.Handle(), [](HWND box, HWND) {
        ::PostMessageW(::FindWindowExW(box, nullptr, L"Button", L"OK"), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(InputBox({.Caption = L"c", .Prompt = L"p"}), std::optional<std::wstring>(L""));
}

// As a modal dialog ends: the owner is on again before the box goes (else the activation goes to
// another program), and its control that had the keyboard has it again.
TEST_F(InputBoxTest, OwnerIsOnBeforeTheBoxGoesAndHasTheKeyboardBack) {
    TButton control(Owner, {.Caption = L"持ち主のボタン"});
    ::SetFocus(control.Handle());
    ASSERT_EQ(::GetFocus(), control.Handle());
    // The hook procedure is a captureless lambda turned into a function pointer, so everything it
    // reads has to be static.
    static HWND owner;
    static int destroyed, ownerOn;
    owner = Owner.Handle();
    destroyed = ownerOn = 0;
    // A WH_CALLWNDPROC hook on this thread sees each sent message before its window does. So at
    // the box's WM_DESTROY it can record whether the owner had already been enabled again.
    HHOOK hook = ::SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
            // Sixteen characters hold "TInputBox" and its null, and any longer class name is cut
            // short and fails the comparison.
            wchar_t name[16] = L"";
            if (code == HC_ACTION && message->message == WM_DESTROY &&
                ::GetClassNameW(message->hwnd, name, 16) && std::wstring(name) == L"TInputBox") {
                ++destroyed;
                ownerOn += ::IsWindowEnabled(owner) != FALSE;
            }
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, ::GetCurrentThreadId());
    // Both ways out are checked: Escape cancels and Return accepts. Each must leave the owner
    // active with its button holding the keyboard again.
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        AnswerBox(Seen, Owner.Handle(),
                  [key](HWND, HWND edit) { ::PostMessageW(edit, WM_KEYDOWN, key, 0); });
        InputBox({.Caption = L"c", .Prompt = L"p"});
        // This handles the activation and focus messages still queued after the box closed, before
        // they are checked.
        Application().ProcessMessages();
        EXPECT_EQ(::GetActiveWindow(), Owner.Handle()) << "key " << key;
        EXPECT_EQ(::GetFocus(), control.Handle()) << "key " << key;
    }
    ::UnhookWindowsHookEx(hook);
    // There must be one WM_DESTROY per box, and the owner must have been enabled at each of them.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(ownerOn, 2);
}

// Puts a splitter at y 200 across the 300-wide client, limited to the range 50 to 300, and Moves
// records every position that OnMoved reports.
class TSplitForm : public TForm {
  public:
    TSplitForm() : TForm({.Caption = L"分割", .ClientWidth = 300, .ClientHeight = 400}) {}
    std::unique_ptr<TSplitter> Splitter;
    std::vector<int> Moves;

  protected:
    void CreateControls() override {
        Splitter = std::make_unique<TSplitter>(
            *this, TSplitter::TArgs{
                       .Top = 200,
                       .Width = 300,
                       .MinPosition = [] { return 50; },
                       .MaxPosition = [] { return 300; },
                       .OnMoved = [this](TSplitter&, int position) { Moves.push_back(position); }});
    }
};

TEST(Splitter, DraggingMovesTheBarWithinItsLimits) {
    TSplitForm form;
    form.Create();
    form.Show();
    HWND bar = form.Splitter->Handle();
    EXPECT_EQ(form.Splitter->Position(), 200);
    MouseMoveTo(bar, 10, 1); // no drag without the button
    // The bar is taken 1 pixel below its top, so moving to y 31 drags it by 30, from 200 to 230.
    MouseDownAt(bar, 10, 1);
    MouseMoveTo(bar, 10, 31, MK_LBUTTON);
    EXPECT_EQ(form.Splitter->Position(), 230);
    // Coordinates follow the bar: 2 above its new top is 32 pixels up from where it was taken.
    MouseMoveTo(bar, 10, -31, MK_LBUTTON);
    EXPECT_EQ(form.Splitter->Position(), 198);
    // From 198, a move to 500 asks for far more than MaxPosition allows, so the bar stops at 300.
    MouseMoveTo(bar, 10, 500, MK_LBUTTON);
    EXPECT_EQ(form.Splitter->Position(), 300);
    MouseMoveTo(bar, 10, 500, MK_LBUTTON); // clamped: no move, no event
    MouseUpAt(bar, 10, 500);
    // Once the button is released, moving the mouse no longer drags the bar.
    MouseMoveTo(bar, 10, -100);
    EXPECT_EQ(form.Splitter->Position(), 300);
    // SetPosition also clamps, here 0 up to MinPosition's 50, and it also raises OnMoved, which
    // supplies the last entry in Moves.
    form.Splitter->SetPosition(0);
    EXPECT_EQ(form.Splitter->Position(), 50);
    EXPECT_EQ(form.Moves, (std::vector<int>{230, 198, 300, 50}));
}

} // namespace
