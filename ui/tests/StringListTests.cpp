/*
 * Checks SplitLines and TStringList: how text is cut into lines at CR, LF or CRLF, how a sorted
 * list orders by locale and refuses duplicates that differ only in case, and how an unsorted list
 * keeps insertion order and duplicates until it is switched to sorted. Each test compares whole
 * vectors, so a failure prints both sides.
 */
#include "StringList.h"

#include <gtest/gtest.h>

namespace {

struct TSplitCase {
    std::wstring Text;
    std::vector<std::wstring> Lines;
};

TEST(StringList, SplitLinesEndsLinesAtEveryKindOfBreak) {
    // A trailing break ends a line without adding an empty one, and CRLF is one break while LF
    // then CR is two, so "a\n\r" yields an empty second line. The last row passes length 8 so the
    // embedded null is kept in the string, and nothing from the null onwards is expected to become
    // a line.
    const TSplitCase cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a\r\n", {L"a"}},
        {L"a\r\nb", {L"a", L"b"}},
        {L"a\rb\nc\r\n", {L"a", L"b", L"c"}},
        {L"a\n\nb", {L"a", L"", L"b"}},
        {L"a\r\n\r\n", {L"a", L""}},
        {L"\r\n", {L""}},
        {L"a\n\r", {L"a", L""}},
        {std::wstring(L"a\r\nb\0c\r\n", 8), {L"a", L"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.Text), c.Lines) << testing::PrintToString(c.Text);
}

TEST(StringList, SortedListOrdersCaseBlindAndDropsCaseBlindDuplicates) {
    TStringList list(true);
    EXPECT_GE(list.Add(L"b.txt"), 0);
    EXPECT_GE(list.Add(L"A.txt"), 0);
    EXPECT_GE(list.Add(L"c.txt"), 0);
    // Add refuses a case-blind duplicate with -1; an accepted string gets a non-negative index.
    EXPECT_EQ(list.Add(L"B.TXT"), -1);
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.txt"}));
    EXPECT_EQ(list.IndexOf(L"C.TXT"), 2);
    EXPECT_EQ(list.IndexOf(L"d.txt"), -1);
}

TEST(StringList, UnsortedListKeepsOrderAndDuplicates) {
    TStringList list;
    list.SetText(L"b\r\na\nB\rb");
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"b", L"a", L"B", L"b"}));
    EXPECT_EQ(list.Text(), L"b\r\na\r\nB\r\nb\r\n");
    list.SetSorted(true);
    // Switching to sorted reorders the items and also drops "B" and the second "b" as case-blind
    // duplicates of the first "b".
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(StringList, SortedOrderFollowsTheLocaleNotCodeUnits) {
    // Code-unit order would put "_" (0x5F) after "Z" and before "a".
    TStringList list(true);
    list.Add(L"b");
    list.Add(L"_x");
    list.Add(L"Z");
    list.Add(L"a");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], L"_x");
    EXPECT_EQ(list[1], L"a");
    EXPECT_EQ(list[3], L"Z");
}

} // namespace
