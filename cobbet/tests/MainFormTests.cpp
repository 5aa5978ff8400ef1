/*
 * Tests drive the main form inside this process. A fixture builds a TMainForm around one
 * TDdeServer and the given command-line paths, can show it, and idles the application. Helpers
 * press Copy on the tool bar and read the clipboard, or hand paths over from a DDE client thread
 * while this thread's loop serves it. The tests check how command-line, dropped and handed-over
 * lists are ordered, each separator, name and contents option, failures that must leave the
 * clipboard alone, progress during a long copy, and keyboard handling. An error handler set by
 * CatchErrors lives only until TearDown.
 */
#include "Application.h"
#include "Clipboard.h"
#include "CopyText.h"
#include "Errors.h"
#include "FocusTable.h"
#include "LoopInput.h"
#include "MainForm.h"
#include "OddPaths.h"
#include "StatusTextHook.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <ddeml.h>

#include <functional>

namespace {

// The tool's form in this process, with a DDE server of the test program's name, as Cobbet.exe
// has one of its own.
class CobbetForm : public testing::Test {
  protected:
    // Showing costs Wine a moment: only tests that need a visible window ask for it.
    void Start(std::vector<std::wstring> params = {}, bool show = false) {
        // Each Start replaces the form, so one test can loop over fresh forms (as at 283 and 318).
        // Dde is kept, so Dde.Service() names the same server every time.
        Form = std::make_unique<TMainForm>(&Dde, std::move(params));
        Form->Create();
        if (show)
            Form->Show();
        // Lets the application's idle work run before a test looks at the form, as it would before
        // a user could act.
        Application().Idle();
    }
    void TearDown() override {
        // The form goes first, while the handler it may still report to is in place. The handler
        // captures this fixture, so it is cleared to keep later tests from calling into a dead
        // object.
        Form.reset();
        Application().SetExceptionHandler(nullptr);
    }
    // Errors that would reach the error box.
    void CatchErrors() {
        // Replaces the application's handler, so errors are collected in Errors instead of
        // reaching the error box; TearDown restores nullptr.
        Application().SetExceptionHandler(
            [this](std::exception_ptr e) { Errors.push_back(ExceptionMessage(e)); });
    }
    // BM_CLICK makes the button act as on a mouse click: a check box toggles, a radio button is
    // picked, and the owner gets the usual notification.
    static void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }
    // Presses Copy on the tool bar with the mouse; gives the clipboard's text afterwards.
    std::wstring Copy() {
        // Idle first, so the tool bar's button states follow the actions; a disabled button
        // ignores the click.
        Application().Idle();
        HWND bar = Form->ActionToolBar->Handle();
        RECT button = Form->ActionToolBar->ButtonRect(0);
        // The middle of button 0, the Copy button; for a rect {0,0,24,22} that is (12,11). Sent
        // rather than posted, so the click is handled before the clipboard is read.
        LPARAM at = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(bar, WM_LBUTTONUP, 0, at);
        // Read after the click, even though a successful Copy may already have closed the form.
        return GetClipboardText();
    }
    // The list as the form holds it, which tests compare to both sorted and received order.
    std::vector<std::wstring> Items() const { return Form->Sources().Items(); }

    // Declared before Form, whose constructor is given its address.
    TDdeServer Dde;
    std::unique_ptr<TMainForm> Form;
    // Filled only after CatchErrors; compared to an empty vector where no error may reach the box.
    std::vector<std::wstring> Errors;
    TTempDir Dir;
};

// A client-only DDEML instance still needs a callback; this one answers every transaction with
// null.
HDDEDATA CALLBACK NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// Runs a DDE client on a thread of its own, as the extension is another program, while this
// thread's loop lets the form serve it; gives what the client gave.
bool OnClientThread(const std::function<bool()>& client) {
    // Holds the client by reference and lives on this frame, which is why the thread must end
    // before the function returns.
    struct TJob {
        const std::function<bool()>& Client;
        bool Ok = false;
    } job{client};
    TUniqueHandleH thread(::CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* j = static_cast<TJob*>(param);
            j->Ok = j->Client();
            return 0;
        },
        &job, 0, nullptr));
    // Pumps this thread's messages until the client thread ends, for up to 20 s. The DDE server
    // answers only through this loop, so a plain blocking wait would leave the client waiting
    // until its own 10 s timeout.
    Application().RunUntil([&] { return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0; },
                           20000);
    // The client uses this frame: it must not outlive it, even when the loop timed out.
    ::WaitForSingleObject(thread.Get(), 20000);
    // Read only after the thread has ended, so there is no race on Ok.
    return job.Ok;
}

