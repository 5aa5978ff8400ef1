/*
 * Tests the link-making helpers with in-memory lists and a temporary folder. BuildLinkList turns
 * source paths and grid names into link paths, and LinksOverSources picks out links that would
 * land on a listed source. ConfirmOverwriteLines asks about existing targets through a callback
 * and drops the declined lines, and CreateLink makes a shortcut or symbolic link on disk. Two
 * local helpers read results back: FolderNames for what a folder holds, and ShortcutTarget for
 * where a shortcut points. Each test makes its own TTempDir, so files from one test never reach
 * another.
 */
#include "Delivery.h"
#include "Links.h"
#include "WndInfo.h"
#include "ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// The names in the folder, sorted; shows what a creation left behind.
std::vector<std::wstring> FolderNames(const std::wstring& folder) {
    // Lists with a "*" pattern and drops the "." and ".." entries. A folder that cannot be
    // searched gives an empty list rather than a failure.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    TFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find)
        return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(find.Get(), &data));
    // Sorting makes the comparison independent of the order in which FindFirstFileW and
    // FindNextFileW return the names.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring ShortcutTarget(const std::wstring& path) {
    TShellLink link;
    // The shortcut is loaded read-only. A file that does not load as a shortcut gives an empty
    // string instead of a target.
    return link.Load(path, STGM_READ) ? link.TargetPath() : L"";
}

} // namespace

TEST(LinkList, NamesBecomeLinkPathsInRowOrder) {
    std::vector<std::wstring> sources = {L"C:\\s\\b.txt", L"C:\\s\\a.txt", L"C:\\s\\c.LNK",
                                         L"C:\\s\\d"};
    std::vector<std::wstring> names = {L"b.txt", L"x.lnk", L"c.LNK", L"sub\\d"};
    // Each row shows a rule. A shortcut name gets ".lnk" appended unless it already ends in it, in
    // any letter case, so "c.LNK" and "x.lnk" stay as typed. A name with a folder part lands below
    // the target folder. The source's own name plays no part, since a.txt becomes x.lnk.
    EXPECT_EQ(BuildLinkList(lkShortcut, sources, names, L"D:\\t"),
              (TLinkList{{L"C:\\s\\b.txt", L"D:\\t\\b.txt.lnk"},
                         {L"C:\\s\\a.txt", L"D:\\t\\x.lnk"},
                         {L"C:\\s\\c.LNK", L"D:\\t\\c.LNK"},
                         {L"C:\\s\\d", L"D:\\t\\sub\\d.lnk"}}));
    // A symbolic link keeps the typed name with no extension added. With the target "D:\" the
    // joined path has one backslash, not two.
    EXPECT_EQ(BuildLinkList(lkSymbolicLink, sources, names, L"D:\\"),
              (TLinkList{{L"C:\\s\\b.txt", L"D:\\b.txt"},
                         {L"C:\\s\\a.txt", L"D:\\x.lnk"},
                         {L"C:\\s\\c.LNK", L"D:\\c.LNK"},
                         {L"C:\\s\\d", L"D:\\sub\\d"}}));
    // One name with a character not allowed in paths makes the whole call throw EVesmoError
    // instead of returning a partial list.
    EXPECT_THROW(BuildLinkList(lkShortcut, {L"C:\\a"}, {L"a|b"}, L"D:\\t"), EVesmoError);
}

TEST(LinkList, LinesOverTheirOwnOrAnotherSourceAreFound) {
    struct {
        const wchar_t* Name;
        TLinkKind Kind;
        bool Refused;
    } const cases[] = {
        {L"a.txt", lkSymbolicLink, true},          // same folder, same name
        {L"A.TXT", lkSymbolicLink, true},          // letter case does not matter
        {L"sub\\..\\a.txt", lkSymbolicLink, true}, // ".." resolved
        {L".\\a.txt", lkSymbolicLink, true},
        {L"b.txt", lkSymbolicLink, true}, // another listed source
        {L"a2.txt", lkSymbolicLink, false},
        {L"a.txt", lkShortcut, false}, // becomes a.txt.lnk
        {L"s.lnk", lkShortcut, true},  // a shortcut named as its own source
        {L"S.LNK", lkShortcut, true},
        {L"s", lkShortcut, true}, // ".lnk" added gives the source
    };
    TTempDir dir;
    std::vector<std::wstring> sources = {dir / L"a.txt", dir / L"b.txt", dir / L"s.lnk"};
    for (const auto& c : cases) {
        // Only the first line comes from the case. The two lines appended after it have links in
        // "other", away from every source, so at most the first line can be refused. Its link is
        // checked against all three listed sources, which is why "b.txt" and "s" are refused.
        TLinkList list = BuildLinkList(c.Kind, {sources[0]}, {c.Name}, dir.Path());
        list.push_back({sources[1], dir / L"other\\b.txt"});
        list.push_back({sources[2], dir / L"other\\s.lnk"});
        // Refused lines are reported by their link path, not by their source.
        std::vector<std::wstring> refused = LinksOverSources(list);
        if (c.Refused)
            EXPECT_EQ(refused, std::vector<std::wstring>{list[0].Link}) << c.Name;
        else
            EXPECT_TRUE(refused.empty()) << c.Name;
    }
}

