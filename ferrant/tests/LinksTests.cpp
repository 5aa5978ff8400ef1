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
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring ShortcutTarget(const std::wstring& path) {
    TShellLink link;
    return link.Load(path, STGM_READ) ? link.TargetPath() : L"";
}

} // namespace

TEST(LinkList, NamesBecomeLinkPathsInRowOrder) {
    std::vector<std::wstring> sources = {L"C:\\s\\b.txt", L"C:\\s\\a.txt", L"C:\\s\\c.LNK",
                                         L"C:\\s\\d"};
    std::vector<std::wstring> names = {L"b.txt", L"x.lnk", L"c.LNK", L"sub\\d"};
    EXPECT_EQ(BuildLinkList(lkShortcut, sources, names, L"D:\\t"),
              (TLinkList{{L"C:\\s\\b.txt", L"D:\\t\\b.txt.lnk"},
                         {L"C:\\s\\a.txt", L"D:\\t\\x.lnk"},
                         {L"C:\\s\\c.LNK", L"D:\\t\\c.LNK"},
                         {L"C:\\s\\d", L"D:\\t\\sub\\d.lnk"}}));
    EXPECT_EQ(BuildLinkList(lkSymbolicLink, sources, names, L"D:\\"),
              (TLinkList{{L"C:\\s\\b.txt", L"D:\\b.txt"},
                         {L"C:\\s\\a.txt", L"D:\\x.lnk"},
                         {L"C:\\s\\c.LNK", L"D:\\c.LNK"},
                         {L"C:\\s\\d", L"D:\\sub\\d"}}));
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
        TLinkList list = BuildLinkList(c.Kind, {sources[0]}, {c.Name}, dir.Path());
        list.push_back({sources[1], dir / L"other\\b.txt"});
        list.push_back({sources[2], dir / L"other\\s.lnk"});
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
    EXPECT_TRUE(ExistingFile(file));
    EXPECT_FALSE(ExistingFile(folder));
    EXPECT_FALSE(ExistingFile(dir / L"none"));
}

