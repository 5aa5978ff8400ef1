/*
 * Checks CommandLineParams against CommandLineToArgvW on fixed and random lines, and checks that a
 * QuoteArgument result splits back into the original argument. SystemSplit drops the program name,
 * as CommandLineParams does.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <random>

namespace {

// What the system's own split gives for the arguments after the program name.
std::vector<std::wstring> SystemSplit(const std::wstring& commandLine) {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> params;
    // Index 1 skips the program name; the null check covers a failed split.
    for (int i = 1; args && i < count; ++i)
        params.emplace_back(args[i]);
    ::LocalFree(args);
    return params;
}

} // namespace

TEST(CommandLineParams, SplitsAsTheSystemDoes) {
    // The lines cover whitespace-only tails, quoted program names, backslash runs before quotes,
    // doubled quotes, unclosed quotes and non-ASCII text.
    const std::wstring lines[] = {
        L"x.exe",
        L"x.exe   ",
        L"x.exe a b\tc",
        L"\"C:\\Program Files\\x.exe\" \"C:\\with space\\a.txt\" D:\\",
        L"\"C:\\a b\\x.exe\"next a",
        L"C:\\x\"y.exe a",
        L"x.exe \"\" \"\"",
        L"x.exe \"a\\\"b\" c\\\\\"d e\"",
        L"x.exe a\\\\\\\"b a\\\\\\\\\"b\"",
        L"x.exe \"\"\"\" \"a\"\"b\" \"\"\"\"\"\" a\"\"\"b",
        L"x.exe \\\\server\\share\\ \"C:\\trailing\\\\\"",
        L"x.exe \"unclosed arg",
        L"\"unclosed program",
        L"x.exe \"C:\\日本語\\ファイル.txt\"",
    };
    for (const std::wstring& line : lines)
        EXPECT_EQ(SystemSplit(line), CommandLineParams(line)) << testing::PrintToString(line);
}

// Lines made of the characters that matter to the split, in every odd combination.
TEST(CommandLineParams, RandomLinesSplitAsTheSystemDoes) {
    // The seed comes from random_device and is printed on failure, so a failing line can be
    // reproduced.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    const wchar_t alphabet[] = {L'a', L' ', L'\t', L'"', L'\\'};
    std::uniform_int_distribution<int> pick(0, 4), length(0, 14);
    for (int i = 0; i < 3000; ++i) {
        std::wstring line = L"x.exe ";
        for (int n = length(random); n > 0; --n)
            line.push_back(alphabet[pick(random)]);
        // ASSERT stops at the first mismatch instead of reporting up to 3000.
        ASSERT_EQ(SystemSplit(line), CommandLineParams(line))
            << testing::PrintToString(line) << " (seed " << seed << ")";
    }
}

TEST(QuoteArgument, TheReceiversSplitGivesThePathBack) {
    const std::wstring paths[] = {
        L"C:\\with space\\a.txt",
        L"D:\\",
        L"\\\\server\\share\\",
        L"C:\\a\"b.txt",
        L"C:\\dir\\\"quoted\"",
        L"C:\\odd\\\\\"mix\\\\",
        L"C:\\日本語のフォルダ\\ファイル.txt",
        L"plain",
        L"",
    };
    for (const auto& path : paths) {
        // The quoted program name contains a space, so the argument is split only after it; ""
        // must come back as one empty argument, which the size check confirms.
        std::wstring commandLine = L"\"C:\\Program Files\\Pimbrel.exe\" " + QuoteArgument(path);
        std::vector<std::wstring> params = CommandLineParams(commandLine);
        ASSERT_EQ(1u, params.size()) << commandLine;
        EXPECT_EQ(path, params[0]) << commandLine;
    }
}

TEST(QuoteArgument, SeveralQuotedArgumentsStayApart) {
    std::wstring commandLine = L"Pimbrel.exe " + QuoteArgument(L"D:\\") + L" " +
                               QuoteArgument(L"E:\\x y\\") + L" " + QuoteArgument(L"a\"b");
    EXPECT_EQ((std::vector<std::wstring>{L"D:\\", L"E:\\x y\\", L"a\"b"}),
              CommandLineParams(commandLine));
}
