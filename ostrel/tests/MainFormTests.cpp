// Ostrel's window in this process: taking paths, the histories in the settings file, and
// starting a real program that records how it was started.
#include "AppData.h"
#include "Application.h"
#include "CatchErrors.h"
#include "DpiSupport.h"
#include "Errors.h"
#include "FocusTable.h"
#include "InputSupport.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "WndInfo.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <memory>

namespace {

using TStrings = std::vector<std::wstring>;

// Sets an environment variable of this process for the object's lifetime (nullptr: unset).
class TEnvVar {
  public:
    // Remembers whether the variable was set: a zero length counts as set unless the error is
    // ERROR_ENVVAR_NOT_FOUND, so a variable holding an empty value is put back empty rather than
    // removed.
    TEnvVar(const wchar_t* name, const wchar_t* value) : FName(name) {
        wchar_t old[4096];
        DWORD length = ::GetEnvironmentVariableW(name, old, 4096);
        FHad = length > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        FOld.assign(old, length);
        ::SetEnvironmentVariableW(name, value);
    }
    // Restores the old value, or removes the variable when it had none, so one case's PATHEXT
    // never reaches the next test.
    ~TEnvVar() { ::SetEnvironmentVariableW(FName.c_str(), FHad ? FOld.c_str() : nullptr); }

  private:
    std::wstring FName, FOld;
    bool FHad;
};

// How the recorder program was started.
struct TRecord {
    std::wstring CommandLine, Folder;
    // -2 is no show command, so a record left unparsed cannot pass for SW_HIDE (0) or any other
    // value.
    int Show = -2;
};

// Joined without a separator: TestProgramFolder's result is taken to end in one, as the ".\" path
// in KeysOnAnOpenHistoryList also assumes.
std::wstring RecorderExe() {
    return TestProgramFolder() + L"ostrel_recorder.exe";
}

// Each test has its own temporary folder for Ostrel.ini and record.txt; OSTREL_RECORD goes into
// this process's environment, which a program the shell starts from here inherits.
class OstrelForm : public testing::Test {
  protected:
    void SetUp() override {
        Settings = Dir / L"Ostrel.ini";
        Record = Dir / L"record.txt";
        ::SetEnvironmentVariableW(L"OSTREL_RECORD", Record.c_str());
    }
    void TearDown() override {
        // The window goes before the variable is removed and before the fixture's members, the
        // temporary folder among them, are destroyed.
        Form.reset();
        ::SetEnvironmentVariableW(L"OSTREL_RECORD", nullptr);
    }
    // Create builds the controls and loads the history; after Show, one idle pass runs the
    // one-shot command-line handler, so any params are already in the boxes when Start returns.
    void Start(TStrings params = {}) {
        Form = std::make_unique<TMainForm>(
            TMainForm::TArgs{.SettingsFile = Settings, .Params = std::move(params)});
        Form->Create();
        Form->Show();
        Application().Idle();
    }
    void WriteSettings(const std::string& text) { Dir.WriteFile(L"Ostrel.ini", text); }
    std::string SettingsText() const { return ReadFileBytes(Settings); }
    // A key through the application's loop, to the window with the keyboard.
    void Press(UINT key) {
        // Posted rather than sent, so the keys pass through the application's loop like typed
        // ones; 0xC0000001 marks the key-up with repeat count 1, previous state down and the
        // transition bit set. The idle pass after delivery updates the actions.
        HWND target = FocusOr(Form->Handle());
        ::PostMessageW(target, WM_KEYDOWN, key, 1);
        ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        Application().ProcessMessages();
        Application().Idle();
    }
    // Waits for the recorder's file; false when it did not come.
    bool WaitForRecord(TRecord& record) {
        std::string bytes;
        // The file counts as whole only with an even byte count, a final zero byte (the high half
        // of its last UTF-16 character) and at least three newline bytes; anything less is a write
        // in progress, polled for up to 15 seconds.
        bool written = PumpUntil(
            [&] {
                bytes = ReadFileBytes(Record);
                return !bytes.empty() && bytes.back() == '\0' && bytes.size() % 2 == 0 &&
                       std::count(bytes.begin(), bytes.end(), '\n') >= 3;
            },
            15000);
        if (!written)
            return false;
        // Three fields, one per line: for "x.exe a\nC:\w\n3\n" the command line is "x.exe a", the
        // folder "C:\w", and _wtoi reads 3, stopping at the final newline.
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        size_t first = text.find(L'\n'), second = text.find(L'\n', first + 1);
        record.CommandLine = text.substr(0, first);
        record.Folder = text.substr(first + 1, second - first - 1);
        record.Show = _wtoi(text.substr(second + 1).c_str());
        return true;
    }
    HWND Focus() const { return ::GetFocus(); }

