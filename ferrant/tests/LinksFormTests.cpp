// The link actions of Ferrant's window and the hand-over to a second, real Ferrant process.
#include "AppData.h"
#include "Application.h"
#include "Delivery.h"
#include "Errors.h"
#include "InputSupport.h"
#include "Links.h"
#include "MainForm.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WndInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TCatchErrors {
    std::vector<std::wstring> Messages;
    TCatchErrors() {
        Application().SetExceptionHandler(
            [this](std::exception_ptr error) { Messages.push_back(ExceptionMessage(error)); });
    }
    ~TCatchErrors() { Application().SetExceptionHandler(nullptr); }
};

HWND FindOwnDialog() {
    struct TFind {
        DWORD Pid;
        HWND Found = nullptr;
    } find{::GetCurrentProcessId()};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<TFind*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            wchar_t cls[32]{};
            ::GetClassNameW(window, cls, 32);
            if (pid == f->Pid && std::wstring(cls) == L"#32770" && ::IsWindowVisible(window)) {
                f->Found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Answers the next dialogs of this process, one button id each, from a thread of its own (the
// dialogs run modal loops of the form's thread). Notes what each dialog offered.
class TDialogAnswers {
  public:
    struct TSeen {
        std::wstring Text; // a message box's text
        bool HasCancel = false;
        bool HasYesToAll = false;
    };
    explicit TDialogAnswers(std::vector<int> ids) : FIds(std::move(ids)) {
        FThread = std::thread([this] { Run(); });
    }
    ~TDialogAnswers() { Join(); }
    const std::vector<TSeen>& Join() {
        if (FThread.joinable())
            FThread.join();
        return FSeen;
    }

  private:
    void Run() {
        for (int id : FIds) {
            HWND dialog = nullptr;
            for (int i = 0; i < 200 && !dialog; ++i) {
                dialog = FindOwnDialog();
                if (!dialog)
                    ::Sleep(50);
            }
            if (!dialog)
                return;
            ::Sleep(100);
            TSeen seen;
            wchar_t text[512]{};
            ::GetDlgItemTextW(dialog, 0xFFFF, text, 512);
            seen.Text = text;
            seen.HasCancel = FindButton(dialog, IDCANCEL) != nullptr;
            seen.HasYesToAll = FindButton(dialog, 100) != nullptr;
            FSeen.push_back(seen);
            HWND button = FindButton(dialog, id);
            if (button)
                ::PostMessageW(button, BM_CLICK, 0, 0);
            else
                ::PostMessageW(dialog, WM_COMMAND, id, 0);
            for (int i = 0; i < 200 && ::IsWindow(dialog) && ::IsWindowVisible(dialog); ++i)
                ::Sleep(50);
        }
    }
    // A button by its id anywhere below the dialog (task dialogs nest their buttons).
    static HWND FindButton(HWND dialog, int id) {
        struct TFind {
            int Id;
            HWND Found = nullptr;
        } find{id};
        ::EnumChildWindows(
            dialog,
            [](HWND child, LPARAM param) -> BOOL {
                auto* f = reinterpret_cast<TFind*>(param);
                if (::GetDlgCtrlID(child) == f->Id && ::IsWindowVisible(child)) {
                    f->Found = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.Found;
    }
    std::vector<int> FIds;
    std::vector<TSeen> FSeen;
    std::thread FThread;
};

// A Ferrant window of another process.
bool OtherFerrantWindow() {
    for (HWND w = ::FindWindowW(L"TMainForm", L"Ferrant"); w;
         w = ::FindWindowExW(nullptr, w, L"TMainForm", L"Ferrant")) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid != ::GetCurrentProcessId())
            return true;
    }
    return false;
}

const int KYesToAll = 100, KNoToAll = 101;

std::wstring FerrantExe() {
    return TestProgramFolder() + L"..\\dist\\Ferrant.exe";
}

std::wstring ShortcutTarget(const std::wstring& path, std::wstring* workingDir = nullptr) {
    TShellLink link;
    if (!link.Load(path, STGM_READ))
        return L"";
    if (workingDir)
        *workingDir = link.WorkingDirectory();
    return link.TargetPath();
}

class FerrantLinks : public ::testing::Test {
  protected:
    TTempDir Dir;
    std::unique_ptr<TMainForm> Form;
    std::wstring Ini = Dir / L"Ferrant.ini";

    void Open(std::vector<std::wstring> params, std::wstring elevated = L"", DWORD waitMs = 60000) {
        Form = std::make_unique<TMainForm>(TMainForm::TArgs{.Params = std::move(params),
                                                            .SettingsFile = Ini,
                                                            .ElevatedProgram = std::move(elevated),
                                                            .ElevatedWaitMs = waitMs});
        Form->Create();
        Form->Show();
        Application().Idle();
        // The tree comes a moment after the first idle.
        ASSERT_TRUE(PumpUntil([&] { return Form->FolderViewFilled(); }));
    }
    void TearDown() override {
        Form.reset();
        Application().SetShowMainForm(true);
    }
    void SelectTarget(const std::wstring& path) {
        Form->FolderView->SetPath(path);
        Application().Idle();
    }
    // The action through its shortcut key in the name editor, as a user runs it.
    void Run(TAction* action) {
        WORD key = action == Form->MklnkAct ? 'L' : 'S';
        THeldKeys ctrl{VK_CONTROL};
        ::PostMessageW(Form->NameGrid->InplaceEditor()->Handle(), WM_KEYDOWN, key, 1);
        Application().ProcessMessages();
    }
    std::wstring StoredTarget() const {
        return TAppIniFile(Ini).ReadString(L"LastTarget", L"Folder", L"");
    }
};

} // namespace

TEST_F(FerrantLinks, ShortcutsGetGridNamesTargetsAndWorkingFolders) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b"),
                 c = Dir.WriteFile(L"src\\c.txt", "c");
    std::wstring target = Dir.MakeDir(L"dst");
    Open({a, b, c});
    SelectTarget(target);
    Form->NameGrid->SetCells(1, 1, L"名前.LNK");
    Form->NameGrid->SetCells(1, 2, L"c.lnk");
    Run(Form->MklnkAct);
    EXPECT_TRUE(Form->Closed());
    std::wstring dir;
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\a.txt.lnk", &dir), a));
    EXPECT_TRUE(SamePath(dir, Dir / L"src"));
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\名前.LNK"), b));
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\c.lnk"), c));
    EXPECT_FALSE(FileExists(target + L"\\名前.LNK.lnk"));
    EXPECT_EQ(StoredTarget(), target);
}

TEST_F(FerrantLinks, OverwriteAnswersDecideWhatIsReplaced) {
    struct {
        const char* Why;
        std::vector<int> Answers; // for b, then a (last row first)
        bool ReplacedA, ReplacedB;
    } const cases[] = {
        {"Yes then Cancel changes nothing", {IDYES, IDCANCEL}, false, false},
        {"Yes to both replaces both", {IDYES, IDYES}, true, true},
        {"No then Yes", {IDNO, IDYES}, true, false},
        {"Yes to all asks once", {KYesToAll}, true, true},
        {"No to all asks once", {KNoToAll}, false, false},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        std::wstring a = dir.WriteFile(L"src\\a.txt", "a"), b = dir.WriteFile(L"src\\b.txt", "b");
        std::wstring target = dir.MakeDir(L"dst");
        dir.WriteFile(L"dst\\a.txt.lnk", "old a");
        dir.WriteFile(L"dst\\b.txt.lnk", "old b");
        dir.MakeDir(L"dst\\new.txt.lnk"); // a folder of that name is not asked about
        Open({a, b});
        SelectTarget(target);
        TDialogAnswers answers(c.Answers);
        Run(Form->MklnkAct);
        const auto& seen = answers.Join();
        ASSERT_EQ(seen.size(), c.Answers.size()) << c.Why;
        for (const auto& s : seen)
            EXPECT_TRUE(s.HasCancel && s.HasYesToAll) << c.Why;
        EXPECT_TRUE(Form->Closed()) << c.Why;
        EXPECT_EQ(StoredTarget(), target) << c.Why;
        if (c.ReplacedA)
            EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\a.txt.lnk"), a)) << c.Why;
        else
            EXPECT_EQ(ReadFileBytes(target + L"\\a.txt.lnk"), "old a") << c.Why;
        if (c.ReplacedB)
            EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\b.txt.lnk"), b)) << c.Why;
        else
            EXPECT_EQ(ReadFileBytes(target + L"\\b.txt.lnk"), "old b") << c.Why;
        Form.reset();
    }
}

TEST_F(FerrantLinks, OneExistingLinkIsAskedWithYesAndNo) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a");
    std::wstring target = Dir.MakeDir(L"dst");
    Dir.WriteFile(L"dst\\a.txt.lnk", "old");
    Open({a});
    SelectTarget(target);
    TDialogAnswers answers({IDNO});
    Run(Form->MklnkAct);
    const auto& seen = answers.Join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, L"a.txt.lnk はすでに存在します。\n\r上書きしますか？");
    EXPECT_FALSE(seen[0].HasCancel);
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt.lnk"), "old");
}

