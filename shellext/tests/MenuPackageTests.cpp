// Which menus the Windows 11 menu package's command serves, so that the classic handler leaves
// them to it: the file manager's own, for files and folders.
#include "HandOver.h"
#include "MenuPackage.h"

#include <gtest/gtest.h>

TEST(MenuPackage, ServesTheFileManagersMenusOfFilesAndFolders) {
    const std::wstring explorer = L"C:\\Windows\\explorer.exe";
    struct {
        const wchar_t* Host;
        std::vector<std::wstring> Paths;
        bool Served;
    } rows[] = {
        {L"C:\\Windows\\explorer.exe", {L"C:\\a.txt"}, true},
        {L"C:\\WINDOWS\\EXPLORER.EXE",
         {L"C:\\a.txt", L"D:\\フォルダ", L"\\\\server\\share\\b"},
         true},
        {L"explorer.exe", {L"C:\\a.txt.lnk.txt"}, true},
        // Other programs that load classic handlers (another file manager, an open dialog).
        {L"C:\\Tools\\TotalCmd64.exe", {L"C:\\a.txt"}, false},
        {L"C:\\Windows\\explorer.exe.bak", {L"C:\\a.txt"}, false},
        {L"C:\\Windows\\my-explorer.exe", {L"C:\\a.txt"}, false},
        {L"", {L"C:\\a.txt"}, false},
        // Items the package does not declare keep the classic commands.
        {L"C:\\Windows\\explorer.exe", {L"C:\\a.txt", L"D:\\"}, false},
        {L"C:\\Windows\\explorer.exe", {L"C:\\Users\\me\\Desktop\\x.LNK", L"C:\\a.txt"}, false},
        {L"C:\\Windows\\explorer.exe", {}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.Served, PackageCommandServes(row.Host, JoinPathLines(row.Paths)))
            << testing::PrintToString(row.Host) << " "
            << testing::PrintToString(JoinPathLines(row.Paths));
    }
}
