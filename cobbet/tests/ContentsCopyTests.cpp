// The contents copy in chunks against the text built whole: every encoding, chunk sizes that
// cut lines, marks and characters anywhere, and the clipboard block of several files.
#include "CodePage.h"
#include "ContentsCopy.h"
#include "CopyText.h"
#include "Errors.h"
#include "StringList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct TStringSink : TTextSink {
    std::wstring Text;
    void Append(std::wstring_view text) override { Text += text; }
};

// The text as the contents mode has always made it: decoded whole, split into lines, each
// line ended by CR LF.
std::wstring WholeText(const std::string& bytes, int codePage) {
    std::wstring text;
    for (const auto& line : SplitLines(EncodingForCodePage(codePage)->Decode(bytes)))
        text += line + L"\r\n";
    return text;
}

std::string Encode(const std::wstring& text, UINT codePage) {
    if (codePage == 1200 || codePage == 1201) {
        std::string bytes;
        for (wchar_t c : text) {
            char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
            bytes += codePage == 1201 ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    }
    int size = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

// Lines of Japanese and ASCII with every kind of line break, empty lines and long ones.
std::wstring RandomText(std::mt19937& random, size_t lines) {
    const std::wstring letters = L"abcXYZ 019日本語のテキストカタカナひらがな漢字。、";
    const wchar_t* const breaks[] = {L"\r\n", L"\r", L"\n", L"\r\n\r\n", L"\n\r"};
    std::wstring text;
    for (size_t i = 0; i < lines; ++i) {
        size_t length = random() % 4 == 0 ? 0 : random() % 90;
        for (size_t k = 0; k < length; ++k)
            text += letters[random() % letters.size()];
        if (i + 1 < lines || random() % 2)
            text += breaks[random() % std::size(breaks)];
    }
    return text;
}

std::wstring Streamed(const std::wstring& path, int codePage, size_t chunkBytes) {
    TFileHandle file = OpenSourceFile(path);
    TStringSink text;
    EXPECT_TRUE(StreamFileText(file.Get(), *EncodingForCodePage(codePage), text, {}, chunkBytes));
    return text.Text;
}

// Every encoding the copy reads, its own mark or none, with and without a NUL partway: the text
// read in chunks of any size is the text read whole.
TEST(ContentsCopy, ChunkedTextIsTheWholeText) {
    std::mt19937 random(20260601);
    TTempDir dir;
    const int codePages[] = {932, 65001, 1200, 1201, 20932, 50220};
    for (int codePage : codePages) {
        for (int round = 0; round < 6; ++round) {
            std::wstring text = RandomText(random, 1 + random() % 40);
            if (round == 4)
                text.insert(text.size() / 2, 1, L'\0');
            std::string bytes = Encode(text, static_cast<UINT>(codePage));
            if (bytes.empty() && !text.empty())
                continue; // the system cannot write this code page
            if (round % 2)
                bytes.insert(0, EncodingForCodePage(codePage)->Preamble());
            std::wstring path = dir.WriteFile(L"t.txt", bytes);
            const std::wstring whole = WholeText(bytes, codePage);
            for (size_t chunk : {size_t{4}, size_t{5}, size_t{7}, size_t{64}, size_t{1} << 20})
                ASSERT_EQ(Streamed(path, codePage, chunk), whole)
                    << "code page " << codePage << ", round " << round << ", chunk " << chunk;
        }
    }
    // A last line without a break is ended; an empty file gives nothing.
    EXPECT_EQ(Streamed(dir.WriteFile(L"a.txt", "a\rb"), 932, 4), L"a\r\nb\r\n");
    EXPECT_EQ(Streamed(dir.WriteFile(L"e.txt", ""), 932, 4), L"");
    EXPECT_EQ(Streamed(dir.WriteFile(L"m.txt", "\xEF\xBB\xBF"), 65001, 4), L"");
}

std::wstring BlockText(const TGlobalMem& block) {
    TGlobalLock<wchar_t> lock(block.Get());
    return std::wstring(lock.Get(), wcsnlen(lock.Get(), lock.Size() / sizeof(wchar_t)));
}

// The block holds what the line-by-line build gives, in every insert mode, also for a file
// listed twice (read twice through the one handle it may have).
TEST(ContentsCopy, BlockHoldsTheTextOfTheLineBuild) {
    TTempDir dir;
    std::wstring sjis = dir.WriteFile(L"s j.txt", "\x82\xA0\x82\xA2\r\n\x83\x65\rlast");
    std::wstring utf8 = dir.WriteFile(L"u.txt", "\xEF\xBB\xBF"
                                                "one\n\ntwo\n");
    std::wstring utf16 = dir.WriteFile(L"w.txt", std::string("\xFF\xFE"
                                                             "a\0\r\0\n\0b\0",
                                                             10));
    std::wstring empty = dir.WriteFile(L"e.txt", "");
    const std::vector<std::wstring> sources{sjis, utf8, empty, utf16, sjis};
    auto readWhole = [](const std::wstring& path) {
        std::string bytes = ReadFileBytes(path);
        return SplitLines(
            WholeText(bytes, DetectCodePage(0, 0, reinterpret_cast<const BYTE*>(bytes.data()),
                                            bytes.size())));
    };
    for (TInsertName insert : {inNone, inHead, inTail, inBoth, inYab}) {
        TGlobalMem block = BuildContentsBlock(sources, insert);
        ASSERT_TRUE(block);
        EXPECT_EQ(BlockText(block), BuildContentsText(sources, insert, readWhole)) << insert;
    }
}

// Progress counts each byte three times up to the total; a stop gives no block. A file held
// elsewhere is refused with the open error before anything is read.
TEST(ContentsCopy, ProgressStopAndOpenError) {
    TTempDir dir;
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    std::wstring path = dir.WriteFile(L"big.txt", lines);
    std::vector<std::pair<unsigned long long, unsigned long long>> seen;
    TGlobalMem block = BuildContentsBlock({path}, inNone, [&](auto done, auto total) {
        seen.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(block);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, 3 * lines.size());
    EXPECT_EQ(seen.back().second, 3 * lines.size());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1].first, seen[i].first);

    int calls = 0;
    EXPECT_FALSE(BuildContentsBlock({path}, inNone, [&](auto, auto) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    TFileHandle holder(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    try {
        BuildContentsBlock({path}, inNone, [&](auto, auto) {
            ADD_FAILURE() << "read although refused";
            return true;
        });
        ADD_FAILURE() << "no error";
    } catch (const EVesmoError& error) {
        EXPECT_EQ(error.Message().find(L"ファイル " + path + L" は開けません。"), 0u)
            << testing::PrintToString(error.Message());
    }
}

} // namespace
