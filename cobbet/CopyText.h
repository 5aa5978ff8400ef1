// The texts Cobbet puts on the clipboard, built from a list of paths.
#pragma once

#include "Handles.h"

#include <functional>
#include <string>
#include <string_view>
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

// Opens a source for reading with no sharing (the open fails while any other handle to the
// file is open); empty, with the reason as the last error, when it cannot.
TFileHandle TryOpenSourceFile(const std::wstring& path);
// The same, or EVesmoError with the open error text: the path and the system's reason.
TFileHandle OpenSourceFile(const std::wstring& path);
[[noreturn]] void ThrowOpenError(const std::wstring& path, DWORD error);

// The lines of a text file, read in the encoding detected for it (OpenSourceFile's errors).
std::vector<std::wstring> ReadFileLines(const std::wstring& path);

// Receives a text piece by piece, in order.
class TTextSink {
  public:
    virtual ~TTextSink() = default;
    virtual void Append(std::wstring_view text) = 0;
};

// The contents text piece by piece: for each source in order, its name lines as `insert` asks
// around its text, which `writeFile(index)` gives to the sink (lines each ended by CR LF).
// False when `writeFile` gave false: it was told to stop.
bool WriteContentsText(const std::vector<std::wstring>& sources, TInsertName insert,
                       TTextSink& sink, const std::function<bool(size_t index)>& writeFile);

// The lines of all files in order, each framed by name lines as `insert` asks, each line
// followed by CR LF. `readLines` reads one file.
std::wstring BuildContentsText(
    const std::vector<std::wstring>& sources, TInsertName insert,
    const std::function<std::vector<std::wstring>(const std::wstring&)>& readLines = ReadFileLines);
