/*
 * Tests for the window and link helpers: the mask matcher and its errors, the working folder a
 * shortcut gets, MakeShortcut, the symbolic link flags and MakeSymbolicLink, and finding a
 * process's window by class and caption masks. Windows are made by TProbeWindow inside this
 * process, and the process without windows is a suspended copy of this test program. Results that
 * depend on the volume or on privileges are checked against what the system allows rather than
 * skipped.
 */
#include "ShellLink.h"
#include "TestSupport.h"
#include "WndInfo.h"

#include <gtest/gtest.h>

namespace {

// Gives 0 when the query fails, so such a volume counts as one without reparse points.
DWORD VolumeFlags(const std::wstring& path) {
    DWORD flags = 0;
    // The first three characters are the drive root only for paths like "C:\...".
    std::wstring root = path.substr(0, 3);
    ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    return flags;
}

// A top-level window of this process, of one class of our own, destroyed with the object.
class TProbeWindow {
  public:
    // A second window with the same class name finds the class already registered; RegisterClassW
    // then fails and the window uses the first registration, whose procedure is the same.
    TProbeWindow(const wchar_t* className, const std::wstring& caption) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        ::RegisterClassW(&wc);
        // Without WS_VISIBLE the window is never shown, yet it is still a top-level window of this
        // process.
        FHandle = ::CreateWindowExW(0, className, caption.c_str(), WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TProbeWindow() { ::DestroyWindow(FHandle); }
    HWND Handle() const { return FHandle; }

  private:
    // Null when creation failed; each test asserts the handles before using them.
    HWND FHandle;
};

} // namespace

// The mask must cover the whole text: "*" takes any run including none, "?" exactly one character,
// "[...]" one character from a set or range, "!" inverting it. So "a*?c" fails on "ac" because "?"
// still needs a character. Case folds for ASCII letters only.
TEST(MatchesMask, WholeTextAgainstWholeMask) {
    struct {
        const wchar_t* Text;
        const wchar_t* Mask;
        bool Expected;
    } const cases[] = {
        {L"", L"*", true},
        {L"anything at all", L"*", true},
        {L"", L"", true},
        {L"a", L"", false},
        {L"StubWindow32", L"StubWindow32", true},
        {L"stubwindow32", L"StubWindow32", true},
        {L"StubWindow320", L"StubWindow32", false},
        {L"XStubWindow32", L"StubWindow32", false},
        {L"Ferrant", L"f*t", true},
        {L"Ferrant", L"*rr*", true},
        {L"Ferrant", L"*rr", false},
        {L"abcabcabd", L"*abd", true},
        {L"abcabcabd", L"a*c*d", true},
        {L"abc", L"a**c", true},
        {L"abc", L"a**?c", true},
        {L"ac", L"a*?c", false},
        {L"abc", L"???", true},
        {L"ab", L"???", false},
        {L"abcd", L"???", false},
        {L"a?c", L"a?c", true},
        {L"b", L"[abc]", true},
        {L"B", L"[abc]", true},
        {L"d", L"[abc]", false},
        {L"d", L"[!abc]", true},
        {L"A", L"[!abc]", false},
        {L"m", L"[a-z]", true},
        {L"M", L"[a-z]", true},
        {L"5", L"[0-9][0-9]", false},
        {L"57", L"[0-9][0-9]", true},
        {L"x-", L"x[!a-z]", true},
        {L"file1.txt", L"file[0-9].*", true},
        {L"fileA.txt", L"file[0-9].*", false},
        // Only ASCII letters fold; other characters compare exactly.
        {L"é", L"É", false},
        {L"ｆｅ", L"ＦＥ", false},
        {L"日本語のプロパティ", L"*のプロパティ", true},
        {L"日", L"[!a]", true},
        {L"日", L"[a-z]", false},
        {L"é", L"[é]", true},
        {L"É", L"[é]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, MatchesMask(c.Text, c.Mask)) << c.Text << L" / " << c.Mask;
}

// An unclosed set, a leading or trailing "-", an empty set, a reversed range and a set with "日"
// are refused, while "[é]" above is accepted. FindProcessWindow raises the same error, even though
// matching windows exist.
TEST(MatchesMask, MalformedSetRaisesTheMaskError) {
    for (const wchar_t* mask : {L"[abc", L"[-a]", L"[a-]", L"[]", L"[!]", L"x[z-a]", L"[日]"}) {
        EXPECT_THROW(TMask{mask}, EMaskError) << mask;
        EXPECT_THROW(FindProcessWindow(::GetCurrentProcessId(), mask, L"*"), EMaskError) << mask;
    }
}

// The target's folder: a trailing "\" is dropped except at a drive root ("C:\"), a UNC share ends
// without one, a bare name gives "", and "C:x.txt" keeps "C:".
TEST(ShortcutWorkingDirectory, FolderPartKeepingTheDriveRoot) {
    struct {
        const wchar_t* Target;
        const wchar_t* Expected;
    } const cases[] = {
        {L"C:\\a\\b\\x.txt", L"C:\\a\\b"},
        {L"C:\\x.txt", L"C:\\"},
        {L"C:\\a\\", L"C:\\a"},
        {L"\\\\server\\share\\x.txt", L"\\\\server\\share"},
        {L"x.txt", L""},
        {L"C:x.txt", L"C:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, ShortcutWorkingDirectory(c.Target)) << c.Target;
}

// ".lnk" is appended unless the name already ends in it in any case, so "d.lnk.txt" becomes
// "d.lnk.txt.lnk". Every shortcut gets the target's folder as working folder and no arguments.
TEST(MakeShortcut, AddsTheExtensionUnlessTheNameEndsInLnk) {
    TTempDir dir;
    std::wstring target = dir.WriteFile(L"sub\\target.txt", "x");
    struct {
        const wchar_t* Name;
        const wchar_t* Written;
    } const cases[] = {
        {L"a", L"a.lnk"},     {L"b.txt", L"b.txt.lnk"},
        {L"c.LNK", L"c.LNK"}, {L"d.lnk.txt", L"d.lnk.txt.lnk"},
        {L"e.lnk", L"e.lnk"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0u, MakeShortcut(dir / c.Name, target)) << c.Name;
        ASSERT_TRUE(FileExists(dir / c.Written)) << c.Written;
        TShellLink link;
        ASSERT_TRUE(link.Load(dir / c.Written, STGM_READ));
        EXPECT_EQ(target, link.TargetPath());
        EXPECT_EQ(dir / L"sub", link.WorkingDirectory());
        EXPECT_EQ(L"", link.Arguments());
    }
    // Nothing was written under a name without the added extension, nor with it added twice.
    EXPECT_FALSE(FileExists(dir / L"b.txt"));
    EXPECT_FALSE(FileExists(dir / L"c.LNK.lnk"));
}

// The shell's failing HRESULT comes back as the DWORD result, so 0 always means success.
TEST(MakeShortcut, FailureGivesTheShellsCodeAndWritesNothing) {
    TTempDir dir;
    std::wstring target = dir.WriteFile(L"target.txt", "x");
    DWORD code = MakeShortcut(dir / L"missing\\a.lnk", target);
    EXPECT_NE(0u, code);
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(code))) << std::hex << code;
    EXPECT_FALSE(FileExists(dir / L"missing\\a.lnk"));
}

// A probe link first shows whether this shell refuses the target; if so, MakeShortcut must return
// exactly that code, and no "long.lnk" (with the added extension) may appear.
TEST(MakeShortcut, RefusedTargetIsReportedWithoutSaving) {
    TTempDir dir;
    // Longer than any path the link object takes.
    std::wstring target = L"C:\\" + std::wstring(40000, L'x') + L".txt";
    HRESULT setResult;
    {
        TShellLink probe;
        setResult = probe.SetTargetPath(target);
    }
    if (SUCCEEDED(setResult))
        GTEST_SKIP() << "the link object here takes a target of 40,000 characters";
    EXPECT_EQ(static_cast<DWORD>(setResult), MakeShortcut(dir / L"long", target));
    EXPECT_FALSE(FileExists(dir / L"long.lnk"));
}

// A relative target is joined to the link's own folder, without normalising "..", and only an
// existing folder there gets the directory flag. "onlyhere" exists only in the current folder, so
// it gets 0, which shows the current folder is never consulted.
TEST(SymbolicLinkFlags, FolderTargetsOnlyAndRelativeToTheLinksFolder) {
    TTempDir dir, elsewhere;
    std::wstring file = dir.WriteFile(L"links\\file.txt", "x");
    std::wstring folder = dir.MakeDir(L"links\\folder");
    elsewhere.MakeDir(L"onlyhere");
    std::wstring link = dir / L"links\\the link";
    // The current folder must not decide what a relative target is.
    wchar_t saved[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ::SetCurrentDirectoryW(elsewhere.Path().c_str());

    struct {
        std::wstring Target;
        std::wstring Probe;
        DWORD Flags;
    } const cases[] = {
        {folder, folder, SYMBOLIC_LINK_FLAG_DIRECTORY},
        {file, file, 0},
        {dir / L"nothing", dir / L"nothing", 0},
        {L"folder", dir / L"links\\folder", SYMBOLIC_LINK_FLAG_DIRECTORY},
        {L"file.txt", dir / L"links\\file.txt", 0},
        {L"..\\links\\folder", dir / L"links\\..\\links\\folder", SYMBOLIC_LINK_FLAG_DIRECTORY},
        {L"onlyhere", dir / L"links\\onlyhere", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Probe, SymbolicLinkProbePath(link, c.Target)) << c.Target;
        EXPECT_EQ(c.Flags, SymbolicLinkFlags(link, c.Target)) << c.Target;
    }
    ::SetCurrentDirectoryW(saved);
}

// Empty link or target names return ERROR_INVALID_PARAMETER without trying. A link into a missing
// folder raises EVesmoError with the message given here, and the folder is not created.
TEST(MakeSymbolicLink, DefinedCodesForWhatCannotBeTried) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"file.txt", "x");
    ::SetLastError(0);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), MakeSymbolicLink(L"", file));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), MakeSymbolicLink(dir / L"l", L""));

    try {
        MakeSymbolicLink(dir / L"missing\\link", file);
        ADD_FAILURE() << "a link into a missing folder was not refused";
    } catch (const EVesmoError& e) {
        EXPECT_EQ(L"ドライブが見つかりません", e.Message());
    }
    EXPECT_FALSE(FileExists(dir / L"missing"));
}

