// The link actions of Ferrant's window and the hand-over to a second, real Ferrant process.
#include "AppData.h"
#include "Application.h"
#include "CatchErrors.h"
#include "CommandLine.h"
#include "FormSupport.h"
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

// An answer that presses Escape in the box instead of a button.
const int KEscape = -1;

// Answers the next dialogs of this process, one button id each, from a thread of its own (the
// dialogs run modal loops of the form's thread). Notes what each dialog offered.
class TDialogAnswers {
  public:
    struct TSeen {
        std::wstring Text; // a message box's text
        bool HasCancel = false;
        bool HasYesToAll = false;
    };
    // `waitMs`: how long each dialog is looked for.
    explicit TDialogAnswers(std::vector<int> ids, DWORD waitMs = 10000)
        : FIds(std::move(ids)), FWaitMs(waitMs) {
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
            for (DWORD waited = 0; waited < FWaitMs && !dialog; waited += 50) {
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
            if (id == KEscape) // the key, to whatever button the box has
                ::PostMessageW(FindButton(dialog, IDYES), WM_KEYDOWN, VK_ESCAPE, 1);
            else if (button)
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
    DWORD FWaitMs;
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

// This program as the instance started for a hand-over: its parent, this test, then runs the
// same program file, as a real first instance does.
std::wstring SelfExe() {
    return TestProgramFolder() + L"ferrant_tests.exe";
}
const wchar_t KAsInstance[] = L"--gtest_filter=FerrantElevated.Instance";

// Sets a variable of this process's environment, which a started program inherits, for the
// object's life.
class TEnvironmentLine {
  public:
    TEnvironmentLine(const wchar_t* name, const std::wstring& value) : FName(name) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~TEnvironmentLine() { ::SetEnvironmentVariableW(FName, nullptr); }

  private:
    const wchar_t* FName;
};

std::wstring ShortcutTarget(const std::wstring& path, std::wstring* workingDir = nullptr) {
    TShellLink link;
    if (!link.Load(path, STGM_READ))
        return L"";
    if (workingDir)
        *workingDir = link.WorkingDirectory();
    return link.TargetPath();
}

// A link that was there before: replaced by one to the source, or still the old file's bytes.
void ExpectLinkReplacedOrKept(const std::wstring& link, const std::wstring& source, bool replaced,
                              const std::string& old, const char* why) {
    if (replaced)
        EXPECT_TRUE(SamePath(ShortcutTarget(link), source)) << why;
    else
        EXPECT_EQ(ReadFileBytes(link), old) << why;
}

class FerrantLinks : public ::testing::Test {
  protected:
    TTempDir Dir;
    std::unique_ptr<TMainForm> Form;
    std::wstring Ini = Dir / L"Ferrant.ini";

    void Open(std::vector<std::wstring> params, std::wstring elevated = L"", DWORD waitMs = 60000,
              std::wstring elevatedParameters = L"") {
        Form = std::make_unique<TMainForm>(
            TMainForm::TArgs{.Params = std::move(params),
                             .SettingsFile = Ini,
                             .ElevatedProgram = std::move(elevated),
                             .ElevatedParameters = std::move(elevatedParameters),
                             .ElevatedWaitMs = waitMs});
        Form->Create();
        Form->Show();
        ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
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
        std::wstring storedBefore = StoredTarget();
        TDialogAnswers answers(c.Answers);
        Run(Form->MklnkAct);
        const auto& seen = answers.Join();
        ASSERT_EQ(seen.size(), c.Answers.size()) << c.Why;
        for (const auto& s : seen)
            EXPECT_TRUE(s.HasCancel && s.HasYesToAll) << c.Why;
        // Cancel leaves the window as it was; otherwise what was declined is done with. The
        // folder is stored only when a link was made there.
        bool cancelled = c.Answers.back() == IDCANCEL;
        EXPECT_EQ(Form->Closed(), !cancelled) << c.Why;
        EXPECT_EQ(StoredTarget(), c.ReplacedA || c.ReplacedB ? target : storedBefore) << c.Why;
        ExpectLinkReplacedOrKept(target + L"\\a.txt.lnk", a, c.ReplacedA, "old a", c.Why);
        ExpectLinkReplacedOrKept(target + L"\\b.txt.lnk", b, c.ReplacedB, "old b", c.Why);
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
    EXPECT_EQ(seen[1].Text,
              L"1 件中 0 件のリンクを作成しました。次のリンクは作成できませんでした:\na.txt (" +
                  LinkErrorText(ERROR_NOT_SUPPORTED) + L")");
    // The row stays with its name, ready for another try; nothing made, nothing stored.
    EXPECT_FALSE(Form->Closed());
    EXPECT_EQ(Form->Sources().Items(), std::vector<std::wstring>{a});
    EXPECT_EQ(Form->NameGrid->Cells(1, 0), L"a.txt");
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(ReadFileBytes(target + L"\\a.txt"), "old");
}

TEST_F(FerrantLinks, OnlyYesReplacesAnExistingLink) {
    struct {
        const char* Why;
        int Answer;
        bool Replaced;
    } const cases[] = {
        {"Yes", IDYES, true},
        {"No", IDNO, false},
        // Escape on a box of Yes and No gives Cancel on some systems: not a Yes.
        {"Escape", KEscape, false},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        std::wstring a = dir.WriteFile(L"src\\a.txt", "a");
        std::wstring target = dir.MakeDir(L"dst");
        dir.WriteFile(L"dst\\a.txt.lnk", "old");
        Open({a});
        SelectTarget(target);
        TDialogAnswers answers({c.Answer});
        Run(Form->MklnkAct);
        ASSERT_EQ(answers.Join().size(), 1u) << c.Why;
        EXPECT_TRUE(Form->Closed()) << c.Why;
        ExpectLinkReplacedOrKept(target + L"\\a.txt.lnk", a, c.Replaced, "old", c.Why);
        Form.reset();
    }
}

TEST_F(FerrantLinks, EmptyAndDuplicateLinkNamesAreRefusedBeforeAnythingIsMade) {
    TCatchErrors errors;
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b"),
                 c = Dir.WriteFile(L"src\\c.txt", "c");
    std::wstring target = Dir.MakeDir(L"dst");
    Open({a, b, c});
    SelectTarget(target);
    Form->NameGrid->SetCells(1, 0, L"");
    Run(Form->MklnkAct);
    Form->NameGrid->SetCells(1, 0, L"a.txt");
    Form->NameGrid->SetCells(1, 1, L"same");
    Form->NameGrid->SetCells(1, 2, L"SAME.lnk"); // ".lnk" is added to the other one
    Run(Form->MklnkAct);
    ASSERT_EQ(errors.Messages.size(), 2u);
    EXPECT_EQ(
        errors.Messages[0],
        L"次のリンクは作成できません。名前か送り先を直してください:\na.txt (名前がありません)");
    EXPECT_EQ(errors.Messages[1], L"次のリンクは作成できません。名前か送り先を直してください:\n"
                                  L"b.txt (ほかの行と送り先が同じです)\n"
                                  L"c.txt (ほかの行と送り先が同じです)");
    EXPECT_FALSE(Form->Closed());
    for (const wchar_t* link : {L"dst.lnk", L"dst\\a.txt.lnk", L"dst\\same.lnk"})
        EXPECT_FALSE(FileExists(Dir / link)) << testing::PrintToString(link);
    EXPECT_FALSE(Form->Modified());
}

// The name of the same file through another drive letter: one defined for the folder, or the
// drive that shows the whole Unix file system where the system has one. Empty when neither.
std::wstring ThroughAnotherDrive(const std::wstring& folder, const std::wstring& name) {
    for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
        std::wstring drive = std::wstring(1, letter) + L":";
        if (::GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR)
            continue;
        if (!::DefineDosDeviceW(0, drive.c_str(), folder.c_str()))
            break;
        if (FileExists(drive + L"\\" + name))
            return drive + L"\\" + name; // stays defined for the test's life
        ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), folder.c_str());
        break;
    }
    using TUnixName = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return L"";
    char* path = unixName((folder + L"\\" + name).c_str());
    if (!path)
        return L"";
    std::wstring result = L"Z:";
    for (const char* p = path; *p; ++p)
        result += *p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p));
    ::HeapFree(::GetProcessHeap(), 0, path);
    // The prefix reaches drive C through a link named "c:"; its own folder name has no colon.
    const std::wstring viaLink = L"\\dosdevices\\c:\\";
    size_t at = result.find(viaLink);
    if (at != std::wstring::npos)
        result.replace(at, viaLink.size(), L"\\drive_c\\");
    return FileExists(result) ? result : L"";
}

