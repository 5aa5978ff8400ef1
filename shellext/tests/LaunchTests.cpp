/*
 * Drives the registered context-menu handler end to end: a selection of real files is set on it, a
 * command is invoked, and a tool installed in a temporary folder records what it received.
 * LaunchTest builds each selection and invokes commands while watching for a failure box. Success
 * means no box appeared and WaitForReceived found the tool's record. Failures are checked by the
 * box text instead, with the invoke itself still returning S_OK. Later tests drive the handler
 * through a separate menu_driver process, and the last one runs two real Cobbet windows and checks
 * each gets its own path.
 */
#include "DdeClient.h"
#include "ShellExt.h"
#include "ShellExtTestSupport.h"

#include "Registry.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>

namespace {

// A selection of real files, and a folder holding the stand-in tools.
class LaunchTest : public RegisteredHandlerTest {
  protected:
    // Writes a one-byte file under "selection" and returns its full path, so tests can compare
    // what the tool receives against it.
    std::wstring File(const std::wstring& name) {
        return FDir.WriteFile(L"selection\\" + name, "x");
    }
    // The handler keeps this selection for every later Invoke until a successful Initialize
    // replaces it.
    void Select(const std::vector<std::wstring>& paths) {
        ComPtr<IDataObject> data = ShellDataObject(paths);
        ASSERT_TRUE(data);
        ASSERT_EQ(S_OK, InitializeWith(FHandler.Get(), data.Get()));
    }
    // Invokes a command; gives the text of the box it showed, if any.
    std::wstring Invoke(UINT offset, DWORD boxTimeoutMs = 15000) {
        // Starts as a failure code so that an invoke which never ran still fails the check below.
        HRESULT result = E_UNEXPECTED;
        // The invoke runs inside ObserveMessageBox so a box shown on failure is captured and
        // closed within the timeout instead of blocking the test.
        std::wstring box =
            ObserveMessageBox([&] { result = InvokeOffset(FHandler.Get(), offset); }, boxTimeoutMs);
        EXPECT_EQ(S_OK, result) << "the launch reports its own failures";
        return box;
    }
    // Received text carries its terminating NUL; this cuts at the first one, and with no NUL find
    // gives npos and the whole string is kept.
    static std::wstring UpToNul(const std::wstring& text) {
        return text.substr(0, text.find(L'\0'));
    }

    // Declared before FTools so it is constructed first; FTools's initializer uses it.
    TTempDir FDir;
    std::wstring FTools = FDir.MakeDir(L"tools");
};

} // namespace

// Each offset gets its own tool from CommandAt, and the same three paths must arrive in selection
// order, each ended by CRLF.
TEST_F(LaunchTest, EachCommandHandsItsToolThePathsInOrder) {
    const std::vector<std::wstring> paths = {File(L"b.txt"), File(L"日本語 ファイル.txt"),
                                             File(L"a.txt")};
    Select(paths);
    const std::wstring expected = paths[0] + L"\r\n" + paths[1] + L"\r\n" + paths[2] + L"\r\n";
    struct {
        UINT Offset;
        std::wstring Folder; // as written in the registry
    } rows[] = {
        {0, FTools + L"\\"}, // two backslashes in a row reach ShellExecuteExW
        {1, FTools},
        {2, FTools + L"\\"},
    };
    for (const auto& row : rows) {
        const wchar_t* tool = CommandAt(row.Offset).Tool;
        InstallTool(FTools, tool);
        SetToolFolder(tool, row.Folder.c_str());
        // An empty box text means the launch reported no failure.
        EXPECT_EQ(L"", Invoke(row.Offset, 3000)) << row.Offset;
        TReceived received;
        ASSERT_TRUE(WaitForReceived(FTools, tool, received)) << row.Offset;
        EXPECT_EQ(L"EXECUTE", received.Kind);
        EXPECT_EQ(expected, UpToNul(received.Text)) << row.Offset;
        // The raw text, unlike UpToNul's result, must still contain the NUL it was sent with.
        EXPECT_NE(std::wstring::npos, received.Text.find(L'\0')) << "sent with its NUL";
    }
}

// These names include characters outside code page 932, so the paths must arrive as a POKE of
// CF_UNICODETEXT on item "Paths", compared whole including the final NUL.
TEST_F(LaunchTest, PathsTheCodePageCannotHoldArriveExactly) {
    const std::vector<std::wstring> paths = {File(L"\U0001F600.txt"), File(L"caf\u00e9.txt"),
                                             File(L"日本.txt")};
    Select(paths);
    InstallTool(FTools, L"Cobbet");
    SetToolFolder(L"Cobbet", FTools.c_str());
    EXPECT_EQ(L"", Invoke(1, 1500));
    TReceived received;
    ASSERT_TRUE(WaitForReceived(FTools, L"Cobbet", received));
    EXPECT_EQ(L"POKE", received.Kind);
    EXPECT_EQ(UINT(CF_UNICODETEXT), received.Format);
    EXPECT_EQ(L"Paths", received.Item);
    EXPECT_EQ(paths[0] + L"\r\n" + paths[1] + L"\r\n" + paths[2] + L"\r\n" + L'\0', received.Text);
}

