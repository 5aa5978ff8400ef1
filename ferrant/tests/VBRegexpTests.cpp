// The search component through the system's real regular-expression object, and without it.
#include "Errors.h"
#include "VBRegexp.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using TFound = std::vector<std::tuple<int, int, std::wstring>>;

// Flattens a match collection into (FirstIndex, Length, Value) tuples, so a whole result can be
// compared with one EXPECT_EQ and printed when it differs.
TFound Found(const TMaches& maches) {
    TFound found;
    for (int i = 0; i < maches.Count(); ++i)
        found.emplace_back(maches.GetItem(i).FirstIndex, maches.GetItem(i).Length,
                           maches.GetItem(i).Value);
    return found;
}

// Sets every option, not just the pattern, so each case starts from a fully specified state even
// though the cases share one object.
void Configure(TVBRegexp& regexp, bool usesRegexp, bool ignoreCase, bool global,
               const std::wstring& pattern) {
    regexp.SetUsesRegexp(usesRegexp);
    regexp.SetIgnoreCase(ignoreCase);
    regexp.SetGlobal(global);
    regexp.SetPattern(pattern);
}

class VBRegexpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips rather than fails where the regular-expression object cannot be created; the
        // fallback test below covers that situation.
        if (!FRegexp.Usable())
            GTEST_SKIP() << "VBScript.RegExp cannot be created here: "
                         << std::string(FRegexp.RegexpErrorMessage().begin(),
                                        FRegexp.RegexpErrorMessage().end());
    }
    TVBRegexp FRegexp;
};

} // namespace

TEST(VBRegexpText, FoldsAsciiOnlyAndFindsNonOverlapping) {
    EXPECT_EQ(L"ABC-ÄÖ-Z1", AsciiUpperCase(L"abc-ÄÖ-z1"));
    EXPECT_EQ(L"ä", AsciiUpperCase(L"ä"));
    struct TCase {
        std::wstring Pattern, Text;
        bool IgnoreCase;
        std::vector<int> Expected;
    } cases[] = {
        {L"abc", L"xABCyaBc", true, {1, 5}},
        {L"abc", L"xABCyaBc", false, {}},
        {L"Ä", L"ä", true, {}}, // only a-z fold
        {L"aa", L"aaaa", false, {0, 2}},
        {L"aa", L"aaa", false, {0}},
        {L"", L"abc", true, {}},
        {L"写真", L"写真写真", false, {0, 2}},
    };
    // Each expected vector lists start indices. After a hit the search resumes past its end, so
    // "aa" in "aaaa" gives 0 and 2, never 1, and an empty pattern finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, FindTextOccurrences(c.Text, c.Pattern, c.IgnoreCase))
            << c.Pattern.size() << " in " << c.Text.size();
}

TEST(VBRegexpText, ReplacesWithLocaleCaseFolding) {
    struct TCase {
        std::wstring Text, Pattern, Replacement;
        bool Global, IgnoreCase;
        std::wstring Expected;
    } cases[] = {
        {L"ä Ä", L"Ä", L"x", true, true, L"x x"}, // the locale folds every letter
        {L"ä Ä", L"Ä", L"x", true, false, L"ä x"},
        {L"aaa", L"a", L"b", false, false, L"baa"},
        {L"aaa", L"a", L"bb", true, false, L"bbbbbb"},
        {L"aaaa", L"aa", L"a", true, false, L"aa"},
        {L"abc", L"", L"x", true, false, L"abc"},
        {L"Photo.JPG", L"jpg", L"png", true, true, L"Photo.png"},
    };
    // Unlike FindTextOccurrences, ReplaceText folds non-ASCII letters when ignoring case. Hits do
    // not overlap, so "aaaa" with "aa" replaced by "a" globally gives "aa".
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected,
                  ReplaceText(c.Text, c.Pattern, c.Replacement, c.Global, c.IgnoreCase));
}