// Three outcomes are allowed. A volume without reparse points gives ERROR_NOT_SUPPORTED, and a
// missing privilege gives ERROR_PRIVILEGE_NOT_HELD; both leave nothing behind. Otherwise a reparse
// point is made whose directory attribute matches the target kind, a missing target giving a file
// link.
TEST(MakeSymbolicLink, CreatesTheRightKindOrSaysWhyNot) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"file.txt", "x");
    std::wstring folder = dir.MakeDir(L"folder");
    bool volumeHasLinks = VolumeFlags(dir.Path()) & FILE_SUPPORTS_REPARSE_POINTS;

    struct {
        std::wstring Target;
        bool Directory;
    } const cases[] = {{file, false}, {folder, true}, {dir / L"nothing", false}};
    int n = 0;
    for (const auto& c : cases) {
        std::wstring link = dir / (L"link" + std::to_wstring(n++));
        ::SetLastError(0);
        DWORD code = MakeSymbolicLink(link, c.Target);
        DWORD attributes = ::GetFileAttributesW(link.c_str());
        if (!volumeHasLinks) {
            // This volume cannot hold a link: the refusal must not read as success.
            EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), code);
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes);
        } else if (code == ERROR_PRIVILEGE_NOT_HELD) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes);
        } else {
            ASSERT_EQ(0u, code) << c.Target;
            ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
            EXPECT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_EQ(c.Directory, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) << c.Target;
            // RemoveDirectoryW removes the directory link itself, not the folder it points at.
            if (c.Directory)
                ::RemoveDirectoryW(link.c_str());
        }
    }
}

