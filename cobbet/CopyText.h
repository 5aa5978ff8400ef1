// The texts Cobbet puts on the clipboard, built from a list of paths.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The text unchanged when it has no blank (U+0020), else in double quotes with every double
// quote inside doubled.
std::wstring QuoteIfBlank(const std::wstring& text);
// The part after the last backslash or drive colon ("C:\" gives "").
std::wstring ExtractName(const std::wstring& path);
// Without its extension: cut at the last "." when no backslash or colon follows it.
std::wstring RemoveExtension(const std::wstring& path);
// The short (8.3) form of a path; empty when the system cannot give one.
std::wstring ShortPathOf(const std::wstring& path);

enum TSeparator { spSemicolon = 0, spLineBreak = 1, spBlank = 2 };

struct TNameOptions {
    bool ShortName = false;
    bool NameOnly = false;
    bool ExcludeExt = false;
    TSeparator Separator = spSemicolon;
};

// The names of the sources, transformed in the order short form, name only, no extension,
// joined by the separator (only the blank separator quotes; semicolon and blank are not left
// at the end, the line break is).
std::wstring BuildNamesText(const std::vector<std::wstring>& sources, const TNameOptions& options);

enum TInsertName { inNone = 0, inHead = 1, inTail = 2, inBoth = 3, inYab = 4 };

// The lines of a text file, read in the encoding detected for it. The file is opened with no
// sharing; throws EVesmoError (the open error text with the path and the system's reason)
// when it cannot be opened.
std::vector<std::wstring> ReadFileLines(const std::wstring& path);

// The lines of all files in order, each framed by name lines as `insert` asks, each line
// followed by CR LF. `readLines` reads one file (ReadFileLines in the program).
std::wstring BuildContentsText(
    const std::vector<std::wstring>& sources, TInsertName insert,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& readLines = ReadFileLines);