// The extension's hand-over: ANSI text in the system code page.
bool HandOver(const std::wstring& service, const std::wstring& text) {
    // An ANSI client: the service name is narrowed one wchar_t per char, which keeps only ASCII
    // names intact.
    return OnClientThread([&] {
        bool ok = false;
        DWORD instance = 0;
        ::DdeInitializeA(&instance, &NoCallback, APPCMD_CLIENTONLY, 0);
        std::string ansiService(service.begin(), service.end());
        HSZ s = ::DdeCreateStringHandleA(instance, ansiService.c_str(), CP_WINANSI);
        HSZ t = ::DdeCreateStringHandleA(instance, "DdeServerConv", CP_WINANSI);
        if (HCONV conv = ::DdeConnect(instance, s, t, nullptr)) {
            // With length -1 the first call counts the terminating zero too, so the zero is sent
            // as part of the data. For L"b.txt\r\nA.txt\r\n" (14 characters) n is 15.
            int n =
                ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string bytes(static_cast<size_t>(n), '\0');
            ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
            DWORD status = 0;
            // Success needs both a non-zero return and DDE_FACK in the server's status; a server
            // that is busy or refuses the command fails here.
            ok = ::DdeClientTransaction(reinterpret_cast<BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()), conv, nullptr, CF_TEXT,
                                        XTYP_EXECUTE, 10000, &status) &&
                 (status & DDE_FACK);
            ::DdeDisconnect(conv);
        }
        ::DdeFreeStringHandle(instance, s);
        ::DdeFreeStringHandle(instance, t);
        ::DdeUninitialize(instance);
        return ok;
    });
}

// The exact form for paths outside the code page: UTF-16 text in a poke, any item name.
bool HandOverUnicode(const std::wstring& service, const std::wstring& text) {
    // A Unicode instance; the text goes as CF_UNICODETEXT in a poke on the item "paths".
    return OnClientThread([&] {
        bool ok = false;
        DWORD instance = 0;
        ::DdeInitializeW(&instance, &NoCallback, APPCMD_CLIENTONLY, 0);
        HSZ s = ::DdeCreateStringHandleW(instance, service.c_str(), CP_WINUNICODE);
        HSZ t = ::DdeCreateStringHandleW(instance, L"DdeServerConv", CP_WINUNICODE);
        HSZ item = ::DdeCreateStringHandleW(instance, L"paths", CP_WINUNICODE);
        if (HCONV conv = ::DdeConnect(instance, s, t, nullptr)) {
            // An explicit terminator, so the byte count is (characters + 1) * 2.
            std::wstring data = text + L'\0';
            DWORD status = 0;
            ok = ::DdeClientTransaction(reinterpret_cast<BYTE*>(data.data()),
                                        static_cast<DWORD>(data.size() * sizeof(wchar_t)), conv,
                                        item, CF_UNICODETEXT, XTYP_POKE, 10000, &status) &&
                 (status & DDE_FACK);
            ::DdeDisconnect(conv);
        }
        ::DdeFreeStringHandle(instance, item);
        ::DdeFreeStringHandle(instance, s);
        ::DdeFreeStringHandle(instance, t);
        ::DdeUninitialize(instance);
        return ok;
    });
}

