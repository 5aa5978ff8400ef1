/*
 * Tests for the shortcut wrapper and its helpers, run against real files in a TTempDir. They cover
 * which names count as shortcuts, what ResolveLinkFileName gives for shortcuts, plain files and
 * missing paths, and how each TShellLink property survives a save and load. They also check how
 * Save, ResolvingLoad and ResolvingSave leave their result as the thread's last error. Where the
 * local shell behaves otherwise, for example by not searching for a moved target, the test skips
 * rather than fails.
 */
#include "ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {

// Returns linkName so the call can stand directly in a case table; a failed set or save is
// recorded but does not stop the test.
std::wstring SaveLink(const std::wstring& linkName, const std::wstring& target) {
    TShellLink link;
    EXPECT_TRUE(SUCCEEDED(link.SetTargetPath(target)));
    EXPECT_TRUE(link.Save(linkName, false));
    return linkName;
}

} // namespace

// Only the last component is looked at, so "C:\a.lnk\b" has no extension while a bare ".lnk"
// counts; ASCII case folds, but the fullwidth "ｌｎｋ" is no shortcut.
TEST(ExtractFileExt, LastDotOfTheLastComponent) {
    struct {
        const wchar_t* Name;
        const wchar_t* Ext;
        bool IsLink;
    } const cases[] = {
        {L"C:\\a\\b.lnk", L".lnk", true},        {L"C:\\a\\B.LNK", L".LNK", true},
        {L"C:\\a\\b.Lnk", L".Lnk", true},        {L"C:\\a\\b.lnk.txt", L".txt", false},
        {L"C:\\a.lnk\\b", L"", false},           {L"C:\\a\\b", L"", false},
        {L"C:\\a\\.lnk", L".lnk", true},         {L"C:\\a\\b.lnkx", L".lnkx", false},
        {L"C:\\a\\b.ｌｎｋ", L".ｌｎｋ", false}, {L"", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Ext, ExtractFileExt(c.Name)) << c.Name;
        EXPECT_EQ(c.IsLink, HasLinkExtension(c.Name)) << c.Name;
    }
}

// The name alone decides what is a shortcut: other paths come back as given, even when missing,
// while a ".lnk" that is missing or holds no shortcut gives "". A shortcut to a deleted target
// still gives its stored path.
TEST(ResolveLinkFileName, ShortcutsByExtensionInAnyCase) {
    TTempDir dir;
    std::wstring target = dir.WriteFile(L"target.txt", "x");
    std::wstring gone = dir / L"gone.txt";
    std::wstring notLink = dir.WriteFile(L"plain.lnk", "this is no shortcut");
    std::wstring textFile = dir.WriteFile(L"real.lnk.txt", "x");

    struct {
        std::wstring Path;
        std::wstring Expected;
    } const cases[] = {
        {SaveLink(dir / L"upper.LNK", target), target},
        {SaveLink(dir / L"lower.lnk", target), target},
        {SaveLink(dir / L"gone.lnk", gone), gone}, // the stored path
        {notLink, L""},
        {textFile, textFile},
        {dir / L"missing.txt", dir / L"missing.txt"},
        {dir / L"missing.lnk", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, ResolveLinkFileName(c.Path)) << c.Path;
}

// The shortcut holds only the ID list of the Computer folder, which has no file system path, so
// resolving gives "".
TEST(ResolveLinkFileName, ShortcutWithoutFileSystemTargetGivesEmpty) {
    TTempDir dir;
    TPidl computer;
    ASSERT_EQ(S_OK, ::SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, computer.Put()));
    std::wstring name = dir / L"computer.lnk";
    {
        TShellLink link;
        ASSERT_EQ(S_OK, link.SetIDList(computer.Get()));
        ASSERT_TRUE(link.Save(name, false));
    }
    EXPECT_EQ(L"", ResolveLinkFileName(name));
}

TEST(ResolveLinkFileName, MovedTargetIsFoundAgain) {
    TTempDir dir;
    std::wstring before = dir.WriteFile(L"old\\moved.txt", "x");
    std::wstring link = SaveLink(dir / L"moved.lnk", before);
    dir.MakeDir(L"new");
    std::wstring after = dir / L"new\\moved.txt";
    ASSERT_TRUE(::MoveFileW(before.c_str(), after.c_str()));

    std::wstring resolved = ResolveLinkFileName(link);
    // The target is moved after saving; where the resolver just returns the stored path, the shell
    // did not search and the test skips.
    if (resolved == before)
        GTEST_SKIP() << "the shell here does not search for a moved target";
    EXPECT_EQ(after, resolved);
}

