// Copy and move through the real window and the shell's operation: names checked before, what
// arrived looked at after; nothing lost, nothing left unreported.
#include "AppData.h"
#include "Application.h"
#include "CatchErrors.h"
#include "FormSupport.h"
#include "Errors.h"
#include "InputSupport.h"
#include "MainForm.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Closes whatever window the shell opens while it works (its questions, and on a system that
// reports a failure itself, that report); Cancel, as a user who gives up would.
class TShellBoxCloser {
  public:
    explicit TShellBoxCloser(HWND form)
        : FForm(form), FThread([this] {
              while (!FStop) {
                  ::EnumWindows(&CloseOne, reinterpret_cast<LPARAM>(this));
                  ::Sleep(50);
              }
          }) {}
    ~TShellBoxCloser() {
        FStop = true;
        FThread.join();
    }

  private:
    static BOOL CALLBACK CloseOne(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<TShellBoxCloser*>(param);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (window == self->FForm || process != ::GetCurrentProcessId() ||
            !::IsWindowVisible(window))
            return TRUE;
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        if (std::wstring(name) == L"#32770")
            ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        else
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        return TRUE;
    }
    HWND FForm;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

const char* const KContents[] = {"a", "b", "c"};

enum TOutcome { ocRefused, ocArrived, ocPartly };

struct TSendCase {
    const char* Why;
    std::vector<std::wstring> Names; // the grid's names for src\a.txt, b.txt, c.txt
    TOutcome Outcome;
    std::wstring Message;    // of a refusal
    bool OnComputer = false; // the tree left on the computer folder, as at start
    bool LockB = false;      // b.txt held open without sharing while it is sent
};

class FerrantSend : public ::testing::Test {
  protected:
    TTempDir Dir;
    std::unique_ptr<TMainForm> Form;
    std::wstring Ini = Dir / L"Ferrant.ini";
    std::wstring Target;
    std::vector<std::wstring> Sources;

    void Open(const std::wstring& name) {
        std::wstring folder = Dir.MakeDir(name);
        Ini = folder + L"\\Ferrant.ini";
        Sources.clear();
        for (int i = 0; i < 3; ++i)
            Sources.push_back(Dir.WriteFile(name + L"\\src\\" + std::wstring(1, L'a' + i) + L".txt",
                                            KContents[i]));
        Target = Dir.MakeDir(name + L"\\dst");
        Form =
            std::make_unique<TMainForm>(TMainForm::TArgs{.Params = Sources, .SettingsFile = Ini});
        Form->Create();
        Form->Show();
        ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    }
    void TearDown() override { Form.reset(); }
    void Press(UINT operation) {
        THeldKeys ctrl{VK_CONTROL};
        ::PostMessageW(Form->NameGrid->InplaceEditor()->Handle(), WM_KEYDOWN,
                       operation == FO_COPY ? 'C' : 'M', 1);
        Application().ProcessMessages();
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int row = 0; row < Form->NameGrid->RowCount(); ++row)
            names.push_back(Form->NameGrid->Cells(1, row));
        return names;
    }
    std::wstring Destination(const std::wstring& name) const {
        return name.size() > 1 && name[1] == L':' ? name : Target + L"\\" + name;
    }
    std::wstring StoredTarget() const {
        return TAppIniFile(Ini).ReadString(L"LastTarget", L"Folder", L"");
    }
    // Every row's file is at its source or at its destination, whole; gives which arrived (at its
    // destination, and for a move gone from its source).
    std::vector<bool> NothingLost(UINT operation, const std::vector<std::wstring>& names,
                                  const std::string& why) const {
        std::vector<bool> arrived;
        for (size_t i = 0; i < Sources.size(); ++i) {
            std::string atSource = ReadFileBytes(Sources[i]);
            std::string atDestination = ReadFileBytes(Destination(names[i]));
            bool there = atDestination == KContents[i];
            EXPECT_TRUE(atSource == KContents[i] || there) << why << ": row " << i << " lost";
            if (operation == FO_COPY) {
                EXPECT_EQ(atSource, KContents[i]) << why << ": a copy keeps its source";
            }
            arrived.push_back(there && (operation == FO_COPY || !FileExists(Sources[i])));
        }
        return arrived;
    }
};

} // namespace