// Shown, so the screenshots capture the real window and GetNextDlgTabItem sees visible controls.
TEST_F(CobbetForm, StartsWithTheDesignedWindowAndOptions) {
    Start({}, true);
    wchar_t className[32] = L"";
    ::GetClassNameW(Form->Handle(), className, 32);
    EXPECT_STREQ(className, L"TMainForm");
    EXPECT_EQ(Form->Text(), L"Cobbet");
    RECT client = Form->ClientRect();
    EXPECT_EQ(client.right, 371);
    EXPECT_EQ(client.bottom, 214);
    EXPECT_TRUE(::GetWindowLongW(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(Form->OptionPage->ActivePage(), Form->NamesTab);
    EXPECT_TRUE(Form->NamesAct->Checked());
    EXPECT_FALSE(Form->NameOnlyChk->Checked() || Form->ExcludeExtChk->Checked() ||
                 Form->ShortNameChk->Checked());
    EXPECT_EQ(Form->SeparatorGrp->ItemIndex(), 0);
    EXPECT_EQ(Form->NameOnlyChk->Text(), L"ファイル名のみ(&O)");
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"0項目");
    EXPECT_EQ(Form->ActionToolBar->ButtonCount(), 4);
    // With no sources Copy is disabled, on the tool bar too.
    EXPECT_FALSE(Form->CopyAct->Enabled());
    // The tool bar button mirrors the action's enabled state.
    EXPECT_FALSE(Form->ActionToolBar->ButtonState(*Form->CopyAct) & TBSTATE_ENABLED);
    SaveScreenshot(Form->Handle(), TestOutputDir() + L"\\cobbet-window.bmp");
    // Executing LinesAct switches the page, and on the bar only one of the two mode buttons is
    // checked.
    Form->LinesAct->Execute();
    EXPECT_EQ(Form->OptionPage->ActivePage(), Form->LinesTab);
    EXPECT_TRUE(Form->ActionToolBar->ButtonState(*Form->LinesAct) & TBSTATE_CHECKED);
    EXPECT_FALSE(Form->ActionToolBar->ButtonState(*Form->NamesAct) & TBSTATE_CHECKED);
    ASSERT_TRUE(Form->InsertNameGrp);
    EXPECT_EQ(Form->InsertNameGrp->Count(), 5);
    EXPECT_EQ(Form->InsertNameGrp->ItemIndex(), 0);
    // Made with the page, yet as the rest: the form's font, and reached by Tab.
    EXPECT_EQ(
        reinterpret_cast<HFONT>(::SendMessageW(Form->InsertNameGrp->Button(4), WM_GETFONT, 0, 0)),
        Form->Font());
    // The first insert-mode button follows the tool bar in tab order.
    EXPECT_EQ(Form->InsertNameGrp->Button(0),
              ::GetNextDlgTabItem(Form->Handle(), Form->ActionToolBar->Handle(), FALSE));
    ::UpdateWindow(Form->Handle());
    SaveScreenshot(Form->Handle(), TestOutputDir() + L"\\cobbet-window-lines.bmp");
}

TEST_F(CobbetForm, CommandLineIsSortedAndCaseDeduplicated) {
    // The two spellings of b.txt differ only in case: one entry remains, spelled as first given.
    Start({L"C:\\d\\b.txt", L"C:\\d\\A.txt", L"C:\\D\\B.TXT"});
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C:\\d\\A.txt", L"C:\\d\\b.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"2項目");
    EXPECT_TRUE(Form->CopyAct->Enabled());
}

TEST_F(CobbetForm, DropReplacesTheListSorted) {
    // The old command-line item must be gone afterwards.
    Start({L"C:\\old.txt"});
    ::SendMessageW(Form->Handle(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop({L"C:\\z.txt", L"C:\\a.txt", L"C:\\Z.TXT"})),
                   0);
    // Z.TXT is dropped as a duplicate of z.txt, and the rest is sorted.
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\z.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"2項目");
}

// Once a hand-over has arrived, the list keeps order and duplicates, and later drops are no longer
// sorted or deduplicated as at 235.
TEST_F(CobbetForm, HandOverKeepsReceivedOrderAndLaterDropsKeepTheirs) {
    Start({L"C:\\cmd.txt"});
    ASSERT_TRUE(HandOver(Dde.Service(), L"C:\\d\\b.txt\r\nC:\\d\\A.txt\r\nC:\\d\\b.txt\r\n"));
    EXPECT_EQ(Items(),
              (std::vector<std::wstring>{L"C:\\d\\b.txt", L"C:\\d\\A.txt", L"C:\\d\\b.txt"}));
    EXPECT_EQ(Form->StatusBar->PanelText(0), L"3項目");
    ::SendMessageW(Form->Handle(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop({L"C:\\z.txt", L"C:\\a.txt", L"C:\\z.txt"})),
                   0);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C:\\z.txt", L"C:\\a.txt", L"C:\\z.txt"}));
    Form->NameOnlyChk->SetChecked(true);
    // Separator 0 joins with ';' and adds nothing after the last name.
    EXPECT_EQ(Copy(), L"z.txt;a.txt;z.txt");
}

