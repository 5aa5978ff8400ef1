/*
 * Tests ShortenPath, which measures ever shorter forms of a path and returns the first that fits
 * the maximum width. Each form keeps the drive and its root and replaces one more leading folder
 * with "...". After that the drive is dropped, and last comes the bare name, which is returned
 * even when it does not fit. The width comes either from a callback, here the character count, or
 * from real pixel widths in a given font.
 */
#include "PathShorten.h"

#include "Handles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One pixel per character, so widths are lengths.
int Length(const std::wstring& text) {
    // With one unit per character, a maximum width is a maximum length, so the expected forms can
    // be counted by hand.
    return static_cast<int>(text.size());
}

// Every form the shortening tries, from the whole path to the name alone.
TEST(PathShorten, TriesOneFolderLessAtATime) {
    struct TCase {
        const wchar_t* Path;
        std::vector<std::wstring> Forms;
    };
    const TCase cases[] = {
        {L"C:\\a\\b\\file.txt",
         {L"C:\\a\\b\\file.txt", L"C:\\...\\b\\file.txt", L"C:\\...\\file.txt", L"...\\file.txt",
          L"file.txt"}},
        // A folder whose name begins with "." is one folder, not the mark of an earlier cut.
        {L"C:\\.a\\x\\y\\f",
         {L"C:\\.a\\x\\y\\f", L"C:\\...\\x\\y\\f", L"C:\\...\\y\\f", L"C:\\...\\f", L"...\\f",
          L"f"}},
        {L"\\\\server\\share\\f",
         {L"\\\\server\\share\\f", L"\\...\\server\\share\\f", L"\\...\\share\\f", L"\\...\\f",
          L"...\\f", L"f"}},
        // The root folder goes with its drive: "C:f" would name a file in another folder.
        {L"C:\\f", {L"C:\\f", L"f"}},
        {L"C:f", {L"C:f", L"f"}},
        {L"f", {L"f"}},
    };
    for (const TCase& c : cases) {
        std::vector<std::wstring> measured;
        std::wstring result = ShortenPath(c.Path, 0, [&](const std::wstring& text) {
            measured.push_back(text);
            return Length(text);
        });
        EXPECT_EQ(measured, c.Forms) << c.Path;
        EXPECT_EQ(result, c.Forms.back()) << c.Path; // the name itself is never cut
    }
}

// "C:\alpha\beta\file.txt" has 22 characters and fits 22 whole. At 21 the next form, 20
// characters, fits. At 19, "C:\...\file.txt" (15) is taken. At 14, "...\file.txt" (12) fits, and
// at 11 only the name is left.
TEST(PathShorten, StopsAtTheFirstFormThatFits) {
    struct TCase {
        const wchar_t* Path;
        int MaxWidth;
        const wchar_t* Expected;
    };
    const TCase cases[] = {
        {L"C:\\alpha\\beta\\file.txt", 22, L"C:\\alpha\\beta\\file.txt"},
        {L"C:\\alpha\\beta\\file.txt", 21, L"C:\\...\\beta\\file.txt"},
        {L"C:\\alpha\\beta\\file.txt", 19, L"C:\\...\\file.txt"},
        {L"C:\\alpha\\beta\\file.txt", 14, L"...\\file.txt"},
        {L"C:\\alpha\\beta\\file.txt", 11, L"file.txt"},
        {L"alpha\\beta\\f", 11, L"...\\beta\\f"},
        {L"", 0, L""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortenPath(c.Path, c.MaxWidth, &Length), c.Expected)
            << c.Path << " in " << c.MaxWidth;
}

// Each form's own pixel width is used as the limit, so that form must be chosen at exactly that
// width and the next form one pixel below. This needs strictly falling widths, which the first
// ASSERT checks.
TEST(PathShorten, MeasuresInTheGivenFont) {
    TGdiObject font(::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    auto hfont = static_cast<HFONT>(font.Get());
    const std::wstring path = L"C:\\ユーザー\\書類\\報告書\\2026年.txt";
    const std::wstring forms[] = {path,
                                  L"C:\\...\\書類\\報告書\\2026年.txt",
                                  L"C:\\...\\報告書\\2026年.txt",
                                  L"C:\\...\\2026年.txt",
                                  L"...\\2026年.txt",
                                  L"2026年.txt"};
    for (size_t i = 0; i < std::size(forms); ++i) {
        int width = TextWidth(hfont, forms[i]);
        ASSERT_GT(width, 0);
        if (i > 0) {
            ASSERT_LT(width, TextWidth(hfont, forms[i - 1])) << i;
        }
        EXPECT_EQ(ShortenPath(path, width, hfont), forms[i]);
        if (i + 1 < std::size(forms)) {
            EXPECT_EQ(ShortenPath(path, width - 1, hfont), forms[i + 1]);
        }
    }
    int whole = TextWidth(hfont, path);
    // A bigger font needs more room for the same text.
    TGdiObject big(::CreateFontW(-22, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
    // If TextWidth ignored the font it was given, both fonts would measure alike and this would
    // fail.
    EXPECT_GT(TextWidth(static_cast<HFONT>(big.Get()), path), whole);
}

} // namespace
