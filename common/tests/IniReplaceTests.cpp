// A settings write replaces the file whole or changes nothing, and a file the user saved without
// a byte-order mark (Notepad's UTF-8, an earlier version's code page 932) reads as the user
// wrote it and keeps every value through a write.
#include "AppData.h"
#include "Errors.h"
#include "Handles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Encodes text as the program would save it in UTF-8, with no byte-order mark.
std::string Utf8(const std::wstring& text) {
    return EncodeIniText(text, TIniEncoding::Utf8);
}

// Encodes text in the ANSI encoding, with the code page left to EncodeIniText.
std::string Ansi(const std::wstring& text) {
    return EncodeIniText(text, TIniEncoding::Ansi);
}

// Ostrel's histories and a section of the user's own.
const std::wstring KHistories = L"[Mine]\r\nnote=私のメモ — café ①\r\n"
                                L"[File]\r\n0='C:\\ツール\\エディタ.exe'\r\n"
                                L"[Parameters]\r\n0='-a'\r\n1='-b 長い引数'\r\n";

std::string Utf16File(const std::wstring& text) {
    return EncodeIniText(text, TIniEncoding::Utf16);
}

// Returns true on the first *.tmp entry that is not a folder; folders are skipped because one case
// puts a folder at the temporary file's name on purpose, and that folder must not count as left
// over.
bool TemporaryFilesLeft(const TTempDir& dir) {
    WIN32_FIND_DATAW found;
    TFindHandle find(::FindFirstFileW((dir / L"*.tmp").c_str(), &found));
    if (find) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                return true;
        } while (::FindNextFileW(find.Get(), &found));
    }
    return false;
}

} // namespace

