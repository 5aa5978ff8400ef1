// Shortcut files come from anywhere: cut short, empty, junk, or a real shortcut with bytes
// changed. Reading one must give a defined answer (a target path, or "" for what is no
// shortcut), never crash or hang, and never change the file. Every case has its own seed (its
// number); a failure prints it.
#include "ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A path as the resolver may give it: no NUL inside, at most the longest path the system knows.
bool IsSoundPath(const std::wstring& path) {
    return path.find(L'\0') == std::wstring::npos && path.size() < 32768;
}

class ShellLinkFuzz : public testing::Test {
  protected:
    TTempDir Dir;
    std::wstring Target = Dir.WriteFile(L"目標.txt", "target");

    // A real shortcut with every property set, so that its bytes hold every kind of field.
    std::string GoodLinkBytes() {
        std::wstring name = Dir / L"good.lnk";
        TShellLink link;
        EXPECT_TRUE(SUCCEEDED(link.SetTargetPath(Target)));
        link.SetArguments(L"/x \"引数\"");
        link.SetDescription(L"説明");
        link.SetWorkingDirectory(Dir.Path());
        link.SetIconPath(Target);
        link.SetIconIndex(3);
        link.SetHotkey(MAKEWORD('K', HOTKEYF_CONTROL));
        EXPECT_TRUE(link.Save(name, false));
        return ReadFileBytes(name);
    }
};

TEST_F(ShellLinkFuzz, DamagedShortcutsGiveADefinedAnswerAndStayAsTheyWere) {
    const std::string good = GoodLinkBytes();
    ASSERT_GT(good.size(), 76u); // at least the header
    constexpr unsigned KCases = 600;
    // Wine's link object takes many seconds over some damaged files (in Load; Windows' does
    // not), so the cases stop at a time limit, saying how many ran.
    constexpr DWORD KBudgetMs = 30000;
    const DWORD begun = ::GetTickCount();
    int resolved = 0, refused = 0;
    unsigned seed = 1;
    for (; seed <= KCases && ::GetTickCount() - begun < KBudgetMs; ++seed) {
        std::mt19937 rng(seed);
        std::string bytes;
        switch (seed % 4) {
        case 0: // cut anywhere, also to nothing
            bytes = good.substr(0, rng() % good.size());
            break;
        case 1: // a few bytes changed
            bytes = good;
            for (unsigned n = rng() % 8 + 1; n > 0; --n)
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
            break;
        case 2: // the header kept, the rest junk of any length
            bytes = good.substr(0, 76);
            for (unsigned n = rng() % 2000; n > 0; --n)
                bytes += static_cast<char>(rng());
            break;
        default: // junk
            for (unsigned n = rng() % 600; n > 0; --n)
                bytes += static_cast<char>(rng());
            break;
        }
        const std::wstring name = Dir.WriteFile(L"case" + std::to_wstring(seed) + L".LNK", bytes);
        const DWORD start = ::GetTickCount();
        std::wstring result = ResolveLinkFileName(name);
        bool loaded = false;
        {
            TShellLink link;
            loaded = link.Load(name, STGM_READ);
            if (loaded) { // every property of what was read can be asked for
                link.Arguments(), link.Description(), link.WorkingDirectory(), link.IconPath();
                link.IconIndex(), link.Hotkey(), link.ShowCmd(), link.TargetPath();
                link.IDList();
            }
        }
        const std::string failure =
            "seed " + std::to_string(seed) + ", " + std::to_string(bytes.size()) + " bytes";
        ASSERT_TRUE(IsSoundPath(result)) << failure;
        ASSERT_EQ(ReadFileBytes(name), bytes) << failure << ": the file was changed";
        if (::GetTickCount() - start > 2000)
            printf("%s took %lu ms\n", failure.c_str(), ::GetTickCount() - start);
        // What does not load is no shortcut: its target is "".
        if (!loaded) {
            ASSERT_EQ(result, L"") << failure;
        }
        (result.empty() ? refused : resolved)++;
        ::DeleteFileW(name.c_str());
    }
    printf("%u cases: %d shortcuts gave a target, %d gave none\n", seed - 1, resolved, refused);
    EXPECT_GT(resolved, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ShellLinkFuzz, ShortcutToItselfOrToAVeryLongPathGivesItsStoredTarget) {
    // One level only: a shortcut to itself gives its own name, not a loop.
    const std::wstring self = Dir / L"self.lnk";
    {
        TShellLink link;
        ASSERT_TRUE(SUCCEEDED(link.SetTargetPath(self)));
        ASSERT_TRUE(link.Save(self, false));
    }
    EXPECT_EQ(ResolveLinkFileName(self), self);

    // A target deeper than MAX_PATH comes back whole where the shell can store one.
    std::wstring deep = Dir.Path();
    while (deep.size() < 600)
        deep += L"\\フォルダ名の長い階層";
    deep += L"\\目標.txt";
    const std::wstring longLink = Dir / L"long.lnk";
    TShellLink link;
    if (FAILED(link.SetTargetPath(deep)) || link.TargetPath() != deep ||
        !link.Save(longLink, false))
        GTEST_SKIP() << "the shell here does not keep a target of " << deep.size()
                     << " characters (it gives back " << link.TargetPath().size() << ")";
    EXPECT_EQ(ResolveLinkFileName(longLink), deep);
}

} // namespace
