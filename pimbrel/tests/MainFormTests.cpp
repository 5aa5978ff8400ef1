// Pimbrel's window in this process: drops, and the watch over an open sheet.
#include "Application.h"
#include "FocusTable.h"
#include "Label.h"
#include "LoopInput.h"
#include "MainForm.h"
#include "SheetSupport.h"
#include "ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The form is held by pointer so each test builds it with its own arguments; TearDown destroys it
// first, then turns showing the main form back on, since ShowLinkProperties turns it off for the
// whole application.
class PimbrelForm : public testing::Test {
  protected:
    void TearDown() override {
        Form.reset();
        Application().SetShowMainForm(true);
    }
    std::unique_ptr<TMainForm> Form;
    TTempDir Dir;
};

} // namespace

TEST_F(PimbrelForm, EmptyWindowTakesTwoDroppedFilesOneHereOneInANewInstance) {
    std::wstring first = Dir.WriteFile(L"dropped first.txt", "1");
    std::wstring second = Dir.WriteFile(L"dropped second.txt", "2");
    // Passing the built program as `selfPath` makes the second drop start Pimbrel itself; by
    // default it would start this test program.
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{}, PimbrelExe());
    Form->Create();
    Form->Show();
    RECT client = Form->ClientRect();
    EXPECT_EQ(384, client.right);
    EXPECT_EQ(261, client.bottom);
    EXPECT_EQ(L"Pimbrel", Form->Text());
    ASSERT_TRUE(Form->Visible());

    // The sheet of this process may be modal on this thread: watch for it from another one.
    std::atomic<bool> formVisibleWithSheet{true}, sheetSeen{false};
    HWND form = Form->Handle();
    std::thread watcher([&] {
        DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 15000) {
            for (const TSheet& sheet : SheetsNaming(L"dropped first")) {
                // A sheet naming the first file from another process is not the one this form
                // opened.
                if (sheet.ProcessId != ::GetCurrentProcessId())
                    continue;
                // Read while the sheet is up: ShowLinkProperties hid the form before asking for
                // it, so false is expected.
                formVisibleWithSheet = ::IsWindowVisible(form) != FALSE;
                sheetSeen = true;
                ::Sleep(300);
                CloseSheet(sheet.Window);
                return;
            }
            ::Sleep(50);
        }
    });
    ::PostMessageW(form, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({first, second})), 0);

    // Messages are pumped on this thread, where a modal sheet may run, for longer than the
    // watcher's 15 s.
    bool closed = Application().RunUntil([&] { return Form->Closed(); }, 20000);
    watcher.join();
    EXPECT_TRUE(sheetSeen);
    EXPECT_FALSE(formVisibleWithSheet);
    EXPECT_TRUE(closed);

    // The second path's sheet must come from a different process, the instance StartNewInstance
    // launched.
    TSheet other = WaitForSheet(L"dropped second");
    ASSERT_TRUE(other.Window);
    EXPECT_NE(::GetCurrentProcessId(), other.ProcessId);
    TChildProcess instance(other.ProcessId);
    // That instance got only the second path; the first sheet is already gone.
    EXPECT_TRUE(SheetsNaming(L"dropped first").empty());
    CloseSheet(other.Window);
    EXPECT_TRUE(WaitForExit(instance.Handle(), 3000));
}

TEST_F(PimbrelForm, WatchEndsTheToolOnlyOnceNoSheetWindowIsLeft) {
    // The shell's window that holds a sheet shown from a thread of its own.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StubWindow32";
    ::RegisterClassW(&wc);
    auto stub = [&] {
        return ::CreateWindowExW(0, L"StubWindow32", L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    };
    // Two windows of the class PropertiesWindowOpen looks for stand in for sheets held by the
    // shell's threads; either one alone must keep the form open.
    HWND one = stub(), two = stub();
    ASSERT_TRUE(one && two);

    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{});
    Form->Create();
    Form->WatchPropertiesWindow();
    // 600 ms spans about two checks at the 250 ms interval.
    PumpFor(600);
    EXPECT_FALSE(Form->Closed());
    ::DestroyWindow(one);
    PumpFor(600);
    EXPECT_FALSE(Form->Closed()) << "ended while a sheet was still open";

    ::DestroyWindow(two);
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(PumpUntil([&] { return Form->Closed(); }, 3000));
    // Once no such window is left, the next timer tick closes the form, well within a second.
    EXPECT_LT(::GetTickCount() - start, 1000u);
}

