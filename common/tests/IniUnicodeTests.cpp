// Settings files keep every character at any length: values written, then read back by a new
// object and by another process, in a new file and in an ANSI file of an earlier version.
#include "AppData.h"
#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One value to write and read back; its index in KRoundTrips serves as its key.
struct TRoundTrip {
    const char* Name;
    std::wstring Value;
    bool Quoted; // written with WriteQuotedString
};

// The phrase is repeated until it reaches 3000 characters, then cut to exactly 3000, so the value
// may end partway through the phrase.
const std::wstring KLong = [] {
    std::wstring text;
    while (text.size() < 3000)
        text += L"長いパス\\long path é ";
    return text.substr(0, 3000);
}();

const TRoundTrip KRoundTrips[] = {
    {"outside code page 932", L"C:\\Café 한글", false},
    {"emoji", L"C:\\café 한글 😀.txt", true},
    {"3,000 characters", KLong, true},
    {"code page 932", L"C:\\ユーザー\\デスクトップ", false},
    {"double quotes at the ends", L"\"C:\\Program Files\\x.exe\" -a", true},
    {"apostrophes at the ends", L"'quoted'", true},
    {"blanks at the ends", L"  a b  ", true},
    {"empty", L"", false},
    {"empty, quoted", L"", true},
};

// What ini_dump prints for sections of key=value lines.
std::wstring Dump(const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& sections) {
    // After each section's header, its lines are listed two times in a row, each ended with \n.
    std::wstring dump;
    for (const auto& [section, lines] : sections) {
        dump += L"[" + section + L"]\n";
        for (int twice = 0; twice < 2; ++twice)
            for (const std::wstring& line : lines)
                dump += line + L"\n";
    }
    return dump;
}

// Runs ini_dump.exe on the settings file, with each path in quotes, and expects exit code 0. The
// output bytes are taken as UTF-16 units, two per character; an odd last byte is dropped by the
// division.
std::wstring DumpInAnotherProcess(const TTempDir& dir, const std::wstring& ini) {
    const std::wstring out = dir / L"dump.txt";
    ::DeleteFileW(out.c_str());
    EXPECT_EQ(RunProcess(L"\"" + TestProgramFolder() + L"ini_dump.exe\" \"" + ini + L"\" \"" + out +
                         L"\""),
              0);
    const std::string bytes = ReadFileBytes(out);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

bool IsUtf16File(const std::wstring& name) {
    return ReadFileBytes(name).starts_with("\xFF\xFE");
}

// A file of an earlier version: ANSI (code page 932), Japanese, a comment, quoted and long
// values.
const std::string KAnsiFile = "; \x8e\xe8\x82\xc5\x8f\x91\x82\xa2\x82\xbd\r\n" // 手で書いた
                              "[LastTarget]\r\nFolder=C:\\\x83\x66\x81\x5B\x83\x5E\r\n"
                              "[File]\r\n0='  spaced  '\r\n1=\"dq\"\r\n2=" +
                              std::string(2500, 'x') + "\r\n";
// The values the ANSI file must give: quotes stripped, blanks inside the quotes kept, and the
// 2500-character value whole.
const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> KAnsiValues = {
    {L"LastTarget", {L"Folder=C:\\データ"}},
    {L"File", {L"0=  spaced  ", L"1=dq", L"2=" + std::wstring(2500, L'x')}},
};

} // namespace

TEST(IniUnicode, EveryValueComesBackWholeInANewObjectAndInAnotherProcess) {
    TTempDir dir;
    struct {
        const char* Name;
        std::string Before; // empty: no file
    } const files[] = {{"new file", ""}, {"ANSI file of an earlier version", KAnsiFile}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        // Both cases use the same name, deleted first, so the new-file case really starts with no
        // file.
        const std::wstring name = dir / L"Settings.ini";
        ::DeleteFileW(name.c_str());
        if (!file.Before.empty())
            dir.WriteFile(L"Settings.ini", file.Before);
        {
            // The writing object is closed at the end of this block, before a new object reads the
            // file back.
            TAppIniFile ini(name);
            for (size_t i = 0; i < std::size(KRoundTrips); ++i) {
                const TRoundTrip& c = KRoundTrips[i];
                if (c.Quoted)
                    ini.WriteQuotedString(L"RoundTrip", std::to_wstring(i), c.Value);
                else
                    ini.WriteString(L"RoundTrip", std::to_wstring(i), c.Value);
            }
        }
        // The values outside code page 932 force UTF-16, even for a file that started as ANSI.
        EXPECT_TRUE(IsUtf16File(name));

        // RoundTrip is appended last because a new section is written after all the existing ones.
        auto expected = file.Before.empty() ? decltype(KAnsiValues){} : KAnsiValues;
        expected.push_back({L"RoundTrip", {}});
        const TAppIniFile ini(name);
        for (size_t i = 0; i < std::size(KRoundTrips); ++i) {
            const TRoundTrip& c = KRoundTrips[i];
            EXPECT_EQ(ini.ReadString(L"RoundTrip", std::to_wstring(i), L"<none>"), c.Value)
                << c.Name;
            expected.back().second.push_back(std::to_wstring(i) + L"=" + c.Value);
        }
        for (const auto& [section, lines] : expected)
            EXPECT_EQ(ini.ReadSectionValues(section), lines) << testing::PrintToString(section);
        // Another process must read the same sections, lines and values that this object does.
        EXPECT_EQ(DumpInAnotherProcess(dir, name), Dump(expected));
        if (!file.Before.empty()) {
            EXPECT_TRUE(ReadTextFile(name).starts_with(L"; 手で書いた\r\n")) << "the comment stays";
        }
    }
}

TEST(IniUnicode, AnAnsiFileStaysAnsiWhileItsCodePageHoldsWhatIsWritten) {
    TTempDir dir;
    const std::wstring name = dir.WriteFile(L"Settings.ini", KAnsiFile);
    TAppIniFile ini(name);
    // Every character of the new value fits code page 932, so the file is written back in ANSI.
    ini.WriteString(L"LastTarget", L"Folder", L"C:\\新しい");
    EXPECT_FALSE(IsUtf16File(name));
    // The new line is looked for in the file's raw bytes.
    EXPECT_NE(ReadFileBytes(name).find("Folder=C:\\\x90\x56\x82\xb5\x82\xa2\r\n"),
              std::string::npos);
    EXPECT_EQ(ini.ReadSectionValues(L"File"), KAnsiValues[1].second);
}

TEST(IniUnicode, AConversionThatCannotFinishLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::wstring name = dir.WriteFile(L"Settings.ini", KAnsiFile);
    // The temporary file's place is taken by a folder: the new file cannot be written.
    dir.MakeDir(L"Settings.ini." + std::to_wstring(::GetCurrentProcessId()) + L".tmp");
    TAppIniFile ini(name);
    try {
        // é is outside code page 932, so the file must be rewritten as UTF-16 through the
        // temporary file, which the folder blocks.
        ini.WriteString(L"LastTarget", L"Folder", L"C:\\Café");
        ADD_FAILURE() << "no error raised";
    } catch (const EVesmoError& e) {
        EXPECT_TRUE(e.Message().starts_with(name + L" に書き込めません\r\n"))
            << testing::PrintToString(e.Message());
    }
    EXPECT_EQ(ReadFileBytes(name), KAnsiFile);
    // The object must also keep the old value instead of the one that failed to be written.
    EXPECT_EQ(ini.ReadString(L"LastTarget", L"Folder", L""), L"C:\\データ");
}