TEST_F(FerrantLinks, ALinkOverItsOwnSourceIsRefusedHoweverItIsSpelled) {
    TCatchErrors errors;
    const std::wstring lnkName = L"very long shortcut name already.lnk";
    std::wstring shortcut = Dir.WriteFile(L"src\\" + lnkName, "shortcut bytes");
    std::wstring file = Dir.WriteFile(L"src\\plain.txt", "file bytes");
    std::wstring folder = Dir / L"src";
    wchar_t shortName[MAX_PATH] = L"";
    ::GetShortPathNameW(shortcut.c_str(), shortName, MAX_PATH);
    struct {
        const char* Why;
        TLinkKind Kind;
        std::wstring Source;
        std::wstring Name; // the grid's name; the target is the source's folder
    } const cases[] = {
        {"8.3 name", lkShortcut, shortcut, FileNamePart(shortName)},
        {"extended form", lkShortcut, shortcut, L"\\\\?\\" + shortcut},
        {"another drive letter", lkShortcut, shortcut, ThroughAnotherDrive(folder, lnkName)},
        {"trailing dot", lkSymbolicLink, file, L"plain.txt."},
        {"trailing dot and blank", lkSymbolicLink, file, L"plain.txt. "},
    };
    for (const auto& c : cases) {
        if (c.Name.empty() || (c.Kind == lkShortcut && c.Name == lnkName)) {
            std::cout << "[ note ] " << c.Why << ": no such spelling on this system\n";
            continue;
        }
        errors.Clear();
        Open({c.Source});
        SelectTarget(folder);
        Form->NameGrid->SetCells(1, 0, c.Name);
        TDialogAnswers question({IDNO}, 1000); // a question would be a fault: answered No
        Run(c.Kind == lkShortcut ? Form->MklnkAct : Form->MksymlnkAct);
        EXPECT_TRUE(question.Join().empty()) << c.Why;
        ASSERT_EQ(errors.Messages.size(), 1u) << c.Why;
        EXPECT_EQ(
            errors.Messages[0].rfind(L"次のリンクはリンク元のファイルと同じ場所を指すため", 0), 0u)
            << c.Why << ": " << testing::PrintToString(errors.Messages[0]);
        EXPECT_FALSE(Form->Closed()) << c.Why;
        EXPECT_EQ(ReadFileBytes(shortcut), "shortcut bytes") << c.Why;
        EXPECT_EQ(ReadFileBytes(file), "file bytes") << c.Why;
        Form.reset();
    }
}