// Bare names, not full paths, are copied exactly as received; a successful Copy closes the form.
TEST_F(CobbetForm, HandOverThenCopyNamesInReceivedOrderAndClose) {
    Start();
    ASSERT_TRUE(HandOver(Dde.Service(), L"b.txt\r\nA.txt\r\n"));
    EXPECT_EQ(Copy(), L"b.txt;A.txt");
    EXPECT_TRUE(Form->Closed());
}

TEST_F(CobbetForm, UnicodeHandOverKeepsEveryCharacterAndTheOrder) {
    Start();
    ASSERT_TRUE(HandOverUnicode(Dde.Service(),
                                L"C:\\z\\caf\x00E9 \x00D8.txt\r\nC:\\a\\\xD83D\xDE00.txt\r\n"));
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"C:\\z\\caf\x00E9 \x00D8.txt",
                                                  L"C:\\a\\\xD83D\xDE00.txt"}));
    // Separator 2 joins with a space and quotes only paths that contain a space, as the expected
    // text shows.
    Click(Form->SeparatorGrp->Button(2));
    EXPECT_EQ(Copy(), L"\"C:\\z\\caf\x00E9 \x00D8.txt\" C:\\a\\\xD83D\xDE00.txt");
}

// A fresh form for each option (tick -1 is none). Separator 1 ends every item with a line break,
// so the '\n' count must equal the number of lines handed over, whatever the option did to each
// path. Errors is checked once after all four passes.
TEST_F(CobbetForm, HandOverOfPathsThatAreNoneIsListedAndCopiedWithEachOption) {
    CatchErrors();
    const std::vector<std::wstring> lines = OddPaths();
    std::wstring text;
    for (const auto& line : lines)
        text += line + L"\r\n";
    // No option, names only, without extension, short forms: a line per item each time.
    for (int tick = -1; tick < 3; ++tick) {
        Start();
        ASSERT_TRUE(HandOverUnicode(Dde.Service(), text));
        EXPECT_EQ(Items(), lines);
        if (tick >= 0)
            Click((tick == 0   ? Form->NameOnlyChk
                   : tick == 1 ? Form->ExcludeExtChk
                               : Form->ShortNameChk)
                      ->Handle());
        Click(Form->SeparatorGrp->Button(1));
        std::wstring copied = Copy();
        EXPECT_EQ(std::count(copied.begin(), copied.end(), L'\n'),
                  static_cast<ptrdiff_t>(lines.size()))
            << "option " << tick;
    }
    EXPECT_EQ(Errors, std::vector<std::wstring>{});
}

struct TNamesCase {
    // Indices clicked in order; Separator is the index of the SeparatorGrp button.
    std::vector<int> Ticks; // 0 name only, 1 no extension, 2 short form
    int Separator;
    std::wstring Text;
};

// Files come in as {b, a} and are sorted, so "x y.txt" comes before "z.md". Tick 1 alone keeps the
// folder and drops only the extension (root + "x y"). Ticks {0, 1} give "x y;z": ';' never quotes,
// even a name with a space.
TEST_F(CobbetForm, CopyNamesWithTheTickedOptions) {
    std::wstring a = Dir.WriteFile(L"x y.txt", "1"), b = Dir.WriteFile(L"z.md", "2");
    std::wstring root = Dir.Path() + L"\\";
    const TNamesCase cases[] = {
        {{}, 0, a + L";" + b},
        {{}, 2, L"\"" + a + L"\" " + b},
        {{}, 1, a + L"\r\n" + b + L"\r\n"},
        {{0, 1}, 0, L"x y;z"},
        {{1}, 0, root + L"x y;" + root + L"z"},
        {{0}, 2, L"\"x y.txt\" z.md"},
    };
    for (const auto& c : cases) {
        Start({b, a});
        for (int tick : c.Ticks)
            Click((tick == 0   ? Form->NameOnlyChk
                   : tick == 1 ? Form->ExcludeExtChk
                               : Form->ShortNameChk)
                      ->Handle());
        Click(Form->SeparatorGrp->Button(c.Separator));
        EXPECT_EQ(Copy(), c.Text);
        EXPECT_TRUE(Form->Closed());
    }
}