TEST(ConfirmOverwrite, AnswerSequencesDecideTheLinesAndTouchNoFile) {
    struct {
        std::vector<TOverwriteAnswer> Answers;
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
        {{oaOther, oaOther, oaOther}, 3, {L"a", L"new", L"c", L"d"}},
    };
    TTempDir dir;
    dir.WriteFile(L"a", "A");
    dir.WriteFile(L"c", "C");
    dir.WriteFile(L"d", "D");
    dir.MakeDir(L"folder");
    for (const auto& c : cases) {
        TLinkList list;
        for (const wchar_t* name : {L"a", L"new", L"folder", L"c", L"d"})
            list.push_back({L"C:\\src\\" + std::wstring(name), dir / name});
        std::vector<std::wstring> asked;
        ConfirmOverwriteLines(list, [&](const std::wstring& link, bool several) {
            EXPECT_TRUE(several);
            asked.push_back(FileNamePart(link));
            return asked.size() <= c.Answers.size() ? c.Answers[asked.size() - 1] : oaOther;
        });
        std::vector<std::wstring> order = {L"d", L"c", L"a"};
        order.resize(c.Asked);
        EXPECT_EQ(asked, order);
        std::vector<std::wstring> kept;
        for (const TLinkLine& line : list)
            if (line.Link != dir / L"folder")
                kept.push_back(FileNamePart(line.Link));
        EXPECT_EQ(kept, c.Kept);
        // The folder line is never asked about and only Cancel or a "no" to others drop lines.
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
    ConfirmOverwriteLines(list, [&](const std::wstring&, bool several) {
        severalSeen = several;
        return oaNo;
    });
    EXPECT_FALSE(severalSeen);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(OverwriteQuestion(old), L"名前.txt.lnk はすでに存在します。\n\r上書きしますか？");
}

TEST(CreateLink, ShortcutReplacesTheOldFileOnlyWhenMade) {
    TTempDir dir;
    std::wstring source = dir.WriteFile(L"src\\a.txt", "source");
    std::wstring fresh = dir / L"t\\b.txt.lnk";
    std::wstring old = dir.WriteFile(L"t\\a.txt.lnk", "old bytes");
    EXPECT_EQ(CreateLink(lkShortcut, {source, fresh}), 0u);
    EXPECT_EQ(CreateLink(lkShortcut, {source, old}), 0u);
    EXPECT_TRUE(SamePath(ShortcutTarget(fresh), source));
    EXPECT_TRUE(SamePath(ShortcutTarget(old), source));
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
        TFileHandle held(::CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        result = CreateLink(lkShortcut, {source, old});
    }
    EXPECT_NE(result, 0u);
    EXPECT_EQ(ReadFileBytes(old), "old bytes");
    EXPECT_EQ(FolderNames(dir / L"t"), std::vector<std::wstring>{L"a.txt.lnk"});

    // A symbolic link the volume refuses (or a creation that fails otherwise): old file kept.
    std::wstring oldLink = dir.WriteFile(L"t\\b.txt", "old b");
    DWORD symbolic = CreateLink(lkSymbolicLink, {source, oldLink});
    if (symbolic == 0)
        GTEST_SKIP() << "this volume holds symbolic links; the refusal cannot be shown here";
    EXPECT_EQ(ReadFileBytes(oldLink), "old b");
    EXPECT_EQ(FolderNames(dir / L"t"), (std::vector<std::wstring>{L"a.txt.lnk", L"b.txt"}));
}

TEST(CreateLink, TemporaryNamesAreFreeAndInTheLinksFolder) {
    TTempDir dir;
    std::wstring a = TemporaryLinkName(lkShortcut, dir / L"x.lnk");
    std::wstring b = TemporaryLinkName(lkSymbolicLink, dir / L"x");
    EXPECT_EQ(FolderPart(a), dir.Path());
    EXPECT_TRUE(HasLinkExtension(a));
    EXPECT_FALSE(HasLinkExtension(b));
    EXPECT_FALSE(FileExists(a));
}

TEST(LinkErrorText, SystemMessageWithoutTrailingDotsBlanksOrControls) {
    for (DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_NOT_SUPPORTED),
                       DWORD(ERROR_PRIVILEGE_NOT_HELD), DWORD(E_ACCESSDENIED)}) {
        std::wstring text = LinkErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        wchar_t last = text.back();
        EXPECT_TRUE(last > L' ' && last != L'.' && last != 0x3000) << code;
        EXPECT_EQ(SysErrorMessage(code).compare(0, text.size(), text), 0) << code;
    }
}

TEST(HandOverToken, RandomHexAndComparedWhole) {
    std::wstring a = NewHandOverToken(), b = NewHandOverToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    EXPECT_TRUE(TokensEqual(a, a));
    EXPECT_FALSE(TokensEqual(a, b));
    EXPECT_FALSE(TokensEqual(a, a.substr(0, 31)));
    EXPECT_FALSE(TokensEqual(a, L""));
    EXPECT_TRUE(TokensEqual(L"", L""));
    std::wstring last = a;
    last.back() = last.back() == L'0' ? L'1' : L'0';
    EXPECT_FALSE(TokensEqual(a, last));
}

TEST(HandOverToken, TakenFromTheCommandLineOnlyWhenAloneAndWellFormed) {
    std::wstring token = NewHandOverToken();
    std::vector<std::wstring> params = {HandOverArgument(token)};
    EXPECT_EQ(TakeHandOverToken(params), token);
    EXPECT_TRUE(params.empty());
    const std::vector<std::wstring> kept[] = {
        {HandOverArgument(token), L"C:\\a.txt"},
        {HandOverArgument(token.substr(1))},
        {HandOverArgument(token + L"0")},
        {HandOverArgument(L"ABCDEF0123456789ABCDEF0123456789")},
        {L"/linktoken" + token},
        {L"C:\\a.txt"},
    };
    for (const auto& c : kept) {
        std::vector<std::wstring> p = c;
        EXPECT_EQ(TakeHandOverToken(p), L"");
        EXPECT_EQ(p, c);
    }
}