// Run by the tests below as the instance they start: takes the list from the pipe its command line
// names, answering its own question as VESMO_ELEVATED_ANSWER says (a button id).
TEST(FerrantElevated, Instance) {
    std::vector<std::wstring> params = CommandLineParams();
    std::erase_if(params, [](const std::wstring& p) { return !p.starts_with(L"/linkpipe:"); });
    std::wstring key = TakeHandOverKey(params);
    if (key.empty())
        GTEST_SKIP() << "runs as the instance a link test starts";
    TTempDir dir;
    std::unique_ptr<TDialogAnswers> answers;
    if (const wchar_t* answer = _wgetenv(L"VESMO_ELEVATED_ANSWER"))
        answers = std::make_unique<TDialogAnswers>(std::vector<int>{_wtoi(answer)});
    TMainForm form(TMainForm::TArgs{.SettingsFile = dir / L"Ferrant.ini", .HandOverKey = key});
    form.Create();
    form.Show();
    EXPECT_TRUE(Application().RunUntil([&] { return form.Closed(); }, 60000));
}

TEST_F(FerrantLinks, HandOverToASecondFerrantCreatesTheLinksAndEndsIt) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a"), b = Dir.WriteFile(L"src\\b.txt", "b");
    std::wstring target = Dir.MakeDir(L"dst");
    Open({}, SelfExe(), 60000, KAsInstance);
    TLinkList list = {{a, target + L"\\a.txt.lnk"}, {b, target + L"\\b.lnk"}};
    THandOverResult result = Form->SendToElevated(LinkOpShortcuts, list);
    EXPECT_EQ(result.End, heAnswered);
    EXPECT_EQ(result.Code, 0u);
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\a.txt.lnk"), a));
    EXPECT_TRUE(SamePath(ShortcutTarget(target + L"\\b.lnk"), b));
    EXPECT_FALSE(::IsWindowVisible(Form->Handle()));
    // The second instance closes by itself.
    EXPECT_TRUE(PumpUntil([] { return !OtherFerrantWindow(); }, 15000));
}