TEST_F(CobbetForm, ShortNamesWhereTheFileSystemHasThem) {
    std::wstring path = Dir.WriteFile(L"a rather long name.text", "x");
    std::wstring shortPath = ShortPathOf(path);
    // Volumes without 8.3 names return the long name or nothing; then there is nothing to test.
    if (shortPath.empty() || ExtractName(shortPath) == ExtractName(path))
        GTEST_SKIP() << "this file system gives no short names";
    Start({path});
    Click(Form->ShortNameChk->Handle());
    Click(Form->NameOnlyChk->Handle());
    std::wstring name = Copy();
    EXPECT_EQ(name.find(L' '), std::wstring::npos) << name;
    // An 8.3 name: no space and at most 8 + 1 + 3 = 12 characters. GetLongPathNameW then shows it
    // names the same file.
    EXPECT_LE(name.size(), 12u) << name;
    wchar_t full[MAX_PATH];
    ASSERT_TRUE(::GetLongPathNameW((Dir.Path() + L"\\" + name).c_str(), full, MAX_PATH));
    EXPECT_EQ(ExtractName(full), L"a rather long name.text");
}

// The files are sorted: empty.txt, my notes.txt, s.txt. Mode 0 gives contents only: the BOM is
// dropped, LF becomes CRLF, a last line without a break gets one, and the empty file adds nothing.
// Mode 1 puts each name before the contents, mode 3 both before and after, and mode 4 marks them
// "-^" and "-$", quoting names with a space. s.txt has no BOM, and its expected text is given in
// the cases.
TEST_F(CobbetForm, CopyContentsInEachInsertMode) {
    std::wstring notes = Dir.WriteFile(L"my notes.txt", "\xEF\xBB\xBFone\r\ntwo");
    std::wstring empty = Dir.WriteFile(L"empty.txt", "");
    std::wstring sjis = Dir.WriteFile(L"s.txt", "\x82\xA0\x82\xA2\n\x83\x65\n");
    const std::pair<int, std::wstring> cases[] = {
        {0, L"one\r\ntwo\r\n\x3042\x3044\r\n\x30C6\r\n"},
        {1, L"empty.txt\r\nmy notes.txt\r\none\r\ntwo\r\ns.txt\r\n\x3042\x3044\r\n\x30C6\r\n"},
        {3, L"empty.txt\r\nempty.txt\r\nmy notes.txt\r\none\r\ntwo\r\nmy notes.txt\r\ns.txt\r\n"
            L"\x3042\x3044\r\n\x30C6\r\ns.txt\r\n"},
        {4, L"-^ empty.txt\r\n-$ empty.txt\r\n-^ \"my notes.txt\"\r\none\r\ntwo\r\n-$ \"my "
            L"notes.txt\"\r\n-^ s.txt\r\n\x3042\x3044\r\n\x30C6\r\n-$ s.txt\r\n"},
    };
    for (const auto& [insert, text] : cases) {
        Start({sjis, notes, empty});
        Form->LinesAct->Execute();
        EXPECT_EQ(Form->OptionPage->ActivePage(), Form->LinesTab);
        Click(Form->InsertNameGrp->Button(insert));
        EXPECT_EQ(Copy(), text) << insert;
        EXPECT_TRUE(Form->Closed());
    }
}

TEST_F(CobbetForm, AFolderInContentsModeGivesTheOpenErrorAndChangesNothing) {
    std::wstring file = Dir.WriteFile(L"a.txt", "text");
    std::wstring folder = Dir.MakeDir(L"folder");
    // Seeds the clipboard, so a copy that fails can be seen to have left it alone.
    SetClipboardText(nullptr, L"as it was");
    CatchErrors();
    Start({file, folder});
    Form->LinesAct->Execute();
    Copy();
    ASSERT_EQ(Errors.size(), 1u);
    std::wstring expected = L"ファイル " + folder + L" は開けません。 ";
    EXPECT_EQ(Errors[0].substr(0, expected.size()), expected) << Errors[0];
    EXPECT_EQ(Errors[0].back(), L' ');
    // The message is the fixed text, a space, the system's reason, and a closing space.
    EXPECT_GT(Errors[0].size(), expected.size() + 1) << "the system's reason follows";
    EXPECT_EQ(GetClipboardText(), L"as it was");
    EXPECT_FALSE(Form->Closed());
    // In names mode the folder is listed like a file.
    Form->NamesAct->Execute();
    // Names mode never opens the files, so the folder's path is copied like any other.
    EXPECT_EQ(Copy(), file + L";" + folder);
}

