/*
 * Tests the text Cobbet builds for the clipboard: quoting of names with blanks, splitting a path
 * into name and extension, the names text for each separator and option, and the contents text for
 * each insert mode. The contents test reads files from an in-memory map, so no disk access is
 * needed.
 */
#include "CopyText.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(CopyText, QuoteIfBlank) {
    EXPECT_EQ(QuoteIfBlank(L"plain.txt"), L"plain.txt");
    EXPECT_EQ(QuoteIfBlank(L"x y.txt"), L"\"x y.txt\"");
    // Inner quotes are doubled only once the name needs quoting for its blank.
    EXPECT_EQ(QuoteIfBlank(L"a \"b\""), L"\"a \"\"b\"\"\"");
    EXPECT_EQ(QuoteIfBlank(L"no\"blank"), L"no\"blank");
    // The ideographic space U+3000 is not a blank, so the name is left unquoted.
    EXPECT_EQ(QuoteIfBlank(L"全角\x3000空白"), L"全角\x3000空白");
}

TEST(CopyText, NameAndExtensionParts) {
    const struct {
        std::wstring Path, Name, NoExt;
    } cases[] = {
        {L"C:\\A\\x y.txt", L"x y.txt", L"C:\\A\\x y"},
        {L"C:\\", L"", L"C:\\"},
        {L"C:name.md", L"name.md", L"C:name"},
        {L"C:\\a.b\\file", L"file", L"C:\\a.b\\file"},
        {L"C:\\dir\\.gitignore", L".gitignore", L"C:\\dir\\"},
        {L"C:\\dir\\archive.tar.gz", L"archive.tar.gz", L"C:\\dir\\archive.tar"},
        {L"\\\\server\\share\\f.txt", L"f.txt", L"\\\\server\\share\\f"},
    };
    // The extension is cut only at a dot inside the name. "C:\a.b\file" is unchanged, and
    // ".gitignore" loses its whole name.
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractName(c.Path), c.Name) << c.Path;
        EXPECT_EQ(RemoveExtension(c.Path), c.NoExt) << c.Path;
    }
    EXPECT_EQ(RemoveExtension(ExtractName(L"C:\\dir\\.gitignore")), L"");
}

TEST(CopyText, NamesTextForEachSeparatorAndOption) {
    const std::vector<std::wstring> sources{L"C:\\A\\x y.txt", L"C:\\B\\z.md"};
    const struct {
        TNameOptions Options;
        std::wstring Text;
    } cases[] = {
        {{}, L"C:\\A\\x y.txt;C:\\B\\z.md"},
        {{.Separator = spBlank}, L"\"C:\\A\\x y.txt\" C:\\B\\z.md"},
        {{.Separator = spLineBreak}, L"C:\\A\\x y.txt\r\nC:\\B\\z.md\r\n"},
        {{.NameOnly = true, .ExcludeExt = true}, L"x y;z"},
        {{.NameOnly = true}, L"x y.txt;z.md"},
        {{.ExcludeExt = true, .Separator = spBlank}, L"\"C:\\A\\x y\" C:\\B\\z"},
        {{.NameOnly = true, .Separator = spLineBreak}, L"x y.txt\r\nz.md\r\n"},
    };
    // The default separator is a semicolon with no quoting. spBlank quotes names that contain a
    // blank, and spLineBreak ends every name, the last one too, with CR LF.
    for (const auto& c : cases)
        EXPECT_EQ(BuildNamesText(sources, c.Options), c.Text);
    // A root has an empty name part, so the text is empty; a source list with no entries gives
    // empty text too.
    EXPECT_EQ(BuildNamesText({L"C:\\"}, {.NameOnly = true}), L"");
    EXPECT_EQ(BuildNamesText({}, {.Separator = spBlank}), L"");
    // A short form the system cannot give is an empty name.
    EXPECT_EQ(BuildNamesText({L"C:\\no such folder\\x.txt", L"C:\\B\\z.md"},
                             {.ShortName = true, .NameOnly = true}),
              L";" + ExtractName(ShortPathOf(L"C:\\B\\z.md")));
}

TEST(CopyText, ContentsTextForEachInsertMode) {
    std::map<std::wstring, std::vector<std::wstring>> files{
        {L"C:\\d\\my notes.txt", {L"one", L"two"}}, {L"C:\\d\\e.txt", {}}};
    auto read = [&](const std::wstring& path) { return files.at(path); };
    const std::vector<std::wstring> sources{L"C:\\d\\my notes.txt", L"C:\\d\\e.txt"};
    const std::pair<TInsertName, std::wstring> cases[] = {
        {inNone, L"one\r\ntwo\r\n"},
        {inHead, L"my notes.txt\r\none\r\ntwo\r\ne.txt\r\n"},
        {inTail, L"one\r\ntwo\r\nmy notes.txt\r\ne.txt\r\n"},
        {inBoth, L"my notes.txt\r\none\r\ntwo\r\nmy notes.txt\r\ne.txt\r\ne.txt\r\n"},
        {inYab, L"-^ \"my notes.txt\"\r\none\r\ntwo\r\n-$ \"my notes.txt\"\r\n-^ e.txt\r\n-$ "
                L"e.txt\r\n"},
    };
    // An empty file adds no lines but still gets its name lines. inYab wraps each file in "-^" and
    // "-$" lines carrying the name, quoted when it holds a blank.
    for (const auto& [insert, text] : cases)
        EXPECT_EQ(BuildContentsText(sources, insert, read), text) << insert;
}

} // namespace
