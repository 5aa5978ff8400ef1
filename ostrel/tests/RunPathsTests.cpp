/*
 * Tests the RunPaths helpers: splitting a PATHEXT value, deciding whether a path's extension is in
 * that list, reading PATHEXT from the environment, and mapping a window-state index to a show
 * command. Most tests walk a table of cases, and a failure prints the inputs.
 */
#include "RunPaths.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using TStrings = std::vector<std::wstring>;

TEST(RunPaths, PathExtSplitsAtEverySeparator) {
    // An empty value gives no entries, but every separator ends a field, so a trailing or doubled
    // semicolon adds an empty extension.
    EXPECT_EQ(SplitPathExt(L""), TStrings{});
    EXPECT_EQ(SplitPathExt(L".COM;.EXE"), (TStrings{L".COM", L".EXE"}));
    EXPECT_EQ(SplitPathExt(L".EXE;"), (TStrings{L".EXE", L""}));
    EXPECT_EQ(SplitPathExt(L".EXE;;.BAT"), (TStrings{L".EXE", L"", L".BAT"}));
    EXPECT_EQ(SplitPathExt(L";"), (TStrings{L"", L""}));
}

struct TSortCase {
    const wchar_t* Path;
    const wchar_t* PathExt;
    bool Executable;
};

TEST(RunPaths, ExtensionOfTheLastComponentComparedWithoutAsciiCase) {
    const TSortCase cases[] = {
        {L"C:\\Tools\\run.EXE", L".exe;.bat", true},
        {L"C:\\Tools\\run.exe", L".COM;.EXE", true},
        {L"C:\\Tools\\script.Bat", L".COM;.EXE;.BAT", true},
        {L"C:\\docs\\a b.txt", L".COM;.EXE", false},
        {L"C:\\v1.2\\readme", L".COM;.EXE;.2\\readme", false}, // the dot is not in the name
        {L"C:\\v1.2\\readme", L".EXE;", true},                 // no extension: the empty one
        {L"C:\\folder\\", L".EXE;", true},
        {L"C:\\folder", L".EXE", false},
        {L"C:\\a.tar.gz", L".gz", true},
        {L"C:\\run.exe", L"", false},
        {L"C:\\run.exe", L"exe", false},
        // Only ASCII letters fold: a full-width E is another letter.
        {L"C:\\run.ＥＸＥ", L".ｅｘｅ", false},
        {L"D:/unix/style.exe", L".EXE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasExecutableExtension(c.Path, SplitPathExt(c.PathExt)), c.Executable)
            << testing::PrintToString(std::wstring(c.Path)) << " with "
            << testing::PrintToString(std::wstring(c.PathExt));
}

// This changes the process environment and leaves PATHEXT unset for the remaining tests. An unset
// variable reads as the empty string.
TEST(RunPaths, PathExtIsReadEachTime) {
    ::SetEnvironmentVariableW(L"PATHEXT", L".A;.B");
    EXPECT_EQ(ReadPathExt(), L".A;.B");
    ::SetEnvironmentVariableW(L"PATHEXT", nullptr);
    EXPECT_EQ(ReadPathExt(), L"");
}

TEST(RunPaths, WindowStateIndexGivesTheShowCommand) {
    EXPECT_EQ(ShowCommandOf(0), SW_SHOWNORMAL);
    EXPECT_EQ(ShowCommandOf(1), SW_MINIMIZE);
    EXPECT_EQ(ShowCommandOf(2), SW_SHOWMAXIMIZED);
    // Indices outside 0 to 2 fall back to SW_SHOWNORMAL.
    EXPECT_EQ(ShowCommandOf(-1), SW_SHOWNORMAL);
    EXPECT_EQ(ShowCommandOf(3), SW_SHOWNORMAL);
}

} // namespace
