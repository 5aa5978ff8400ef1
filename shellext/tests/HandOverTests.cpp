/*
 * Tests the helpers that turn a selection into what a tool is handed. These are CRLF-ended path
 * lines, the executable path built from a folder, ANSI text only when the code page holds every
 * character, and UTF-16 bytes with a terminator. They also cover verb strings copied into buffers
 * of a given size and drop-list blocks that are read whole or refused. The Chars helper builds
 * inputs that keep their embedded NULs, and every drop block made here is freed after its row.
 */
#include "HandOver.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <iterator>

namespace {
// A literal with its embedded NULs.
template <size_t N> std::wstring Chars(const wchar_t (&text)[N]) {
    // N counts the literal's own terminator, so N - 1 keeps every embedded NUL; L"a\0\0" has N = 4
    // and gives 3 characters.
    return std::wstring(text, N - 1);
}
} // namespace

// An empty list gives an empty string, not a lone CRLF; the last path also gets its CRLF, and
// spaces and non-ASCII pass through unchanged.
TEST(HandOver, PathLinesEndEveryPathWithCrLf) {
    EXPECT_EQ(L"", JoinPathLines({}));
    EXPECT_EQ(L"C:\\a.txt\r\nD:\\日本\\b c.txt\r\nE:\\\r\n",
              JoinPathLines({L"C:\\a.txt", L"D:\\日本\\b c.txt", L"E:\\"}));
}

// The folder is joined with a backslash and the name plus ".exe", without trimming: a trailing
// backslash doubles, and an empty folder gives a path starting at the root.
TEST(HandOver, ExecutablePathKeepsTheFolderAsItStands) {
    struct {
        const wchar_t* Folder;
        const wchar_t* Expected;
    } rows[] = {
        {L"C:\\Tools\\", L"C:\\Tools\\\\Ferrant.exe"},
        {L"C:\\Tools", L"C:\\Tools\\Ferrant.exe"},
        {L"", L"\\Ferrant.exe"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.Expected, ExecutablePath(row.Folder, L"Ferrant")) << row.Folder;
}

TEST(HandOver, AnsiTextOnlyWhenTheCodePageHoldsEveryCharacter) {
    // The expected bytes below hold only for this code page, so the test stops here under any
    // other.
    ASSERT_EQ(932u, ::GetACP()) << "the tests run under code page 932";
    std::string ansi;
    EXPECT_TRUE(ToAnsiExactly(L"C:\\日本語\\a.txt\r\n", ansi));
    // 3 + 6 + 1 + 5 + 2 = 17 bytes of text, then the NUL the conversion appends, 18 in all.
    EXPECT_EQ(std::string("C:\\\x93\xfa\x96\x7b\x8c\xea\\a.txt\r\n", 17) + '\0', ansi);
    // Empty input still succeeds and yields just the terminating NUL.
    EXPECT_TRUE(ToAnsiExactly(L"", ansi));
    EXPECT_EQ(std::string(1, '\0'), ansi);
    for (const wchar_t* lossy : {L"C:\\caf\u00e9.txt", L"C:\\\U0001F600.txt", L"\u0101"})
        EXPECT_FALSE(ToAnsiExactly(lossy, ansi)) << "U+" << std::hex << int(lossy[0]);
}

TEST(HandOver, UnicodeBytesCarryTheTerminator) {
    // The emoji is a surrogate pair: 2 + CR + LF = 4 wide characters, 8 bytes, plus the 2-byte NUL
    // = 10.
    std::string bytes = ToUnicodeBytes(L"\U0001F600\r\n");
    ASSERT_EQ(10u, bytes.size());
    EXPECT_EQ(0, memcmp(bytes.data(), L"\U0001F600\r\n", 10));
}

TEST(HandOver, VerbCopiesStayInsideTheBuffer) {
    const std::wstring text = L"選択した項目をクリップボードに送ります";
    struct {
        UINT CchMax;
        size_t Written; // characters (wide) or bytes (narrow) before the NUL
    } rows[] = {{1, 0}, {2, 1}, {10, 9}, {100, text.size()}};
    for (const auto& row : rows) {
        wchar_t wide[128];
        wmemset(wide, L'#', 128);
        CopyVerbW(text, wide, row.CchMax);
        EXPECT_EQ(text.substr(0, row.Written), std::wstring(wide)) << row.CchMax;
        // The '#' after the NUL proves nothing was written past the terminator.
        EXPECT_EQ(L'#', wide[row.Written + 1]) << row.CchMax;

        char narrow[128];
        memset(narrow, '#', 128);
        CopyVerbA(text, narrow, row.CchMax);
        std::string full(text.size() * 2, '\0');
        full.resize(::WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), full.data(),
                                          int(full.size()), nullptr, nullptr));
        // Narrow output is counted in bytes of the ANSI form, capped at CchMax - 1.
        size_t bytes = std::min<size_t>(full.size(), row.CchMax - 1);
        EXPECT_EQ(full.substr(0, bytes), std::string(narrow)) << row.CchMax;
        EXPECT_EQ('#', narrow[bytes + 1]) << row.CchMax;
    }
    // Nine bytes end inside the fifth double-byte character: it is cut.
    char narrow[10];
    CopyVerbA(text, narrow, 10);
    EXPECT_EQ(9u, strlen(narrow));

    wchar_t untouched[4] = L"abc";
    // A zero-sized buffer must not be touched at all.
    CopyVerbW(text, untouched, 0);
    EXPECT_EQ(std::wstring(L"abc"), untouched);
}

TEST(HandOver, DropListsAreReadWholeOrRefused) {
    const std::wstring longName = L"C:\\" + std::wstring(600, L'x') + L".txt";
    struct {
        const char* Name;
        HGLOBAL Block;
        bool Valid;
        std::vector<std::wstring> Paths;
    } rows[] = {
        {"two wide paths",
         MakeDropBlock(Chars(L"C:\\a\0D:\\日本\\b\0\0")),
         true,
         {L"C:\\a", L"D:\\日本\\b"}},
        {"ansi list", MakeDropBlock(Chars(L"C:\\a\0C:\\b\0\0"), false), true, {L"C:\\a", L"C:\\b"}},
        {"longer than MAX_PATH",
         MakeDropBlock(longName + std::wstring(2, L'\0')),
         true,
         {longName}},
        {"no paths", MakeDropBlock(std::wstring(1, L'\0')), true, {}},
        {"list not terminated", MakeDropBlock(Chars(L"C:\\a\0C:\\b")), false, {}},
        {"list beyond the block", MakeDropBlock(std::wstring(2, L'\0'), true, 4096), false, {}},
        {"list inside the header", MakeDropBlock(std::wstring(2, L'\0'), true, 4), false, {}},
        {"shorter than the header", ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8), false, {}},
    };
    for (auto& row : rows) {
        // The sentinel shows that a refused block leaves the caller's vector as it was.
        std::vector<std::wstring> paths = {L"left alone"};
        EXPECT_EQ(row.Valid, ReadDropList(row.Block, paths)) << row.Name;
        if (row.Valid)
            EXPECT_EQ(row.Paths, paths) << row.Name;
        else
            EXPECT_EQ(std::vector<std::wstring>{L"left alone"}, paths) << row.Name;
        ::GlobalFree(row.Block);
    }
    // A null block is refused outright.
    EXPECT_FALSE(ReadDropList(nullptr, *std::make_unique<std::vector<std::wstring>>()));
}
