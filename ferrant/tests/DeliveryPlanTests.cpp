// The delivery plan without a window: what destinations resolve to, the checks, and what the
// after-check makes of calls that stop, cancel, leave a part behind or put a file elsewhere.
#include "DeliveryPlan.h"

#include "Delivery.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shellapi.h>

namespace {

// The pairs of a double-NUL list.
std::vector<std::wstring> Split(const std::wstring& list) {
    // Collects items up to the empty item that ends the list, so "a\0b\0\0" gives {"a", "b"}.
    std::vector<std::wstring> items;
    for (size_t at = 0; at < list.size() && list[at];) {
        size_t end = list.find(L'\0', at);
        items.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return items;
}

// A shell that copies or moves pair by pair and stops at the first pair that fails, as this
// platform's does; `FailOn` names the sources it fails on.
struct TStoppingShell {
    // Sources listed here fail without being touched, even when the copy or move itself would
    // succeed.
    std::vector<std::wstring> FailOn;
    // Counts the calls, so a test can tell how many shell calls Deliver made.
    int Calls = 0;
    int operator()(UINT op, const std::wstring& from, const std::wstring& to, bool& aborted) {
        ++Calls;
        aborted = false;
        std::vector<std::wstring> sources = Split(from), destinations = Split(to);
        // Source i goes to destination i. CopyFileW with TRUE does not overwrite an existing file.
        // The first failing pair returns ERROR_ACCESS_DENIED, and the later pairs are never tried.
        for (size_t i = 0; i < sources.size(); ++i) {
            bool fails = std::find(FailOn.begin(), FailOn.end(), sources[i]) != FailOn.end();
            if (fails ||
                !(op == FO_COPY ? ::CopyFileW(sources[i].c_str(), destinations[i].c_str(), TRUE)
                                : ::MoveFileW(sources[i].c_str(), destinations[i].c_str())))
                return ERROR_ACCESS_DENIED;
        }
        return 0;
    }
};

// Builds and checks a plan, passing true for the target being a file-system folder. It fails the
// test if any row was refused, so each test starts from a deliverable plan.
TDeliveryPlan Plan(UINT op, const std::wstring& target, const std::vector<std::wstring>& sources,
                   const std::vector<std::wstring>& names) {
    TDeliveryPlan plan = PlanDelivery(op, target, sources, names);
    CheckPlan(plan, true);
    EXPECT_FALSE(PlanRefused(plan));
    return plan;
}

// Returns the outcomes in row order, so a whole plan is compared in one expectation.
std::vector<TRowOutcome> Outcomes(const TDeliveryPlan& plan) {
    std::vector<TRowOutcome> outcomes;
    for (const auto& row : plan.Rows)
        outcomes.push_back(row.Outcome);
    return outcomes;
}

} // namespace

// The prefix before the tilde and the extension must both match the long name, letter case aside.
// A name without a tilde is not an alias.
TEST(DeliveryPlan, ShortAliasesAndShellNames) {
    struct {
        const wchar_t* Part;
        const wchar_t* Long;
        bool Alias;
    } const aliases[] = {
        {L"A_RA~04M.TXT", L"a rather long file name.txt", true},
        {L"ARATHE~1.TXT", L"a rather long file name.txt", true},
        {L"arathe~2.txt", L"A Rather Long File Name.TXT", true},
        {L"ARATHE~1.DOC", L"a rather long file name.txt", false},
        {L"BRATHE~1.TXT", L"a rather long file name.txt", false},
        {L"ARATHER.TXT", L"a rather long file name.txt", false},
        {L"LONGNA~1", L"long name", true},
    };
    for (const auto& c : aliases)
        EXPECT_EQ(MayBeShortAliasOf(c.Part, c.Long), c.Alias) << testing::PrintToString(c.Part);
    struct {
        const wchar_t* Path;
        bool Cannot;
    } const names[] = {
        {L"C:\\x\\same.txt.", true},    {L"C:\\x\\x.txt ", true},      {L"C:\\x\\nul.txt", true},
        {L"C:\\con\\a.txt", true},      {L"\\\\?\\C:\\x\\a. ", true},  {L"C:\\x\\a.txt", false},
        {L"C:\\x\\nullish.txt", false}, {L"\\\\s\\share\\com1", true}, {L"a.txt.", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(ShellCannotName(c.Path), c.Cannot) << testing::PrintToString(c.Path);
}

// Keys of one file agree across its short alias, its letter case and "." components. Paths that do
// not exist yet agree when they differ only in case. The cache is shared by every call.
TEST(DeliveryPlan, DestinationsResolveThroughShortNamesAndOtherSpellings) {
    TTempDir dir;
    std::wstring longName = dir.WriteFile(L"dst\\a rather long file name.txt", "old");
    wchar_t alias[MAX_PATH] = L"";
    ::GetShortPathNameW(longName.c_str(), alias, MAX_PATH);
    TResolveCache cache;
    std::wstring key = ResolvedKey(longName, cache);
    EXPECT_EQ(ResolvedKey(alias, cache), key) << "the short alias of an existing file";
    EXPECT_EQ(ResolvedKey(dir / L"DST\\.\\A RATHER LONG FILE NAME.TXT", cache), key);
    EXPECT_EQ(ResolvedKey(dir / L"dst\\new\\deeper\\x.txt", cache),
              ResolvedKey(dir / L"DST\\NEW\\deeper\\X.TXT", cache));
    EXPECT_NE(ResolvedKey(dir / L"dst\\x.txt", cache), key);
}

// b is opened with no sharing and is also in FailOn. The first call moves a and stops at b;
// Deliver then calls again for c and d, hence two calls.
TEST(DeliveryPlan, RowsAfterAStopAreSentAgainAndTheFailureSaysWhy) {
    TTempDir dir;
    std::vector<std::wstring> sources;
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt", L"d.txt"})
        sources.push_back(dir.WriteFile(std::wstring(L"src\\") + name, "x"));
    std::wstring target = dir.MakeDir(L"dst");
    TDeliveryPlan plan = Plan(FO_MOVE, target, sources, {L"a.txt", L"b.txt", L"c.txt", L"d.txt"});
    // b is held by another program: the shell stops there; c and d go in a second call.
    TFileHandle lock(
        ::CreateFileW(sources[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    TStoppingShell shell{{sources[1]}};
    Deliver(plan, std::ref(shell));
    EXPECT_EQ(Outcomes(plan), (std::vector<TRowOutcome>{roSent, roNotSent, roSent, roSent}));
    // The shell returned ERROR_ACCESS_DENIED, yet the reason is in-use, so the reason is not taken
    // from the returned code alone.
    EXPECT_EQ(plan.Rows[1].Why, nwInUse);
    EXPECT_EQ(shell.Calls, 2);
    // Only b, at index 1, stays in the list for another try.
    EXPECT_EQ(RowsToKeep(plan), std::vector<size_t>{1});
    TDeliveryReport report = ReportOf(plan);
    // A partial send is reported as a failure, not as an information.
    EXPECT_FALSE(report.Notice);
    EXPECT_EQ(report.Text, L"4 件中 3 件を送りました。次の項目は送れませんでした:\n"
                           L"b.txt (ほかのプログラムが使用中です)");
}

// The callback copies only the first pair, then reports a cancel. b becomes roNotTried rather than
// roNotSent, and the report is a notice.
TEST(DeliveryPlan, ACancelKeepsTheRestAndIsToldAsAnInformation) {
    TTempDir dir;
    std::vector<std::wstring> sources = {dir.WriteFile(L"src\\a.txt", "a"),
                                         dir.WriteFile(L"src\\b.txt", "b")};
    TDeliveryPlan plan = Plan(FO_COPY, dir.MakeDir(L"dst"), sources, {L"a.txt", L"b.txt"});
    Deliver(plan, [&](UINT, const std::wstring& from, const std::wstring& to, bool& aborted) {
        ::CopyFileW(Split(from)[0].c_str(), Split(to)[0].c_str(), TRUE);
        aborted = true;
        return static_cast<int>(ERROR_CANCELLED);
    });
    EXPECT_EQ(Outcomes(plan), (std::vector<TRowOutcome>{roSent, roNotTried}));
    TDeliveryReport report = ReportOf(plan);
    EXPECT_TRUE(report.Notice);
    EXPECT_EQ(report.Text, L"取り消しました。2 件中 1 件を送りました。残りの項目は元の場所に"
                           L"そのまま残っています:\nb.txt");
}

TEST(DeliveryPlan, APartLeftAtTheDestinationIsRemovedOrNamed) {
    // Runs the full-disk case twice. A part that can be deleted leaves the row roNotSent with
    // nothing behind. A read-only part stays, the row is roIncomplete and the report names its
    // path; the attribute is cleared afterwards so the temporary folder can be removed.
    for (bool removable : {true, false}) {
        TTempDir dir;
        std::wstring source = dir.WriteFile(L"src\\big.bin", std::string(5000, 'x'));
        std::wstring target = dir.MakeDir(L"dst");
        TDeliveryPlan plan = Plan(FO_COPY, target, {source}, {L"big.bin"});
        // As a copy onto a full disk: the first part, stamped with the source's times.
        Deliver(plan, [&](UINT, const std::wstring&, const std::wstring& to, bool&) {
            std::wstring part = Split(to)[0];
            dir.WriteFile(L"dst\\big.bin", std::string(1000, 'x'));
            // The source is opened for reading with shared reads. FILE_WRITE_ATTRIBUTES on the
            // part is enough for SetFileTime to give it the source's times.
            TFileHandle from(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
            TFileHandle into(::CreateFileW(part.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
            FILETIME c, a, w;
            ::GetFileTime(from.Get(), &c, &a, &w);
            ::SetFileTime(into.Get(), &c, &a, &w);
            if (!removable) // a part this process cannot delete
                ::SetFileAttributesW(part.c_str(), FILE_ATTRIBUTE_READONLY);
            return static_cast<int>(ERROR_DISK_FULL);
        });
        std::wstring left = target + L"\\big.bin";
        if (removable) {
            EXPECT_EQ(Outcomes(plan), std::vector<TRowOutcome>{roNotSent});
            EXPECT_FALSE(FileExists(left));
        } else {
            EXPECT_EQ(Outcomes(plan), std::vector<TRowOutcome>{roIncomplete});
            EXPECT_NE(ReportOf(plan).Text.find(L"途中までしか書かれておらず"), std::wstring::npos);
            EXPECT_NE(ReportOf(plan).Text.find(left), std::wstring::npos);
            ::SetFileAttributesW(left.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        // A copy leaves the source's 5000 bytes as they were in both runs.
        EXPECT_EQ(ReadFileBytes(source), std::string(5000, 'x'));
    }
}

// The call returns 0, yet the after-check finds a under its old name in the target and b nowhere.
// Neither row stays in the list, and 0 of 2 count as sent.
TEST(DeliveryPlan, ASourceGoneIsNamedWithWhereItWasFound) {
    TTempDir dir;
    std::vector<std::wstring> sources = {dir.WriteFile(L"src\\a.txt", "a"),
                                         dir.WriteFile(L"src\\b.txt", "b")};
    std::wstring target = dir.MakeDir(L"dst");
    TDeliveryPlan plan = Plan(FO_MOVE, target, sources, {L"new a.txt", L"new b.txt"});
    // a lands under its own name instead of the one typed; b vanishes.
    Deliver(plan, [&](UINT, const std::wstring&, const std::wstring&, bool&) {
        ::MoveFileW(sources[0].c_str(), (target + L"\\a.txt").c_str());
        ::DeleteFileW(sources[1].c_str());
        return 0;
    });
    EXPECT_EQ(Outcomes(plan), (std::vector<TRowOutcome>{roElsewhere, roLost}));
    EXPECT_TRUE(RowsToKeep(plan).empty());
    EXPECT_EQ(ReportOf(plan).Text,
              L"2 件中 0 件を送りました。次の項目は送り先とは別の場所に届きました:\na.txt → " +
                  target + L"\\a.txt\n次の項目は元の場所になく、送り先にも見つかりません:\nb.txt");
}
