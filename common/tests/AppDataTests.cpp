/*
 * Tests the settings helpers: building file names under the user's application-data folder (and
 * creating its folders), and TAppIniFile's reading, writing, quoting, section deletion, number
 * parsing and write-failure message. AppDataTest works in a maker folder unique to the run and
 * removes it afterwards. IniFileTest works in a TTempDir. Most tests check both the API's answer
 * and the file's raw text or bytes.
 */
#include "AppData.h"
#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace {

std::wstring AppDataFolder() {
    wchar_t path[MAX_PATH + 1];
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(::SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
    return path;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A maker folder of our own under the real application-data folder, removed afterwards.
class AppDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus tick count keeps concurrent or repeated runs from sharing a folder, so
        // the first test can assert that the folder is absent.
        FMaker = L"VesmoTest" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                 std::to_wstring(::GetTickCount());
    }
    void TearDown() override {
        // The file goes first, then the inner folder, then the maker folder, because
        // RemoveDirectoryW removes only empty folders.
        std::wstring root = AppDataFolder() + L"\\" + FMaker;
        ::DeleteFileW((root + L"\\Vesmo\\Ostrel.ini").c_str());
        ::RemoveDirectoryW((root + L"\\Vesmo").c_str());
        ::RemoveDirectoryW(root.c_str());
    }
    std::wstring FMaker;
};

} // namespace

TEST_F(AppDataTest, FirstCallCreatesTheFoldersButNotTheFile) {
    std::wstring root = AppDataFolder() + L"\\" + FMaker;
    ASSERT_FALSE(IsFolder(root));

    // Only the part below the application-data folder is passed; the intermediate folders must be
    // created, but not the file.
    std::wstring name = AppDataFileName(FMaker + L"\\Vesmo\\Ostrel.ini");

    EXPECT_EQ(root + L"\\Vesmo\\Ostrel.ini", name);
    EXPECT_TRUE(IsFolder(root));
    EXPECT_TRUE(IsFolder(root + L"\\Vesmo"));
    EXPECT_FALSE(FileExists(name));
}

TEST(SpecialFolderFileName, NameWithoutFolderPartKeepsBothBackslashes) {
    // The expected value fixes the joined form exactly: the folder, two backslashes, then the
    // name.
    EXPECT_EQ(AppDataFolder() + L"\\\\Solo.ini", SpecialFolderFileName(CSIDL_APPDATA, L"Solo.ini"));
}

class IniFileTest : public ::testing::Test {
  protected:
    TTempDir FDir;
    // FDir is declared before FName, so it is constructed before FName's initializer uses it.
    std::wstring FName = FDir / L"Settings.ini";
};

TEST_F(IniFileTest, QuotedStringKeepsBlanksAndComesBackWithoutApostrophes) {
    TAppIniFile ini(FName);
    ini.WriteQuotedString(L"File", L"0", L"  C:\\a b\\x.exe  ");
    ini.WriteQuotedString(L"File", L"1", L"");

    EXPECT_EQ(L"  C:\\a b\\x.exe  ", ini.ReadString(L"File", L"0", L"?"));
    EXPECT_EQ(L"", ini.ReadString(L"File", L"1", L"?"));
    std::wstring text = ReadTextFile(FName);
    // The raw text shows the apostrophes are stored, while ReadString above returns the value
    // without them; an empty value is stored as ''.
    EXPECT_NE(std::wstring::npos, text.find(L"0='  C:\\a b\\x.exe  '"));
    EXPECT_NE(std::wstring::npos, text.find(L"1=''"));
}

TEST_F(IniFileTest, JapaneseValuesRoundTrip) {
    TAppIniFile ini(FName);
    ini.WriteString(L"LastTarget", L"Folder", L"C:\\ユーザー\\デスクトップ");
    EXPECT_EQ(L"C:\\ユーザー\\デスクトップ", ini.ReadString(L"LastTarget", L"Folder", L""));
}