// A 300-character path proves blocks beyond MAX_PATH are read in full.
TEST_F(LaunchTest, SelectionSurvivesFailedInitializeAndEmptyListReplacesIt) {
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'L') + L".txt";
    ASSERT_EQ(S_OK, InitializeWith(FHandler.Get(),
                                   BlockDataObject(MakeDropBlock(longPath + L'\0' + L'\0')).Get()));
    // A null data object (E_FAIL) and an unterminated list (E_INVALIDARG) are both refused, and
    // the long path set before must still be the selection.
    EXPECT_EQ(E_FAIL, InitializeWith(FHandler.Get(), nullptr));
    EXPECT_EQ(E_INVALIDARG,
              InitializeWith(FHandler.Get(), BlockDataObject(MakeDropBlock(L"C:\\x")).Get()));
    InstallTool(FTools, L"Tamsel");
    SetToolFolder(L"Tamsel", FTools.c_str());
    EXPECT_EQ(L"", Invoke(2, 1500));
    TReceived received;
    ASSERT_TRUE(WaitForReceived(FTools, L"Tamsel", received));
    EXPECT_EQ(longPath + L"\r\n", UpToNul(received.Text)) << "read whole, kept on failure";

    // A list with no paths succeeds and replaces the selection, so the tool then receives empty
    // text.
    ASSERT_EQ(S_OK, InitializeWith(FHandler.Get(),
                                   BlockDataObject(MakeDropBlock(std::wstring(1, L'\0'))).Get()));
    ::DeleteFileW((FTools + L"\\Tamsel.received").c_str());
    EXPECT_EQ(L"", Invoke(2, 1500));
    ASSERT_TRUE(WaitForReceived(FTools, L"Tamsel", received));
    EXPECT_EQ(L"", UpToNul(received.Text));
}

TEST_F(LaunchTest, MissingExecutableTriesNoConversation) {
    Select({File(L"a.txt")});
    // A running tool of the same name elsewhere would take any conversation offered.
    std::wstring elsewhere = FDir.MakeDir(L"elsewhere");
    // A Ferrant running from another folder would accept a conversation on the hand-over topic if
    // one were offered.
    TUniqueHandleH running = StartProcess(L"\"" + InstallTool(elsewhere, L"Ferrant") + L"\"");
    ASSERT_TRUE(running);
    {
        // The probe proves that process serves before the real test; its scope ends so the probe's
        // link is released.
        TDdeClient probe;
        TDdeClientConv conv(probe);
        ASSERT_TRUE(PumpUntil(
            [&] { return conv.SetLink(L"Ferrant", HandOverTopic, ::GetProcessId(running.Get())); },
            10000))
            << "the running tool serves";
    }
    // FTools holds no Ferrant.exe, so ShellExecuteEx fails and the box names that step.
    SetToolFolder(L"Ferrant", FTools.c_str());
    EXPECT_EQ(L"FAIL: ExecuteServer.ShellExecuteEx", Invoke(0));
    PumpFor(500);
    // No record in the other folder shows no conversation was attempted after the failed start.
    EXPECT_FALSE(FileExists(elsewhere + L"\\Ferrant.received"));
    ::TerminateProcess(running.Get(), 1);
    ::WaitForSingleObject(running.Get(), 5000);
}

TEST_F(LaunchTest, ToolValueThatIsNoStringCountsAsEmptyFolder) {
    Select({File(L"a.txt")});
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(EnablingKeyPath(), false));
    // An integer value is treated as an empty folder, giving "\Cobbet.exe" as in the
    // ExecutablePath table, which does not exist.
    reg.WriteInteger(L"Cobbet", 1);
    EXPECT_EQ(L"FAIL: ExecuteServer.ShellExecuteEx", Invoke(1));
}

TEST_F(LaunchTest, ToolThatEndsWithoutServingIsReportedWithoutWaitingOut) {
    Select({File(L"a.txt")});
    InstallTool(FTools, L"Ferrant");
    // The .exit file makes the installed tool end without serving, so SetLink fails.
    FDir.WriteFile(L"tools\\Ferrant.exit", "");
    SetToolFolder(L"Ferrant", FTools.c_str());
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(L"FAIL: ExecuteServer.SetLink", Invoke(0));
    // The launch must notice the tool has ended and stop retrying well before 8 s.
    EXPECT_LT(::GetTickCount() - start, 8000u) << "the retry stops when the tool has ended";
}