    TTempDir Dir;
    std::wstring Settings, Record;
    std::unique_ptr<TMainForm> Form;
};

// With no settings file the boxes start empty, so ExecuteActsUpdate leaves Open and Run as off.
TEST_F(OstrelForm, WindowShapeCaptionsAndEmptyStart) {
    Start();
    RECT client = Form->ClientRect();
    EXPECT_EQ(client.right, 402);
    EXPECT_EQ(client.bottom, 165);
    EXPECT_EQ(Form->Text(), L"Ostrel");
    LONG style = ::GetWindowLongW(Form->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(::GetWindowLongW(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(Form->FileLbl->Text(), L"ファイル(&F): ");
    EXPECT_EQ(Form->RunAsButton->Text(), L"管理者として実行(&A)");
    EXPECT_EQ(Form->OpenButton->Text(), L"実行");
    EXPECT_EQ(Form->CancelButton->Text(), L"キャンセル");
    EXPECT_TRUE(Form->RunAsButton->Visible());
    EXPECT_EQ(Form->ShowCbx->Items(), (TStrings{L"通常のウィンドウ", L"最小化", L"最大化"}));
    EXPECT_EQ(Form->ShowCbx->ItemIndex(), 0);
    // Nothing to run yet.
    EXPECT_EQ(Form->FileEdt->Text(), L"");
    EXPECT_FALSE(Form->OpenAct->Enabled());
    EXPECT_FALSE(Form->OpenButton->Enabled());
    EXPECT_FALSE(Form->RunAsButton->Enabled());
    // Every caption whole, before its box; the boxes end beside their buttons as laid out.
    std::pair<TWindow*, TWindow*> rows[] = {{Form->FileLbl.get(), Form->FileEdt.get()},
                                            {Form->ParametersLbl.get(), Form->ParametersEdt.get()},
                                            {Form->DirectoryLbl.get(), Form->DirectoryEdt.get()},
                                            {Form->ShowLbl.get(), Form->ShowCbx.get()}};
    for (auto [label, box] : rows)
        EXPECT_TRUE(CaptionFits(label->Handle(), 0, box->Handle())) << label->Text();
    std::printf("widest caption ends at %ld px; the boxes start at %ld px (the layout's 75)\n",
                Form->DirectoryLbl->Bounds().right, Form->DirectoryEdt->Bounds().left);
    // 365 is the right edge CreateControls gives the history boxes, four units short of the browse
    // buttons at 369; FitCaptions moves only their left edge.
    EXPECT_EQ(Form->DirectoryEdt->Bounds().right, 365);
    EXPECT_EQ(Form->DirectoryEdt->Bounds().left, Form->ShowCbx->Bounds().left);
    SaveScreenshot(Form->Handle(), TestOutputDir() + L"\\ostrel.bmp");
}

TEST_F(OstrelForm, HistoryShowsTheLastRunAndKeepsTheTopOfLongSections) {
    // Sections list newest first and LoadHistory pushes them oldest first, so "c:\NEW.exe" goes
    // in, then "C:\old.exe", then "C:\new.exe" merges into the first while the edit shows the top
    // line's own case. The ten directories keep their first eight, the boxes holding eight items.
    WriteSettings("[File]\r\n0='C:\\new.exe'\r\n1='C:\\old.exe'\r\n2='c:\\NEW.exe'\r\n"
                  "[Parameters]\r\n0=''\r\n1='-x'\r\n"
                  "[Directory]\r\n0='C:\\a'\r\n1='C:\\b'\r\n2='C:\\c'\r\n3='C:\\d'\r\n"
                  "4='C:\\e'\r\n5='C:\\f'\r\n6='C:\\g'\r\n7='C:\\h'\r\n8='C:\\i'\r\n9='C:\\j'\r\n");
    Start();
    // Values equal ignoring case merge at the place of the top one, as first stored.
    EXPECT_EQ(Form->FileEdt->Items(), (TStrings{L"c:\\NEW.exe", L"C:\\old.exe"}));
    EXPECT_EQ(Form->FileEdt->Text(), L"C:\\new.exe");
    // An empty value is a real item: Parameters keeps '' above "-x" and shows it as empty text.
    EXPECT_EQ(Form->ParametersEdt->Items(), (TStrings{L"", L"-x"}));
    EXPECT_EQ(Form->ParametersEdt->Text(), L"");
    EXPECT_EQ(Form->DirectoryEdt->Items(), (TStrings{L"C:\\a", L"C:\\b", L"C:\\c", L"C:\\d",
                                                     L"C:\\e", L"C:\\f", L"C:\\g", L"C:\\h"}));
    // Loading is no change, so closing now would not rewrite the file.
    EXPECT_FALSE(Form->Modified());
    EXPECT_TRUE(Form->OpenAct->Enabled());
    EXPECT_TRUE(Form->OpenButton->Enabled());
}

// The first paint shows the buttons as the history leaves them, before any idle pass.
TEST_F(OstrelForm, ButtonsAreSetBeforeTheFirstPaint) {
    // Create alone, with no Show and no idle pass: the enabled state can only come from
    // FormCreate's own UpdateActions after the history is loaded.
    for (auto [settings, enabled] : {std::pair{"", false}, {"[File]\r\n0='C:\\a.exe'\r\n", true}}) {
        WriteSettings(settings);
        Form = std::make_unique<TMainForm>(TMainForm::TArgs{.SettingsFile = Settings});
        Form->Create();
        EXPECT_EQ(Form->OpenButton->Enabled(), enabled) << settings;
        EXPECT_EQ(Form->RunAsButton->Enabled(), enabled) << settings;
        Form.reset();
    }
}

// Pushed oldest first, the a-values go in from a49999 down to a2, then "C:\X.EXE", then "C:\x.exe"
// merges into it; so "C:\X.EXE" tops the eight items, a2 to a8 fill the rest, and the edit shows
// "C:\x.exe".
TEST_F(OstrelForm, HugeSectionGivesItsFirstEightValues) {
    std::string file = "[File]\r\n0='C:\\x.exe'\r\n1='C:\\X.EXE'\r\n";
    for (int i = 2; i < 50000; ++i)
        file += std::to_string(i) + "='C:\\a" + std::to_string(i) + ".exe'\r\n";
    WriteSettings(file);
    Start();
    EXPECT_EQ(Form->FileEdt->Items(),
              (TStrings{L"C:\\X.EXE", L"C:\\a2.exe", L"C:\\a3.exe", L"C:\\a4.exe", L"C:\\a5.exe",
                        L"C:\\a6.exe", L"C:\\a7.exe", L"C:\\a8.exe"}));
    EXPECT_EQ(Form->FileEdt->Text(), L"C:\\x.exe");
    EXPECT_FALSE(Form->Modified());
}

TEST_F(OstrelForm, EntriesKeepEveryCharacterAtAnyLengthUntilTheNextStart) {
    // An ANSI file of an earlier version, which must take characters outside its code page.
    WriteSettings("[Directory]\r\n0='C:\\\x83\x66\x81\x5B\x83\x5E'\r\n");
    // No file of this name exists, so the shell fails to start it; the parameters hold characters
    // outside the basic plane and are cut to exactly 3003 characters.
    const std::wstring missing = Dir / L"café 한글 😀.exe";
    std::wstring parameters = L"\"" + Dir / L"café 한글 😀.txt\" ";
    while (parameters.size() < 3003)
        parameters += L"長い引数 ";
    parameters.resize(3003);
    Start();
    ASSERT_EQ(Form->DirectoryEdt->Text(), L"C:\\データ");
    Form->FileEdt->SetText(missing);
    Form->ParametersEdt->SetText(parameters);
    {
        // The shell says it cannot find the program; the window stays with its history.
        TMessageBoxWatcher shellMessage(L"", 3000);
        // Execute records the three histories before the shell fails, so the Cancel that follows
        // closes the window with a change to save.
        Form->OpenAct->Execute();
    }
    Form->CancelAct->Execute();
    ASSERT_TRUE(Form->Closed());
    Form.reset();

    // A second window on the same file: what the first saved comes back whole, each box's text
    // being its top item.
    Start();
    EXPECT_EQ(Form->FileEdt->Text(), missing);
    EXPECT_EQ(Form->ParametersEdt->Text(), parameters);
    EXPECT_EQ(Form->ParametersEdt->Items(), TStrings{parameters});
    EXPECT_EQ(Form->DirectoryEdt->Text(), L"C:\\データ");
}

TEST_F(OstrelForm, DamagedSettingsGiveWhatIsReadableAndAreLeftAsTheyWere) {
    std::string junk;
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>((i * 7919) % 251 + 1);
    std::wstring utf16 = L"\xFEFF[File]\r\n0='C:\\データ\\ok.exe'\r\n[Directory]\r\n0=\r\n";
    // Two damaged files: unreadable bytes before the sections, a line without "=" and a
    // 100000-character value; then UTF-16 with a byte-order mark and an empty Directory value.
    // Each still yields one File item, and as loading sets no change, destroying the window leaves
    // the bytes as written.
    const std::string files[] = {
        junk + "\r\n[File]\r\n0='C:\\ok.exe'\r\ngarbage\r\n[Parameters]\r\n0='" +
            std::string(100000, 'p') + "'\r\n",
        std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2),
    };
    for (const std::string& bytes : files) {
        WriteSettings(bytes);
        Start();
        ASSERT_EQ(Form->FileEdt->Items().size(), 1u);
        EXPECT_TRUE(Form->FileEdt->Items()[0].ends_with(L"ok.exe"));
        EXPECT_FALSE(Form->Modified());
        Form.reset();
        EXPECT_EQ(SettingsText(), bytes) << "the file was rewritten without a change";
    }
}

// A settings folder that takes no new file: the histories cannot be saved, one message says so,
// and every history the user had is still there.
TEST_F(OstrelForm, HistoriesThatCannotBeSavedLeaveTheFileWhole) {
    const std::string before = EncodeIniText(
        L"[File]\r\n0='C:\\a.exe'\r\n[Parameters]\r\n0='-eins'\r\n1='-zwei 長い引数'\r\n",
        TIniEncoding::Utf16);
    WriteSettings(before);
    // A folder takes the name Ostrel.ini.<process id>.tmp, so the save cannot put its new file
    // there, and Ostrel.ini must come out unchanged.
    Dir.MakeDir(L"Ostrel.ini." + std::to_wstring(::GetCurrentProcessId()) + L".tmp");
    Start();
    Form->FileEdt->SetText(Dir / L"ない.exe");
    TCatchErrors errors;
    {
        TMessageBoxWatcher shellMessage(L"", 3000); // the shell's: no such program
        Form->OpenAct->Execute();
    }
    // The failed start still updated the File history, so closing tries the save; TCatchErrors
    // collects its one message.
    ASSERT_TRUE(Form->Modified());
    Form->CancelAct->Execute();
    ASSERT_TRUE(Form->Closed());
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_TRUE(errors.Messages[0].starts_with(Settings + L" に書き込めません\r\n"))
        << testing::PrintToString(errors.Messages[0]);
    EXPECT_TRUE(SettingsText() == before) << "the file changed";
}

TEST_F(OstrelForm, CommandLineSortsByPathExtAndFocusesOpen) {
    // run.exe matches .EXE and goes to File; the .txt goes to Parameters, replacing the stored
    // "-old".
    TEnvVar pathExt(L"PATHEXT", L".COM;.EXE;.BAT");
    WriteSettings("[Parameters]\r\n0='-old'\r\n");
    std::wstring document = L"C:\\my docs\\a b.txt";
    Start({L"C:\\Tools\\run.exe", document});
    EXPECT_EQ(Form->FileEdt->Text(), L"C:\\Tools\\run.exe");
    EXPECT_EQ(Form->ParametersEdt->Text(), document);
    EXPECT_EQ(Focus(), Form->OpenButton->Handle());
    // Taken once only.
    Form->ParametersEdt->SetText(L"edited");
    Application().Idle();
    EXPECT_EQ(Form->ParametersEdt->Text(), L"edited");
}

// One drop: the PATHEXT in force, the paths in drop order, and the text each of the File and
// Parameters boxes must end with.
struct TDropCase {
    const char* Name;
    const wchar_t* PathExt; // nullptr: unset
    TStrings Dropped;
    std::wstring File, Parameters;
};
// Lets gtest print a case by its name alone.
void PrintTo(const TDropCase& c, std::ostream* os) {
    *os << c.Name;
}

class OstrelDrops : public OstrelForm, public testing::WithParamInterface<TDropCase> {};

TEST_P(OstrelDrops, EachPathReplacesTheTextOfItsBox) {
    const TDropCase& c = GetParam();
    TEnvVar pathExt(L"PATHEXT", c.PathExt);
    // Both boxes start with text, so a box no path reaches still shows "kept" or "C:\kept.exe"
    // afterwards.
    WriteSettings("[File]\r\n0='C:\\kept.exe'\r\n[Parameters]\r\n0='kept'\r\n");
    Start();
    ::SendMessageW(Form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.Dropped)), 0);
    EXPECT_EQ(Form->FileEdt->Text(), c.File);
    EXPECT_EQ(Form->ParametersEdt->Text(), c.Parameters);
    // The keyboard stays in the box that took the last path.
    bool lastIsFile = Form->FileEdt->Text() == c.Dropped.back();
    EXPECT_EQ(Focus(), (lastIsFile ? Form->FileEdt : Form->ParametersEdt)->EditHandle());
}

// 3 + 120 + 1 + 200 + 4 = 328 characters, past MAX_PATH's 260, with no executable extension.
const std::wstring KLongPath =
    L"C:\\" + std::wstring(120, L'長') + L"\\" + std::wstring(200, L'x') + L".txt";

// With PATHEXT unset, ReadPathExt gives empty and SplitPathExt no elements, so every path is a
// parameter; ".EXE;" gives ".EXE" and "", and a folder name without a dot has an empty extension,
// which equals the empty element. Three documents replace one another in Parameters, the last
// staying.
INSTANTIATE_TEST_SUITE_P(
    Cases, OstrelDrops,
    testing::Values(
        TDropCase{"ThreeDocuments",
                  L".EXE",
                  {L"C:\\1.txt", L"C:\\2.txt", L"C:\\3.txt"},
                  L"C:\\kept.exe",
                  L"C:\\3.txt"},
        TDropCase{"CapitalsMatchSmallLetters", L".exe", {L"C:\\RUN.EXE"}, L"C:\\RUN.EXE", L"kept"},
        TDropCase{"PathExtUnset", nullptr, {L"C:\\run.exe"}, L"C:\\kept.exe", L"C:\\run.exe"},
        TDropCase{"EmptyElementTakesFolders", L".EXE;", {L"C:\\Windows"}, L"C:\\Windows", L"kept"},
        TDropCase{"LongPathArrivesWhole", L".EXE", {KLongPath}, L"C:\\kept.exe", KLongPath}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two shortcuts, one ending .LNK in capitals: each is replaced by its target before sorting, the
// document to Parameters and the recorder, an .EXE, to File; paths compare without case.
TEST_F(OstrelForm, DroppedShortcutsGiveTheirTargets) {
    TEnvVar pathExt(L"PATHEXT", L".COM;.EXE");
    std::wstring document = Dir.WriteFile(L"文書.txt", "text");
    std::wstring documentLink = Dir / L"文書へ.LNK", programLink = Dir / L"run.lnk";
    ASSERT_EQ(MakeShortcut(documentLink, document), 0u);
    ASSERT_EQ(MakeShortcut(programLink, RecorderExe()), 0u);
    Start();
    ::SendMessageW(Form->Handle(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop({documentLink, programLink})), 0);
    EXPECT_EQ(_wcsicmp(Form->ParametersEdt->Text().c_str(), document.c_str()), 0)
        << testing::PrintToString(Form->ParametersEdt->Text());
    EXPECT_EQ(_wcsicmp(Form->FileEdt->Text().c_str(), RecorderExe().c_str()), 0)
        << testing::PrintToString(Form->FileEdt->Text());
}

TEST_F(OstrelForm, EnterRunsTheProgramWithTheDocumentInTheDirectoryAndSavesTheHistories) {
    // Program and document come from the command line, leaving the keyboard on Open, so Enter
    // presses Open through the window's loop; index 2 of the show list gives SW_SHOWMAXIMIZED.
    TEnvVar pathExt(L"PATHEXT", L".COM;.EXE");
    std::wstring work = Dir.MakeDir(L"作業 フォルダ");
    std::wstring document = Dir.WriteFile(L"my document.txt", "text");
    Start({RecorderExe(), document});
    Form->DirectoryEdt->SetText(work);
    Form->ShowCbx->SetItemIndex(2);
    ASSERT_EQ(Focus(), Form->OpenButton->Handle());
    Press(VK_RETURN);
    TRecord record;
    ASSERT_TRUE(WaitForRecord(record));
    // The parameters unquoted after the program, as typed.
    EXPECT_TRUE(record.CommandLine.ends_with(L" " + document))
        << testing::PrintToString(record.CommandLine);
    EXPECT_EQ(_wcsicmp(record.Folder.c_str(), work.c_str()), 0)
        << testing::PrintToString(record.Folder);
    EXPECT_EQ(record.Show, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Form->Closed());
    TAppIniFile ini(Settings);
    // Each box's text becomes its only item, stored under key 0.
    EXPECT_EQ(ini.ReadSectionValues(L"File"), TStrings{L"0=" + RecorderExe()});
    EXPECT_EQ(ini.ReadSectionValues(L"Parameters"), TStrings{L"0=" + document});
    EXPECT_EQ(ini.ReadSectionValues(L"Directory"), TStrings{L"0=" + work});
    // A new settings file holds every character: UTF-16 with its mark.
    EXPECT_TRUE(SettingsText().starts_with("\xFF\xFE"));
    std::wstring text = ReadTextFile(Settings);
    EXPECT_NE(text.find(L"[File]"), std::wstring::npos);
    EXPECT_LT(text.find(L"[File]"), text.find(L"[Parameters]"));
    EXPECT_LT(text.find(L"[Parameters]"), text.find(L"[Directory]"));
    EXPECT_NE(text.find(L"[File]\r\n0='"), std::wstring::npos) << testing::PrintToString(text);
}

// Eight stored files plus the recorder: the new one takes key 0, old0 to old6 move to 1 to 7, and
// old7 falls out. The empty Parameters box still counts, saved as one quoted empty value.
TEST_F(OstrelForm, NinthFileDropsTheOldestAndEmptyValuesAreKept) {
    std::string file = "[File]\r\n";
    for (int i = 0; i < 8; ++i)
        file += std::to_string(i) + "='C:\\old" + std::to_string(i) + ".exe'\r\n";
    WriteSettings(file);
    Start();
    Form->FileEdt->SetText(RecorderExe());
    Form->OpenAct->Execute();
    TRecord record;
    ASSERT_TRUE(WaitForRecord(record));
    ASSERT_TRUE(Form->Closed());
    TAppIniFile ini(Settings);
    TStrings files = ini.ReadSectionValues(L"File");
    ASSERT_EQ(files.size(), 8u);
    EXPECT_EQ(files.front(), L"0=" + RecorderExe());
    EXPECT_EQ(files.back(), L"7=C:\\old6.exe");
    EXPECT_EQ(ini.ReadSectionValues(L"Parameters"), TStrings{L"0="});
    EXPECT_NE(ReadTextFile(Settings).find(L"[Parameters]\r\n0=''"), std::wstring::npos);
}

TEST_F(OstrelForm, UnchangedRunLeavesTheSettingsFileUntouched) {
    // The recorder's path (ASCII) in the file, as a hand-edited file might hold it.
    std::wstring exe = RecorderExe();
    std::string exeAnsi(exe.begin(), exe.end());
    std::string before = "; edited by hand\r\n[File]\r\n0='" + exeAnsi +
                         "'\r\n[Parameters]\r\n0=''\r\n[Directory]\r\n0=''\r\n";
    WriteSettings(before);
    // Every box's text equals its top item, so no history changes, FormDestroy skips SaveHistory,
    // and both the bytes and the last-write time stay, hand comment included.
    FILETIME written{};
    {
        TFileHandle file(::CreateFileW(Settings.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ::GetFileTime(file.Get(), nullptr, nullptr, &written);
    }
    Start();
    ASSERT_EQ(Form->FileEdt->Text(), exe);
    Form->OpenAct->Execute();
    TRecord record;
    ASSERT_TRUE(WaitForRecord(record));
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(SettingsText(), before);
    TFileHandle file(::CreateFileW(Settings.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    FILETIME after{};
    ::GetFileTime(file.Get(), nullptr, nullptr, &after);
    EXPECT_EQ(::CompareFileTime(&written, &after), 0);
}

TEST_F(OstrelForm, FailedStartKeepsTheWindowWithTheHistoryUpdated) {
    Start();
    std::wstring missing = Dir / L"ない.exe";
    Form->FileEdt->SetText(missing);
    {
        // The shell says so in a box of its own; the tool adds none.
        TMessageBoxWatcher shellMessage(L"", 3000);
        Form->OpenAct->Execute();
    }
    EXPECT_FALSE(Form->Closed());
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->FileEdt->Items(), TStrings{missing});
    // Closing now saves the history the failed run added.
    Form->CancelAct->Execute();
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(TAppIniFile(Settings).ReadSectionValues(L"File"), TStrings{L"0=" + missing});
}

TEST_F(OstrelForm, RunAsStartsTheProgramMinimisedWithTheTypedLetterCase) {
    // Stored "-A" is on top; typing "-a" merges into it, so the saved order and case stay while
    // the shell gets what was typed, and index 1 gives SW_MINIMIZE.
    WriteSettings("[Parameters]\r\n0='-A'\r\n1='other'\r\n");
    Start();
    Form->FileEdt->SetText(RecorderExe());
    Form->ParametersEdt->SetText(L"-a");
    Form->ShowCbx->SetItemIndex(1);
    // The idle pass runs ExecuteActsUpdate, which turns Run as on now that File has text.
    Application().Idle();
    ASSERT_TRUE(Form->RunAsButton->Enabled());
    ::SendMessageW(Form->RunAsButton->Handle(), BM_CLICK, 0, 0);
    TRecord record;
    ASSERT_TRUE(WaitForRecord(record));
    // The stored item stays as stored, but what runs is what was typed.
    EXPECT_TRUE(record.CommandLine.ends_with(L" -a")) << testing::PrintToString(record.CommandLine);
    EXPECT_EQ(record.Show, SW_MINIMIZE);
    EXPECT_TRUE(Form->Closed());
    EXPECT_EQ(TAppIniFile(Settings).ReadSectionValues(L"Parameters"),
              (TStrings{L"0=-A", L"1=other"}));
}

// Typing the folder plus "su" suggests sub1 and sub2; Enter and Escape must each only close the
// list, which CloseSuggestDropDown does first in both actions.
TEST_F(OstrelForm, EnterAndEscapeCloseAnOpenSuggestionListFirst) {
    Start();
    TComboBoxAf& box = *Form->DirectoryEdt;
    if (!box.StrEnum())
        GTEST_SKIP() << "the shell's auto-complete object is not available";
    Dir.MakeDir(L"sub1");
    Dir.MakeDir(L"sub2");
    Form->FileEdt->SetText(RecorderExe());
    ::SetForegroundWindow(Form->Handle());
    ::SetFocus(box.EditHandle());
    if (Focus() != box.EditHandle())
        GTEST_SKIP() << "the box did not get the keyboard on this display";
    auto typeAndWait = [&](const std::wstring& text) {
        for (wchar_t c : text)
            ::PostMessageW(box.EditHandle(), WM_CHAR, c, 1);
        // True once the suggestion list shows, waiting at most five seconds.
        return Application().RunUntil([&] { return box.SuggestDropedDown(); }, 5000);
    };
    ASSERT_TRUE(typeAndWait(Dir.Path() + L"\\su"));
    Press(VK_RETURN);
    EXPECT_FALSE(box.SuggestDropedDown());
    ASSERT_TRUE(typeAndWait(L"b"));
    Press(VK_ESCAPE);
    EXPECT_FALSE(box.SuggestDropedDown());
    // Neither key ran the program nor closed the window.
    PumpFor(200);
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(FileExists(Record));
    // The action closes an open list before anything else, too.
    ASSERT_TRUE(typeAndWait(L"1"));
    // A second call finds no list and returns false; the keyboard is back in the edit it was taken
    // from.
    EXPECT_TRUE(Form->CloseSuggestDropDown());
    EXPECT_FALSE(box.SuggestDropedDown());
    EXPECT_FALSE(Form->CloseSuggestDropDown());
    EXPECT_EQ(Focus(), box.EditHandle());
}

// Keys on the box's own open list: Enter takes the item shown and closes the list, Escape
// closes it keeping the text; neither presses the window's buttons (Open would start the
// program in the box, Cancel would close the window).
TEST_F(OstrelForm, KeysOnAnOpenHistoryList) {
    // The second item names the same program through ".\", a different text, so either item would
    // start the recorder if a key pressed Open, which the absent record rules out.
    const std::wstring top = RecorderExe();
    const std::wstring second = TestProgramFolder() + L".\\ostrel_recorder.exe";
    struct {
        const char* Keys;
        std::vector<TStroke> Strokes;
        std::wstring Text; // empty: either item
    } cases[] = {
        {"Alt+Down, Escape", {{VK_DOWN, {VK_MENU}}, {VK_ESCAPE}}, top},
        {"F4, Escape", {{VK_F4}, {VK_ESCAPE}}, top},
        {"Alt+Down, Down, Escape", {{VK_DOWN, {VK_MENU}}, {VK_DOWN}, {VK_ESCAPE}}, L""},
        {"Alt+Down, Down, Enter", {{VK_DOWN, {VK_MENU}}, {VK_DOWN}, {VK_RETURN}}, second},
        {"F4, Down, Enter", {{VK_F4}, {VK_DOWN}, {VK_RETURN}}, second},
        {"F4, Enter", {{VK_F4}, {VK_RETURN}}, top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        ::DeleteFileW(Record.c_str());
        // Both items are written before each Start, so the box opens with top in its edit.
        TAppIniFile ini(Settings);
        ini.WriteQuotedString(L"File", L"0", top);
        ini.WriteQuotedString(L"File", L"1", second);
        Start();
        TComboBoxAf& box = *Form->FileEdt;
        ::SetForegroundWindow(Form->Handle());
        ::SetFocus(box.EditHandle());
        if (Focus() != box.EditHandle())
            GTEST_SKIP() << "the box did not get the keyboard on this display";
        ASSERT_EQ(box.Text(), top);
        RunStrokes({c.Strokes.front()});
        EXPECT_TRUE(box.DroppedDown());
        RunStrokes(std::vector<TStroke>(c.Strokes.begin() + 1, c.Strokes.end()));
        EXPECT_FALSE(box.DroppedDown());
        if (!c.Text.empty()) {
            EXPECT_EQ(box.Text(), c.Text);
        }
        PumpFor(200);
        EXPECT_FALSE(Form->Closed());
        EXPECT_FALSE(FileExists(Record)) << "the default button was pressed";
        EXPECT_EQ(Focus(), box.EditHandle());
        Form.reset();
    }
}

class OstrelFocus : public OstrelForm, public testing::WithParamInterface<TFocusCase> {};

TEST_P(OstrelFocus, KeyboardStaysInTheWindow) {
    // The File box starts with two items, the top one runnable, so Open is enabled while the focus
    // cases run.
    TAppIniFile ini(Settings);
    ini.WriteQuotedString(L"File", L"0", RecorderExe());
    ini.WriteQuotedString(L"File", L"1", Dir / L"other.exe");
    Start();
    RunFocusCase(GetParam(), Form->Handle());
}

INSTANTIATE_TEST_SUITE_P(FocusTable, OstrelFocus, testing::ValuesIn(FocusCasesOf("Ostrel")),
                         FocusCaseName);

} // namespace