TEST_F(PimbrelForm, EmptyWindowSaysToDropAShortcutAndEscapeClosesIt) {
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{});
    Form->Create();
    Form->Show();
    // The label exists only because the form was given no path.
    ASSERT_TRUE(Form->HintLbl);
    HWND hint = Form->HintLbl->Handle();
    EXPECT_TRUE(::IsWindowVisible(hint));
    EXPECT_EQ(Form->HintLbl->Text(),
              L"プロパティを表示するショートカットをここにドロップしてください");
    // One line, whole, in the middle.
    RECT client = Form->ClientRect(), bounds = Form->HintLbl->Bounds();
    SIZE text = CaptionSize(hint, Form->HintLbl->Text());
    EXPECT_GE(bounds.right - bounds.left, text.cx);
    EXPECT_LT(bounds.bottom - bounds.top, 2 * text.cy);
    EXPECT_GE(bounds.left, 0);
    EXPECT_LE(bounds.right, client.right);
    // CentreHint halves the spare room with integer division, so the margins may differ by one:
    // client 384, label 301 wide gives left 41 and right 42.
    EXPECT_LE(std::abs(bounds.left - (client.right - bounds.right)), 1);
    EXPECT_LE(std::abs(bounds.top - (client.bottom - bounds.bottom)), 1);

    ::SetForegroundWindow(Form->Handle());
    Application().ProcessMessages();
    // The system may refuse to activate the window; the key test then means nothing.
    if (::GetActiveWindow() != Form->Handle())
        GTEST_SKIP() << "the window was not activated on this display";
    EXPECT_EQ(::GetFocus(), Form->Handle()) << "the line takes no keyboard";
    LoopKey(VK_ESCAPE);
    EXPECT_TRUE(Form->Closed());
}

// The target is deleted after the shortcut is saved, so PropertiesTarget reports it missing and
// the shortcut's own sheet follows the warning.
TEST_F(PimbrelForm, ABrokenShortcutIsSaidSoBeforeItsOwnSheet) {
    std::wstring gone = Dir.WriteFile(L"gone.txt", "x");
    std::wstring link = Dir / L"broken.lnk";
    {
        TShellLink shortcut;
        shortcut.SetTargetPath(gone);
        ASSERT_TRUE(shortcut.Save(link, false));
    }
    ASSERT_TRUE(::DeleteFileW(gone.c_str()));
    TMessageBoxWatcher box(L"", 10000);
    // The sheet of the shortcut itself follows; it may be modal on this thread.
    std::atomic<bool> sheetSeen{false};
    std::thread watcher([&] {
        TSheet sheet = WaitForSheet(L"broken");
        sheetSeen = sheet.Window != nullptr;
        if (sheet.Window)
            CloseSheet(sheet.Window);
    });
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{link}, PimbrelExe());
    Form->Create();
    EXPECT_TRUE(box.Wait());
    // The warning must name the missing target, the path formatted into the resource string.
    EXPECT_NE(box.Text().find(gone), std::wstring::npos) << testing::PrintToString(box.Text());
    Application().RunUntil([&] { return Form->Closed(); }, 20000);
    watcher.join();
    EXPECT_TRUE(sheetSeen);
}

class PimbrelFocus : public PimbrelForm, public testing::WithParamInterface<TFocusCase> {};

// Each row of the shared focus table runs against the empty window.
TEST_P(PimbrelFocus, KeyboardStaysInTheWindow) {
    Form = std::make_unique<TMainForm>(std::vector<std::wstring>{});
    Form->Create();
    Form->Show();
    RunFocusCase(GetParam(), Form->Handle());
}

INSTANTIATE_TEST_SUITE_P(FocusTable, PimbrelFocus, testing::ValuesIn(FocusCasesOf("Pimbrel")),
                         FocusCaseName);
