/*
 * Checks TShellFolder and the item-ID list helpers against the real shell namespace: the desktop
 * root, folders parsed from temporary paths, their subfolders and the computer folder.
 * ParseDisplayName turns a path or parsing name into an owned TPidl. SplitIDList and
 * CombineIDLists take such a list apart and put it back together. TShellFolder::FromAbsoluteID
 * wraps a list as a folder object with names, attributes and children. Every test runs with COM
 * initialised by the fixture's TComInit member.
 */
#include "ShellNamespace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

namespace {

// The parsing name of the computer folder; SpecialFolderParsingName(CSIDL_DRIVES) is tested to
// return it.
const wchar_t* const KComputer = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

bool SameText(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison that ignores case, so paths and parsing names that differ only in
    // letter case count as equal.
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> Names(const std::vector<std::unique_ptr<TShellFolder>>& folders) {
    std::vector<std::wstring> names;
    for (const auto& folder : folders)
        names.push_back(folder->DisplayName());
    return names;
}

class ShellNamespace : public ::testing::Test {
  protected:
    TComInit Com;
};

TEST_F(ShellNamespace, DesktopIsTheRootAndItsPathIsTheDesktopFolder) {
    std::unique_ptr<TShellFolder> desktop = TShellFolder::Desktop();
    EXPECT_TRUE(desktop->IsDesktop());
    EXPECT_TRUE(ILIsEmpty(desktop->AbsoluteID()));
    EXPECT_TRUE(ILIsEmpty(desktop->RelativeID()));
    EXPECT_NE(desktop->ParentShellFolder(), nullptr);
    EXPECT_NE(desktop->ShellFolder(), nullptr);
    wchar_t folder[MAX_PATH] = L"";
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, folder)));
    EXPECT_TRUE(SameText(desktop->PathName(), folder)) << desktop->PathName();
}

TEST_F(ShellNamespace, ParsedFolderKnowsItsListsParentAndAttributes) {
    TTempDir temp;
    std::wstring deep = temp.MakeDir(L"書類\\報告");
    TPidl list = ParseDisplayName(deep);
    ASSERT_TRUE(list);
    std::vector<TPidl> items = SplitIDList(list.Get());
    ASSERT_GE(items.size(), 4u); // computer, drive, ..., 書類, 報告
    EXPECT_TRUE(SameText(ParsingName(items[0].Get()), KComputer));
    // The items put together again are the same list.
    TPidl whole = CloneIDList(items[0].Get());
    for (size_t i = 1; i < items.size(); ++i)
        whole = CombineIDLists(whole.Get(), items[i].Get());
    EXPECT_TRUE(::ILIsEqual(whole.Get(), list.Get()));

    std::unique_ptr<TShellFolder> folder = TShellFolder::FromAbsoluteID(list.Get());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->PathName(), deep);
    EXPECT_EQ(folder->DisplayName(), L"報告");
    EXPECT_FALSE(folder->IsDesktop());
    EXPECT_TRUE(::ILIsEqual(folder->AbsoluteID(), list.Get()));
    EXPECT_TRUE(folder->IsItem(items.back().Get()));
    EXPECT_FALSE(folder->IsItem(items[items.size() - 2].Get()));
    // Attributes returns only the requested bits that are set. A plain folder that is no link
    // therefore gives FOLDER and FILESYSTEM.
    EXPECT_EQ(folder->Attributes(SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_LINK),
              SFGAO_FOLDER | SFGAO_FILESYSTEM);
    EXPECT_GE(folder->ImageIndex(), 0);
    // The parent folder object is the one that names the item.
    STRRET name{};
    ASSERT_EQ(
        folder->ParentShellFolder()->GetDisplayNameOf(folder->RelativeID(), SHGDN_INFOLDER, &name),
        S_OK);
    // A STRRET of the WSTR kind holds a string that the caller must free with CoTaskMemFree.
    if (name.uType == STRRET_WSTR)
        ::CoTaskMemFree(name.pOleStr);
}

TEST_F(ShellNamespace, SubFoldersAreFoldersOnlyHiddenIncludedInTheShellsOrder) {
    TTempDir temp;
    temp.MakeDir(L"b");
    temp.MakeDir(L"a");
    std::wstring hidden = temp.MakeDir(L"隠し");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    temp.WriteFile(L"file.txt", "x");
    TPidl list = ParseDisplayName(temp.Path());
    ASSERT_TRUE(list);
    std::unique_ptr<TShellFolder> folder = TShellFolder::FromAbsoluteID(list.Get());
    std::vector<std::unique_ptr<TShellFolder>> subFolders = folder->SubFolders();
    // The folders were created b before a yet are listed a, b, so the order comes from the shell.
    // The hidden folder is included and the file is not.
    EXPECT_EQ(Names(subFolders), (std::vector<std::wstring>{L"a", L"b", L"隠し"}));
    for (const auto& sub : subFolders) {
        EXPECT_EQ(sub->PathName(), temp / sub->DisplayName());
        EXPECT_TRUE(sub->Attributes(SFGAO_FOLDER));
    }
    // An empty folder has none; a file cannot be listed.
    EXPECT_TRUE(subFolders[0]->SubFolders().empty());
    TPidl file = ParseDisplayName(temp / L"file.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(TShellFolder::FromAbsoluteID(file.Get())->SubFolders().empty());
}

TEST_F(ShellNamespace, ComputerFolderIsVirtualAndListsTheDrives) {
    std::wstring computer = SpecialFolderParsingName(CSIDL_DRIVES);
    EXPECT_TRUE(SameText(computer, KComputer)) << computer;
    TPidl list = ParseDisplayName(computer);
    ASSERT_TRUE(list);
    std::unique_ptr<TShellFolder> folder = TShellFolder::FromAbsoluteID(list.Get());
    // The computer folder is a folder that holds file-system items, but it is not in the file
    // system itself.
    EXPECT_EQ(folder->Attributes(SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM),
              SFGAO_FOLDER | SFGAO_FILESYSANCESTOR);
    std::vector<std::wstring> paths;
    for (const auto& drive : folder->SubFolders())
        paths.push_back(drive->PathName());
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\"), paths.end());
}

TEST_F(ShellNamespace, TextsTheShellCannotParseGiveNoList) {
    TTempDir temp;
    EXPECT_FALSE(ParseDisplayName(temp / L"ない"));
    EXPECT_FALSE(ParseDisplayName(L""));
    // A null list splits into no items.
    EXPECT_TRUE(SplitIDList(nullptr).empty());
}

} // namespace
