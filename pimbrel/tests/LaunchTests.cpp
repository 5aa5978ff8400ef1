/*
 * Tests for the path helpers the launch code uses: the running module's own full path, which
 * item's properties to show for shortcuts, plain files, folders and absent paths, and telling an
 * existing file from a folder or nothing.
 */
#include "Launch.h"
#include "ShellLink.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ModuleFileName, FullPathOfThisProgram) {
    std::wstring path = ModuleFileName();
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(L":\\", path.substr(1, 2));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(L".exe", ExtractFileExt(path));
}

// Each row pairs an input with the item expected back and the broken target expected in `missing`;
// a shortcut to a folder and a file that only claims to be a shortcut both come back as
// themselves.
TEST(PropertiesTarget, ShortcutsToExistingFilesOnlyAndWhichAreBroken) {
    TTempDir dir;
    std::wstring file = dir.WriteFile(L"target.txt", "x");
    std::wstring folder = dir.MakeDir(L"folder");
    std::wstring deleted = dir.WriteFile(L"deleted.txt", "x");
    auto link = [&](const std::wstring& name, const std::wstring& target) {
        TShellLink shortcut;
        shortcut.SetTargetPath(target);
        EXPECT_TRUE(shortcut.Save(dir / name, false));
        return dir / name;
    };
    std::wstring toFile = link(L"to file.lnk", file);
    std::wstring toFolder = link(L"to folder.lnk", folder);
    // The upper-case extension still counts as a shortcut: this row expects `deleted` reported as
    // missing.
    std::wstring toDeleted = link(L"to deleted.LNK", deleted);
    ASSERT_TRUE(::DeleteFileW(deleted.c_str()));
    std::wstring notLink = dir.WriteFile(L"bogus.lnk", "no shortcut");

    struct {
        std::wstring Path, Expected, Missing;
    } const cases[] = {
        {toFile, file, L""},
        {toFolder, toFolder, L""},
        {toDeleted, toDeleted, deleted},
        {notLink, notLink, L""},
        {file, file, L""},
        {folder, folder, L""},
        {dir / L"none.txt", dir / L"none.txt", L""},
        {dir / L"none.lnk", dir / L"none.lnk", L""},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty value proves every call overwrites `missing`, with "" whenever
        // nothing is broken.
        std::wstring missing = L"?";
        EXPECT_EQ(c.Expected, PropertiesTarget(c.Path, &missing)) << c.Path;
        EXPECT_EQ(c.Missing, missing) << c.Path;
    }
}

TEST(ExistingFile, FilesButNotFolders) {
    TTempDir dir;
    EXPECT_TRUE(ExistingFile(dir.WriteFile(L"f.txt", "")));
    EXPECT_FALSE(ExistingFile(dir.MakeDir(L"d")));
    EXPECT_FALSE(ExistingFile(dir / L"missing"));
    EXPECT_FALSE(ExistingFile(L""));
}