TEST_F(CobbetForm, AFileOpenElsewhereCannotBeCopiedAndTheBoxSaysSo) {
    std::wstring file = Dir.WriteFile(L"busy.txt", "text");
    // Held open through the test so the form's own open of the file fails.
    TFileHandle holder(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    Start({file}, true);
    Form->LinesAct->Execute();
    // The real error box, as the user sees it; the program goes on afterwards.
    TMessageBoxWatcher box(Application().Title());
    ::SendMessageW(Form->Handle(), WM_COMMAND, MAKEWPARAM(100, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Form->ActionToolBar->Handle()));
    ASSERT_TRUE(box.Wait());
    EXPECT_NE(box.Text().find(L"ファイル " + file + L" は開けません。"), std::wstring::npos)
        << box.Text();
    EXPECT_FALSE(Form->Closed());
}

// The texts the status bar is given while the object lives.
struct TStatusTexts {
    // Texts is declared before Hook, so it is built before the hook can call back and destroyed
    // after the hook is gone.
    explicit TStatusTexts(HWND statusBar)
        : Hook(statusBar, [this](const std::wstring& text) { Texts.push_back(text); }) {}
    std::vector<std::wstring> Texts;
    TStatusTextHook Hook;
};

// A long contents copy shows its progress and lets the window answer. What the user does
// meanwhile, queued behind the click, leaves the clipboard as it was (a close: the copy stops,
// the window closes) or holding the whole text (a second Copy starts nothing; the first one
// ends and closes).
TEST_F(CobbetForm, CloseOrSecondCopyDuringALongCopy) {
    std::string bytes;
    std::wstring whole;
    // At least 6 MiB of LF-ended lines; whole is the same text with CRLF, which the copy must
    // produce.
    for (int i = 0; bytes.size() < (6u << 20); ++i) {
        std::string line = "line " + std::to_string(i) + " of a long file";
        bytes += line + "\n";
        whole += std::wstring(line.begin(), line.end()) + L"\r\n";
    }
    std::wstring path = Dir.WriteFile(L"long.txt", bytes);
    const WPARAM copyClick = MAKEWPARAM(100, BN_CLICKED);
    for (bool close : {true, false}) {
        SCOPED_TRACE(close ? "close" : "second Copy");
        SetClipboardText(nullptr, L"as it was");
        Start({path}, true);
        Form->ProgressInterval = 0;
        Form->LinesAct->Execute();
        TStatusTexts status(Form->StatusBar->Handle());
        LPARAM bar = reinterpret_cast<LPARAM>(Form->ActionToolBar->Handle());
        ::PostMessageW(Form->Handle(), WM_COMMAND, copyClick, bar);
        if (close)
            ::PostMessageW(Form->Handle(), WM_CLOSE, 0, 0);
        else
            ::PostMessageW(Form->Handle(), WM_COMMAND, copyClick, bar);
        ASSERT_TRUE(PumpUntil([&] { return Form->Closed(); }, 60000));
        std::wstring clipboard = GetClipboardText();
        if (close) {
            EXPECT_EQ(clipboard, L"as it was");
        } else {
            EXPECT_EQ(clipboard.size(), whole.size());
            EXPECT_TRUE(clipboard == whole) << "the whole text, once";
            // Repeated texts are folded, so three distinct counts prove the status bar was
            // repainted with new values during the copy.
            std::vector<std::wstring> progress;
            for (const std::wstring& text : status.Texts)
                if (text.starts_with(L"処理中... ") &&
                    (progress.empty() || progress.back() != text))
                    progress.push_back(text);
            EXPECT_GE(progress.size(), 3u) << "the count went up while the window answered";
        }
    }
}

TEST_F(CobbetForm, CopyShortcutRunsFromAFocusedCheckBox) {
    Start({L"C:\\k.txt"}, true);
    ::SetFocus(Form->NameOnlyChk->Handle());
    // A posted WM_KEYDOWN does not change the keyboard state, so Ctrl is faked here and released
    // afterwards, or later tests would see it held.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    ::PostMessageW(Form->NameOnlyChk->Handle(), WM_KEYDOWN, 'C', 1);
    Application().ProcessMessages();
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(GetClipboardText(), L"C:\\k.txt");
    EXPECT_TRUE(Form->Closed());
}

// The window active with the keyboard on the first option, as it comes up; false when this
// display activates no window.
bool ActiveOnTheOptions(TMainForm& form) {
    ::SetForegroundWindow(form.Handle());
    Application().ProcessMessages();
    return ::GetActiveWindow() == form.Handle() && ::GetFocus() == form.NameOnlyChk->Handle();
}

TEST_F(CobbetForm, EscapeClosesAndEnterDoesNothingOffTheButtons) {
    Start({L"C:\\k.txt"}, true);
    if (!ActiveOnTheOptions(*Form))
        GTEST_SKIP() << "the window was not activated on this display";
    // Enter on a check box neither closes the window nor toggles the box.
    LoopKey(VK_RETURN);
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(Form->NameOnlyChk->Checked());
    LoopKey(VK_ESCAPE);
    EXPECT_TRUE(Form->Closed());
}

TEST_F(CobbetForm, ModeByAccessKeysAndByTabOnTheToolBar) {
    Start({Dir.WriteFile(L"k.txt", "k")}, true);
    if (!ActiveOnTheOptions(*Form))
        GTEST_SKIP() << "the window was not activated on this display";
    HWND bar = Form->ActionToolBar->Handle();
    LoopKey('L', {VK_MENU});
    EXPECT_TRUE(Form->LinesAct->Checked());
    EXPECT_EQ(Form->OptionPage->ActivePage(), Form->LinesTab);
    LoopKey('N', {VK_MENU});
    EXPECT_TRUE(Form->NamesAct->Checked());
    EXPECT_EQ(Form->OptionPage->ActivePage(), Form->NamesTab);

    // The bar comes after the options in tab order, both ways round.
    LoopKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(::GetFocus(), bar);
    EXPECT_EQ(Form->ActionToolBar->FocusIndex(), 0);
    LoopKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), Form->NameOnlyChk->Handle());
    // At most five Tabs to cross the remaining options and reach the bar going forwards.
    for (int i = 0; i < 5 && ::GetFocus() != bar; ++i)
        LoopKey(VK_TAB);
    ASSERT_EQ(::GetFocus(), bar);
    // On the bar the arrows pick the mode and Space sets it; the keyboard stays there.
    LoopKey(VK_RIGHT);
    LoopKey(VK_RIGHT);
    EXPECT_EQ(Form->ActionToolBar->FocusIndex(), 3);
    LoopKey(VK_SPACE);
    EXPECT_TRUE(Form->LinesAct->Checked());
    EXPECT_EQ(Form->OptionPage->ActivePage(), Form->LinesTab);
    EXPECT_EQ(::GetFocus(), bar);
    // Escape there is the window's: it closes.
    LoopKey(VK_ESCAPE);
    EXPECT_TRUE(Form->Closed());
}

TEST_F(CobbetForm, CopyByItsAccessKey) {
    std::wstring file = Dir.WriteFile(L"k.txt", "k");
    Start({file}, true);
    if (!ActiveOnTheOptions(*Form))
        GTEST_SKIP() << "the window was not activated on this display";
    LoopKey('C', {VK_MENU});
    EXPECT_EQ(GetClipboardText(), file);
    EXPECT_TRUE(Form->Closed());
}

// The shared focus table, filtered to this program's cases and named by FocusCaseName.
class CobbetFocus : public CobbetForm, public testing::WithParamInterface<TFocusCase> {};

TEST_P(CobbetFocus, KeyboardStaysInTheWindow) {
    Start({Dir.WriteFile(L"a.txt", "a")}, true);
    RunFocusCase(GetParam(), Form->Handle());
}

INSTANTIATE_TEST_SUITE_P(FocusTable, CobbetFocus, testing::ValuesIn(FocusCasesOf("Cobbet")),
                         FocusCaseName);

} // namespace
