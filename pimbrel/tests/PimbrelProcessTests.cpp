// Pimbrel.exe as its own process: the sheet it opens, the instances it starts, when it ends.
#include "SheetSupport.h"
#include "ShellLink.h"
#include "TestSupport.h"
#include "WndInfo.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <set>

namespace {

// Process id and tick count keep these names apart from sheets left by other runs, since sheets
// are found by their captions.
std::wstring Unique(const std::wstring& stem) {
    return stem + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount());
}

std::wstring MakeLink(const TTempDir& dir, const std::wstring& name, const std::wstring& target) {
    TShellLink link;
    link.SetTargetPath(target);
    EXPECT_TRUE(link.Save(dir / name, false));
    return dir / name;
}

} // namespace

TEST(PimbrelProcess, SheetOfTheTargetFileElseOfTheShortcutItselfAndEndsWhenClosed) {
    ASSERT_TRUE(FileExists(PimbrelExe())) << "build Pimbrel first";
    TTempDir dir;
    std::wstring file = Unique(L"target-file") + L".txt";
    std::wstring gone = Unique(L"gone-file") + L".txt";
    dir.WriteFile(file, "x");
    dir.WriteFile(gone, "x");
    std::wstring folder = Unique(L"target-dir");
    dir.MakeDir(folder);
    std::wstring toFile = Unique(L"sc file"), toFolder = Unique(L"sc dir"),
                 toGone = Unique(L"sc gone");
    MakeLink(dir, toFile + L".lnk", dir / file);
    MakeLink(dir, toFolder + L".lnk", dir / folder);
    MakeLink(dir, toGone + L".lnk", dir / gone);
    ASSERT_TRUE(::DeleteFileW((dir / gone).c_str()));

    // A broken shortcut is said so first, naming the target it cannot find.
    struct {
        std::wstring Argument, Shown, NotShown;
        bool Broken = false;
    } const cases[] = {
        {dir / (toFile + L".lnk"), file, toFile},
        {dir / (toFolder + L".lnk"), toFolder, folder},
        {dir / (toGone + L".lnk"), toGone, gone, true},
        {dir / folder, folder, L"sc "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        // Cases that are not broken give the box no time, and Wait is expected to find none.
        TMessageBoxWatcher box(L"Pimbrel", c.Broken ? 10000 : 0);
        TChildProcess pimbrel(PimbrelExe(), L"Pimbrel.exe \"" + c.Argument + L"\"");
        ASSERT_TRUE(pimbrel.Handle());
        EXPECT_EQ(box.Wait(), c.Broken);
        if (c.Broken) {
            EXPECT_NE(box.Text().find(dir / gone), std::wstring::npos) << box.Text();
            EXPECT_NE(box.Text().find(L"見つかりません"), std::wstring::npos) << box.Text();
        }
        TSheet sheet = WaitForSheet(c.Shown);
        ASSERT_TRUE(sheet.Window) << "no sheet naming " << c.Shown;
        // The sheet belongs to the Pimbrel process itself, not to some other shell process.
        EXPECT_EQ(pimbrel.Id(), sheet.ProcessId);
        EXPECT_EQ(std::wstring::npos, sheet.Caption.find(c.NotShown)) << sheet.Caption;
        // Still there while the sheet is open.
        EXPECT_FALSE(WaitForExit(pimbrel.Handle(), 300));

        // No box captioned Pimbrel of this process is left open beside the sheet.
        EXPECT_EQ(FindProcessWindow(pimbrel.Id(), L"#32770", L"Pimbrel"), nullptr);
        CloseSheet(sheet.Window);
        EXPECT_TRUE(WaitForExit(pimbrel.Handle(), 3000));
    }
}

TEST(PimbrelProcess, NonexistentPathEndsOnceTheShellHasSaidSo) {
    TTempDir dir;
    TChildProcess pimbrel(PimbrelExe(), L"Pimbrel.exe \"" + (dir / L"nothing here.txt") + L"\"");
    ASSERT_TRUE(pimbrel.Handle());
    // The shell may report the refusal in a box of its own; the tool adds none.
    HWND box = nullptr;
    // Either the shell's own refusal box appears or the process ends, whichever comes first within
    // 3 s.
    PumpUntil(
        [&] {
            box = FindProcessWindow(pimbrel.Id(), L"#32770", L"*");
            return box || ::WaitForSingleObject(pimbrel.Handle(), 0) == WAIT_OBJECT_0;
        },
        3000);
    if (box) {
        // A properties sheet holds a tab control; a plain refusal box holds none.
        EXPECT_EQ(nullptr, ::FindWindowExW(box, nullptr, WC_TABCONTROLW, nullptr))
            << "a properties sheet opened for a path that does not exist";
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_TRUE(WaitForExit(pimbrel.Handle(), 2000));
    // Preset to nonzero so a failed query cannot pass as a clean exit.
    DWORD code = 1;
    ::GetExitCodeProcess(pimbrel.Handle(), &code);
    EXPECT_EQ(0u, code);
}

TEST(PimbrelProcess, FurtherArgumentsGoToNewInstancesOfTheModuleItself) {
    TTempDir dir, elsewhere;
    // File names cannot hold quotes; the hard case here is a folder with a trailing backslash.
    const std::wstring names[] = {Unique(L"first"), Unique(L"second with space"), Unique(L"third")};
    std::wstring args[] = {dir.WriteFile(names[0] + L".txt", "1"),
                           dir.WriteFile(names[1] + L".txt", "2"), dir.MakeDir(names[2]) + L"\\"};
    // Argument 0 leads nowhere from the current folder: new instances must be started from the
    // module's own path.
    std::wstring commandLine = L"nowhere\\Pimbrel.exe";
    for (const auto& arg : args)
        commandLine += L" \"" + arg + (arg.back() == L'\\' ? L"\\\"" : L"\"");
    // Started elsewhere with an argument 0 that leads nowhere, so new instances can only start if
    // they use the module's own path.
    TChildProcess first(PimbrelExe(), commandLine, elsewhere.Path());
    ASSERT_TRUE(first.Handle());

    std::set<DWORD> processes;
    std::vector<std::unique_ptr<TChildProcess>> started;
    std::vector<HWND> sheets;
    for (const auto& name : names) {
        TSheet sheet = WaitForSheet(name);
        ASSERT_TRUE(sheet.Window) << "no sheet naming " << name;
        processes.insert(sheet.ProcessId);
        sheets.push_back(sheet.Window);
        if (sheet.ProcessId != first.Id())
            started.push_back(std::make_unique<TChildProcess>(sheet.ProcessId));
    }
    // Three sheets in three distinct processes, one of them the process started here.
    EXPECT_EQ(3u, processes.size());
    EXPECT_EQ(1u, processes.count(first.Id()));
    // The first name has exactly one sheet, and it belongs to the first process.
    EXPECT_EQ(1u, SheetsNaming(names[0]).size());
    EXPECT_EQ(first.Id(), SheetsNaming(names[0])[0].ProcessId);

    for (HWND sheet : sheets)
        CloseSheet(sheet);
    EXPECT_TRUE(WaitForExit(first.Handle(), 3000));
    for (const auto& process : started)
        EXPECT_TRUE(WaitForExit(process->Handle(), 3000));
}

// Paths relative to the folder the program starts in are made full at once: the sheet shows,
// and a further relative path reaches its own instance whole.
TEST(PimbrelProcess, RelativePathsAreTakenFromTheStartingFolder) {
    TTempDir dir;
    // Names with spaces and non-ASCII characters must survive being made full and quoted for a new
    // instance.
    const std::wstring first = Unique(L"報告 書 v2"), second = Unique(L"第二");
    dir.WriteFile(first + L".txt", "1");
    dir.WriteFile(L"sub\\" + second + L".txt", "2");
    // Run from `dir` so both relative paths resolve there; FormCreate makes them full before the
    // second is handed to a new instance.
    TChildProcess pimbrel(PimbrelExe(),
                          L"Pimbrel.exe \".\\" + first + L".txt\" \"sub\\" + second + L".txt\"",
                          dir.Path());
    ASSERT_TRUE(pimbrel.Handle());
    std::vector<std::unique_ptr<TChildProcess>> started;
    std::vector<HWND> sheets;
    for (const std::wstring& name : {first, second}) {
        TSheet sheet = WaitForSheet(name);
        ASSERT_TRUE(sheet.Window) << "no sheet naming a relative path";
        sheets.push_back(sheet.Window);
        if (sheet.ProcessId != pimbrel.Id())
            started.push_back(std::make_unique<TChildProcess>(sheet.ProcessId));
    }
    // Exactly one new instance, for the second path; the first is shown in this process.
    EXPECT_EQ(started.size(), 1u);
    for (HWND sheet : sheets)
        CloseSheet(sheet);
    EXPECT_TRUE(WaitForExit(pimbrel.Handle(), 3000));
    for (const auto& process : started)
        EXPECT_TRUE(WaitForExit(process->Handle(), 3000));
}
