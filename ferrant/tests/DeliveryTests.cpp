/*
 * Tests the path helpers used for a send: joining a folder and a name with CombinePath, and its
 * refusal of invalid characters; splitting a path into its name and folder; making relative paths
 * full against the current folder; case-blind sorting that drops equals; the source list's sorted
 * and received-order modes; and double-NUL lists. Most tests are tables of cases checked in a
 * loop. Only the full-path test changes process state, the current folder, and it puts it back at
 * the end.
 */
#include "Delivery.h"

#include "StringList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TCombineCase {
    const wchar_t* Folder;
    const wchar_t* Name;
    const wchar_t* Expected; // nullptr: refused for invalid characters
};

TEST(Delivery, CombinePath) {
    const TCombineCase cases[] = {
        {L"C:\\dst", L"a.txt", L"C:\\dst\\a.txt"},
        {L"C:\\dst\\", L"a.txt", L"C:\\dst\\a.txt"},
        {L"C:\\dst/", L"a.txt", L"C:\\dst/a.txt"},
        {L"C:", L"a.txt", L"C:a.txt"},
        {L"C:\\dst", L"sub\\a.txt", L"C:\\dst\\sub\\a.txt"},
        {L"C:\\dst", L"D:\\x\\a.txt", L"D:\\x\\a.txt"},
        {L"C:\\dst", L"\\a.txt", L"\\a.txt"},
        {L"C:\\dst", L"/a.txt", L"/a.txt"},
        {L"C:\\dst", L"\\\\?\\C:\\long\\a.txt", L"\\\\?\\C:\\long\\a.txt"},
        {L"C:\\dst", L"", L"C:\\dst"},
        {L"", L"a.txt", L"a.txt"},
        // An empty side is not checked; "*", "?" and ":" pass.
        {L"", L"a|b", L"a|b"},
        {L"C:\\dst", L"a*?.txt", L"C:\\dst\\a*?.txt"},
        // A colon second makes a drive.
        {L"C:\\dst", L"a:b", L"a:b"},
        {L"C:\\dst", L"ab:c", L"C:\\dst\\ab:c"},
        {L"\\\\?\\C:\\dst", L"日本語.txt", L"\\\\?\\C:\\dst\\日本語.txt"},
        {L"C:\\dst", L"a|b", nullptr},
        {L"C:\\dst", L"a\"b", nullptr},
        {L"C:\\dst", L"<a>", nullptr},
        {L"C:\\dst", L"a\tb", nullptr},
        {L"C:\\d|st", L"a.txt", nullptr},
        {L"\\\\?\\C:\\d>st", L"a.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.Folder)) << " + "
                                        << testing::PrintToString(std::wstring(c.Name)));
        // A refused case must throw EInvalidPathChars with this message; returning normally is a
        // failure.
        if (c.Expected) {
            EXPECT_EQ(CombinePath(c.Folder, c.Name), c.Expected);
        } else {
            try {
                CombinePath(c.Folder, c.Name);
                ADD_FAILURE() << "not refused";
            } catch (const EInvalidPathChars& error) {
                EXPECT_EQ(error.Message(), L"パスに無効な文字が含まれています");
            }
        }
    }
}

// Only a drive root keeps its trailing backslash in the folder part ("C:\"); a path ending in a
// backslash has an empty name.
TEST(Delivery, PartsOfASourcePath) {
    const struct {
        const wchar_t* Path;
        const wchar_t* Name;
        const wchar_t* Folder;
    } cases[] = {
        {L"C:\\a\\b\\file.txt", L"file.txt", L"C:\\a\\b"},
        {L"C:\\file.txt", L"file.txt", L"C:\\"},
        {L"C:file.txt", L"file.txt", L"C:"},
        {L"\\\\srv\\share\\f", L"f", L"\\\\srv\\share"},
        {L"C:\\dir\\", L"", L"C:\\dir"},
        {L"plain", L"plain", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamePart(c.Path), c.Name) << testing::PrintToString(std::wstring(c.Path));
        EXPECT_EQ(FolderPart(c.Path), c.Folder) << testing::PrintToString(std::wstring(c.Path));
    }
}

TEST(Delivery, RelativePathsAreMadeFullAgainstTheCurrentFolder) {
    TTempDir dir;
    wchar_t saved[MAX_PATH] = L"";
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.Path().c_str()));
    // The first two characters, such as "C:", are the drive that the rooted "\top.txt" resolves
    // on.
    std::wstring drive = dir.Path().substr(0, 2);
    // 300 characters is more than MAX_PATH (260), so the case checks that FullPathOf is not held
    // to that length.
    std::wstring deep(300, L'x');
    const struct {
        std::wstring In, Out;
    } cases[] = {
        {L"a.txt", dir / L"a.txt"},
        {L".\\sub\\..\\b.txt", dir / L"b.txt"},
        {L"\\top.txt", drive + L"\\top.txt"},
        {deep, dir / deep},
        {L"C:\\already\\full.txt", L"C:\\already\\full.txt"},
        {L"C:/already/full.txt", L"C:/already/full.txt"},
        {L"\\\\srv\\share\\f.txt", L"\\\\srv\\share\\f.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPathOf(c.In), c.Out) << testing::PrintToString(c.In);
    ::SetCurrentDirectoryW(saved);
}

// Of "C:\A.txt" and "C:\a.TXT", and of "C:\b.txt" and "c:\B.TXT", the one met first is kept.
TEST(Delivery, SortedIntakeOrdersCaseBlindAndKeepsTheFirstOfEquals) {
    std::vector<std::wstring> in = {L"C:\\b.txt", L"C:\\A.txt", L"c:\\B.TXT",
                                    L"C:\\a.TXT", L"C:\\c.txt", L"C:\\b.txt"};
    EXPECT_EQ(SortedUnique(in),
              (std::vector<std::wstring>{L"C:\\A.txt", L"C:\\b.txt", L"C:\\c.txt"}));

    // The same as inserting one at a time into a sorted list, on a larger mixed set.
    std::vector<std::wstring> many;
    // (i * 7919) % 1500 over 2000 values repeats numbers, and i % 3 switches the spelling, so
    // equals arrive in differing case.
    for (int i = 0; i < 2000; ++i)
        many.push_back(Format(i % 3 ? L"C:\\フォルダ\\File%d.txt" : L"c:\\フォルダ\\file%d.TXT",
                              (i * 7919) % 1500));
    TStringList oneByOne(true);
    for (const auto& path : many)
        oneByOne.Add(path);
    EXPECT_EQ(SortedUnique(many), oneByOne.Items());
}

// Sorted by default, with case-blind equals dropped, the first kept. After SetSorted(false),
// Assign keeps the received order and the duplicates.
TEST(Delivery, SourceListIsSortedUntilAHandOverInReceivedOrder) {
    TSourceList list;
    list.Assign({L"C:\\b", L"C:\\a", L"C:\\A"});
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"C:\\a", L"C:\\b"}));
    list.SetSorted(false);
    list.Assign({L"C:\\b", L"C:\\a", L"C:\\b"});
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"C:\\b", L"C:\\a", L"C:\\b"}));
}

// Each item is followed by a NUL, and one more NUL ends the list: "a\0bc\0\0" is 6 characters. An
// empty list is one NUL.
TEST(Delivery, DoubleNullList) {
    EXPECT_EQ(DoubleNullList({L"a", L"bc"}), std::wstring(L"a\0bc\0\0", 6));
    EXPECT_EQ(DoubleNullList({}), std::wstring(L"\0", 1));
}

} // namespace
