// The text of a settings (ini) file: its bytes decoded whatever encoding the user saved them in,
// read as the profile functions read it, edited line by line and encoded again. No files here.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TIniEncoding {
    Ansi,  // the system code page, as earlier versions and the profile functions write it
    Utf8,  // Notepad's default: UTF-8, with or without a byte-order mark
    Utf16, // UTF-16 LE with its byte-order mark (big-endian files are read, never written)
};

struct TIniDecoded {
    std::wstring Text;
    TIniEncoding Encoding = TIniEncoding::Ansi;
    // False when the bytes are no exact text in any encoding: the text is then what the profile
    // functions would read (the code page's best guess), and writing it back would lose bytes.
    bool Exact = true;
};

// A file without a byte-order mark is UTF-8 when its bytes are valid UTF-8 with at least one
// multi-byte sequence, unless they are as valid in the code page and come back from it
// unchanged (an earlier version's file); else it is in the code page.
TIniDecoded DecodeIniBytes(std::string_view bytes, UINT codePage = CP_ACP);
// Ansi in the code page (only for a text FitsCodePage holds), else UTF-16 LE with its mark.
std::string EncodeIniText(std::wstring_view text, TIniEncoding encoding, UINT codePage = CP_ACP);
// Whether the code page holds the text exactly (a round trip gives it back).
bool FitsCodePage(std::wstring_view text, UINT codePage = CP_ACP);

// Sections in square brackets and key=value lines, read as the profile functions read them:
// names compared without regard to case and trimmed of blanks, values trimmed of blanks and of
// one pair of enclosing quotes (apostrophes or double quotes), the first of equal names counts.
// Edits touch only the lines they change; every other line, comments and blank lines included,
// stays as it was.
class TIniText {
  public:
    TIniText() = default;
    explicit TIniText(std::wstring text);

    const std::wstring& Text() const { return FText; }

    std::optional<std::wstring> Value(std::wstring_view section, std::wstring_view key) const;
    // Section names in file order, each once.
    std::vector<std::wstring> Sections() const;
    std::vector<std::wstring> Keys(std::wstring_view section) const;
    // The section's key=value lines in file order, each value as Value gives it.
    std::vector<std::wstring> Lines(std::wstring_view section) const;

    // Replaces the key's value where it stands, or adds the key at the end of its section (a
    // missing section at the end of the text).
    void Write(std::wstring_view section, std::wstring_view key, std::wstring_view value);
    // Every section of that name goes, with all its lines.
    void EraseSection(std::wstring_view section);
    // Every line of the key in its section goes.
    void DeleteKey(std::wstring_view section, std::wstring_view key);

  private:
    enum class TKind { Blank, Header, Entry, Other };
    struct TLine {
        size_t Begin = 0, End = 0, Next = 0; // the content, and where the next line starts
        TKind Kind = TKind::Other;
        // Offsets in the text: a header's section name, an entry's key and value (each
        // trimmed, the value with its quotes).
        size_t NameBegin = 0, NameEnd = 0, ValueBegin = 0, ValueEnd = 0;
    };

    std::wstring_view Name(const TLine& line) const;
    std::wstring_view ValueOf(const TLine& line) const;

    void Parse();
    void Replace(size_t begin, size_t end, std::wstring_view text);
    // The first section of that name: its header's line and the end of its lines (the next
    // header's line, or the line count); Header is npos when there is none.
    struct TRange {
        size_t Header, End;
    };
    TRange FindSection(std::wstring_view section) const;
    // The first entry of the key in the section's lines; npos when there is none.
    size_t FindEntry(TRange range, std::wstring_view key) const;

    std::wstring FText;
    std::vector<TLine> FLines;
};