TEST_F(LaunchTest, SlowToolIsWaitedFor) {
    const std::wstring path = File(L"a.txt");
    Select({path});
    InstallTool(FTools, L"Ferrant");
    // The tool waits 1500 ms before serving; the 5000 ms box timeout leaves room for the wait.
    FDir.WriteFile(L"tools\\Ferrant.delay", "1500");
    SetToolFolder(L"Ferrant", FTools.c_str());
    EXPECT_EQ(L"", Invoke(0, 5000));
    TReceived received;
    ASSERT_TRUE(WaitForReceived(FTools, L"Ferrant", received));
    EXPECT_EQ(path + L"\r\n", UpToNul(received.Text));
}

TEST_F(LaunchTest, MenuDriverDoesTheFileManagersPart) {
    const std::vector<std::wstring> paths = {File(L"x.txt"), File(L"y.txt")};
    InstallTool(FTools, L"Cobbet");
    SetToolFolder(L"Cobbet", FTools.c_str());
    // The driver invokes command 1 on two paths in its own process, as a file manager would.
    TUniqueHandleH driver =
        StartProcess(L"\"" + TestProgramFolder() + L"menu_driver.exe\" --command 1 \"" + paths[0] +
                     L"\" \"" + paths[1] + L"\"");
    ASSERT_TRUE(driver);
    // Its DDE connection asks every top-level window, ours too: keep answering.
    ASSERT_TRUE(
        PumpUntil([&] { return ::WaitForSingleObject(driver.Get(), 0) == WAIT_OBJECT_0; }, 30000));
    // Starts non-zero so a failed GetExitCodeProcess cannot pass as success.
    DWORD exitCode = 1;
    ::GetExitCodeProcess(driver.Get(), &exitCode);
    EXPECT_EQ(0u, exitCode);
    TReceived received;
    ASSERT_TRUE(WaitForReceived(FTools, L"Cobbet", received));
    EXPECT_EQ(paths[0] + L"\r\n" + paths[1] + L"\r\n", UpToNul(received.Text));
}

// Z:\tmp must exist; the process id in the name keeps concurrent runs apart.
TEST_F(LaunchTest, SelectionFromSeveralFoldersAndDrivesArrivesWhole) {
    // As search results give it: items of several folders, one of them on another drive.
    const std::wstring other =
        L"Z:\\tmp\\vesmo_launch_" + std::to_wstring(::GetCurrentProcessId()) + L" 別のドライブ.txt";
    {
        TFileHandle file(
            ::CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file) << "no Z:\\tmp";
    }
    // The destructor deletes the file when the test returns, also after a failed ASSERT.
    struct TRemove {
        std::wstring Path;
        ~TRemove() { ::DeleteFileW(Path.c_str()); }
    } remove{other};
    const std::vector<std::vector<std::wstring>> selections = {
        {File(L"a.txt"), FDir.WriteFile(L"selection\\sub\\深い\\b.txt", "x"),
         FDir.WriteFile(L"elsewhere\\c.txt", "x")},
        {File(L"d.txt"), other},
    };
    // One tool per selection: a stand-in serves one hand-over.
    for (UINT offset : {1u, 2u}) {
        // Offsets 1 and 2 take selections 0 and 1 and their own tools.
        const std::vector<std::wstring>& paths = selections[offset - 1];
        const wchar_t* tool = CommandAt(offset).Tool;
        InstallTool(FTools, tool);
        SetToolFolder(tool, FTools.c_str());
        Select(paths);
        EXPECT_EQ(L"", Invoke(offset, 1500));
        TReceived received;
        ASSERT_TRUE(WaitForReceived(FTools, tool, received));
        std::wstring expected;
        for (const std::wstring& path : paths)
            expected += path + L"\r\n";
        EXPECT_EQ(expected, UpToNul(received.Text));
    }
}

namespace {

// Every process's parent, from one snapshot.
std::map<DWORD, DWORD> ParentsOfProcesses() {
    // Maps each process id to its parent's id, taken from a single snapshot.
    std::map<DWORD, DWORD> parents;
    TFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // Process32FirstW requires dwSize to be set before the first call.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry))
        parents[entry.th32ProcessID] = entry.th32ParentProcessID;
    return parents;
}

// The main windows of running Cobbets, by process.
std::map<DWORD, HWND> CobbetWindows() {
    // FindWindowExW with a null parent walks the top-level windows after w that match class and
    // title; keying by process keeps one window per process.
    std::map<DWORD, HWND> windows;
    for (HWND w = ::FindWindowW(L"TMainForm", L"Cobbet"); w;
         w = ::FindWindowExW(nullptr, w, L"TMainForm", L"Cobbet")) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(w, &process);
        windows[process] = w;
    }
    return windows;
}

