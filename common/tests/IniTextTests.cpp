// Settings text without files: which encoding a file's bytes are read in, and edits that change
// their own lines only.
#include "IniText.h"

#include <gtest/gtest.h>

namespace {

// Encodes text as UTF-8 without a mark.
std::string Utf8(const std::wstring& text) {
    return EncodeIniText(text, TIniEncoding::Utf8);
}

// Encodes text in code page 932, passed explicitly.
std::string Cp932(const std::wstring& text) {
    return EncodeIniText(text, TIniEncoding::Ansi, 932);
}

} // namespace

TEST(IniDecode, FilesWithoutAMarkAreReadInTheEncodingTheyWereSavedIn) {
    const std::wstring japanese =
        L"[Mine]\r\nnote=私のメモ\r\n[File]\r\n0=C:\\ツール\\エディタ.exe\r\n";
    const std::wstring symbols = L"[Mine]\r\nnote=私のメモ — café ①\r\n";
    // Halfwidth katakana whose code page bytes happen to be UTF-8 too ("ﾃｩ" is C3 A9, "é").
    const std::wstring both = L"[Mine]\r\nnote=ﾃｩ\r\n";
    ASSERT_EQ(Cp932(both), "[Mine]\r\nnote=\xC3\xA9\r\n");
    // "私", then a byte that starts no character in either.
    const std::string neither = "[Mine]\r\nnote=\xE7\xA7\x81 \x81 x\r\n[File]\r\n0=C:\\x\r\n";
    // Exact marks a decode that lost nothing, so its text can be written back. The UTF-16 BE case
    // is 8 bytes, FE FF then "[A]" at two bytes per character; its length is passed explicitly
    // because the literal holds NUL bytes.
    struct {
        const char* Name;
        std::string Bytes;
        std::wstring Text;
        TIniEncoding Encoding;
        bool Exact;
    } const cases[] = {
        {"UTF-8 Japanese", Utf8(japanese), japanese, TIniEncoding::Utf8, true},
        {"UTF-8 with symbols", Utf8(symbols), symbols, TIniEncoding::Utf8, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + Utf8(symbols), symbols, TIniEncoding::Utf8, true},
        {"code page 932 Japanese", Cp932(japanese), japanese, TIniEncoding::Ansi, true},
        {"valid in both: an earlier version's file", Cp932(both), both, TIniEncoding::Ansi, true},
        {"ASCII", "[A]\r\nk=v\r\n", L"[A]\r\nk=v\r\n", TIniEncoding::Ansi, true},
        {"UTF-16 LE", EncodeIniText(symbols, TIniEncoding::Utf16), symbols, TIniEncoding::Utf16,
         true},
        {"UTF-16 BE",
         std::string("\xFE\xFF\x00[\x00"
                     "A\x00]",
                     8),
         L"[A]", TIniEncoding::Utf16, true},
        {"empty", "", L"", TIniEncoding::Ansi, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Code page 932 is the ANSI fallback for files that carry no mark.
        const TIniDecoded decoded = DecodeIniBytes(c.Bytes, 932);
        EXPECT_EQ(decoded.Text, c.Text);
        EXPECT_EQ(decoded.Encoding, c.Encoding);
        EXPECT_EQ(decoded.Exact, c.Exact);
    }
    // Valid in neither: read as the code page reads it, which loses bytes, so it is no text to
    // write back; its readable lines still read.
    const TIniDecoded decoded = DecodeIniBytes(neither, 932);
    EXPECT_FALSE(decoded.Exact);
    // Even a lossy decode keeps the lines that did read, so File's value is still found.
    EXPECT_EQ(TIniText(decoded.Text).Value(L"File", L"0"), L"C:\\x");
    // Five bytes are the mark, one whole character and half of the next; the cut character makes
    // the decode inexact.
    EXPECT_FALSE(DecodeIniBytes(std::string("\xFF\xFE[\x00"
                                            "A",
                                            5),
                                932)
                     .Exact)
        << "UTF-16 cut in a character";
}

// A character fits only if encoding to 932 and decoding again gives it back unchanged; ASCII,
// Japanese and halfwidth katakana fit, while Hangul, emoji and é do not.
TEST(IniDecode, TheCodePageHoldsOnlyWhatComesBackUnchanged) {
    EXPECT_TRUE(FitsCodePage(L"C:\\データ ﾃｽﾄ", 932));
    EXPECT_FALSE(FitsCodePage(L"C:\\café", 932)) << "é would come back as e";
    EXPECT_FALSE(FitsCodePage(L"한글", 932));
    EXPECT_FALSE(FitsCodePage(L"😀", 932));
    EXPECT_TRUE(FitsCodePage(L"plain", 932));
}

TEST(IniText, ReadsAsTheProfileFunctionsDo) {
    const TIniText text(L"; a comment=not a key\r\n"
                        L"orphan=before any section\r\n"
                        L"[ File ]\r\n"
                        L"  0 = 'C:\\a b'  \r\n"
                        L"1=\"dq\"\r\n"
                        L"2='\r\n"
                        L"bare word\r\n"
                        L"KEY=first\r\n"
                        L"key=second\r\n"
                        L"\r\n"
                        L"[file]\r\n"
                        L"3=in a second section of the same name\r\n"
                        L"[Empty]\n"
                        L"[Last]\n"
                        L"tail=no line break");
    // Section and key names match without regard to case; the blanks around the key and the value
    // are trimmed, and a matching pair of quotes is stripped.
    EXPECT_EQ(text.Value(L"file", L"0"), L"C:\\a b");
    EXPECT_EQ(text.Value(L"File", L"1"), L"dq");
    EXPECT_EQ(text.Value(L"File", L"2"), L"'") << "one quote is no pair";
    // Of two keys that differ only in case, the first one counts.
    EXPECT_EQ(text.Value(L"File", L"key"), L"first");
    EXPECT_EQ(text.Value(L"File", L"3"), std::nullopt) << "the first section of a name counts";
    // A line without "=" is no key, and a key above the first section is reached by no section
    // name, not even the empty one.
    EXPECT_EQ(text.Value(L"File", L"bare word"), std::nullopt);
    EXPECT_EQ(text.Value(L"", L"orphan"), std::nullopt);
    // The last line is read even without a line break.
    EXPECT_EQ(text.Value(L"Last", L"tail"), L"no line break");
    // Sections lists each name once, trimmed, in the order of its first appearance, so the second
    // [file] adds nothing.
    EXPECT_EQ(text.Sections(), (std::vector<std::wstring>{L"File", L"Empty", L"Last"}));
    // Keys lists every key of the first section, both spellings included, in file order.
    EXPECT_EQ(text.Keys(L"FILE"), (std::vector<std::wstring>{L"0", L"1", L"2", L"KEY", L"key"}));
    // Lines gives "key=value" with the value trimmed and unquoted, the same form as
    // ReadSectionValues.
    EXPECT_EQ(text.Lines(L"File"), (std::vector<std::wstring>{L"0=C:\\a b", L"1=dq", L"2='",
                                                              L"KEY=first", L"key=second"}));
    EXPECT_TRUE(text.Keys(L"Empty").empty());
    EXPECT_TRUE(text.Keys(L"Missing").empty());
}

TEST(IniText, EditsChangeTheirOwnLinesOnly) {
    const std::wstring before = L"; the user's notes\r\n"
                                L"[Mine]\r\n"
                                L"note = 私のメモ  ; kept as typed\r\n"
                                L"\r\n"
                                L"[LastTarget]\r\n"
                                L"folder=C:\\old\r\n"
                                L"\r\n"
                                L"[File]\r\n"
                                L"0='a'\r\n"
                                L"1='b'\r\n";
    struct {
        const char* Name;
        void (*Edit)(TIniText&);
        std::wstring After;
    } const cases[] = {
        {"a value replaced where it stands, the key as the file spells it",
         [](TIniText& t) { t.Write(L"LastTarget", L"Folder", L"C:\\新"); },
         L"; the user's notes\r\n[Mine]\r\nnote = 私のメモ  ; kept as typed\r\n\r\n"
         L"[LastTarget]\r\nfolder=C:\\新\r\n\r\n[File]\r\n0='a'\r\n1='b'\r\n"},
        {"a new key after the section's last line, before its blank line",
         [](TIniText& t) { t.Write(L"Mine", L"other", L"x"); },
         L"; the user's notes\r\n[Mine]\r\nnote = 私のメモ  ; kept as typed\r\nother=x\r\n\r\n"
         L"[LastTarget]\r\nfolder=C:\\old\r\n\r\n[File]\r\n0='a'\r\n1='b'\r\n"},
        {"a new section at the end", [](TIniText& t) { t.Write(L"Directory", L"0", L"'C:\\d'"); },
         before + L"[Directory]\r\n0='C:\\d'\r\n"},
        {"a section erased with its lines, then written anew",
         [](TIniText& t) {
             t.EraseSection(L"file");
             t.Write(L"File", L"0", L"'z'");
         },
         L"; the user's notes\r\n[Mine]\r\nnote = 私のメモ  ; kept as typed\r\n\r\n"
         L"[LastTarget]\r\nfolder=C:\\old\r\n\r\n[File]\r\n0='z'\r\n"},
        {"a key deleted", [](TIniText& t) { t.DeleteKey(L"File", L"0"); },
         L"; the user's notes\r\n[Mine]\r\nnote = 私のメモ  ; kept as typed\r\n\r\n"
         L"[LastTarget]\r\nfolder=C:\\old\r\n\r\n[File]\r\n1='b'\r\n"},
        {"nothing to erase or delete",
         [](TIniText& t) {
             t.EraseSection(L"Absent");
             t.DeleteKey(L"Mine", L"absent");
             t.DeleteKey(L"Absent", L"note");
         },
         before},
    };
    // Each case edits a fresh copy of before, so the cases cannot change one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIniText text(before);
        c.Edit(text);
        EXPECT_EQ(text.Text(), c.After);
        // A ";" after a value is no comment: it stays part of note's value through every edit.
        EXPECT_EQ(text.Value(L"Mine", L"note"), L"私のメモ  ; kept as typed");
    }
}

