// Numbering, whole words, the search from a caret and Replace All over names, without windows.
#include "Replace.h"
#include "VBRegexp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plain-text matches, as the component finds them (non-overlapping, ASCII case folded).
TMatchFinder PlainFinder(const std::wstring& pattern, bool ignoreCase = false) {
    // Turns each start position from FindTextOccurrences into a span of the pattern's length. For
    // example, "cat and cat" searched for "cat" gives {0,3} and {8,3}.
    return [=](const std::wstring& name) {
        std::vector<TMatchSpan> spans;
        for (int at : FindTextOccurrences(name, pattern, ignoreCase))
            spans.push_back({at, static_cast<int>(pattern.size())});
        return spans;
    };
}

// Through the real regular-expression object.
TMatchFinder RegexpFinder(TVBRegexp& regexp) {
    // The regexp is captured by reference, so it must outlive the finder. Each call runs Execute
    // again with the pattern set at that moment and keeps FirstIndex and Length for each match.
    return [&regexp](const std::wstring& name) {
        std::vector<TMatchSpan> spans;
        auto maches = regexp.Execute(name);
        for (int i = 0; i < maches->Count(); ++i)
            spans.push_back({maches->GetItem(i).FirstIndex, maches->GetItem(i).Length});
        return spans;
    };
}

// The row accessor reads through a reference to `names`, so the vector must outlive the returned
// list.
TNameList ListOf(const std::vector<std::wstring>& names) {
    return {static_cast<int>(names.size()),
            [&names](int row) -> const std::wstring& { return names[static_cast<size_t>(row)]; }};
}

} // namespace