// In plain mode the reported Value is the pattern, not the matched text, so "ABC" at index 0 is
// reported as "abc".
TEST_F(VBRegexpTest, ExecuteAndTestInBothModes) {
    struct TCase {
        bool UsesRegexp, IgnoreCase, Global;
        std::wstring Pattern, Text;
        TFound Expected;
    } cases[] = {
        {false, true, true, L"abc", L"ABC aBc", {{0, 3, L"abc"}, {4, 3, L"abc"}}},
        {false, true, false, L"aa", L"aaaa", {{0, 2, L"aa"}, {2, 2, L"aa"}}}, // Global ignored
        {false, true, true, L"Ä", L"ä", {}},
        {false, false, true, L"", L"abc", {}},
        {true,
         false,
         true,
         L"\\bword\\b",
         L"word sword word.",
         {{0, 4, L"word"}, {11, 4, L"word"}}},
        {true, false, false, L"\\bword\\b", L"word sword word.", {{0, 4, L"word"}}},
        {true, true, true, L"WO.D", L"a word", {{2, 4, L"word"}}},
        {true, false, true, L"ä+", L"xääy", {{1, 2, L"ää"}}},
    };
    for (const auto& c : cases) {
        Configure(FRegexp, c.UsesRegexp, c.IgnoreCase, c.Global, c.Pattern);
        // The \b anchors reject "sword", which leaves whole-word hits at 0 and 11 in global mode
        // and only the first hit otherwise.
        EXPECT_EQ(c.Expected, Found(*FRegexp.Execute(c.Text))) << c.Pattern.size();
        // Test must agree with Execute: it is true exactly when at least one match exists.
        EXPECT_EQ(!c.Expected.empty(), FRegexp.Test(c.Text)) << c.Pattern.size();
    }
}

TEST_F(VBRegexpTest, ReplaceUsesTheObjectsSyntax) {
    Configure(FRegexp, true, false, true, L"(\\w+)_(\\d+)");
    // $1 and $2 refer to the object's capture groups, which the replacement swaps around the dash.
    EXPECT_EQ(L"12-img 34-doc", FRegexp.Replace(L"img_12 doc_34", L"$2-$1"));
    FRegexp.SetGlobal(false);
    EXPECT_EQ(L"12-img doc_34", FRegexp.Replace(L"img_12 doc_34", L"$2-$1"));
    Configure(FRegexp, true, true, true, L"^A");
    // ^ anchors to the start of the text, so only the first "abc" changes even with Global on.
    EXPECT_EQ(L"xbc abc", FRegexp.Replace(L"abc abc", L"x"));
    Configure(FRegexp, false, true, true, L"Ä");
    // A plain-mode replacement that ignores case also folds ä and Ä, although plain-mode Execute
    // does not.
    EXPECT_EQ(L"x x", FRegexp.Replace(L"ä Ä", L"x"));
}

TEST_F(VBRegexpTest, MalformedPatternRaisesTheObjectsMessage) {
    // The unclosed group makes each of the three regexp calls fail.
    Configure(FRegexp, true, false, true, L"(ab");
    // Unary + turns each captureless lambda into a plain function pointer, giving the braced list
    // a single element type.
    for (auto call :
         {+[](TVBRegexp& r) { r.Execute(L"abc"); }, +[](TVBRegexp& r) { r.Test(L"abc"); },
          +[](TVBRegexp& r) { r.Replace(L"abc", L"x"); }}) {
        try {
            call(FRegexp);
            ADD_FAILURE() << "no error";
        } catch (const EVesmoError& e) {
            EXPECT_FALSE(e.Message().empty());
        }
    }
    // The component stays usable afterwards.
    FRegexp.SetPattern(L"b+");
    // Only the pattern changes here; the earlier options stay in effect on the same object.
    EXPECT_EQ((TFound{{1, 1, L"b"}}), Found(*FRegexp.Execute(L"abc")));
}

TEST(VBRegexpFallback, PlainTextWorksAndRegexpCallsRaiseTheCreationError) {
    // Naming an object that cannot be created forces the plain-text fallback.
    TVBRegexp regexp(L"Vesmo.NoSuchRegExp");
    EXPECT_FALSE(regexp.Usable());
    EXPECT_FALSE(regexp.UsesRegexp());
    ASSERT_FALSE(regexp.RegexpErrorMessage().empty());

    regexp.SetIgnoreCase(true);
    regexp.SetPattern(L"b");
    // In "abAB" the search finds hits at 1 and 3, and each hit reports the pattern "b" as its
    // value.
    EXPECT_EQ((TFound{{1, 1, L"b"}, {3, 1, L"b"}}), Found(*regexp.Execute(L"abAB")));
    EXPECT_TRUE(regexp.Test(L"xB"));
    EXPECT_EQ(L"axAx", regexp.Replace(L"abAB", L"x"));

    // Asking for regexp mode on the fallback object makes every regexp call throw the error stored
    // when creation failed.
    regexp.SetUsesRegexp(true);
    for (auto call :
         {+[](TVBRegexp& r) { r.Execute(L"abc"); }, +[](TVBRegexp& r) { r.Test(L"abc"); },
          +[](TVBRegexp& r) { r.Replace(L"abc", L"x"); }}) {
        try {
            call(regexp);
            ADD_FAILURE() << "no error";
        } catch (const EVesmoError& e) {
            EXPECT_EQ(regexp.RegexpErrorMessage(), e.Message());
        }
    }
}
