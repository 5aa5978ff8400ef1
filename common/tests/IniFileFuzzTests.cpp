// Settings files edited by hand or damaged: every read gives the value or the caller's default,
// and a write changes its own value only, keeping every other one the user had.
#include "AppData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Builds UTF-16 LE file bytes: the FF FE mark followed by the raw wchar_t storage, two bytes per
// unit on Windows, so L"[A]" becomes 2 + 6 = 8 bytes and an emoji's surrogate pair takes four.
std::string Utf16File(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// Each case overwrites the same case.ini and opens a new object on it, so nothing read from one
// case's file can carry into the next. The numeric edge cases set the range: -2147483648 is read
// as INT_MIN, while a 20-digit number and the text "twelve" both fall back to the default 42
// rather than wrapping or reading a partial number.
TEST(IniFileDamaged, EachFileGivesItsValuesOrTheDefaults) {
    TTempDir dir;
    // A fixed seed makes the 5000 junk bytes the same on every run, so a failure repeats; the char
    // cast keeps only the low byte of each rng() result.
    const std::string junk = [] {
        std::mt19937 rng(7);
        std::string bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += static_cast<char>(rng());
        return bytes;
    }();
    struct {
        const char* Name;
        std::string Bytes;
        std::wstring Folder; // [LastTarget] Folder=, "" when unusable
        int Number;          // [Values] Number=, 42 (the default) when unusable
    } const cases[] = {
        {"CP932 text",
         "[LastTarget]\r\nFolder=C:\\\x83\x66\x81\x5B\x83\x5E\r\n[Values]\r\nNumber=7\r\n",
         L"C:\\データ", 7},
        {"UTF-16 with BOM",
         Utf16File(L"[LastTarget]\r\nFolder=C:\\データ\\😀\r\n[Values]\r\nNumber=-8\r\n"),
         L"C:\\データ\\😀", -8},
        {"LF line ends, blanks", "[LastTarget]\nFolder = C:\\x \n[Values]\nNumber = 0x10\n",
         L"C:\\x", 16},
        {"missing sections", "[Other]\r\nFolder=C:\\no\r\n", L"", 42},
        {"empty file", "", L"", 42},
        {"binary junk", junk, L"", 42},
        {"junk then the values",
         junk + "\r\n[LastTarget]\r\nFolder=C:\\y\r\n[Values]\r\nNumber=1\r\n", L"C:\\y", 1},
        {"wrong types", "[Values]\r\nNumber=twelve\r\n", L"", 42},
        {"number too big", "[Values]\r\nNumber=99999999999999999999\r\n", L"", 42},
        {"lowest number", "[Values]\r\nNumber=-2147483648\r\n", L"", INT_MIN},
        {"NUL inside", std::string("[Values]\r\nNum\0ber=5\r\n", 20), L"", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The object is built from the path that WriteFile returns, after the bytes are on disk,
        // so the first read sees this case's file.
        TAppIniFile ini(dir.WriteFile(L"case.ini", c.Bytes));
        EXPECT_EQ(ini.ReadString(L"LastTarget", L"Folder", L""), c.Folder);
        EXPECT_EQ(ini.ReadInteger(L"Values", L"Number", 42), c.Number);
        // No case's file has a Missing key, so the default true must come back for junk, empty and
        // valid files alike.
        EXPECT_EQ(ini.ReadBool(L"Values", L"Missing", true), true);
        // A section read in one piece gives what reading it key by key gives.
        for (const std::wstring& section : ini.ReadSections()) {
            // Rebuilds the section line by line as "key=value" from ReadSection and ReadString;
            // the whole-section read must give the same list in the same order, so the two paths
            // cannot parse a damaged file differently.
            std::vector<std::wstring> keyByKey;
            for (const std::wstring& key : ini.ReadSection(section))
                keyByKey.push_back(key + L"=" + ini.ReadString(section, key, L""));
            EXPECT_EQ(ini.ReadSectionValues(section), keyByKey) << testing::PrintToString(section);
        }
        // Reads must never rewrite the file, not even to re-encode it, so the bytes are compared
        // after all the reads.
        EXPECT_EQ(ReadFileBytes(ini.FileName()), c.Bytes) << "a read changed the file";
    }
}

TEST(IniFileDamaged, HugeValueIsReadWholeAndKeptWholeByAWrite) {
    TTempDir dir;
    const std::string huge(200000, 'v');
    TAppIniFile ini(
        dir.WriteFile(L"huge.ini", "[A]\r\nBig=" + huge + "\r\nSmall=s\r\n[B]\r\nK=k\r\n"));
    // Compared as flags and sizes: a failure must not print 200,000 characters.
    const std::wstring big = ini.ReadString(L"A", L"Big", L"");
    // Only the length and a single flag are compared, so a failure prints no long value.
    EXPECT_EQ(big.size(), huge.size());
    EXPECT_TRUE(big == std::wstring(huge.size(), L'v'));
    EXPECT_EQ(ini.ReadString(L"A", L"Small", L""), L"s");
    // The write goes to section B, away from the huge value, so it checks that a rewrite of the
    // file copies A's 200,000-character line whole.
    ini.WriteString(L"B", L"K", L"新しい値");
    // The user's other values are all there, the huge one whole.
    const std::string after = ReadFileBytes(ini.FileName());
    // A substring search for "Big=" plus every byte plus its CRLF proves the value was neither cut
    // nor split; on failure only the size and the first 40 bytes are printed.
    EXPECT_TRUE(after.find("Big=" + huge + "\r\n") != std::string::npos)
        << after.size() << " bytes: " << after.substr(0, 40) << "...";
    EXPECT_EQ(ini.ReadString(L"A", L"Small", L""), L"s");
    EXPECT_EQ(ini.ReadString(L"B", L"K", L""), L"新しい値");
}

TEST(IniFileDamaged, WriteIntoAFileWithJunkKeepsTheOtherValues) {
    TTempDir dir;
    // The first file mixes a line outside any section, a line holding only "=", and a bracket
    // broken across two lines; the second holds the same settings in UTF-16.
    for (const std::string& bytes :
         {std::string("garbage line\r\n=\r\n[File]\r\n0='a b'\r\n1=C:\\x\r\n[LastTarget]\r\n"
                      "Folder=C:\\old\r\n[\r\nodd]\r\n"),
          Utf16File(L"[File]\r\n0='a b'\r\n1=C:\\x\r\n[LastTarget]\r\nFolder=C:\\old\r\n")}) {
        TAppIniFile ini(dir.WriteFile(L"keep.ini", bytes));
        ini.WriteString(L"LastTarget", L"Folder", L"C:\\新");
        EXPECT_EQ(ini.ReadString(L"LastTarget", L"Folder", L""), L"C:\\新");
        // The File values come back with their single quotes stripped ('a b' gives a b), and the
        // junk lines add no key to File.
        EXPECT_EQ(ini.ReadSectionValues(L"File"),
                  (std::vector<std::wstring>{L"0=a b", L"1=C:\\x"}));
    }
}

} // namespace