// The instance applies the first instance's rules by itself: what it is handed is checked again,
// a document is never replaced by a link, and an existing link only after its own Yes.
TEST_F(FerrantLinks, TheElevatedInstanceKeepsTheRulesByItselfAndItsAnswerIsLearnt) {
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a");
    std::wstring document = Dir.WriteFile(L"dst\\report.docx", "document");
    std::wstring oldLink = Dir / L"dst\\old.lnk";
    ASSERT_EQ(MakeShortcut(oldLink, Dir / L"src"), 0u);
    std::string oldBytes = ReadFileBytes(oldLink);
    struct {
        const char* Why;
        TLinkList List;
        int Answer; // to the instance's own question; 0 for none
        DWORD Code;
    } const cases[] = {
        {"a folder that is not there", {{a, Dir / L"missing\\a.lnk"}}, 0, ERROR_PATH_NOT_FOUND},
        {"a link over its own source", {{a, a}}, 0, ERROR_INVALID_DATA},
        {"two links to one place",
         {{a, Dir / L"dst\\x.lnk"}, {a, Dir / L"DST\\X.LNK"}},
         0,
         ERROR_INVALID_DATA},
        {"a document in the link's place", {{a, document}}, 0, ERROR_FILE_EXISTS},
        {"an existing link, declined", {{a, oldLink}}, IDNO, ERROR_CANCELLED},
        {"an existing link, Escape", {{a, oldLink}}, KEscape, ERROR_CANCELLED},
        {"an existing link, Yes", {{a, oldLink}}, IDYES, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TEnvironmentLine> answer;
        if (c.Answer)
            answer = std::make_unique<TEnvironmentLine>(L"VESMO_ELEVATED_ANSWER",
                                                        std::to_wstring(c.Answer));
        Open({}, SelfExe(), 60000, KAsInstance);
        THandOverResult result = Form->SendToElevated(LinkOpShortcuts, c.List);
        EXPECT_EQ(result.End, heAnswered) << c.Why;
        EXPECT_EQ(result.Code, c.Code) << c.Why;
        EXPECT_TRUE(PumpUntil([] { return !OtherFerrantWindow(); }, 15000)) << c.Why;
        Form.reset();
        EXPECT_EQ(ReadFileBytes(a), "a") << c.Why;
        EXPECT_EQ(ReadFileBytes(document), "document") << c.Why;
        if (c.Code == 0)
            EXPECT_TRUE(SamePath(ShortcutTarget(oldLink), a)) << c.Why;
        else
            EXPECT_EQ(ReadFileBytes(oldLink), oldBytes) << c.Why;
    }
    EXPECT_FALSE(FileExists(Dir / L"missing"));
    EXPECT_FALSE(FileExists(Dir / L"dst\\x.lnk"));
}

// Any program may start Ferrant with a pipe's key and serve that pipe: the instance takes a list
// only from a parent that runs Ferrant's own program file.
TEST_F(FerrantLinks, TheLinkInstanceTakesNoListFromAParentThatIsAnotherProgram) {
    ASSERT_TRUE(FileExists(FerrantExe())) << "build Ferrant first";
    std::wstring a = Dir.WriteFile(L"src\\a.txt", "a");
    std::wstring document = Dir.WriteFile(L"dst\\report.docx", "document");
    for (const TLinkList& list :
         {TLinkList{{a, Dir / L"dst\\evil.lnk"}}, TLinkList{{a, document}}}) {
        THandOverServer server;
        TUniqueHandleH instance =
            StartProcess(L"\"" + FerrantExe() + L"\" " + HandOverArgument(server.Key()));
        ASSERT_TRUE(instance);
        TEndOnExit end(instance.Get());
        THandOverResult result = server.Exchange(instance.Get(), LinkOpShortcuts, list, 30000,
                                                 30000, [] { PumpFor(0); });
        EXPECT_EQ(result.End, heNoAnswer);
        EXPECT_EQ(::WaitForSingleObject(instance.Get(), 20000), DWORD(WAIT_OBJECT_0))
            << "the instance ends after refusing";
    }
    EXPECT_FALSE(FileExists(Dir / L"dst\\evil.lnk"));
    EXPECT_EQ(ReadFileBytes(document), "document");
}

TEST_F(FerrantLinks, TheWaitEndsWhenTheStartedProgramExitsWithoutConnecting) {
    Open({}, L"C:\\windows\\system32\\hostname.exe", 60000);
    auto start = std::chrono::steady_clock::now();
    THandOverResult result = Form->SendToElevated(LinkOpShortcuts, {{L"C:\\a", L"C:\\b.lnk"}});
    EXPECT_EQ(result.End, heNoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