// A positive width pads zeros on the left of the number's text, so {-5,3} becomes "0-5". A
// negative width pads on the right, so {7,-3} becomes "700". A width of 0 or one shorter than the
// text adds nothing. Either way the result is held to 255 characters, as the 1000 and INT_MIN
// cases show.
TEST(Serial, FormatsLikeStarDThenZeros) {
    struct TCase {
        int Order, Width;
        std::wstring Expected;
    } cases[] = {
        {1, 3, L"001"},
        {7, 1, L"7"},
        {123, 2, L"123"},
        {-5, 3, L"0-5"},
        {7, -3, L"700"},
        {12, 0, L"12"},
        {0, 2, L"00"},
        {1, 1000, std::wstring(254, L'0') + L"1"}, // held to the longest file name
        {1, -2147483647 - 1, L"1" + std::wstring(254, L'0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, SerialText(c.Order, c.Width)) << c.Order << " " << c.Width;
}

// spHead prefixes the number and spTail inserts it before the last dot. A name with no dot gets
// the number at its end. ".profile" has its only dot at index 0, so the number goes in front. An
// unknown position leaves the name unchanged.
TEST(Serial, NumbersAtHeadOrBeforeTheExtension) {
    struct TCase {
        std::wstring Name;
        int Position;
        std::wstring Expected;
    } cases[] = {
        {L"photo.jpg", spHead, L"001photo.jpg"},
        {L"photo.jpg", spTail, L"photo001.jpg"},
        {L"archive.tar.gz", spTail, L"archive.tar001.gz"},
        {L"README", spTail, L"README001"},
        {L"README", spHead, L"001README"},
        {L".profile", spTail, L"001.profile"},
        {L"photo.jpg", -1, L"photo.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, NumberedName(c.Name, L"001", c.Position));
}

// With whole words off the text is returned as it is. Plain whole-word search wraps the text in
// spaces, and regular-expression whole-word search wraps it in \b anchors.
TEST(Serial, WholeWordPatterns) {
    EXPECT_EQ(L"b", SearchPattern(L"b", false, false));
    EXPECT_EQ(L" b ", SearchPattern(L"b", true, false));
    EXPECT_EQ(L"\\bb\\b", SearchPattern(L"b", true, true));
}

TEST(SearchNames, DownFromTheCaretAcrossRows) {
    const std::vector<std::wstring> names = {L"cat and cat", L"dog", L"a cat"};
    // The cursor holds row, selection start and selection length. The "cat" at index 0 of row 0
    // lies before the caret at 2, so the first hit is at 8. Row 1 has no match, and row 2's match
    // is at 2.
    TNameCursor cursor{0, 2, 0};
    auto find = PlainFinder(L"cat");
    std::vector<TNameCursor> seen;
    while (SearchNames(ListOf(names), cursor, sdDown, find))
        seen.push_back(cursor);
    EXPECT_EQ((std::vector<TNameCursor>{{0, 8, 3}, {2, 2, 3}}), seen);
    // The third search fails and leaves the cursor on row 2's match.
    EXPECT_EQ((TNameCursor{2, 2, 3}), cursor) << "a failed search leaves the selection";

    cursor = {0, 0, 0};
    ASSERT_TRUE(SearchNames(ListOf(names), cursor, sdDown, find));
    // With the caret at 0 and an empty selection, a match starting exactly at the caret qualifies.
    EXPECT_EQ((TNameCursor{0, 0, 3}), cursor) << "a match at the caret is found";
}

TEST(SearchNames, UpBeforeTheSelectionThenFromRowEnds) {
    const std::vector<std::wstring> names = {L"cat cat", L"dog", L"cat and cat"};
    // Upwards, only matches that start before the selection start (8) qualify, so row 2's "cat" at
    // 0 comes first. Row 1 has none. Row 0 is then searched back from its end, giving 4 and then
    // 0.
    TNameCursor cursor{2, 8, 3}; // the second "cat" of row 2 selected
    auto find = PlainFinder(L"cat");
    std::vector<TNameCursor> seen;
    while (SearchNames(ListOf(names), cursor, sdUp, find))
        seen.push_back(cursor);
    EXPECT_EQ((std::vector<TNameCursor>{{2, 0, 3}, {0, 4, 3}, {0, 0, 3}}), seen);
}

TEST(SearchNames, RowWithOnlyUnqualifiedMatchesBecomesCurrent) {
    // Upwards the caret goes to the end of a new row; a match starting there does not qualify.
    const std::vector<std::wstring> names = {L"ab", L"x"};
    // Row 1's only span starts at 1, which is not before caret 0. Row 0's span starts at 2, its
    // end, which is where the caret is put, so it does not qualify either.
    TNameCursor cursor{1, 0, 0};
    TMatchFinder endOnly = [](const std::wstring& name) {
        return std::vector<TMatchSpan>{{static_cast<int>(name.size()), 0}};
    };
    EXPECT_FALSE(SearchNames(ListOf(names), cursor, sdUp, endOnly));
    // The search fails, yet the cursor has moved to the end of row 0 with an empty selection.
    EXPECT_EQ((TNameCursor{0, 2, 0}), cursor);
    // Direction 2 is neither sdDown nor sdUp.
    EXPECT_FALSE(SearchNames(ListOf(names), cursor, 2, endOnly)) << "unknown direction";
}

TEST(SearchNames, PlainWholeWordNeedsSpacesAndSelectsThem) {
    const std::vector<std::wstring> names = {L"b at start", L"a b c", L"end b"};
    TNameCursor cursor{0, 0, 0};
    // The pattern is " b ". "b at start" has no space before the b and "end b" has none after it,
    // so only "a b c" matches, at 1 with length 3, both spaces included.
    auto find = PlainFinder(SearchPattern(L"b", true, false));
    ASSERT_TRUE(SearchNames(ListOf(names), cursor, sdDown, find));
    EXPECT_EQ((TNameCursor{1, 1, 3}), cursor);
    EXPECT_FALSE(SearchNames(ListOf(names), cursor, sdDown, find));
}

namespace {

// One Replace All run. Cursor is where the search starts, Sequence selects numbering instead of
// replacement, Position is where the number goes, and ChangedRows lists the rows in the order they
// were changed.
struct TReplaceAllCase {
    const char* Title;
    std::vector<std::wstring> Names;
    TNameCursor Cursor;
    int Direction;
    bool Sequence;
    int Position;
    std::wstring Find, Replacement;
    std::vector<std::wstring> Expected;
    std::vector<int> ChangedRows;
};

void RunReplaceAll(const TReplaceAllCase& c, const TMatchFinder& find,
                   const std::function<std::wstring(const std::wstring&)>& replace) {
    std::vector<std::wstring> names = c.Names;
    TNameCursor cursor = c.Cursor;
    // The numbering callback yields 001, 002 and so on, restarting at 1 for each run.
    int order = 1;
    TReplaceAllOps ops{c.Direction, c.Sequence, c.Position,
                       find,        replace,    [&order] { return SerialText(order++, 3); }};
    std::vector<int> changed;
    // The copy of the names is edited in place, and `changed` receives each edited row.
    ReplaceAllNames(names, cursor, ops, changed);
    EXPECT_EQ(c.Expected, names) << c.Title;
    EXPECT_EQ(c.ChangedRows, changed) << c.Title;
}

} // namespace

TEST(ReplaceAll, PlainTextEndsInEveryCase) {
    // In "replacement holding the match", each inserted "aa" is stepped over, so "aa" becomes
    // "aaaa" rather than growing further. Upwards from row 1, row 1 is changed first. A selection
    // {0,0,3} means only the second "cat" is replaced. Numbering gives each matching row one
    // number in search order. Upwards from the end of "photo.png" (caret 9), its match at 0 still
    // lies before the caret, so that row gets 001 and row 0 gets 002.
    const TReplaceAllCase cases[] = {
        {"replace down from row 0",
         {L"a.txt", L"b.txt", L"banana"},
         {0, 0, 0},
         sdDown,
         false,
         spHead,
         L"a",
         L"o",
         {L"o.txt", L"b.txt", L"bonono"},
         {0, 2}},
        {"replacement holding the match, down",
         {L"aa", L"xa"},
         {0, 0, 0},
         sdDown,
         false,
         spHead,
         L"a",
         L"aa",
         {L"aaaa", L"xaa"},
         {0, 1}},
        {"replacement holding the match, up",
         {L"aa", L"xa"},
         {1, 2, 0},
         sdUp,
         false,
         spHead,
         L"a",
         L"aa",
         {L"aaaa", L"xaa"},
         {1, 0}},
        {"starts after the selected match",
         {L"cat cat"},
         {0, 0, 3},
         sdDown,
         false,
         spHead,
         L"cat",
         L"dog",
         {L"cat dog"},
         {0}},
        {"numbering down, each matching row once in row order",
         {L"x.jpg", L"photo.jpg", L"doc.txt", L"photo2.jpg"},
         {0, 0, 0},
         sdDown,
         true,
         spHead,
         L"photo",
         L"",
         {L"x.jpg", L"001photo.jpg", L"doc.txt", L"002photo2.jpg"},
         {1, 3}},
        {"numbering up ends (the caret at the end leaves a match before it)",
         {L"photo.jpg", L"x", L"photo.png"},
         {2, 9, 0},
         sdUp,
         true,
         spTail,
         L"photo",
         L"",
         {L"photo002.jpg", L"x", L"photo001.png"},
         {2, 0}},
        {"nothing found changes nothing",
         {L"abc"},
         {0, 0, 0},
         sdDown,
         false,
         spHead,
         L"z",
         L"y",
         {L"abc"},
         {}},
    };
    for (const auto& c : cases)
        RunReplaceAll(c, PlainFinder(c.Find), [&c](const std::wstring& selected) {
            // Each selected match is passed to ReplaceText on its own, not the whole name.
            return ReplaceText(selected, c.Find, c.Replacement, true, false);
        });
}

TEST(ReplaceAll, PatternsMatchingTheEmptyStringEnd) {
    // Matches as the scripting engine gives them for x* (an empty match at every position) and
    // for ^ (one at the start); what an empty selection is replaced by. (Wine's engine itself
    // never returns from such patterns, so they are stated here.)
    TMatchFinder everywhere = [](const std::wstring& name) {
        std::vector<TMatchSpan> spans;
        // Gives one empty span at each position from 0 up to and including the length. "abc" gets
        // four spans and "" gets one.
        for (int i = 0; i <= static_cast<int>(name.size()); ++i)
            spans.push_back({i, 0});
        return spans;
    };
    TMatchFinder atStart = [](const std::wstring&) { return std::vector<TMatchSpan>{{0, 0}}; };
    // Going down through "abc", the empty matches at 0, 1, 2 and 3 each get one Z, giving
    // "ZaZbZcZ". Going up from caret 2 in "cd", only positions 0 and 1 lie before the caret, so
    // there is no trailing Z. Row 0 is then searched back from its end in the same way. For "^"
    // upwards, row 1 is reached first and takes 001.
    const TReplaceAllCase cases[] = {
        {"x* down inserts once at each place",
         {L"abc", L""},
         {0, 0, 0},
         sdDown,
         false,
         spHead,
         L"x*",
         L"Z",
         {L"ZaZbZcZ", L"Z"},
         {0, 1}},
        {"x* up inserts before each character",
         {L"ab", L"cd"},
         {1, 2, 0},
         sdUp,
         false,
         spHead,
         L"x*",
         L"Z",
         {L"ZaZb", L"ZcZd"},
         {1, 0}},
        {"x* numbering down",
         {L"a.jpg", L"b.jpg"},
         {0, 0, 0},
         sdDown,
         true,
         spTail,
         L"x*",
         L"",
         {L"a001.jpg", L"b002.jpg"},
         {0, 1}},
        {"^ numbering up",
         {L"a.jpg", L"b.jpg"},
         {1, 5, 0},
         sdUp,
         true,
         spHead,
         L"^",
         L"",
         {L"002a.jpg", L"001b.jpg"},
         {1, 0}},
    };
    for (const auto& c : cases)
        RunReplaceAll(c, c.Find == L"^" ? atStart : everywhere,
                      [&c](const std::wstring& selected) { return selected + c.Replacement; });
}

TEST(ReplaceAll, RegexpReplacementAppliesToTheSelectionAlone) {
    TVBRegexp regexp;
    // The scripting engine's regexp object may not be creatable on every system, so the test is
    // skipped where it cannot be made.
    if (!regexp.Usable())
        GTEST_SKIP() << "VBScript.RegExp cannot be created here";
    regexp.SetPattern(L"(\\d+)");
    const TReplaceAllCase c{
        "$1",    {L"img_12.jpg", L"a1b22"},       {0, 0, 0}, sdDown, false, spHead, L"(\\d+)",
        L"[$1]", {L"img_[12].jpg", L"a[1]b[22]"}, {0, 1}};
    RunReplaceAll(c, RegexpFinder(regexp), [&](const std::wstring& selected) {
        return regexp.Replace(selected, c.Replacement);
    });
}

TEST(ReplaceAll, ChangedRowsAreReportedWhenAnEditRaises) {
    std::vector<std::wstring> names = {L"a1", L"a2", L"a3"};
    TNameCursor cursor{0, 0, 0};
    int calls = 0;
    // Sequence is false, so no numbering callback is given.
    TReplaceAllOps ops{sdDown,
                       false,
                       spHead,
                       PlainFinder(L"a"),
                       [&calls](const std::wstring&) -> std::wstring {
                           // The third edit, on row 2, throws.
                           if (++calls == 3)
                               throw std::runtime_error("engine failed");
                           return L"b";
                       },
                       nullptr};
    std::vector<int> changed;
    EXPECT_THROW(ReplaceAllNames(names, cursor, ops, changed), std::runtime_error);
    // The rows edited before the exception keep their new names, and both are still reported in
    // `changed`.
    EXPECT_EQ((std::vector<std::wstring>{L"b1", L"b2", L"a3"}), names);
    EXPECT_EQ((std::vector<int>{0, 1}), changed);
}