TEST(IniReplace, AWriteThatCannotFinishLeavesTheFileAsItWasAndSaysSo) {
    const std::string bytes = Utf16File(KHistories);
    const std::string other = Utf16File(L"[Parameters]\r\n0='another program'\r\n");
    // Set inside one case's Prepare lambda, which captures it by reference, and closed after that
    // case so later checks can open the file.
    HANDLE locked = INVALID_HANDLE_VALUE;
    struct {
        const char* Name;
        std::string Before;
        // Before the read; then between the read and the write.
        std::function<void(const TTempDir&, const std::wstring&)> Prepare;
        std::function<void(const std::wstring&)> Meanwhile;
        std::optional<std::string> After; // the file afterwards; nullopt: no file
        const wchar_t* Reason;            // in the message; nullptr: the system's text
    } const cases[] = {
        {"the folder cannot take the temporary file", bytes,
         [](const TTempDir& dir, const std::wstring&) {
             // The folder takes the name built from the settings file's name, ".", the process id
             // and ".tmp"; the case expects the write to fail and the file to stay as it was while
             // that name is taken.
             dir.MakeDir(L"Ostrel.ini." + std::to_wstring(::GetCurrentProcessId()) + L".tmp");
         },
         nullptr, bytes, nullptr},
        {"a read-only file", bytes,
         [](const TTempDir&, const std::wstring& name) {
             ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         nullptr, bytes, L"読み取り専用"},
        {"a file another program holds without sharing", bytes,
         [&](const TTempDir&, const std::wstring& name) {
             // Share mode 0 means no other open of the file, for reading or writing, succeeds
             // until this handle is closed.
             locked =
                 ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         nullptr, bytes, nullptr},
        {"a file that vanishes between read and write", bytes, nullptr,
         [](const std::wstring& name) { ::DeleteFileW(name.c_str()); }, std::nullopt, nullptr},
        {"a file another program changes between read and write", bytes, nullptr,
         [&](const std::wstring& name) {
             // TRUNCATE_EXISTING empties the file and the other program's bytes replace it after
             // the read; the case expects those bytes to survive and the message to mention
             // another program.
             TFileHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                            TRUNCATE_EXISTING, 0, nullptr));
             DWORD written = 0;
             ::WriteFile(file.Get(), other.data(), static_cast<DWORD>(other.size()), &written,
                         nullptr);
         },
         other, L"ほかのプログラム"},
        {"bytes that are no text in UTF-8 or the code page",
         "[Parameters]\r\n0='\x81 x'\r\n[Mine]\r\nnote=\xE7\xA7\x81\r\n", nullptr, nullptr,
         "[Parameters]\r\n0='\x81 x'\r\n[Mine]\r\nnote=\xE7\xA7\x81\r\n", L"UTF-8"},
    };
    // Each case gets its own folder, so a leftover folder, attribute or handle from one case
    // cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::wstring name = dir.WriteFile(L"Ostrel.ini", c.Before);
        if (c.Prepare)
            c.Prepare(dir, name);
        // Built after Prepare, so the object's first read already sees the read-only flag, the
        // lock or the blocking folder.
        TAppIniFile ini(name);
        try {
            // As Ostrel saves its histories: a section erased and written again.
            TIniFile::TUpdate update(ini);
            // Runs after the update has begun and the file has been read, so the change lands
            // between the read and the commit.
            if (c.Meanwhile)
                c.Meanwhile(name);
            ini.DeleteSection(L"Parameters");
            ini.WriteQuotedString(L"Parameters", L"0", L"new");
            // The error is expected from Commit; reaching the next line means the write went
            // through where it should have failed.
            update.Commit();
            ADD_FAILURE() << "no error raised";
        } catch (const EVesmoError& e) {
            const std::wstring& message = e.Message();
            // The message must start with the file's name and the fixed line saying it cannot be
            // written, and end with the line saying the file was not changed.
            EXPECT_TRUE(message.starts_with(name + L" に書き込めません\r\n"))
                << testing::PrintToString(message);
            EXPECT_TRUE(message.ends_with(L"\r\nファイルは変更していません。"))
                << testing::PrintToString(message);
            if (c.Reason) {
                EXPECT_NE(message.find(c.Reason), std::wstring::npos)
                    << testing::PrintToString(message);
            }
        }
        // std::exchange resets locked, so the next case neither closes the handle again nor sees a
        // stale one.
        if (locked != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(locked, INVALID_HANDLE_VALUE));
        ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The case where the file vanishes expects no file afterwards; the write must not create
        // it again.
        EXPECT_EQ(FileExists(name), c.After.has_value());
        if (c.After) {
            EXPECT_TRUE(ReadFileBytes(name) == *c.After) << "the file changed";
        }
        EXPECT_FALSE(TemporaryFilesLeft(dir));
        // After a failed commit the object must not hand back the dropped value from memory.
        EXPECT_NE(ini.ReadString(L"Parameters", L"0", L"<none>"), L"new")
            << "a dropped write is not read back";
    }
}