TEST(HandOverMessage, RoundTripsTheLinesAndTheToken) {
    TLinkList list = {{L"C:\\s\\日本.txt", L"D:\\t\\日本.txt.lnk"},
                      {L"\\\\server\\share\\b", L"D:\\t\\b.lnk"}};
    std::wstring text = HandOverText(L"tok", list);
    THandOver got;
    ASSERT_TRUE(ParseHandOver(5, text.c_str(), DWORD((text.size() + 1) * 2), got));
    EXPECT_EQ(got.Op, 5u);
    EXPECT_EQ(got.Token, L"tok");
    EXPECT_EQ(got.Lines, list);
    // Line breaks of any kind, no break at the end, and no terminating zero within cbData.
    std::wstring loose = L"tok\nC:\\a>D:\\a\rC:\\b>D:\\b";
    ASSERT_TRUE(ParseHandOver(6, loose.data(), DWORD(loose.size() * 2), got));
    EXPECT_EQ(got.Lines, (TLinkList{{L"C:\\a", L"D:\\a"}, {L"C:\\b", L"D:\\b"}}));
}

// A full path as the message must carry: a drive root or a UNC name, no line end, NUL or ">".
bool IsFullPath(const std::wstring& path) {
    const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
    return (drive || unc) && path.find_first_of(std::wstring(L"\r\n>\0", 4)) == std::wstring::npos;
}

TEST(HandOverMessage, RandomMessagesAreTakenWholeOrRefusedUntouched) {
    static const wchar_t* const pieces[] = {L"tok",      L"\r\n",         L"\n", L">", L"C:\\a",
                                            L"\\\\s\\x", L"D:\\日本.lnk", L"a",  L"",  L":",
                                            L"\\"};
    int taken = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        std::wstring text;
        if (seed % 3 == 0) { // random units, zeros and surrogates included
            for (unsigned n = rng() % 200; n > 0; --n)
                text += static_cast<wchar_t>(rng() % 4 ? rng() % 0x80 : rng());
        } else { // pieces of the real form in random order
            for (unsigned n = rng() % 24; n > 0; --n)
                text += pieces[rng() % std::size(pieces)];
        }
        // cbData of any size up to the text and its zero, odd ones too; now and then 0.
        const DWORD full = DWORD((text.size() + 1) * 2);
        const DWORD bytes = rng() % 8 == 0 ? DWORD(rng() % (full + 1)) : full;
        const ULONG_PTR op = rng() % 6 == 0 ? rng() % 8 : LinkOpShortcuts;
        THandOver got;
        got.Token = L"untouched";
        const std::string why = "seed " + std::to_string(seed);
        if (!ParseHandOver(op, text.c_str(), bytes, got)) {
            ASSERT_EQ(got.Token, L"untouched") << why;
            ASSERT_TRUE(got.Lines.empty()) << why;
            continue;
        }
        ++taken;
        ASSERT_EQ(op, LinkOpShortcuts) << why;
        ASSERT_FALSE(got.Lines.empty()) << why;
        for (const auto& line : got.Lines)
            ASSERT_TRUE(IsFullPath(line.Source) && IsFullPath(line.Link)) << why;
        // What was taken is the message again.
        std::wstring again = HandOverText(got.Token, got.Lines);
        THandOver back;
        ASSERT_TRUE(ParseHandOver(op, again.c_str(), DWORD((again.size() + 1) * 2), back)) << why;
        ASSERT_EQ(back.Lines, got.Lines) << why;
    }
    EXPECT_GT(taken, 0); // the generator reaches the accepted form too
}