TEST(TShellLink, EveryPropertyReachesTheLinkObjectAndItsFile) {
    TTempDir dir;
    std::wstring target = dir.WriteFile(L"app.exe", "MZ");
    std::wstring name = dir / L"all.lnk";
    // The low byte is the virtual key, the high byte the modifier flags.
    const WORD hotkey = MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT);
    {
        TShellLink link;
        link.SetTargetPath(target);
        link.SetArguments(L"-a \"two words\"");
        link.SetDescription(L"説明 of the link");
        link.SetHotkey(hotkey);
        link.SetIconPath(L"C:\\icons\\set.ico");
        link.SetIconIndex(7);
        link.SetShowCmd(SW_SHOWMAXIMIZED);
        link.SetWorkingDirectory(dir.Path());
        EXPECT_EQ(SW_SHOWMAXIMIZED, link.ShowCmd());
        ASSERT_TRUE(link.Save(name, false));
    }
    TShellLink link;
    ASSERT_TRUE(link.Load(name, STGM_READ));
    EXPECT_EQ(target, link.TargetPath());
    EXPECT_EQ(L"-a \"two words\"", link.Arguments());
    EXPECT_EQ(L"説明 of the link", link.Description());
    EXPECT_EQ(hotkey, link.Hotkey());
    EXPECT_EQ(L"C:\\icons\\set.ico", link.IconPath());
    EXPECT_EQ(7, link.IconIndex());
    // (The show command is checked before the save: Wine's link file does not keep it.)
    EXPECT_EQ(dir.Path(), link.WorkingDirectory());

    // Turning the stored ID list back into a path checks that the item list itself, not only the
    // path text, points at the target.
    TPidl list = link.IDList();
    ASSERT_TRUE(list);
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(::SHGetPathFromIDListW(list.Get(), path));
    EXPECT_EQ(target, path);
}

// Icon path and index make one location, so setting either must keep the other: index 3 survives
// the later path change.
TEST(TShellLink, IconPathAndIndexKeepEachOther) {
    TShellLink link;
    link.SetIconPath(L"C:\\a.ico");
    link.SetIconIndex(3);
    EXPECT_EQ(L"C:\\a.ico", link.IconPath());
    link.SetIconPath(L"C:\\b.ico");
    EXPECT_EQ(3, link.IconIndex());
    EXPECT_EQ(L"C:\\b.ico", link.IconPath());
}

// A failure leaves the failing HRESULT as the last error, and a success writes 0 over the 1234 set
// before, so GetLastError can be read after either.
TEST(TShellLink, ResultCodeIsLeftAsLastErrorAlsoOnSuccess) {
    TTempDir dir;
    std::wstring target = dir.WriteFile(L"t.txt", "x");
    TShellLink link;
    link.SetTargetPath(target);

    EXPECT_FALSE(link.Save(dir / L"no such folder\\a.lnk", false));
    HRESULT saveError = static_cast<HRESULT>(::GetLastError());
    EXPECT_TRUE(FAILED(saveError)) << std::hex << saveError;
    EXPECT_FALSE(FileExists(dir / L"no such folder\\a.lnk"));

    EXPECT_FALSE(link.ResolvingLoad(dir / L"missing.lnk", STGM_READ, SLR_NO_UI));
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(::GetLastError())));

    ::SetLastError(1234);
    ASSERT_TRUE(link.Save(dir / L"ok.lnk", true));
    EXPECT_EQ(0u, ::GetLastError());
    ::SetLastError(1234);
    EXPECT_TRUE(link.ResolvingLoad(dir / L"ok.lnk", STGM_READ, SLR_NO_UI));
    EXPECT_EQ(0u, ::GetLastError());
}

TEST(TShellLink, ResolvingSaveWritesNothingWhenResolveFails) {
    TTempDir dir;
    TShellLink link;
    link.SetTargetPath(dir / L"never there.txt");
    ::SetLastError(0);
    bool resolved = link.Resolve(SLR_NO_UI | (1 << 16)); // search for at most 1 ms
    if (resolved)
        GTEST_SKIP() << "the shell here resolves a link to a missing target without error";
    HRESULT resolveError = static_cast<HRESULT>(::GetLastError());

    // ResolvingSave resolves first and stops there: same error as the Resolve above, and no file
    // written.
    EXPECT_FALSE(link.ResolvingSave(dir / L"out.lnk", false, SLR_NO_UI | (1 << 16)));
    EXPECT_EQ(resolveError, static_cast<HRESULT>(::GetLastError()));
    EXPECT_FALSE(FileExists(dir / L"out.lnk"));
}