TEST(IniReplace, FilesWithoutAMarkReadAsWrittenAndKeepEveryValueThroughAWrite) {
    // Halfwidth katakana whose code page bytes are valid UTF-8 too ("éè").
    const std::wstring both = L"[Mine]\r\nnote=ﾃｩﾃｨ\r\n[File]\r\n0=C:\\x\r\n";
    const std::wstring japanese =
        L"[Mine]\r\nnote=私のメモ\r\n[File]\r\n0=C:\\ツール\\エディタ.exe\r\n";
    struct {
        const char* Name;
        std::string Bytes;
        std::wstring Text; // what the user wrote
        bool StaysAnsi;    // else the write makes it UTF-16
    } const cases[] = {
        {"UTF-8 Japanese", Utf8(japanese), japanese, false},
        {"UTF-8 with symbols", Utf8(KHistories), KHistories, false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Utf8(KHistories), KHistories, false},
        {"code page 932 Japanese", Ansi(japanese), japanese, true},
        {"valid in both: an earlier version's file", Ansi(both), both, true},
    };
    // Stops the test if the premise fails, since the last case means something only if its code
    // page bytes also read as UTF-8.
    ASSERT_TRUE(Ansi(both).find("\xC3\xA9") != std::string::npos) << "the bytes of é in UTF-8";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        TAppIniFile ini(dir.WriteFile(L"Settings.ini", c.Bytes));
        // The expected values come from the plain text parser run on what the user wrote, so a
        // file read in the wrong encoding gives values that differ.
        const TIniText expected(c.Text);
        EXPECT_EQ(ini.ReadString(L"Mine", L"note", L""), expected.Value(L"Mine", L"note"));
        EXPECT_EQ(ini.ReadString(L"File", L"0", L""), expected.Value(L"File", L"0"));

        // A new section is added, so every existing line must come through the rewrite untouched.
        ini.WriteString(L"LastTarget", L"Folder", L"C:\\新しい");
        const std::string after = ReadFileBytes(ini.FileName());
        // Code page files stay without a mark; UTF-8 files, with or without a mark, are written
        // back as UTF-16 LE with FF FE.
        EXPECT_EQ(after.starts_with("\xFF\xFE"), !c.StaysAnsi);
        // Decoding the new bytes must give the user's text exactly, with the new section only
        // appended at the end.
        EXPECT_EQ(DecodeIniBytes(after).Text, c.Text + L"[LastTarget]\r\nFolder=C:\\新しい\r\n")
            << "every other line as it was";
        EXPECT_EQ(ini.ReadString(L"Mine", L"note", L""), expected.Value(L"Mine", L"note"));
    }
}

TEST(IniReplace, AWriteKeepsTheFilesAttributesAndAnUpdateWritesOnceOrNotAtAll) {
    TTempDir dir;
    const std::string bytes = Utf16File(KHistories);
    const std::wstring name = dir.WriteFile(L"Ostrel.ini", bytes);
    // Hidden and system attributes are set so the rewrite can be checked to keep them.
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), hidden));
    TAppIniFile ini(name);
    {
        // The update goes out of scope without Commit, which drops everything written inside it.
        TIniFile::TUpdate update(ini);
        ini.DeleteSection(L"Parameters");
        ini.WriteQuotedString(L"Parameters", L"0", L"new");
        // Reads inside an update already see the pending changes, although the file is not written
        // yet.
        EXPECT_EQ(ini.ReadSectionValues(L"Parameters"), std::vector<std::wstring>{L"0=new"});
        EXPECT_TRUE(ReadFileBytes(name) == bytes) << "nothing written before the commit";
        // Dropped: an error on the way.
    }
    EXPECT_TRUE(ReadFileBytes(name) == bytes);
    {
        TIniFile::TUpdate update(ini);
        ini.DeleteSection(L"Parameters");
        ini.WriteQuotedString(L"Parameters", L"0", L"new");
        // Written quoted, so the leading and trailing blanks survive the read that follows.
        ini.WriteQuotedString(L"Parameters", L"1", L" kept blanks ");
        update.Commit();
    }
    EXPECT_EQ(ini.ReadSectionValues(L"Parameters"),
              (std::vector<std::wstring>{L"0=new", L"1= kept blanks "}));
    EXPECT_EQ(ini.ReadString(L"Mine", L"note", L""), L"私のメモ — café ①");
    // The rewrite keeps both attributes; the flags are cleared afterwards so the folder can be
    // removed.
    EXPECT_EQ(::GetFileAttributesW(name.c_str()) & hidden, hidden);
    EXPECT_FALSE(TemporaryFilesLeft(dir));
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Another program's change, of the same size, reaches the next read of the same object.
    std::wstring changed = DecodeIniBytes(ReadFileBytes(name)).Text;
    // 'new' becomes 'NEW', five characters for five, so the file's size stays the same and only
    // its contents show the change.
    changed.replace(changed.find(L"'new'"), 5, L"'NEW'");
    dir.WriteFile(L"Ostrel.ini", Utf16File(changed));
    EXPECT_EQ(ini.ReadString(L"Parameters", L"0", L""), L"NEW");
}