TEST(HandOverMessage, MalformedMessagesAreRefused) {
    std::wstring good = HandOverText(L"tok", {{L"C:\\a", L"D:\\a"}});
    DWORD goodSize = DWORD((good.size() + 1) * 2);
    struct {
        const char* Why;
        ULONG_PTR Op;
        std::wstring Text;
        DWORD Bytes; // 0: the text with its zero
    } const cases[] = {
        {"op 4", 4, good, 0},
        {"op 7", 7, good, 0},
        {"odd size", 5, good, goodSize - 1},
        {"size 0", 5, good, 0xFFFFFFFF},
        {"token only", 5, L"tok\r\n", 0},
        {"empty", 5, L"", 0},
        {"no separator", 5, L"tok\r\nC:\\a D:\\a\r\n", 0},
        {"relative source", 5, L"tok\r\na.txt>D:\\a\r\n", 0},
        {"relative link", 5, L"tok\r\nC:\\a>a.lnk\r\n", 0},
        {"drive-relative", 5, L"tok\r\nC:a>D:\\a\r\n", 0},
        {"rooted", 5, L"tok\r\n\\a>D:\\a\r\n", 0},
        {"empty link", 5, L"tok\r\nC:\\a>\r\n", 0},
        {"second > in link", 5, L"tok\r\nC:\\a>D:\\a>b\r\n", 0},
        {"one bad line", 5, L"tok\r\nC:\\a>D:\\a\r\nC:\\b\r\n", 0},
        // cbData ends inside the first path line: what lies beyond is never read.
        {"cut by cbData", 5, L"tok\r\nC:\\a>D:\\a\r\n", 2 * 9},
    };
    for (const auto& c : cases) {
        DWORD bytes = c.Bytes == 0            ? DWORD((c.Text.size() + 1) * 2)
                      : c.Bytes == 0xFFFFFFFF ? 0
                                              : c.Bytes;
        THandOver got;
        got.Token = L"untouched";
        EXPECT_FALSE(ParseHandOver(c.Op, c.Text.c_str(), bytes, got)) << c.Why;
        EXPECT_EQ(got.Token, L"untouched") << c.Why;
    }
    THandOver got;
    EXPECT_FALSE(ParseHandOver(5, nullptr, goodSize, got));
}

TEST(ProcessStamp, WindowsAreTiedToTheirProcessAndItsCreationTime) {
    TProcessStamp self{::GetCurrentProcessId(), ProcessCreationTime(::GetCurrentProcessId())};
    ASSERT_NE(self.Created, 0u);
    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(WindowOfProcess(window, self));
    TProcessStamp reused{self.Id, self.Created + 1};
    EXPECT_FALSE(WindowOfProcess(window, reused));
    EXPECT_FALSE(WindowOfProcess(window, TProcessStamp{}));
    EXPECT_FALSE(WindowOfProcess(::GetDesktopWindow(), self));
    ::DestroyWindow(window);
    EXPECT_FALSE(WindowOfProcess(window, self));
}

// Run as a child: succeeds when it finds the process that started it.
TEST(ProcessStamp, ChildFindsItsParent) {
    const char* expected = std::getenv("VESMO_PARENT_ID");
    if (!expected)
        GTEST_SKIP() << "runs as the child of ParentIsFound";
    TProcessStamp parent = ParentProcess();
    EXPECT_EQ(parent.Id, std::strtoul(expected, nullptr, 10));
    EXPECT_EQ(parent.Created, ProcessCreationTime(parent.Id));
}

TEST(ProcessStamp, ParentIsFound) {
    std::wstring self = TestProgramFolder() + L"ferrant_tests.exe";
    int code = RunProcess(L"\"" + self + L"\" --gtest_filter=ProcessStamp.ChildFindsItsParent",
                          {L"VESMO_PARENT_ID=" + std::to_wstring(::GetCurrentProcessId())});
    EXPECT_EQ(code, 0);
}

TEST(ElevatedWait, EndsWhenTheProcessExitsOrTheTimeIsUp) {
    using namespace std::chrono;
    std::wstring self = L"\"" + TestProgramFolder() + L"ferrant_tests.exe\"";
    TUniqueHandleH quick = StartProcess(self + L" --gtest_filter=None.None");
    ASSERT_TRUE(quick);
    auto start = steady_clock::now();
    EXPECT_EQ(WaitForElevatedWindow(quick.Get(), seconds(60)), nullptr);
    EXPECT_LT(steady_clock::now() - start, seconds(30));

    // A process that lives on without a window: the limit ends the wait.
    TUniqueHandleH slow =
        StartProcess(self + L" --gtest_filter=ElevatedWait.Sleeper", {L"VESMO_SLEEP=1"});
    ASSERT_TRUE(slow);
    start = steady_clock::now();
    EXPECT_EQ(WaitForElevatedWindow(slow.Get(), milliseconds(300)), nullptr);
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    ::TerminateProcess(slow.Get(), 0);
}

TEST(ElevatedWait, Sleeper) {
    if (!std::getenv("VESMO_SLEEP"))
        GTEST_SKIP() << "runs as the child of EndsWhenTheProcessExitsOrTheTimeIsUp";
    ::Sleep(10000);
}
