/*
 * Checks two helpers: CompareListTexts, which folds only ASCII letters and returns a signed
 * difference, with each row checked in both orders; and ClassifyScrollPoint, which names the edge
 * band of a rectangle that holds a point.
 */
#include "AfViews.h"

#include <gtest/gtest.h>

namespace {
int Sign(int value) {
    return (value > 0) - (value < 0);
}
} // namespace

TEST(CompareListTextsTest, OnlyAsciiLettersAreFolded) {
    const struct {
        const wchar_t* First;
        const wchar_t* Second;
        int Sign;
    } cases[] = {
        {L"abc", L"ABC", 0},    {L"abc", L"abd", -1},
        {L"Zeta", L"alpha", 1}, {L"a", L"B", -1},
        {L"_", L"a", 1},     // '_' (0x5F) against 'A' (0x41) once folded
        {L"ab", L"abc", -1}, // a prefix sorts first
        {L"ｂ", L"Ｂ", 1},   // full-width letters are not folded
        {L"é", L"É", 1},        {L"2024/10/01", L"2024/9/30", -1}, // dates are text
        {L"", L"", 0},          {L"", L"a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareListTexts(c.First, c.Second)), c.Sign)
            << c.First << " / " << c.Second;
        EXPECT_EQ(Sign(CompareListTexts(c.Second, c.First)), -c.Sign);
    }
    // Raw values are pinned as well: the prefix here gives -2, and "aC" against "Ab" folds to "AC"
    // and "AB", giving 'C' - 'B' = 1.
    EXPECT_EQ(CompareListTexts(L"ab", L"abcd"), -2);
    EXPECT_EQ(CompareListTexts(L"aC", L"Ab"), 1);
}

// In {0, 20, 200, 120} with range 10, x 0 to 9 is left, 191 to 199 right, y 20 to 29 up and 111 to
// 119 down. The right and bottom borders themselves are outer, the corner {5, 25} counts as left,
// and range 0 makes every inside point inner.
TEST(ClassifyScrollPointTest, EdgesInOrderLeftRightUpDown) {
    const RECT area{0, 20, 200, 120};
    const struct {
        POINT Point;
        int Range;
        TDirectionTest Expected;
    } cases[] = {
        {{100, 70}, 10, dtInner},  {{0, 70}, 10, dtLeft},    {{9, 70}, 10, dtLeft},
        {{10, 70}, 10, dtInner},   {{190, 70}, 10, dtInner}, {{191, 70}, 10, dtRight},
        {{199, 70}, 10, dtRight},  {{200, 70}, 10, dtOuter}, {{100, 20}, 10, dtUp},
        {{100, 30}, 10, dtInner},  {{100, 111}, 10, dtDown}, {{100, 120}, 10, dtOuter},
        {{100, 19}, 10, dtOuter},  {{-1, 70}, 10, dtOuter},  {{5, 25}, 10, dtLeft},
        {{195, 115}, 10, dtRight}, {{100, 25}, 0, dtInner},  {{0, 20}, 0, dtInner},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyScrollPoint(area, c.Point, c.Range), c.Expected)
            << c.Point.x << "," << c.Point.y << " range " << c.Range;
}