TEST(IniText, NewLinesFollowTheFilesLineBreaksAndEveryCopyOfANameGoes) {
    TIniText lf(L"[A]\nx=1\n[A]\nx=2\ny=3\n[B]\nz=4");
    // The file ends with no line break, so one is added after z=4 and the new line takes the
    // file's \n style.
    lf.Write(L"B", L"w", L"5");
    lf.Write(L"C", L"v", L"6");
    EXPECT_EQ(lf.Text(), L"[A]\nx=1\n[A]\nx=2\ny=3\n[B]\nz=4\nw=5\n[C]\nv=6\n");
    // Erasing with a lowercase name removes both [A] sections together with all their lines.
    lf.EraseSection(L"a");
    EXPECT_EQ(lf.Text(), L"[B]\nz=4\nw=5\n[C]\nv=6\n");

    TIniText twice(L"[A]\r\nk=1\r\nK=2\r\nj=3\r\n");
    // Deleting k also removes K, since every line whose key matches without regard to case goes.
    twice.DeleteKey(L"A", L"k");
    EXPECT_EQ(twice.Text(), L"[A]\r\nj=3\r\n");
    EXPECT_EQ(twice.Value(L"A", L"k"), std::nullopt);

    TIniText empty;
    // A text with no lines uses \r\n for the lines it adds.
    empty.Write(L"S", L"k", L"v");
    EXPECT_EQ(empty.Text(), L"[S]\r\nk=v\r\n");
}
