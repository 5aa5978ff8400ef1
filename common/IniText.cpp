/*
 * Converts ini-file bytes to text and back, and edits that text line by line. TIniText keeps the
 * text plus an index of lines made of offsets into it; Parse rebuilds the index after every
 * change, so offsets never outlive an edit. Reads go FindSection, then FindEntry within the range
 * it gives, comparing names ordinally without regard to case. Writes splice the text and reparse,
 * keeping every untouched line as it was.
 */
#include "IniText.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr size_t npos = std::wstring::npos;

// Converts the whole of 'bytes'; false when the code page holds no character for some of them
// (with 'exact'), or the conversion fails.
bool ToWide(std::string_view bytes, UINT codePage, bool exact, std::wstring& text) {
    // Two passes: the first call asks for the length, the second converts. Empty input is a
    // success with empty text; a zero or negative length means failure, or with 'exact' an invalid
    // byte.
    text.clear();
    if (bytes.empty())
        return true;
    const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(bytes.size());
    const int chars = ::MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (chars <= 0)
        return false;
    text.resize(static_cast<size_t>(chars));
    return ::MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), chars) ==
           chars;
}

std::string ToBytes(std::wstring_view text, UINT codePage) {
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // Unmappable characters become the code page's default character; a failed size query (0)
    // gives an empty string.
    std::string out(static_cast<size_t>(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring Utf16(std::string_view bytes, bool bigEndian) {
    // An odd trailing byte is dropped by the halving. The little-endian copy relies on wchar_t
    // being a two-byte unit on Windows; for big-endian, the bytes 00 41 become L'A'.
    std::wstring text(bytes.size() / 2, L'\0');
    if (!bigEndian) {
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
        return text;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<wchar_t>((first << 8) | second);
    }
    return text;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::wstring_view Trim(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L" \t\r");
    if (first == npos)
        return text.substr(0, 0); // still pointing into the text
    return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A value between a pair of apostrophes or double quotes comes back without them.
std::wstring_view Unquoted(std::wstring_view value) {
    // "'a b'" gives "a b"; "'x\"" and a lone "'" stay as they are, since the two ends must match.
    if (value.size() >= 2 && (value.front() == L'\'' || value.front() == L'"') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

TIniDecoded DecodeIniBytes(std::string_view bytes, UINT codePage) {
    // A UTF-16 mark is checked first; an odd byte count decodes but is marked inexact, since its
    // last byte is lost.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        const bool bigEndian = bytes[0] == '\xFE';
        return {Utf16(bytes.substr(2), bigEndian), TIniEncoding::Utf16, bytes.size() % 2 == 0};
    }
    TIniDecoded decoded;
    // After a UTF-8 mark the three mark bytes are skipped; a strict conversion is tried before a
    // lenient one.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        decoded.Encoding = TIniEncoding::Utf8;
        decoded.Exact = ToWide(bytes.substr(3), CP_UTF8, true, decoded.Text) ||
                        ToWide(bytes.substr(3), CP_UTF8, false, decoded.Text);
        return decoded;
    }
    // Pure ASCII bytes are widened one to one, with no conversion call.
    if (IsAscii(bytes)) {
        decoded.Text.assign(bytes.begin(), bytes.end());
        return decoded;
    }
    // An earlier version's file first: bytes the code page reads and writes back unchanged.
    if (ToWide(bytes, codePage, true, decoded.Text) && ToBytes(decoded.Text, codePage) == bytes)
        return decoded;
    // Strict UTF-8 is tried only after the ANSI round trip fails, so bytes valid in both are taken
    // as ANSI.
    if (ToWide(bytes, CP_UTF8, true, decoded.Text)) {
        decoded.Encoding = TIniEncoding::Utf8;
        return decoded;
    }
    // Neither: read as the profile functions read it, never written back.
    decoded.Exact = false;
    ToWide(bytes, codePage, false, decoded.Text);
    return decoded;
}

std::string EncodeIniText(std::wstring_view text, TIniEncoding encoding, UINT codePage) {
    switch (encoding) {
    case TIniEncoding::Ansi:
        return ToBytes(text, codePage);
    case TIniEncoding::Utf8:
        return ToBytes(text, CP_UTF8);
    case TIniEncoding::Utf16:
        break;
    }
    // UTF-16 output gets the FF FE mark, then each unit low byte first: L'A' becomes 41 00. Ansi
    // and Utf8 output carry no mark.
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// Converting to bytes substitutes unmappable characters, so the text comes back different and the
// check fails; pure ASCII skips the round trip.
bool FitsCodePage(std::wstring_view text, UINT codePage) {
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; }))
        return true;
    std::wstring back;
    return ToWide(ToBytes(text, codePage), codePage, false, back) && back == text;
}

TIniText::TIniText(std::wstring text) : FText(std::move(text)) {
    Parse();
}

// Splits on LF. Each line keeps Begin, End (before any CR) and Next (after the LF); a last line
// without a break has Next == End == size. An empty text has no lines, and a text ending in LF
// gets no empty last line.
void TIniText::Parse() {
    FLines.clear();
    FLines.reserve(static_cast<size_t>(std::count(FText.begin(), FText.end(), L'\n')) + 1);
    const std::wstring_view text = FText;
    for (size_t begin = 0; begin < text.size();) {
        const size_t newline = text.find(L'\n', begin);
        TLine line;
        line.Begin = begin;
        line.End = newline == npos ? text.size() : newline;
        line.Next = newline == npos ? text.size() : newline + 1;
        if (newline != npos && line.End > begin && text[line.End - 1] == L'\r')
            --line.End; // the line break is CR LF
        const std::wstring_view content = Trim(text.substr(begin, line.End - begin));
        // The last ']' closes a header: "[a]b]" names "a]b", and a lone "[" with no ']' is no
        // header.
        const size_t close = content.rfind(L']');
        const size_t equals = content.find(L'=');
        // Each part is a view into 'text', so its distance from text.data() is its offset in
        // FText.
        auto offsets = [&](std::wstring_view part, size_t& partBegin, size_t& partEnd) {
            partBegin = static_cast<size_t>(part.data() - text.data());
            partEnd = partBegin + part.size();
        };
        if (content.empty()) {
            line.Kind = TKind::Blank;
        } else if (content.front() == L'[' && close != npos) {
            line.Kind = TKind::Header;
            offsets(Trim(content.substr(1, close - 1)), line.NameBegin, line.NameEnd);
        } else if (content.front() != L';' && equals != npos) {
            line.Kind = TKind::Entry;
            offsets(Trim(content.substr(0, equals)), line.NameBegin, line.NameEnd);
            offsets(Trim(content.substr(equals + 1)), line.ValueBegin, line.ValueEnd);
        }
        FLines.push_back(line);
        begin = line.Next;
    }
}

std::wstring_view TIniText::Name(const TLine& line) const {
    return std::wstring_view(FText).substr(line.NameBegin, line.NameEnd - line.NameBegin);
}

std::wstring_view TIniText::ValueOf(const TLine& line) const {
    return std::wstring_view(FText).substr(line.ValueBegin, line.ValueEnd - line.ValueBegin);
}

// The first matching header wins; the range ends at the next header of any name, or at the last
// line. A later section of the same name is seen by no lookup here.
TIniText::TRange TIniText::FindSection(std::wstring_view section) const {
    section = Trim(section);
    TRange range{npos, FLines.size()};
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind != TKind::Header)
            continue;
        if (range.Header != npos) {
            range.End = i;
            break;
        }
        if (SameName(Name(FLines[i]), section))
            range.Header = i;
    }
    return range;
}