// Both masks must match. The caption compares ASCII letters case-blind only, so "WöRLD" finds
// "Wörld" but "WÖRLD" does not. "?*" needs at least one character and so misses the empty caption,
// while the 303-character caption is read whole.
TEST(FindProcessWindow, FirstWindowOfTheProcessMatchingBothMasks) {
    TProbeWindow empty(L"VesmoFinderA", L"");
    TProbeWindow hello(L"VesmoFinderB", L"Hello Wörld");
    std::wstring longCaption = std::wstring(300, L'x') + L"end";
    TProbeWindow longer(L"VesmoFinderB", longCaption);
    ASSERT_TRUE(empty.Handle() && hello.Handle() && longer.Handle());
    DWORD self = ::GetCurrentProcessId();

    EXPECT_EQ(L"VesmoFinderB", GetWindowClass(hello.Handle()));
    EXPECT_EQ(L"Hello Wörld", GetWindowCaption(hello.Handle()));
    EXPECT_EQ(longCaption, GetWindowCaption(longer.Handle()));
    EXPECT_TRUE(WindowMatches(empty.Handle(), L"vesmofinder?", L"*"));
    EXPECT_FALSE(WindowMatches(empty.Handle(), L"VesmoFinderA", L"?*"));

    EXPECT_EQ(empty.Handle(), FindProcessWindow(self, L"VesmoFinderA", L"*"));
    EXPECT_EQ(hello.Handle(), FindProcessWindow(self, L"VesmoFinderB", L"HELLO WöRLD"));
    EXPECT_EQ(nullptr, FindProcessWindow(self, L"VesmoFinderB", L"HELLO WÖRLD"));
    EXPECT_EQ(longer.Handle(), FindProcessWindow(self, L"VesmoFinder?", L"*end"));
    EXPECT_EQ(nullptr, FindProcessWindow(self, L"VesmoFinderC", L"*"));
    // Windows of another process do not count.
    EXPECT_EQ(nullptr, FindProcessWindow(self + 4, L"VesmoFinderA", L"*"));
}

// The child is this same program, started suspended so it never runs far enough to make a window;
// it is terminated and waited for afterwards.
TEST(FindProcessWindow, ProcessWithoutWindowsGivesNone) {
    wchar_t module[MAX_PATH];
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    // The module path is quoted because it may contain spaces.
    std::wstring commandLine = L"\"" + std::wstring(module) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_SUSPENDED, nullptr, nullptr, &startup, &info));
    TUniqueHandleH process(info.hProcess), thread(info.hThread);

    EXPECT_EQ(nullptr, FindProcessWindow(info.dwProcessId, L"*", L"*"));
    ::TerminateProcess(process.Get(), 0);
    ::WaitForSingleObject(process.Get(), 5000);
}