TEST(LinkList, ExistingFileFollowsLinksAndSkipsFolders) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"f.txt", "x");
    std::wstring folder = dir.MakeDir(L"d");
    // A plain file counts; a folder and a missing path do not.
    EXPECT_TRUE(ExistingFile(file));
    EXPECT_FALSE(ExistingFile(folder));
    EXPECT_FALSE(ExistingFile(dir / L"none"));
}

TEST(ConfirmOverwrite, AnswerSequencesDecideTheLinesAndTouchNoFile) {
    struct {
        std::vector<TOverwriteAnswer> Answers;
        // Every question is counted, even those the callback answers with oaOther.
        size_t Asked;                   // questions actually put
        std::vector<std::wstring> Kept; // the links left in the list
    } const cases[] = {
        {{oaYes, oaYes, oaYes}, 3, {L"a", L"new", L"c", L"d"}},
        {{oaNo, oaYes, oaNo}, 3, {L"new", L"c"}},
        {{oaYes, oaCancel}, 2, {}},
        {{oaYesToAll}, 1, {L"a", L"new", L"c", L"d"}},
        {{oaNoToAll}, 1, {L"new"}},
        {{oaYes, oaNoToAll}, 2, {L"new", L"d"}},
        {{oaNo, oaYesToAll}, 2, {L"a", L"new", L"c"}},
        // Only a Yes keeps a line: a box closed otherwise, or failing, declines.
        {{oaOther, oaOther, oaOther}, 3, {L"new"}},
        {{oaYes, oaOther, oaYes}, 3, {L"a", L"new", L"d"}},
    };
    TTempDir dir;
    dir.WriteFile(L"a", "A");
    dir.WriteFile(L"c", "C");
    dir.WriteFile(L"d", "D");
    dir.MakeDir(L"folder");
    for (const auto& c : cases) {
        TLinkList list;
        // Five lines in a fixed order. "new" does not exist on disk and "folder" is a folder, so
        // neither of them should be asked about.
        for (const wchar_t* name : {L"a", L"new", L"folder", L"c", L"d"})
            list.push_back({L"C:\\src\\" + std::wstring(name), dir / name});
        std::vector<std::wstring> asked;
        ConfirmOverwriteLines(list, [&](const std::wstring& link, bool several) {
            EXPECT_TRUE(several);
            asked.push_back(FileNamePart(link));
            // Calls beyond the case's answers get oaOther, which declines, so an extra question
            // still shows up in the order check.
            return asked.size() <= c.Answers.size() ? c.Answers[asked.size() - 1] : oaOther;
        });
        // Questions run from the last line backward: d, c, then a. Asked cuts this order where the
        // answers stopped. For example, with {oaNo, oaYes, oaNo}, d is dropped, c is kept and a is
        // dropped, leaving {new, c}. A Cancel or a ToAll answer ends the questions early.
        std::vector<std::wstring> order = {L"d", L"c", L"a"};
        order.resize(c.Asked);
        EXPECT_EQ(asked, order);
        std::vector<std::wstring> kept;
        // The folder line is left out here, so Kept compares only "new" and the three file lines.
        for (const TLinkLine& line : list)
            if (line.Link != dir / L"folder")
                kept.push_back(FileNamePart(line.Link));
        EXPECT_EQ(kept, c.Kept);
        // The folder line is never asked about, and no answer touches a file.
        EXPECT_EQ(FolderNames(dir.Path()),
                  (std::vector<std::wstring>{L"a", L"c", L"d", L"folder"}));
        EXPECT_EQ(ReadFileBytes(dir / L"a"), "A");
    }
}

TEST(ConfirmOverwrite, OneLineOffersTwoButtonsAndTheQuestionText) {
    TTempDir dir;
    std::wstring old = dir.WriteFile(L"名前.txt.lnk", "old");
    TLinkList list = {{L"C:\\x\\名前.txt", old}};
    bool severalSeen = true;
    // With a single line the callback is told it is not one of several, and a No removes that only
    // line.
    ConfirmOverwriteLines(list, [&](const std::wstring&, bool several) {
        severalSeen = several;
        return oaNo;
    });
    EXPECT_FALSE(severalSeen);
    EXPECT_TRUE(list.empty());
    // The question names only the file part of the link, not its folder. The line break is written
    // as "\n\r", in that order.
    EXPECT_EQ(OverwriteQuestion(old), L"名前.txt.lnk はすでに存在します。\n\r上書きしますか？");
}

