/*
 * Tests Japanese code-page detection and decoding against fixed fixtures: KText written in each
 * supported encoding, plus ASCII, noise, an empty string and a half-width kana sample.
 * DetectJapaneseCodePage names a code page, or -1 when none applies. EncodingForCodePage turns
 * that answer into a decoder, falling back to the system code page. ReadFileLines and
 * DetectStreamCodePage apply the same detection to files on disk.
 */
#include "CodePage.h"
#include "CopyText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::wstring KText = L"日本語のテキストです。\r\nカタカナとひらがな\r\n";

// Takes size - 1 because sizeof on a string literal counts its closing NUL. For example,
// BYTES("ab") has sizeof 3 and gives 2 bytes. Bytes inside the literal, NULs included, are kept
// where a strlen would stop.
std::string Bytes(const char* literal, size_t size) {
    return std::string(literal, size - 1);
}
#define BYTES(s) Bytes(s, sizeof(s))

const std::string KShiftJis = BYTES(
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xC5\x82\xB7\x81\x42"
    "\x0D\x0A\x83\x4A\x83\x5E\x83\x4A\x83\x69\x82\xC6\x82\xD0\x82\xE7\x82\xAA\x82\xC8\x0D\x0A");
const std::string KEucJp = BYTES(
    "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7\xA4\xB9\xA1\xA3"
    "\x0D\x0A\xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA\xA4\xC8\xA4\xD2\xA4\xE9\xA4\xAC\xA4\xCA\x0D\x0A");
const std::string KIso2022Jp =
    BYTES("\x1B\x24\x42\x46\x7C\x4B\x5C\x38\x6C\x24\x4E\x25\x46\x25\x2D\x25\x39\x25\x48\x24\x47"
          "\x24\x39\x21\x23\x1B\x28\x42\x0D\x0A\x1B\x24\x42\x25\x2B\x25\x3F\x25\x2B\x25\x4A\x24"
          "\x48\x24\x52\x24\x69\x24\x2C\x24\x4A\x1B\x28\x42\x0D\x0A");
const std::string KUtf8 =
    BYTES("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3"
          "\x83\x88\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\x0D\x0A\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB"
          "\xE3\x83\x8A\xE3\x81\xA8\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\x0D\x0A");

// Writes the matching byte order mark first, then each UTF-16 unit in the chosen order. So L"x"
// gives FF FE 78 00 for little-endian.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A fixed-seed generator, so every run gets the same 256 bytes; the detector must answer -1 for
// them.
std::string Noise() {
    std::string bytes;
    unsigned value = 12345;
    for (int i = 0; i < 256; ++i) {
        value = value * 1103515245 + 12345;
        bytes += static_cast<char>(value >> 16);
    }
    return bytes;
}

struct TFixture {
    const char* Name;
    std::string Bytes;
    int CodePage;
};

std::vector<TFixture> Fixtures() {
    return {
        {"Shift_JIS", KShiftJis, 932},
        {"EUC-JP", KEucJp, 20932},
        {"ISO-2022-JP", KIso2022Jp, 50220},
        {"UTF-8", KUtf8, 65001},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + KUtf8, 65001},
        {"UTF-16 LE", Utf16(KText, false), 1200},
        {"UTF-16 BE", Utf16(KText, true), 1201},
        {"ASCII", "plain text\r\nline two\r\n", -1},
        {"binary noise", Noise(), -1},
        {"empty", "", -1},
        // Half-width kana only: valid in both double-byte codes, Shift_JIS by its statistics.
        {"Shift_JIS kana", BYTES("\xB6\xC0\xB6\xC5 \x82\xA0"), 932},
    };
}

// A CodePage of -1 means no Japanese encoding is expected, as for plain ASCII, noise and empty
// input.
TEST(CodePage, OurDetectorNamesEachFixturesCodePage) {
    for (const auto& f : Fixtures())
        EXPECT_EQ(DetectJapaneseCodePage(f.Bytes), f.CodePage) << f.Name;
}

// 51932 is decoded as 20932. -1 and code pages outside the Japanese set fall back to the system
// ANSI code page.
TEST(CodePage, DecodingTable) {
    const std::pair<int, UINT> table[] = {
        {932, 932},     {1200, 1200},   {1201, 1201},     {20932, 20932},     {51932, 20932},
        {50220, 50220}, {65001, 65001}, {-1, ::GetACP()}, {1252, ::GetACP()}, {20127, ::GetACP()}};
    for (auto [detected, used] : table)
        EXPECT_EQ(EncodingForCodePage(detected)->CodePage(), used) << detected;
}

// The kana sample holds different text, and the -1 fixtures have no Japanese text, so both are
// skipped.
TEST(CodePage, EachJapaneseFixtureDecodesToItsText) {
    for (const auto& f : Fixtures()) {
        if (f.CodePage == -1 || std::string(f.Name) == "Shift_JIS kana")
            continue;
        EXPECT_EQ(EncodingForCodePage(f.CodePage)->Decode(f.Bytes), KText) << f.Name;
    }
}

TEST(CodePage, OnlyTheEncodingsOwnByteOrderMarkIsSkipped) {
    std::string withBom = "\xEF\xBB\xBF"
                          "abc";
    EXPECT_EQ(EncodingForCodePage(65001)->Decode(withBom), L"abc");
    // Read as Shift_JIS the mark's bytes stay, decoded as characters.
    std::wstring asSjis = EncodingForCodePage(932)->Decode(withBom);
    EXPECT_EQ(asSjis.size(), 3u + 2u) << "EF BB is one character, BF another";
    EXPECT_EQ(asSjis.substr(asSjis.size() - 3), L"abc");
    // Little-endian bytes FF FE 78 00 read as big-endian are not a mark: they decode to U+FFFE
    // then U+7800.
    EXPECT_EQ(EncodingForCodePage(1201)->Decode(Utf16(L"x", false)), L"\xFFFE\x7800");
}

TEST(CodePage, DecodedTextEndsAtItsFirstNul) {
    EXPECT_EQ(EncodingForCodePage(65001)->Decode(std::string("ab\0cd", 5)), L"ab");
    // After the mark, "a\0" is 'a' and "\0\0" is a NUL, so only "a" is left.
    EXPECT_EQ(EncodingForCodePage(1200)->Decode(std::string("\xFF\xFE"
                                                            "a\0\0\0b\0",
                                                            8)),
              L"a");
}

TEST(CodePage, FilesAreReadInTheDetectedEncoding) {
    TTempDir dir;
    for (const auto& f : Fixtures()) {
        if (f.CodePage == -1 || std::string(f.Name) == "Shift_JIS kana")
            continue;
        std::wstring path = dir.WriteFile(L"f.txt", f.Bytes);
        // KText ends with CR LF, so the file reads as two lines with no empty third one.
        EXPECT_EQ(ReadFileLines(path),
                  (std::vector<std::wstring>{L"日本語のテキストです。", L"カタカナとひらがな"}))
            << f.Name;
    }
}

TEST(CodePage, StreamDetectionKeepsTheFilePosition) {
    TTempDir dir;
    std::wstring path = dir.WriteFile(L"u.txt", KUtf8);
    TFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER to{}, at{};
    // The file pointer is moved off the start so the test can check that detection puts it back
    // afterwards.
    to.QuadPart = 5;
    ::SetFilePointerEx(file.Get(), to, nullptr, FILE_BEGIN);
    EXPECT_EQ(DetectStreamCodePage(0, 0, file.Get()), 65001);
    ::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &at, FILE_CURRENT);
    EXPECT_EQ(at.QuadPart, 5);
}

} // namespace