TEST_F(FerrantSend, NamesAreCheckedBeforeAndWhatArrivedAfter) {
    const std::wstring refused = L"次の項目は送れません。名前か送り先を直してください:\n";
    const TSendCase cases[] = {
        {"empty name", {L"a.txt", L"", L"c.txt"}, ocRefused, refused + L"b.txt (名前がありません)"},
        {"two rows to one file",
         {L"same.txt", L"sub\\..\\SAME.TXT", L"c.txt"},
         ocRefused,
         refused + L"a.txt (ほかの行と送り先が同じです)\nb.txt (ほかの行と送り先が同じです)"},
        {"wildcard",
         {L"a.txt", L"b*.txt", L"c?.txt"},
         ocRefused,
         refused + L"b.txt (名前に * または ? が含まれています)\n"
                   L"c.txt (名前に * または ? が含まれています)"},
        {"colon",
         {L"a.txt", L"b.txt:hidden", L"c.txt"},
         ocRefused,
         refused + L"b.txt (ドライブ以外の位置に : が含まれています)"},
        {"drive-relative",
         {L"a.txt", L"c:b.txt", L"\\c.txt"},
         ocRefused,
         refused + L"b.txt (ドライブ相対のパスです)\nc.txt (ドライブ相対のパスです)"},
        {"computer folder as target",
         {L"a.txt", L"b.txt", L""}, // c gets a full path below
         ocRefused,
         refused + L"a.txt (送り先がファイルシステムのフォルダではありません)\n"
                   L"b.txt (送り先がファイルシステムのフォルダではありません)",
         true},
        {"new sub folders", {L"a.txt", L"new\\deeper\\b.txt", L"c.txt"}, ocArrived, L""},
        {"a row that cannot arrive", {L"a.txt", L"b.txt", L"c.txt"}, ocPartly, L"", false, true},
    };
    int run = 0;
    for (const TSendCase& c : cases) {
        for (UINT operation : {UINT(FO_COPY), UINT(FO_MOVE)}) {
            const std::string why =
                std::string(c.Why) + (operation == FO_COPY ? " (copy)" : " (move)");
            TCatchErrors errors;
            Open(std::to_wstring(run++));
            std::vector<std::wstring> names = c.Names;
            if (c.OnComputer)
                names[2] = Target + L"\\full.txt";
            else
                Form->FolderView->SetPath(Target);
            Application().Idle();
            for (int row = 0; row < 3; ++row)
                Form->NameGrid->SetCells(1, row, names[row]);
            {
                TShellBoxCloser closer(Form->Handle());
                TFileHandle lock;
                if (c.LockB)
                    lock.Reset(::CreateFileW(Sources[1].c_str(), GENERIC_READ, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
                Press(operation);
            }
            std::vector<bool> arrived = NothingLost(operation, names, why);

            if (c.Outcome == ocRefused) {
                EXPECT_EQ(errors.Messages, std::vector<std::wstring>{c.Message}) << why;
                EXPECT_FALSE(Form->Closed()) << why;
                EXPECT_EQ(Names(), names) << why;
                EXPECT_EQ(arrived, std::vector<bool>(3, false)) << why;
                EXPECT_FALSE(Form->Modified()) << why;
            } else if (c.Outcome == ocArrived) {
                EXPECT_TRUE(errors.Messages.empty())
                    << why << testing::PrintToString(errors.Messages);
                EXPECT_TRUE(Form->Closed()) << why;
                EXPECT_EQ(arrived, std::vector<bool>(3, true)) << why;
                EXPECT_EQ(StoredTarget(), Target) << why;
            } else {
                // The window holds exactly the rows that did not arrive, with their names, and
                // the one message counts the others and names these.
                EXPECT_FALSE(Form->Closed()) << why;
                ASSERT_FALSE(arrived[1]) << why << ": the held file cannot be sent";
                std::vector<std::wstring> leftSources, leftNames;
                for (size_t i = 0; i < 3; ++i)
                    if (!arrived[i]) {
                        leftSources.push_back(Sources[i]);
                        leftNames.push_back(names[i]);
                    }
                EXPECT_EQ(Form->Sources().Items(), leftSources) << why;
                EXPECT_EQ(Names(), leftNames) << why;
                ASSERT_EQ(errors.Messages.size(), 1u) << why;
                size_t count = 3 - leftSources.size();
                EXPECT_EQ(
                    errors.Messages[0].rfind(L"3 件中 " + std::to_wstring(count) +
                                                 L" 件を送りました。次の項目は送れませんでした:\n",
                                             0),
                    0u)
                    << why << testing::PrintToString(errors.Messages[0]);
                for (const std::wstring& source : leftSources)
                    EXPECT_NE(errors.Messages[0].find(FileNamePart(source)), std::wstring::npos)
                        << why;
                EXPECT_EQ(Form->Modified(), count > 0) << why;
                // Ready to send again: the rest arrives and the window closes.
                errors.Messages.clear();
                Press(operation);
                EXPECT_TRUE(errors.Messages.empty())
                    << why << testing::PrintToString(errors.Messages);
                EXPECT_TRUE(Form->Closed()) << why;
                EXPECT_EQ(NothingLost(operation, names, why), std::vector<bool>(3, true)) << why;
                EXPECT_EQ(StoredTarget(), Target) << why;
            }
            Form.reset();
        }
    }
}

TEST_F(FerrantSend, ManyRowsThatCannotArriveAreNamedUpToTenAndCounted) {
    TCatchErrors errors;
    std::vector<std::wstring> sources;
    for (int i = 0; i < 13; ++i)
        sources.push_back(Dir.WriteFile(L"src\\" + std::to_wstring(100 + i) + L".txt", "x"));
    std::wstring target = Dir.MakeDir(L"dst");
    Form = std::make_unique<TMainForm>(TMainForm::TArgs{.Params = sources, .SettingsFile = Ini});
    Form->Create();
    Form->Show();
    ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    Form->FolderView->SetPath(target);
    Application().Idle();
    // Gone since they were listed: none of them can arrive.
    for (const std::wstring& source : sources)
        ::DeleteFileW(source.c_str());
    Press(FO_MOVE);
    ASSERT_EQ(errors.Messages.size(), 1u);
    std::wstring expected = L"13 件中 0 件を送りました。次の項目は送れませんでした:\n";
    for (int i = 0; i < 10; ++i)
        expected += std::to_wstring(100 + i) + L".txt\n";
    EXPECT_EQ(errors.Messages[0], expected + L"ほか 3 件");
    EXPECT_EQ(Form->Sources().Items(), sources);
    EXPECT_FALSE(Form->Modified()) << "nothing arrived: the last target is kept";
}

TEST_F(FerrantSend, ACancelledQuestionOfTheShellLeavesTheRowsToSendAgain) {
    TCatchErrors errors;
    Open(L"cancel");
    Form->FolderView->SetPath(Target);
    Application().Idle();
    std::wstring old = Dir.WriteFile(L"cancel\\dst\\b.txt", "old");
    {
        // The shell asks before it replaces b.txt (where it asks), and is told Cancel.
        TShellBoxCloser closer(Form->Handle());
        Press(FO_COPY);
    }
    if (Form->Closed())
        GTEST_SKIP() << "this system's copy replaced b.txt without asking";
    std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt"};
    std::vector<bool> arrived = NothingLost(FO_COPY, names, "cancelled");
    EXPECT_FALSE(arrived[1]);
    EXPECT_EQ(ReadFileBytes(old), "old");
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_NE(errors.Messages[0].find(L"\nb.txt"), std::wstring::npos);
    std::vector<std::wstring> left;
    for (size_t i = 0; i < 3; ++i)
        if (!arrived[i])
            left.push_back(Sources[i]);
    EXPECT_EQ(Form->Sources().Items(), left);
    // The user moves the old file away and sends again.
    ::DeleteFileW(old.c_str());
    errors.Messages.clear();
    Press(FO_COPY);
    EXPECT_TRUE(errors.Messages.empty()) << testing::PrintToString(errors.Messages);
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(NothingLost(FO_COPY, names, "sent again"), std::vector<bool>(3, true));
}