TEST_F(IniFileTest, DeleteSectionLeavesFileUntouchedWhenSectionHasNoKey) {
    TAppIniFile missing(FDir / L"Missing.ini");
    missing.DeleteSection(L"File");
    // Deleting from a file that does not exist must not create it.
    EXPECT_FALSE(FileExists(missing.FileName()));

    FDir.WriteFile(L"Settings.ini", "[Empty]\r\n[Other]\r\nk=v\r\n");
    std::string before = ReadFileBytes(FName);
    TAppIniFile ini(FName);
    ini.DeleteSection(L"Empty");
    ini.DeleteSection(L"Absent");
    // Equal bytes show that a section without keys, or with no match at all, causes no rewrite.
    EXPECT_EQ(before, ReadFileBytes(FName));

    ini.DeleteSection(L"Other");
    EXPECT_FALSE(ini.SectionExists(L"Other"));
}

TEST_F(IniFileTest, ClearErasesEverySection) {
    FDir.WriteFile(L"Settings.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
    TAppIniFile ini(FName);
    // ASSERT, so Clear is tested only after all three sections were read.
    ASSERT_EQ(3u, ini.ReadSections().size());
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().empty());
}

TEST_F(IniFileTest, SectionReads) {
    FDir.WriteFile(L"Settings.ini", "[File]\r\n0=a\r\n1='b c'\r\n[Dir]\r\n");
    TAppIniFile ini(FName);
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"1"}), ini.ReadSection(L"File"));
    // ReadSectionValues drops the apostrophes ("1='b c'" gives "1=b c"), and [Dir] is listed by
    // ReadSections but has no key, so SectionExists is false for it.
    EXPECT_EQ((std::vector<std::wstring>{L"0=a", L"1=b c"}), ini.ReadSectionValues(L"File"));
    EXPECT_EQ((std::vector<std::wstring>{L"File", L"Dir"}), ini.ReadSections());
    EXPECT_TRUE(ini.SectionExists(L"File"));
    EXPECT_FALSE(ini.SectionExists(L"Dir"));
    EXPECT_EQ(L"dflt", ini.ReadString(L"File", L"9", L"dflt"));
}

TEST_F(IniFileTest, IntegerAndBoolReading) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"1", 1},    {"0", 0},     {"0x1", 1}, {"0X1f", 31}, {"-5", -5},
                 {"true", 7}, {"12abc", 7}, {"0x", 7},  {"", 7}};
    std::string content = "[T]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        content.append("k")
            .append(std::to_string(i))
            .append("=")
            .append(cases[i].text)
            .append("\r\n");
    FDir.WriteFile(L"Settings.ini", content);
    TAppIniFile ini(FName);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::wstring key = L"k" + std::to_wstring(i);
        EXPECT_EQ(cases[i].expected, ini.ReadInteger(L"T", key, 7)) << cases[i].text;
        // ReadBool is expected to be ReadInteger's value compared with 0; its default of true
        // matches the default 7 being non-zero.
        EXPECT_EQ(cases[i].expected != 0, ini.ReadBool(L"T", key, true)) << cases[i].text;
    }
    // A missing key gives the default.
    EXPECT_FALSE(ini.ReadBool(L"T", L"missing", false));
}

TEST_F(IniFileTest, FailedWriteRaisesTheFileMessage) {
    // The folder does not exist, so the write must fail; the message must begin with the file
    // name, a fixed text and CRLF.
    std::wstring name = FDir / L"no such folder\\x.ini";
    TAppIniFile ini(name);
    try {
        ini.WriteString(L"S", L"k", L"v");
        FAIL() << "no error raised";
    } catch (const EVesmoError& e) {
        EXPECT_TRUE(e.Message().starts_with(name + L" に書き込めません\r\n"))
            << testing::PrintToString(e.Message());
    }
}

TEST(SpecialFolderFileName, UnknownFolderGivesTheRelativeNameAndMakesNoFolder) {
    // 0x7F is no special folder.
    EXPECT_EQ(L"VesmoNowhere\\x.ini", SpecialFolderFileName(0x7F, L"VesmoNowhere\\x.ini"));
    wchar_t current[MAX_PATH + 1];
    ::GetCurrentDirectoryW(MAX_PATH + 1, current);
    // Neither the current folder nor the drive root may gain the folder, since an unknown special
    // folder must create nothing.
    EXPECT_FALSE(FileExists(std::wstring(current) + L"\\VesmoNowhere"));
    EXPECT_FALSE(FileExists(L"\\VesmoNowhere")) << "nothing at the drive root";
}
