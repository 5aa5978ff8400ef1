#include "Paths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(FileCallPath, ExtendsOnlyWhereThePlainFormNamesAnotherFile) {
    const std::wstring longName(300, L'長');
    const struct {
        std::wstring Path, Expected;
    } cases[] = {
        {L"C:\\a\\same.txt", L"C:\\a\\same.txt"},
        {L"C:\\a\\same.txt.", L"\\\\?\\C:\\a\\same.txt."},
        {L"C:\\a\\same.txt ", L"\\\\?\\C:\\a\\same.txt "},
        {L"C:\\dir.\\x.txt", L"\\\\?\\C:\\dir.\\x.txt"},
        {L"C:/a/./b/../nul.txt", L"\\\\?\\C:\\a\\nul.txt"},
        {L"C:\\a\\CON", L"\\\\?\\C:\\a\\CON"},
        {L"C:\\a\\com1.log", L"\\\\?\\C:\\a\\com1.log"},
        {L"C:\\a\\Lpt\u00B9.txt", L"\\\\?\\C:\\a\\Lpt\u00B9.txt"},
        {L"C:\\a\\aux .txt", L"\\\\?\\C:\\a\\aux .txt"},
        {L"C:\\a\\console.txt", L"C:\\a\\console.txt"},
        {L"C:\\a\\com10.txt", L"C:\\a\\com10.txt"},
        {L"C:\\a\\nulx", L"C:\\a\\nulx"},
        {L"C:\\a\\...", L"\\\\?\\C:\\a\\..."},
        {L"\\\\server\\share\\nul.txt", L"\\\\?\\UNC\\server\\share\\nul.txt"},
        {L"\\\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
        {L"C:\\" + longName, L"\\\\?\\C:\\" + longName},
        {L"\\\\?\\C:\\x.", L"\\\\?\\C:\\x."},
        {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {L"relative\\nul.txt", L"relative\\nul.txt"},
        {L"", L""},
    };
    // Only the exact string is compared, so the slash turning into a backslash and the resolved
    // ".." are checked too.
    for (const auto& c : cases)
        EXPECT_EQ(FileCallPath(c.Path), c.Expected);
}

TEST(FileCallPath, DisplayPathGivesTheNameTheUserKnows) {
    EXPECT_EQ(DisplayPath(L"\\\\?\\C:\\a\\same.txt."), L"C:\\a\\same.txt.");
    EXPECT_EQ(DisplayPath(L"\\\\?\\UNC\\srv\\sh\\nul.txt"), L"\\\\srv\\sh\\nul.txt");
    EXPECT_EQ(DisplayPath(L"C:\\a.txt"), L"C:\\a.txt");
    // Going through FileCallPath and then DisplayPath gives back the name the user typed.
    for (const std::wstring path : {L"C:\\a\\same.txt.", L"\\\\srv\\sh\\con.txt"})
        EXPECT_EQ(DisplayPath(FileCallPath(path)), path);
}

// The bytes read through each name are that file's own, not its plain-form neighbour's.
TEST(FileCallPath, ReachesTheFileItselfBesideItsNeighbour) {
    TTempDir dir;
    const std::wstring plain = dir.WriteFile(L"same.txt", "plain");
    // Each name here would, in its plain form, reach same.txt or a device instead.
    const std::wstring names[] = {L"same.txt.", L"same.txt ", L"nul.txt", L"con.txt", L"aux"};
    for (const std::wstring& name : names) {
        std::wstring path = dir / name;
        std::string bytes = "own " + std::string(name.begin(), name.end());
        {
            // CREATE_NEW fails if the name already leads to a file, so it succeeds only when the
            // extended path names a file of its own.
            TFileHandle file(::CreateFileW(FileCallPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file) << ::GetLastError();
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                    &written, nullptr));
        }
        EXPECT_EQ(ReadFileBytes(FileCallPath(path)), bytes);
        TFileId own, neighbour;
        // The file ids are compared, so the two names are proved to reach different files, not
        // only to return different bytes.
        ASSERT_TRUE(FileIdOf(path, false, own));
        ASSERT_TRUE(FileIdOf(plain, false, neighbour));
        EXPECT_NE(own, neighbour);
    }
    // Writing the neighbours left the plain file's bytes as they were.
    EXPECT_EQ(ReadFileBytes(plain), "plain");
    // Deleted through FileCallPath, because the plain name would reach same.txt or a device.
    for (const std::wstring& name : names)
        EXPECT_TRUE(::DeleteFileW(FileCallPath(dir / name).c_str())) << ::GetLastError();
}