TEST_F(FerrantLinks, LinksNamedAsTheirSourceAreRefusedBeforeAnyQuestion) {
    TCatchErrors errors;
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "source bytes");
    std::wstring s = Dir.WriteFile(L"src\\s.lnk", "shortcut bytes");
    Open({a, s});
    SelectTarget(Dir / L"src");
    // The symbolic link a.txt and the shortcut s.lnk would each stand in place of their source.
    Run(Form->MksymlnkAct);
    Run(Form->MklnkAct);
    ASSERT_EQ(errors.Messages.size(), 2u);
    EXPECT_NE(errors.Messages[0].find(L"a.txt"), std::wstring::npos);
    EXPECT_NE(errors.Messages[1].find(L"s.lnk"), std::wstring::npos);
    EXPECT_FALSE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(a), "source bytes");
    EXPECT_EQ(ReadFileBytes(s), "shortcut bytes");
    EXPECT_FALSE(FileExists(Dir / L"src\\a.txt.lnk"));
}

TEST_F(FerrantLinks, SymbolicLinksOnAVolumeWithoutThemShowTheErrorAndKeepOldFiles) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a");
    std::wstring target = Dir.MakeDir(L"dst");
    Dir.WriteFile(L"dst\\a.txt", "old");
    if (MakeSymbolicLink(Dir / L"probe", a) == 0) {
        std::wstring folder = Dir.MakeDir(L"folder");
        EXPECT_EQ(SymbolicLinkFlags(Dir / L"x", folder), DWORD(SYMBOLIC_LINK_FLAG_DIRECTORY));
        EXPECT_EQ(SymbolicLinkFlags(Dir / L"x", a), 0u);
        GTEST_SKIP() << "this volume holds symbolic links; the refusal cannot be shown here";
    }
    Open({a});
    SelectTarget(target);
    TDialogAnswers answers({IDYES, IDOK});
    Run(Form->MksymlnkAct);
    const auto& seen = answers.Join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Text, LinkErrorText(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt"), "old");
}