// A missing section gives npos; among repeated keys the first one wins.
size_t TIniText::FindEntry(TRange range, std::wstring_view key) const {
    key = Trim(key);
    if (range.Header == npos)
        return npos;
    for (size_t i = range.Header + 1; i < range.End; ++i)
        if (FLines[i].Kind == TKind::Entry && SameName(Name(FLines[i]), key))
            return i;
    return npos;
}

std::optional<std::wstring> TIniText::Value(std::wstring_view section,
                                            std::wstring_view key) const {
    const size_t entry = FindEntry(FindSection(section), key);
    if (entry == npos)
        return std::nullopt;
    return std::wstring(Unquoted(ValueOf(FLines[entry])));
}

std::vector<std::wstring> TIniText::Sections() const {
    std::vector<std::wstring> sections;
    std::set<std::wstring> seen; // upper case: names are compared without regard to case
    for (const TLine& line : FLines) {
        if (line.Kind != TKind::Header || Name(line).empty())
            continue;
        std::wstring upper(Name(line));
        ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
        // The first spelling of a name is the one listed.
        if (seen.insert(std::move(upper)).second)
            sections.emplace_back(Name(line));
    }
    return sections;
}

// An entry with nothing before '=' is listed with an empty name.
std::vector<std::wstring> TIniText::Keys(std::wstring_view section) const {
    std::vector<std::wstring> keys;
    const TRange range = FindSection(section);
    if (range.Header != npos)
        for (size_t i = range.Header + 1; i < range.End; ++i)
            if (FLines[i].Kind == TKind::Entry)
                keys.emplace_back(Name(FLines[i]));
    return keys;
}