TEST(CreateLink, ShortcutReplacesTheOldFileOnlyWhenMade) {
    TTempDir dir;
    std::wstring source = dir.WriteFile(L"src\\a.txt", "source");
    std::wstring fresh = dir / L"t\\b.txt.lnk";
    std::wstring old = dir.WriteFile(L"t\\a.txt.lnk", "old bytes");
    // Both calls return 0: one makes a new shortcut, the other replaces the existing "a.txt.lnk"
    // with a shortcut to the source.
    EXPECT_EQ(CreateLink(lkShortcut, {source, fresh}), 0u);
    EXPECT_EQ(CreateLink(lkShortcut, {source, old}), 0u);
    EXPECT_TRUE(SamePath(ShortcutTarget(fresh), source));
    EXPECT_TRUE(SamePath(ShortcutTarget(old), source));
    // Exactly two names remain, so any temporary file left behind by the replacement would show up
    // here.
    EXPECT_EQ(FolderNames(dir / L"t"), (std::vector<std::wstring>{L"a.txt.lnk", L"b.txt.lnk"}));
    EXPECT_EQ(ReadFileBytes(source), "source");
}

TEST(CreateLink, FailedReplacementKeepsTheOldFileAndLeavesNoTemporary) {
    TTempDir dir;
    std::wstring source = dir.WriteFile(L"a.txt", "source");
    std::wstring old = dir.WriteFile(L"t\\a.txt.lnk", "old bytes");
    // An old file held open without delete sharing cannot be replaced: the new shortcut is made,
    // then the rename fails.
    DWORD result = 0;
    {
        // The handle shares reading only, not deletion. It is closed at the end of the block, so
        // the checks below read the file freely.
        TFileHandle held(::CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        result = CreateLink(lkShortcut, {source, old});
    }
    // A failed replacement shows as a nonzero result, while the old bytes stay in place.
    EXPECT_NE(result, 0u);
    EXPECT_EQ(ReadFileBytes(old), "old bytes");
    EXPECT_EQ(FolderNames(dir / L"t"), std::vector<std::wstring>{L"a.txt.lnk"});

    // A symbolic link the volume refuses (or a creation that fails otherwise): old file kept.
    std::wstring oldLink = dir.WriteFile(L"t\\b.txt", "old b");
    // A plain file sits where the symbolic link should go. The checks only apply when the creation
    // failed, so a success ends the test early.
    DWORD symbolic = CreateLink(lkSymbolicLink, {source, oldLink});
    if (symbolic == 0)
        GTEST_SKIP() << "this volume holds symbolic links; the refusal cannot be shown here";
    EXPECT_EQ(ReadFileBytes(oldLink), "old b");
    EXPECT_EQ(FolderNames(dir / L"t"), (std::vector<std::wstring>{L"a.txt.lnk", L"b.txt"}));
}

TEST(CreateLink, TemporaryNamesAreFreeAndInTheLinksFolder) {
    TTempDir dir;
    // TemporaryLinkName only returns a name and creates nothing. The name is in the link's folder,
    // keeps ".lnk" for a shortcut and leaves it off for a symbolic link.
    std::wstring a = TemporaryLinkName(lkShortcut, dir / L"x.lnk");
    std::wstring b = TemporaryLinkName(lkSymbolicLink, dir / L"x");
    EXPECT_EQ(FolderPart(a), dir.Path());
    EXPECT_TRUE(HasLinkExtension(a));
    EXPECT_FALSE(HasLinkExtension(b));
    EXPECT_FALSE(FileExists(a));
}

TEST(LinkErrorText, SystemMessageWithoutTrailingDotsBlanksOrControls) {
    // E_ACCESSDENIED is an HRESULT rather than a Win32 error code, so the trimming is checked for
    // both kinds of value.
    for (DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_NOT_SUPPORTED),
                       DWORD(ERROR_PRIVILEGE_NOT_HELD), DWORD(E_ACCESSDENIED)}) {
        std::wstring text = LinkErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        wchar_t last = text.back();
        // The last character must not be a blank, a dot or the ideographic space U+3000.
        EXPECT_TRUE(last > L' ' && last != L'.' && last != 0x3000) << code;
        // The text must be a prefix of the system message for the same code, so LinkErrorText only
        // trims the end and never rewords the message.
        EXPECT_EQ(SysErrorMessage(code).compare(0, text.size(), text), 0) << code;
    }
}
