// Random and cut bytes against detection and every decoder; each case replays from its seed.
#include "CodePage.h"
#include "Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr unsigned Cases = 3000;
const UINT CodePages[] = {932, 1200, 1201, 20932, 50220, 65001};

using TRandom = std::mt19937;

unsigned Below(TRandom& random, unsigned n) {
    return n ? std::uniform_int_distribution<unsigned>(0, n - 1)(random) : 0;
}

// Bytes that look like text often enough to reach the detector's deeper paths.
std::string RandomBytes(TRandom& random) {
    static const std::string_view starts[] = {"",         "\xEF\xBB\xBF", "\xEF\xBB", "\xEF",
                                              "\xFF\xFE", "\xFF",         "\xFE\xFF", "\xFE",
                                              "\x1B$B",   "\x1B("};
    std::string bytes(starts[Below(random, std::size(starts))]);
    const unsigned length = Below(random, 300);
    for (unsigned i = 0; i < length; ++i) {
        switch (Below(random, 5)) {
        case 0:
            bytes += static_cast<char>(0x20 + Below(random, 0x5F));
            break;
        case 1:
            bytes += static_cast<char>(0x80 + Below(random, 0x80));
            break;
        case 2:
            bytes += Below(random, 4) ? '\x1B' : '\0';
            break;
        default:
            bytes += static_cast<char>(Below(random, 256));
            break;
        }
    }
    return bytes;
}

// Text every tested encoding holds: ASCII, kana, a few kanji, line ends.
std::wstring RandomText(TRandom& random) {
    static const std::wstring kanji = L"日本語漢字表示選択項目送信";
    std::wstring text(Below(random, 60), L'a');
    for (wchar_t& c : text) {
        switch (Below(random, 5)) {
        case 0:
            c = static_cast<wchar_t>(0x20 + Below(random, 0x5F));
            break;
        case 1:
            c = static_cast<wchar_t>(0x3041 + Below(random, 0x53));
            break; // hiragana
        case 2:
            c = static_cast<wchar_t>(0x30A1 + Below(random, 0x56));
            break; // katakana
        case 3:
            c = kanji[Below(random, static_cast<unsigned>(kanji.size()))];
            break;
        default:
            c = Below(random, 2) ? L'\r' : L'\n';
            break;
        }
    }
    return text;
}

std::string Encode(UINT codePage, const std::wstring& text) {
    if (codePage == 1200 || codePage == 1201) {
        std::string bytes;
        for (wchar_t c : text) {
            char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
            bytes += codePage == 1200 ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    }
    if (text.empty())
        return std::string();
    std::string bytes(text.size() * 8, '\0');
    bytes.resize(::WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(),
                                       int(bytes.size()), nullptr, nullptr));
    return bytes;
}

} // namespace

TEST(CodePageFuzz, RandomBytesGetAKnownAnswerAndBoundedText) {
    const int known[] = {-1, 932, 1200, 1201, 20932, 50220, 65001};
    for (unsigned seed = 1; seed <= Cases; ++seed) {
        TRandom random(seed);
        const std::string bytes = RandomBytes(random);
        EXPECT_NE(std::end(known),
                  std::find(std::begin(known), std::end(known), DetectJapaneseCodePage(bytes)))
            << "seed " << seed;
        const int service =
            DetectCodePage(0, 932, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
        EXPECT_TRUE(service == -1 || service > 0) << "seed " << seed << ": " << service;
        for (UINT codePage : CodePages) {
            if (codePage == 50220 && seed % 10)
                continue; // decoded by the system's service, slow to create: a tenth of cases
            std::wstring text;
            try {
                text = TEncoding(codePage).Decode(bytes);
            } catch (const EVesmoError&) {
                continue; // refused with a message: a defined answer
            }
            // Never more than a character per byte (per two for UTF-16, and one for an odd
            // byte), and the text ends at its first NUL.
            const size_t most =
                codePage == 1200 || codePage == 1201 ? bytes.size() / 2 + 1 : bytes.size();
            EXPECT_LE(text.size(), most) << "seed " << seed << ", code page " << codePage;
            EXPECT_EQ(std::wstring::npos, text.find(L'\0'))
                << "seed " << seed << ", code page " << codePage;
        }
        if (HasFailure())
            break;
    }
}

TEST(CodePageFuzz, TextCutAnywhereKeepsEveryWholeCharacter) {
    const UINT stateless[] = {932, 1200, 1201, 20932, 65001};
    for (unsigned seed = 1; seed <= Cases; ++seed) {
        TRandom random(seed);
        const UINT codePage = stateless[Below(random, std::size(stateless))];
        const TEncoding encoding(codePage);
        const std::wstring text = RandomText(random);
        const std::string mark(Below(random, 2) ? encoding.Preamble() : std::string_view());
        const std::string bytes = mark + Encode(codePage, text);
        ASSERT_EQ(text, encoding.Decode(bytes)) << "seed " << seed << ", code page " << codePage;
        if (!mark.empty()) {
            EXPECT_EQ(static_cast<int>(codePage), DetectJapaneseCodePage(bytes)) << "seed " << seed;
        }

        // Cut anywhere, also inside the mark: the characters wholly before the cut come out
        // unchanged, and what is left of the cut one is at most a few replacement characters.
        const size_t cut = Below(random, static_cast<unsigned>(bytes.size()) + 1);
        size_t whole = 0, used = mark.size();
        while (whole < text.size()) {
            const size_t next = used + Encode(codePage, text.substr(whole, 1)).size();
            if (next > cut)
                break;
            used = next;
            ++whole;
        }
        std::wstring decoded = encoding.Decode(bytes.substr(0, cut));
        if (cut < mark.size())
            whole = 0, used = 0; // a cut mark is no mark: its bytes are text
        EXPECT_EQ(text.substr(0, whole), decoded.substr(0, whole))
            << "seed " << seed << ", code page " << codePage << ", cut " << cut;
        EXPECT_LE(decoded.size(), whole + (cut - used)) << "seed " << seed << ", cut " << cut;
        if (HasFailure())
            break;
    }
}