std::wstring ClipboardText() {
    std::wstring text;
    // The clipboard may still be held by the process that just wrote it: up to 50 tries 20 ms
    // apart, about one second.
    for (int i = 0; i < 50 && !::OpenClipboard(nullptr); ++i)
        ::Sleep(20);
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // Copied up to its NUL before the memory is unlocked.
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

} // namespace

// Uses the built Cobbet from dist; none may run beforehand, because windows are matched to
// commands by their parent process.
TEST_F(LaunchTest, TwoCommandsInQuickSuccessionEachReachTheirOwnWindow) {
    const std::wstring dist = TestProgramFolder() + L"..\\dist";
    ASSERT_TRUE(FileExists(dist + L"\\Cobbet.exe")) << "build Cobbet first";
    ASSERT_TRUE(CobbetWindows().empty()) << "no Cobbet may run before";
    SetToolFolder(L"Cobbet", dist.c_str());
    const std::wstring paths[] = {FDir.WriteFile(L"one\\first.txt", "1"),
                                  FDir.WriteFile(L"two\\second.txt", "2")};
    const std::wstring driver = L"\"" + TestProgramFolder() + L"menu_driver.exe\" --command 1 \"";
    TUniqueHandleH drivers[2];
    drivers[0] = StartProcess(driver + paths[0] + L"\"");
    PumpFor(300);
    // Started 300 ms after the first so the two hand-overs overlap.
    drivers[1] = StartProcess(driver + paths[1] + L"\"");
    ASSERT_TRUE(drivers[0] && drivers[1]);
    // Their DDE connections may ask every top-level window, ours too: keep answering.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return ::WaitForSingleObject(drivers[0].Get(), 0) == WAIT_OBJECT_0 &&
                   ::WaitForSingleObject(drivers[1].Get(), 0) == WAIT_OBJECT_0;
        },
        60000));
    std::map<DWORD, std::wstring> expected;
    for (int i = 0; i < 2; ++i) {
        DWORD code = 1;
        ::GetExitCodeProcess(drivers[i].Get(), &code);
        EXPECT_EQ(0u, code) << "command " << i;
        // Keyed by driver process id, since each Cobbet is started by the driver that invoked the
        // command.
        expected[::GetProcessId(drivers[i].Get())] = paths[i];
    }
    std::map<DWORD, HWND> windows;
    ASSERT_TRUE(PumpUntil([&] { return (windows = CobbetWindows()).size() == 2; }, 10000));
    std::map<DWORD, DWORD> parents = ParentsOfProcesses();
    for (auto [process, window] : windows) {
        // operator[] yields an empty path for a parent that is not a driver, which the next line
        // rejects.
        const std::wstring& own = expected[parents[process]];
        ASSERT_FALSE(own.empty()) << "a Cobbet not started by one of the commands";
        TUniqueHandleH handle(::OpenProcess(SYNCHRONIZE, FALSE, process));
        // Copy is on exactly when the window holds items; it copies their full paths.
        HWND toolBar = ::FindWindowExW(window, nullptr, L"ToolbarWindow32", nullptr);
        ASSERT_TRUE(toolBar);
        // Button 100 is enabled only while the window holds items.
        EXPECT_TRUE(PumpUntil(
            [&] { return ::SendMessageW(toolBar, TB_GETSTATE, 100, 0) & TBSTATE_ENABLED; }, 10000))
            << "the window of " << testing::PrintToString(own) << " holds nothing";
        wchar_t status[64] = L"";
        if (HWND bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr))
            ::SendMessageW(bar, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(status));
        // The status bar must show the one-item text.
        EXPECT_STREQ(L"1項目", status);
        ::PostMessageW(toolBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(11, 11));
        ::PostMessageW(toolBar, WM_LBUTTONUP, 0, MAKELPARAM(11, 11));
        // The click at (11, 11) on the toolbar copies the items, and the test then waits for that
        // Cobbet's process to end before reading the clipboard.
        EXPECT_TRUE(PumpUntil(
            [&] { return ::WaitForSingleObject(handle.Get(), 0) == WAIT_OBJECT_0; }, 15000));
        EXPECT_EQ(own, ClipboardText());
    }
    // Closes any Cobbet window still open.
    for (auto [process, window] : CobbetWindows())
        ::PostMessageW(window, WM_CLOSE, 0, 0);
}
