// Copy and move through the real window and the shell's operation: names checked before, what
// arrived looked at after; nothing lost, nothing left unreported.
#include "../../tamsel/tests/DdeClient.h"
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

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace {

// Closes whatever window the shell opens while it works (its questions, and on a system that
// reports a failure itself, that report); Cancel, as a user who gives up would.
class TShellBoxCloser {
  public:
    // The thread starts in the initializer and, every 50 ms until FStop is set, enumerates the
    // top-level windows and closes the ones CloseOne picks.
    explicit TShellBoxCloser(HWND form)
        : FForm(form), FThread([this] {
              while (!FStop) {
                  ::EnumWindows(&CloseOne, reinterpret_cast<LPARAM>(this));
                  ::Sleep(50);
              }
          }) {}
    ~TShellBoxCloser() {
        // FStop is set before the join, so no enumeration still runs once the object, and the
        // handle it holds, are gone.
        FStop = true;
        FThread.join();
    }

  private:
    static BOOL CALLBACK CloseOne(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<TShellBoxCloser*>(param);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        // Windows of other processes, the form itself and hidden windows are left alone.
        if (window == self->FForm || process != ::GetCurrentProcessId() ||
            !::IsWindowVisible(window))
            return TRUE;
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        // "#32770" is the standard dialog class, so a dialog is cancelled as if its Cancel button
        // were pressed. Any other window is sent WM_CLOSE. A class name cut short by the
        // 16-character buffer can never equal it.
        if (std::wstring(name) == L"#32770")
            ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        else
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        // Returning TRUE keeps the enumeration going over every window.
        return TRUE;
    }
    HWND FForm;
    std::atomic<bool> FStop{false};
    // Declared after FForm and FStop, so both are initialized before the thread starts reading
    // them.
    std::thread FThread;
};

// The contents of a.txt, b.txt and c.txt, indexed by row. A destination counts only when it holds
// exactly these bytes.
const char* const KContents[] = {"a", "b", "c"};

// ocPartly means some rows arrived and others did not.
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
    // The default settings path; Open replaces it with one inside its own folder.
    std::wstring Ini = Dir / L"Ferrant.ini";
    std::wstring Target;
    std::vector<std::wstring> Sources;

    // Gives one run a folder of its own named `name`, holding src\a.txt to c.txt, an empty dst and
    // a new form over the three sources.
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
        // A fatal failure ends only Open, so callers in a loop carry on with the next statement.
        ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    }
    // The form is destroyed here, before the fixture's members such as Dir are.
    void TearDown() override { Form.reset(); }
    // Posts Ctrl+C for FO_COPY and Ctrl+M for any other operation to the grid's editor while
    // Control is held, then processes messages so the key is delivered.
    void Press(UINT operation) {
        THeldKeys ctrl{VK_CONTROL};
        ::PostMessageW(Form->NameGrid->InplaceEditor()->Handle(), WM_KEYDOWN,
                       operation == FO_COPY ? 'C' : 'M', 1);
        Application().ProcessMessages();
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        // Column 1 holds the names the user can edit.
        for (int row = 0; row < Form->NameGrid->RowCount(); ++row)
            names.push_back(Form->NameGrid->Cells(1, row));
        return names;
    }
    std::wstring Destination(const std::wstring& name) const {
        // A name whose second character is ':' is taken as a full path, so "c:b.txt" counts as one
        // here. Any other name is relative to Target.
        return name.size() > 1 && name[1] == L':' ? name : Target + L"\\" + name;
    }
    std::wstring StoredTarget() const {
        // Empty when the settings hold no last target.
        return TAppIniFile(Ini).ReadString(L"LastTarget", L"Folder", L"");
    }
    // Every row's file is at its source or at its destination, whole; gives which arrived (at its
    // destination, and for a move gone from its source).
    std::vector<bool> NothingLost(UINT operation, const std::vector<std::wstring>& names,
                                  const std::string& why) const {
        // A row is lost when neither its source nor its destination holds its content. A copy must
        // also keep its source. A move counts as arrived only once the source no longer exists.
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
    // Each case runs once as a copy and once as a move, giving 16 runs.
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
    // Numbers the runs so that each gets its own folder.
    int run = 0;
    for (const TSendCase& c : cases) {
        for (UINT operation : {UINT(FO_COPY), UINT(FO_MOVE)}) {
            const std::string why =
                std::string(c.Why) + (operation == FO_COPY ? " (copy)" : " (move)");
            TCatchErrors errors;
            Open(std::to_wstring(run++));
            std::vector<std::wstring> names = c.Names;
            // The tree stays on the computer folder it starts on. Row 2 gets a full path under
            // Target, so only rows 0 and 1 lack a file-system target.
            if (c.OnComputer)
                names[2] = Target + L"\\full.txt";
            else
                Form->FolderView->SetPath(Target);
            Application().Idle();
            // The names are set after the tree, in row order.
            for (int row = 0; row < 3; ++row)
                Form->NameGrid->SetCells(1, row, names[row]);
            {
                // The closer and the lock end with this block, so the closer's thread has stopped
                // and b.txt is released before the files are inspected.
                TShellBoxCloser closer(Form->Handle());
                TFileHandle lock;
                // A share mode of 0 keeps any other open of b.txt from succeeding while the send
                // runs.
                if (c.LockB)
                    lock.Reset(::CreateFileW(Sources[1].c_str(), GENERIC_READ, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
                Press(operation);
            }
            std::vector<bool> arrived = NothingLost(operation, names, why);

            // A refusal sends nothing. It leaves the form open with the names as typed and the
            // form not modified.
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
                // Rows that arrived out of 3. The rfind(..., 0) == 0 test checks that the message
                // starts with the header.
                size_t count = 3 - leftSources.size();
                EXPECT_EQ(
                    errors.Messages[0].rfind(L"3 件中 " + std::to_wstring(count) +
                                                 L" 件を送りました。次の項目は送れませんでした:\n",
                                             0),
                    0u)
                    << why << testing::PrintToString(errors.Messages[0]);
                // Each says why; the rows after it that the shell never reached were sent again.
                EXPECT_NE(errors.Messages[0].find(L"b.txt (ほかのプログラムが使用中です)"),
                          std::wstring::npos)
                    << why << testing::PrintToString(errors.Messages[0]);
                // Only b.txt stays behind, so count is 2 and Modified must be true.
                EXPECT_EQ(leftSources, std::vector<std::wstring>{Sources[1]}) << why;
                EXPECT_EQ(Form->Modified(), count > 0) << why;
                // Ready to send again: the rest arrives and the window closes.
                errors.Clear();
                // The lock has been released by now, so this second send must finish the remaining
                // row.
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
    // Numbering from 100 gives all thirteen names three digits, so their sorted order is their
    // numeric order, as the expected message assumes.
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
    // Only the first ten rows are named, and the message ends with a count of the remaining three.
    for (int i = 0; i < 10; ++i)
        expected += std::to_wstring(100 + i) + L".txt (元の項目が見つかりません)\n";
    EXPECT_EQ(errors.Messages[0], expected + L"ほか 3 件");
    // Since nothing arrived, all thirteen rows stay as sources.
    EXPECT_EQ(Form->Sources().Items(), sources);
    EXPECT_FALSE(Form->Modified()) << "nothing arrived: the last target is kept";
}

TEST_F(FerrantSend, ACancelledQuestionOfTheShellLeavesTheRowsToSendAgain) {
    TCatchErrors errors;
    Open(L"cancel");
    Form->FolderView->SetPath(Target);
    Application().Idle();
    // An existing dst\b.txt makes the copy ask before replacing it, and the closer answers Cancel.
    std::wstring old = Dir.WriteFile(L"cancel\\dst\\b.txt", "old");
    {
        // The shell asks before it replaces b.txt (where it asks), and is told Cancel.
        TShellBoxCloser closer(Form->Handle());
        Press(FO_COPY);
    }
    // If the form closed, the copy went ahead without a question, so there was nothing to cancel.
    if (Form->Closed())
        GTEST_SKIP() << "this system's copy replaced b.txt without asking";
    std::vector<std::wstring> names = {L"a.txt", L"b.txt", L"c.txt"};
    std::vector<bool> arrived = NothingLost(FO_COPY, names, "cancelled");
    EXPECT_FALSE(arrived[1]);
    // The cancelled replacement leaves the old bytes in place.
    EXPECT_EQ(ReadFileBytes(old), "old");
    ASSERT_EQ(errors.Messages.size(), 1u);
    // A cancel is no failure: told as an information, with what arrived and what was kept.
    EXPECT_TRUE(errors.Notices[0]);
    EXPECT_EQ(errors.Messages[0].rfind(L"取り消しました。3 件中 ", 0), 0u)
        << testing::PrintToString(errors.Messages[0]);
    // b.txt is named on a line of its own after the header.
    EXPECT_NE(errors.Messages[0].find(L"\nb.txt"), std::wstring::npos);
    std::vector<std::wstring> left;
    for (size_t i = 0; i < 3; ++i)
        if (!arrived[i])
            left.push_back(Sources[i]);
    EXPECT_EQ(Form->Sources().Items(), left);
    // The user moves the old file away and sends again.
    ::DeleteFileW(old.c_str());
    errors.Clear();
    Press(FO_COPY);
    EXPECT_TRUE(errors.Messages.empty()) << testing::PrintToString(errors.Messages);
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(NothingLost(FO_COPY, names, "sent again"), std::vector<bool>(3, true));
}

namespace {

// Makes `link` a link to the folder `target` on the Unix side of this platform's file system,
// where a test cannot make one through the system (its symbolic links are none); false where
// that side cannot be reached.
bool UnixFolderLink(const std::wstring& link, const std::wstring& target) {
    using TUnixName = char*(CDECL*)(const wchar_t*);
    // The name lookup is exported only by Wine's kernel32. Where it is missing, or there is no
    // Z:\bin\ln, no link can be made and false is returned.
    auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName || !FileExists(L"Z:\\bin\\ln"))
        return false;
    // Each byte of the returned name is widened to one wide character. A null result gives an
    // empty text. The string is released with HeapFree on the process heap.
    auto unix = [&](const std::wstring& path) {
        char* name = unixName(path.c_str());
        std::wstring text;
        for (const char* p = name; p && *p; ++p)
            text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        ::HeapFree(::GetProcessHeap(), 0, name);
        return text;
    };
    // Runs `ln -s target link`, with both paths quoted.
    RunProcess(L"Z:\\bin\\ln -s \"" + unix(target) + L"\" \"" + unix(link) + L"\"");
    // Success means only that the link now reads as a folder.
    return (::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A drive letter for the folder, as `subst` makes one, removed with the object.
class TSubstDrive {
  public:
    explicit TSubstDrive(const std::wstring& folder) : FFolder(folder) {
        // Tries P through Y and skips letters already in use or ones the definition is refused
        // for. The loop ends at the first letter that is kept.
        for (wchar_t letter = L'P'; letter <= L'Y' && FDrive.empty(); ++letter) {
            std::wstring drive = std::wstring(1, letter) + L":";
            if (::GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR ||
                !::DefineDosDeviceW(0, drive.c_str(), folder.c_str()))
                continue;
            // Some systems take the definition and resolve nothing through it.
            if (::GetFileAttributesW((drive + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
                ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive.c_str(), folder.c_str());
                // A definition that resolves nothing is removed, and construction ends with no
                // drive without trying further letters.
                return;
            }
            FDrive = drive;
        }
    }
    ~TSubstDrive() {
        // Only removes a letter this object actually kept.
        if (!FDrive.empty())
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, FDrive.c_str(), FFolder.c_str());
    }
    const std::wstring& Drive() const { return FDrive; }

  private:
    std::wstring FFolder, FDrive;
};

std::wstring ShortNameOf(const std::wstring& path) {
    wchar_t name[MAX_PATH] = L"";
    ::GetShortPathNameW(path.c_str(), name, MAX_PATH);
    // Gives only the last component of the short path.
    return FileNamePart(name);
}

// The name the folder lists for the entry.
std::wstring ListedName(const std::wstring& path) {
    // FindFirstFile on the exact path reports the name with the case it is stored in, which is how
    // a case-only rename is seen. Empty when the entry is not found.
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return L"";
    ::FindClose(find);
    return data.cFileName;
}

void WriteExact(const std::wstring& path, const std::string& bytes) {
    // The "\\?\" prefix skips path normalization, so names with a trailing dot or space, or with a
    // device stem like nul.txt, are created literally. CREATE_ALWAYS replaces any earlier content.
    TFileHandle file(::CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Writes the file, making the folders on its way; gives its path.
std::wstring WriteAt(const std::wstring& path, const std::string& bytes) {
    // The search for backslashes starts at index 3 to pass over the drive root, and each folder on
    // the way is created. Results are not checked, so folders that already exist are passed over.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    WriteExact(path, bytes);
    return path;
}

std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    // Lists everything except "." and "..". The list is empty when the folder cannot be opened.
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        if (std::wstring(data.cFileName) != L"." && std::wstring(data.cFileName) != L"..")
            names.push_back(data.cFileName);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

std::string ReadExact(const std::wstring& path) {
    // Reads through "\\?\", so an odd name reaches its own file and not the one its plain form
    // names.
    return ReadFileBytes(L"\\\\?\\" + path);
}

const std::wstring KRefused = L"次の項目は送れません。名前か送り先を直してください:\n";
const std::wstring KSame = L" (ほかの行と送り先が同じです)";

// One arrangement of folders and names: the sources below `base` with the grid's name of each,
// the target, and what must be on disk and in the message after a copy or a move.
struct TArrangement {
    std::vector<std::pair<std::wstring, std::wstring>> Rows; // source, name
    std::wstring Target;
    std::string Skip; // why the arrangement cannot be made here
};
struct TArrangementCase {
    const char* Why;
    // Builds the arrangement's files under `base` and returns the rows and target. A non-empty
    // Skip makes the loop pass the arrangement by.
    std::function<TArrangement(const std::wstring& base)> Make;
    // Checks the files and the message after the operation.
    std::function<void(const std::wstring& base, UINT op, const TCatchErrors& errors,
                       TMainForm& form, const std::string& why)>
        Check;
};

} // namespace

TEST_F(FerrantSend, EachRowsOwnContentArrivesUnderItsOwnNameOrIsToldWhyNot) {
    // Creates the two sources that most arrangements share.
    auto writeAB = [](const std::wstring& base) {
        WriteAt(base + L"\\src\\a.txt", "a");
        WriteAt(base + L"\\src\\b.txt", "b");
    };
    // Returns a Check expecting one message that names both a.txt and b.txt with the same reason,
    // the form still open and both sources untouched.
    auto refusedBoth = [](const std::wstring& header, const std::wstring& reason) {
        return [=](const std::wstring& base, UINT, const TCatchErrors& errors, TMainForm& form,
                   const std::string& why) {
            EXPECT_EQ(errors.Messages,
                      std::vector<std::wstring>{header + L"a.txt" + reason + L"\nb.txt" + reason})
                << why;
            EXPECT_FALSE(form.Closed()) << why;
            EXPECT_EQ(ReadFileBytes(base + L"\\src\\a.txt"), "a") << why;
            EXPECT_EQ(ReadFileBytes(base + L"\\src\\b.txt"), "b") << why;
        };
    };
    const TArrangementCase cases[] = {
        {"two rows into one folder through a link to it",
         [&](const std::wstring& base) {
             writeAB(base);
             ::CreateDirectoryW((base + L"\\dst\\real").c_str(), nullptr);
             // "real\x.txt" and "link\x.txt" reach the same file once the link points at real.
             TArrangement a{{{base + L"\\src\\a.txt", L"real\\x.txt"},
                             {base + L"\\src\\b.txt", L"link\\x.txt"}},
                            base + L"\\dst"};
             if (!UnixFolderLink(base + L"\\dst\\link", base + L"\\dst\\real"))
                 a.Skip = "no folder link can be made here";
             return a;
         },
         [&](const std::wstring& base, UINT op, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             refusedBoth(KRefused, KSame)(base, op, errors, form, why);
             EXPECT_FALSE(FileExists(base + L"\\dst\\real\\x.txt")) << why;
         }},
        {"two rows into one folder through a drive letter for it",
         [&](const std::wstring& base) {
             writeAB(base);
             // Kept in a static so the letter stays defined through the Check. The next run of
             // this Make replaces it, and the previous letter is removed when the old object is
             // destroyed.
             static std::unique_ptr<TSubstDrive> drive;
             drive = std::make_unique<TSubstDrive>(base + L"\\dst");
             // The full drive-letter path and the plain "x.txt" both resolve to dst\x.txt.
             TArrangement a{{{base + L"\\src\\a.txt", L"x.txt"},
                             {base + L"\\src\\b.txt", drive->Drive() + L"\\x.txt"}},
                            base + L"\\dst"};
             if (drive->Drive().empty())
                 a.Skip = "no drive letter for a folder can be made here";
             return a;
         },
         refusedBoth(KRefused, KSame)},
        {"a short name of an existing file beside its long name",
         [&](const std::wstring& base) {
             writeAB(base);
             std::wstring old = WriteAt(base + L"\\dst\\a rather long file name.txt", "old");
             // Row b is named by the short name of an existing long-named file in dst, so both
             // rows aim at that one file.
             TArrangement a{{{base + L"\\src\\a.txt", L"a rather long file name.txt"},
                             {base + L"\\src\\b.txt", ShortNameOf(old)}},
                            base + L"\\dst"};
             // When the short name equals the long one, the volume makes no short names and the
             // arrangement cannot be built.
             if (ShortNameOf(old) == FileNamePart(old))
                 a.Skip = "this volume gives no short names";
             return a;
         },
         [&](const std::wstring& base, UINT op, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             refusedBoth(KRefused, KSame)(base, op, errors, form, why);
             EXPECT_EQ(ReadFileBytes(base + L"\\dst\\a rather long file name.txt"), "old") << why;
         }},
        {"a name that makes the folder another row's name is",
         [&](const std::wstring& base) {
             writeAB(base);
             // Row a's destination "x" is the folder that holds row b's destination "x\a.txt".
             return TArrangement{
                 {{base + L"\\src\\a.txt", L"x"}, {base + L"\\src\\b.txt", L"x\\a.txt"}},
                 base + L"\\dst"};
         },
         [&](const std::wstring& base, UINT op, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             refusedBoth(KRefused,
                         L" (ほかの行の送り先と、フォルダとその中の項目の関係になります)")(
                 base, op, errors, form, why);
             EXPECT_FALSE(FileExists(base + L"\\dst\\x")) << why;
         }},
        {"a destination inside a folder another row sends",
         [&](const std::wstring& base) {
             WriteAt(base + L"\\src\\F\\f.txt", "f");
             WriteAt(base + L"\\other\\a.txt", "a");
             // Folder src\F goes to src\G, while the other row's destination, src\F\a.txt, lies
             // inside the folder being sent.
             return TArrangement{
                 {{base + L"\\src\\F", L"G"}, {base + L"\\other\\a.txt", L"F\\a.txt"}},
                 base + L"\\src"};
         },
         [&](const std::wstring& base, UINT, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             EXPECT_EQ(
                 errors.Messages,
                 std::vector<std::wstring>{
                     KRefused + L"a.txt (送り先が、送る（またはほかの行で送る）フォルダの中です)"})
                 << why;
             EXPECT_FALSE(form.Closed()) << why;
             EXPECT_EQ(ReadFileBytes(base + L"\\src\\F\\f.txt"), "f") << why;
             EXPECT_EQ(ReadFileBytes(base + L"\\other\\a.txt"), "a") << why;
             EXPECT_FALSE(FileExists(base + L"\\src\\G")) << why;
         }},
        {"a name whose letter case alone changes",
         [&](const std::wstring& base) {
             WriteAt(base + L"\\dst\\a.txt", "a");
             // A rename of dst\a.txt to itself in another case: a copy is refused as the same
             // item, and a move goes through as a case change.
             return TArrangement{{{base + L"\\dst\\a.txt", L"A.TXT"}}, base + L"\\dst"};
         },
         [&](const std::wstring& base, UINT op, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             EXPECT_EQ(ReadFileBytes(base + L"\\dst\\a.txt"), "a") << why;
             if (op == FO_COPY) {
                 EXPECT_EQ(
                     errors.Messages,
                     std::vector<std::wstring>{KRefused + L"a.txt (送り先が送る項目と同じです)"})
                     << why;
                 EXPECT_EQ(ListedName(base + L"\\dst\\a.txt"), L"a.txt") << why;
             } else {
                 EXPECT_TRUE(errors.Messages.empty())
                     << why << testing::PrintToString(errors.Messages);
                 EXPECT_TRUE(form.Closed()) << why;
                 EXPECT_EQ(ListedName(base + L"\\dst\\a.txt"), L"A.TXT") << why;
             }
         }},
        {"a folder onto an existing folder of its name",
         [&](const std::wstring& base) {
             WriteAt(base + L"\\src\\F\\f.txt", "f");
             WriteAt(base + L"\\dst\\F\\old.txt", "old");
             // Folder F is sent onto dst\F, which already holds old.txt. Either result is
             // accepted, but each must be reported truthfully.
             return TArrangement{{{base + L"\\src\\F", L"F"}}, base + L"\\dst"};
         },
         [&](const std::wstring& base, UINT op, const TCatchErrors& errors, TMainForm& form,
             const std::string& why) {
             EXPECT_EQ(ReadFileBytes(base + L"\\dst\\F\\old.txt"), "old") << why;
             EXPECT_EQ(FileExists(base + L"\\src\\F\\f.txt"), op == FO_COPY) << why;
             // If f.txt is at dst\F's top level, the folders merged and no message is due.
             if (FileExists(base + L"\\dst\\F\\f.txt")) {
                 // Merged, as the folder's entries at the destination's top show.
                 EXPECT_TRUE(errors.Messages.empty()) << why;
                 EXPECT_TRUE(form.Closed()) << why;
                 return;
             }
             // Put inside the existing folder instead: said so, with the place.
             ASSERT_EQ(ReadFileBytes(base + L"\\dst\\F\\F\\f.txt"), "f") << why;
             EXPECT_EQ(
                 errors.Messages,
                 std::vector<std::wstring>{
                     L"1 件中 0 件を送りました。次の項目は送り先とは別の場所に届きました:\nF → " +
                     base + L"\\dst\\F\\F"})
                 << why;
             EXPECT_FALSE(form.Closed()) << why;
         }},
    };
    int run = 0;
    for (const auto& c : cases)
        for (UINT operation : {UINT(FO_COPY), UINT(FO_MOVE)}) {
            const std::string why =
                std::string(c.Why) + (operation == FO_COPY ? " (copy)" : " (move)");
            // Every arrangement gets a fresh base with a dst folder already made before Make runs.
            std::wstring base = Dir.MakeDir(L"arrangement" + std::to_wstring(run++));
            ::CreateDirectoryW((base + L"\\dst").c_str(), nullptr);
            TArrangement arrangement = c.Make(base);
            // The note is printed and the loop continues, so the other arrangements and operations
            // still run.
            if (!arrangement.Skip.empty()) {
                std::cout << "[ note ] " << why << ": " << arrangement.Skip << "\n";
                continue;
            }
            std::vector<std::wstring> sources;
            for (const auto& row : arrangement.Rows)
                sources.push_back(row.first);
            TCatchErrors errors;
            Form = std::make_unique<TMainForm>(
                TMainForm::TArgs{.Params = sources, .SettingsFile = base + L"\\Ferrant.ini"});
            Form->Create();
            Form->Show();
            ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
            Form->FolderView->SetPath(arrangement.Target);
            Application().Idle();
            // The list is sorted: each name goes to its source's row.
            for (const auto& [source, name] : arrangement.Rows) {
                const auto& listed = Form->Sources().Items();
                // The rows are sorted, so each source's row is found in the form's source list
                // rather than assumed from its order in Rows.
                int row = static_cast<int>(std::find(listed.begin(), listed.end(), source) -
                                           listed.begin());
                Form->NameGrid->SetCells(1, row, name);
            }
            {
                TShellBoxCloser closer(Form->Handle());
                Press(operation);
            }
            c.Check(base, operation, errors, *Form, why);
            Form.reset();
        }
}

TEST_F(FerrantSend, NamesTheShellWouldReadAsAnotherFileAreRefusedAndTheirNeighboursUntouched) {
    // What the shell's operation does with the "\\?\" form here, which would reach such names.
    {
        // In a folder of its own: this platform's shell takes such a path as a relative one.
        wchar_t current[MAX_PATH] = L"";
        ::GetCurrentDirectoryW(MAX_PATH, current);
        std::wstring cwd = Dir.MakeDir(L"probe-current");
        ::SetCurrentDirectoryW(cwd.c_str());
        // The current folder is set to an empty folder, so a "\\?\" path misread as a relative one
        // would leave a copy there where it can be seen. The probe only prints what happened and
        // asserts nothing.
        std::wstring from = Dir.WriteFile(L"probe\\p.txt", "p"), to = Dir / L"probe\\q.txt";
        std::wstring fromList = DoubleNullList({L"\\\\?\\" + from}),
                     toList = DoubleNullList({L"\\\\?\\" + to});
        SHFILEOPSTRUCTW shell{};
        shell.wFunc = FO_COPY;
        shell.pFrom = fromList.c_str();
        shell.pTo = toList.c_str();
        // FOF_MULTIDESTFILES pairs each source with its own destination. FOF_NOCONFIRMATION and
        // FOF_SILENT suppress the shell's questions and progress window.
        shell.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_SILENT;
        int result = ::SHFileOperationW(&shell);
        std::cout << "[ note ] the shell's copy with \\\\?\\ paths: result " << result << ", "
                  << (FileExists(to)            ? "copied"
                      : !EntriesOf(cwd).empty() ? "copied into the current folder instead"
                                                : "nothing copied")
                  << "\n";
        ::SetCurrentDirectoryW(current);
    }
    // Each case's file name has a trailing dot or space, or a device stem, either as the selected
    // file or as the grid's new name. Some are paired with a file that the name's plain form would
    // reach.
    struct {
        const wchar_t* Odd;       // the selected file
        const wchar_t* Neighbour; // the file its plain form names, where there is one
        const wchar_t* Name;      // the grid's name for it
    } const cases[] = {
        {L"same.txt.", L"same.txt", L"same.txt."},
        {L"same.txt.", L"same.txt", L"fixed.txt"},
        {L"x.txt ", L"x.txt", L"x.txt "},
        {L"nul.txt", nullptr, L"nul.txt"},
        {L"con.txt", nullptr, L"renamed.txt"},
        {L"plain.txt", nullptr, L"com1.txt"}, // a plain file under a device name
    };
    // Copy, move, shortcut and symbolic link, by their keys.
    const std::pair<WORD, std::wstring> actions[] = {
        {'C', KRefused},
        {'M', KRefused},
        {'L', L"次のリンクは作成できません。名前か送り先を直してください:\n"},
        {'S', L"次のリンクは作成できません。名前か送り先を直してください:\n"}};
    // Each of the six cases runs with each of the four keys, giving 24 runs, each in its own
    // folder.
    int run = 0;
    for (const auto& c : cases)
        for (const auto& [key, header] : actions) {
            const std::string why = testing::PrintToString(std::wstring(c.Odd)) + " as " +
                                    testing::PrintToString(std::wstring(c.Name)) + " (Ctrl+" +
                                    static_cast<char>(key) + ")";
            std::wstring base = Dir.MakeDir(L"odd" + std::to_wstring(run++));
            // `run` has already been incremented, so run - 1 names the folder just made.
            std::wstring target = Dir.MakeDir(L"odd" + std::to_wstring(run - 1) + L"\\dst");
            std::wstring odd = base + L"\\" + c.Odd;
            // Written through "\\?\" so the odd name exists on disk exactly as given.
            WriteExact(odd, "selected");
            if (c.Neighbour)
                WriteExact(base + L"\\" + c.Neighbour, "neighbour");
            TCatchErrors errors;
            Form = std::make_unique<TMainForm>(
                TMainForm::TArgs{.Params = {odd}, .SettingsFile = base + L"\\Ferrant.ini"});
            Form->Create();
            Form->Show();
            ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
            // The grid shows the odd name unchanged.
            EXPECT_EQ(Form->NameGrid->Cells(1, 0), c.Odd) << why << ": shown as the user knows it";
            Form->FolderView->SetPath(target);
            Application().Idle();
            Form->NameGrid->SetCells(1, 0, c.Name);
            {
                TShellBoxCloser closer(Form->Handle());
                THeldKeys ctrl{VK_CONTROL};
                ::PostMessageW(Form->NameGrid->InplaceEditor()->Handle(), WM_KEYDOWN, key, 1);
                Application().ProcessMessages();
            }
            // The message names the selected item by its odd name whatever the grid says, so
            // "con.txt" renamed "renamed.txt" is still listed as con.txt.
            std::wstring shown = c.Odd;
            EXPECT_EQ(
                errors.Messages,
                std::vector<std::wstring>{
                    header + shown +
                    L" (名前の末尾のドットや空白、または nul や con などの名前は、シェルの操作では"
                    L"別のファイルを指すため扱えません)"})
                << why;
            EXPECT_FALSE(Form->Closed()) << why;
            EXPECT_EQ(ReadExact(odd), "selected") << why;
            if (c.Neighbour) {
                EXPECT_EQ(ReadExact(base + L"\\" + c.Neighbour), "neighbour") << why;
            }
            // The target folder must be empty, not only free of the expected name.
            EXPECT_TRUE(EntriesOf(target).empty()) << why << ": nothing arrived anywhere";
            Form.reset();
        }
}

TEST_F(FerrantSend, AHandOverDuringTheShellsQuestionWaitsUntilTheSendIsThrough) {
    TDdeServer dde{L"FerrantSendTest"};
    Application().SetDdeServer(&dde);
    // The form and its topic go before the server does.
    struct TFormFirst {
        std::unique_ptr<TMainForm>& Form;
        ~TFormFirst() {
            Form.reset();
            Application().SetDdeServer(nullptr);
        }
    } formFirst{Form};
    std::wstring base = Dir.MakeDir(L"reentry");
    for (int i = 0; i < 3; ++i)
        Sources.push_back(
            Dir.WriteFile(L"reentry\\src\\" + std::wstring(1, L'a' + i) + L".txt", KContents[i]));
    Target = Dir.MakeDir(L"reentry\\dst");
    // An existing dst\b.txt makes the copy ask before replacing it.
    Dir.WriteFile(L"reentry\\dst\\b.txt", "old");
    std::vector<std::wstring> later = {Dir.WriteFile(L"reentry\\later\\z.txt", "z"),
                                       Dir.WriteFile(L"reentry\\later\\y.txt", "y")};
    TCatchErrors errors;
    Form = std::make_unique<TMainForm>(
        TMainForm::TArgs{.Dde = &dde, .Params = Sources, .SettingsFile = base + L"\\Ferrant.ini"});
    Form->Create();
    Form->Show();
    ASSERT_NO_FATAL_FAILURE(WaitForTree(*Form));
    Form->FolderView->SetPath(Target);
    Application().Idle();
    // Row 2 is renamed so the check below can show that the names shown when the send began are
    // the ones used.
    Form->NameGrid->SetCells(1, 2, L"c renamed.txt");
    // When the shell asks about b.txt, another selection is handed over, then the question is
    // answered Yes.
    bool handedOver = false, asked = false;
    std::thread answer([&] {
        HWND box = nullptr;
        // Polls up to 200 times, 50 ms apart, for this process's own dialog to appear.
        for (int i = 0; i < 200 && !box; ++i) {
            box = TMessageBoxWatcher::OwnDialog();
            if (!box)
                ::Sleep(50);
        }
        asked = box != nullptr;
        if (!box)
            return;
        TDdeTestClient client(L"FerrantSendTest", L"DdeServerConv", 10000);
        // Hands over the two later files as CRLF-separated paths while the question is still open,
        // then answers Yes.
        handedOver = client.ExecuteAnsi(later[0] + L"\r\n" + later[1] + L"\r\n", 20000);
        ::PostMessageW(box, WM_COMMAND, IDYES, 0);
    });
    Press(FO_COPY);
    answer.join();
    // No question appeared, so the hand-over could not have happened during one.
    if (!asked)
        GTEST_SKIP() << "this system's copy replaced b.txt without asking";
    EXPECT_TRUE(handedOver);
    // The rows sent are the rows that were shown, each with its own name and content.
    EXPECT_EQ(ReadFileBytes(Target + L"\\a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(Target + L"\\b.txt"), "b");
    EXPECT_EQ(ReadFileBytes(Target + L"\\c renamed.txt"), "c");
    // The handed-over files are not part of the send that was already under way.
    EXPECT_FALSE(FileExists(Target + L"\\z.txt"));
    EXPECT_TRUE(errors.Messages.empty()) << testing::PrintToString(errors.Messages);
    // Then the selection that came meanwhile is taken, in its order.
    EXPECT_FALSE(Form->Closed());
    // After the send, the form stays open showing the handed-over files as its sources, in the
    // order they came.
    EXPECT_EQ(Form->Sources().Items(), later);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"z.txt", L"y.txt"}));
}