TEST_F(FerrantLinks, HandOverToASecondFerrantCreatesTheLinksAndEndsIt) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b");
    std::wstring target = Dir.MakeDir(L"dst");
    Dir.WriteFile(L"dst\\b.lnk", "old b");
    Open({}, FerrantExe());
    TLinkList list = {{a, target + L"\\a.txt.lnk"}, {b, target + L"\\b.lnk"}};
    INT_PTR instance = Form->SendToElevated(LinkOpShortcuts, list);
    EXPECT_GT(instance, 32);
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\a.txt.lnk"), a));
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\b.lnk"), b));
    EXPECT_FALSE(::IsWindowVisible(Form->Handle()));
    // The second instance closes by itself.
    EXPECT_TRUE(PumpUntil([] { return !OtherFerrantWindow(); }, 15000));
}

TEST_F(FerrantLinks, TheWaitEndsWhenTheStartedProgramExitsWithoutAWindow) {
    Open({}, L"C:\\windows\\system32\\hostname.exe", 60000);
    auto start = std::chrono::steady_clock::now();
    INT_PTR instance = Form->SendToElevated(LinkOpShortcuts, {{L"C:\\a", L"C:\\b.lnk"}});
    EXPECT_LE(instance, 32);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A Ferrant started with a token, and this process as its parent.
class FerrantHandOver : public ::testing::Test {
  protected:
    TTempDir Dir;
    std::wstring Token = NewHandOverToken();
    TUniqueHandleH Process;
    HWND Window = nullptr;
    HWND Sender = nullptr;

    void SetUp() override {
        Process = StartProcess(L"\"" + FerrantExe() + L"\" " + HandOverArgument(Token));
        ASSERT_TRUE(Process);
        Window = WaitForElevatedWindow(Process.Get(), std::chrono::seconds(20));
        ASSERT_TRUE(Window);
        Sender =
            ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        ::DestroyWindow(Sender);
        if (Process && ::WaitForSingleObject(Process.Get(), 0) != WAIT_OBJECT_0)
            ::TerminateProcess(Process.Get(), 0);
    }
    void Send(HWND from, ULONG_PTR op, const std::wstring& text, DWORD bytes = 0) {
        COPYDATASTRUCT data{op, bytes ? bytes : DWORD((text.size() + 1) * 2),
                            const_cast<wchar_t*>(text.c_str())};
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(Window, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                              reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 20000, &result);
    }
};

TEST_F(FerrantHandOver, OnlyItsParentsMessageWithItsTokenIsTakenAndOnlyOnce) {
    std::wstring a = Dir.WriteFile(L"a.txt", "a");
    TLinkList one = {{a, Dir / L"one.lnk"}}, two = {{a, Dir / L"two.lnk"}};
    std::wstring forged = HandOverText(NewHandOverToken(), one);
    Send(Sender, LinkOpShortcuts, forged);                                 // wrong token
    Send(Sender, LinkOpShortcuts, HandOverText(L"", one));                 // no token
    Send(Sender, 7, HandOverText(Token, one));                             // another operation
    Send(::GetDesktopWindow(), LinkOpShortcuts, HandOverText(Token, one)); // a foreign window
    Send(Sender, LinkOpShortcuts, Token + L"\r\nrelative>" + (Dir / L"one.lnk") + L"\r\n");
    Send(Sender, LinkOpShortcuts, HandOverText(Token, one), 3); // odd size
    EXPECT_FALSE(FileExists(Dir / L"one.lnk"));
    EXPECT_EQ(::WaitForSingleObject(Process.Get(), 300), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(::IsWindow(Window));

    Send(Sender, LinkOpShortcuts, HandOverText(Token, one));
    Send(Sender, LinkOpShortcuts, HandOverText(Token, two)); // before it closes: ignored
    EXPECT_TRUE(SamePath(ShortcutTarget(Dir / L"one.lnk"), a));
    EXPECT_FALSE(FileExists(Dir / L"two.lnk"));
    EXPECT_EQ(::WaitForSingleObject(Process.Get(), 15000), DWORD(WAIT_OBJECT_0));
}