std::vector<std::wstring> TIniText::Lines(std::wstring_view section) const {
    std::vector<std::wstring> lines;
    const TRange range = FindSection(section);
    if (range.Header == npos)
        return lines;
    for (size_t i = range.Header + 1; i < range.End; ++i) {
        const TLine& line = FLines[i];
        if (line.Kind != TKind::Entry)
            continue;
        const std::wstring_view value = Unquoted(ValueOf(line));
        std::wstring& out = lines.emplace_back();
        out.reserve(Name(line).size() + 1 + value.size());
        out.append(Name(line)).append(1, L'=').append(value);
    }
    return lines;
}

// Reparsing rebuilds FLines, so any TLine reference taken before a Replace is no longer valid
// after it.
void TIniText::Replace(size_t begin, size_t end, std::wstring_view text) {
    FText.replace(begin, end - begin, text);
    Parse();
}

void TIniText::Write(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    // New lines end as the file's first line does.
    const size_t firstBreak = FText.find(L'\n');
    // A text whose first break is a bare LF gets LF; CR LF otherwise, also when the text holds no
    // break yet. "a\nb" gives "\n".
    const std::wstring_view lineBreak =
        firstBreak != npos && (firstBreak == 0 || FText[firstBreak - 1] != L'\r') ? L"\n" : L"\r\n";
    const TRange range = FindSection(section);
    // A missing section goes at the end, after a break when the text does not end in one; the
    // value is written as given, not quoted.
    if (range.Header == npos) {
        std::wstring added;
        if (!FText.empty() && FText.back() != L'\n')
            added += lineBreak;
        added.append(L"[").append(Trim(section)).append(L"]").append(lineBreak);
        added.append(Trim(key)).append(L"=").append(value).append(lineBreak);
        Replace(FText.size(), FText.size(), added);
        return;
    }
    const size_t entry = FindEntry(range, key);
    if (entry != npos) {
        // The key keeps the spelling the file gives it.
        const TLine& line = FLines[entry];
        // Begin..End keeps the line break but drops spacing and the old value: "Key = 1" becomes
        // "Key=2".
        Replace(line.Begin, line.End, std::wstring(Name(line)) + L"=" + std::wstring(value));
        return;
    }
    // After the section's last line that is not blank, so blank lines still part sections.
    size_t last = range.Header;
    for (size_t i = range.Header + 1; i < range.End; ++i)
        if (FLines[i].Kind != TKind::Blank)
            last = i;
    // Next == End only on a last line without a break; the break then goes before the new entry.
    const TLine& after = FLines[last];
    std::wstring added = std::wstring(Trim(key)) + L"=" + std::wstring(value);
    if (after.Next == after.End) // the last line of a text that ends without a line break
        Replace(after.End, after.End, std::wstring(lineBreak) + added);
    else
        Replace(after.Next, after.Next, added + std::wstring(lineBreak));
}

// Drops every section of that name, repeats included, from its header up to the next header; lines
// before the first header stay. Nothing is reparsed when no section matched.
void TIniText::EraseSection(std::wstring_view section) {
    section = Trim(section);
    std::wstring kept;
    bool erasing = false, erased = false;
    for (const TLine& line : FLines) {
        if (line.Kind == TKind::Header)
            erasing = SameName(Name(line), section);
        if (erasing)
            erased = true;
        else
            kept.append(FText, line.Begin, line.Next - line.Begin);
    }
    if (erased) {
        FText = std::move(kept);
        Parse();
    }
}

void TIniText::DeleteKey(std::wstring_view section, std::wstring_view key) {
    const TRange range = FindSection(section);
    size_t entry = FindEntry(range, key);
    if (entry == npos)
        return;
    // The text up to the first match is kept as is; each later line is kept unless it is an entry
    // of that key inside the range, so repeated keys go too. A deleted line takes its break with
    // it.
    std::wstring kept(FText, 0, FLines[entry].Begin);
    for (size_t i = entry; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        const bool deleted =
            i < range.End && line.Kind == TKind::Entry && SameName(Name(line), Trim(key));
        if (!deleted)
            kept.append(FText, line.Begin, line.Next - line.Begin);
    }
    FText = std::move(kept);
    Parse();
}
