/*
 * Turns the selection into the text and byte forms a tool and the file manager receive, and reads
 * a DROPFILES block back into paths. Conversions to and from the ANSI code page call the Windows
 * converters twice, once to measure and once to fill. ToAnsiExactly converts and then converts
 * back to judge whether the ANSI form still stands for the text. ReadDropList checks the header's
 * offset against the locked block's size, and ParseList then keeps every string inside the block.
 */
#include "HandOver.h"

#include "Handles.h"

#include <shlobj.h>

#include <algorithm>

// An empty list gives an empty string, not a lone CR LF; {"a", "b"} gives "a\r\nb\r\n".
std::wstring JoinPathLines(const std::vector<std::wstring>& paths) {
    std::wstring text;
    for (const std::wstring& path : paths) {
        text += path;
        text += L"\r\n";
    }
    return text;
}

std::wstring ExecutablePath(const std::wstring& folder, const std::wstring& toolName) {
    return folder + L"\\" + toolName + L".exe";
}

namespace {

// The first call, with no buffer, returns the byte count; a failure returns 0, which gives an
// empty string rather than a negative size. The length is passed explicitly, so no NUL is written
// and the result holds none.
std::string WideToAnsi(const std::wstring& text, DWORD flags, BOOL* usedDefault) {
    if (text.empty())
        return std::string();
    int size = ::WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, usedDefault);
    std::string ansi(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()),
                              ansi.data(), size, nullptr, usedDefault);
    return ansi;
}

std::wstring AnsiToWide(const std::string& ansi) {
    if (ansi.empty())
        return std::wstring();
    int size =
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(size, 0)), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(),
                              size);
    return text;
}

// A DROPFILES list is a run of NUL-terminated strings closed by an empty one; all of it must
// lie inside the block. False when it does not.
template <typename TChar>
bool ParseList(const BYTE* begin, const BYTE* end, std::vector<std::basic_string<TChar>>& items) {
    // Counts whole characters only: an odd last byte in a wide list falls outside the bound, so no
    // character is read half beyond the block.
    const size_t count = static_cast<size_t>(end - begin) / sizeof(TChar);
    const auto* chars = reinterpret_cast<const TChar*>(begin);
    size_t i = 0;
    while (i < count) {
        // A NUL where a string would start is the closing empty string; a list that is only this
        // terminator succeeds with no items.
        if (chars[i] == 0)
            return true;
        size_t first = i;
        while (i < count && chars[i] != 0)
            ++i;
        // The block ended inside a string: no terminator.
        if (i == count)
            return false;
        items.emplace_back(chars + first, i - first);
        ++i;
    }
    // The block ended after a terminated string but before the closing empty one, as with "a\0" at
    // the very end.
    return false;
}

} // namespace

bool ToAnsiExactly(const std::wstring& text, std::string& ansi) {
    BOOL usedDefault = FALSE;
    ansi = WideToAnsi(text, WC_NO_BEST_FIT_CHARS, &usedDefault);
    // The round trip also catches what the flag does not (a code page that maps two
    // characters to one byte sequence).
    bool exact = !usedDefault && AnsiToWide(ansi) == text;
    // The NUL is added after the check, so the round trip compares the text without it.
    ansi.push_back('\0');
    return exact;
}

std::string ToUnicodeBytes(const std::wstring& text) {
    // c_str() guarantees the terminating NUL, so size + 1 characters stay inside the string; "ab"
    // gives 6 bytes with 2-byte wchar_t.
    std::string bytes(reinterpret_cast<const char*>(text.c_str()),
                      (text.size() + 1) * sizeof(wchar_t));
    return bytes;
}

void CopyVerbA(const std::wstring& text, char* buffer, UINT cchMax) {
    if (!buffer || cchMax == 0)
        return;
    std::string ansi = WideToAnsi(text, 0, nullptr);
    // cchMax is above 0 here, so cchMax - 1 cannot wrap; "Open" with cchMax 3 gives "Op" and a
    // NUL.
    size_t count = std::min<size_t>(ansi.size(), cchMax - 1);
    memcpy(buffer, ansi.data(), count);
    buffer[count] = '\0';
}

void CopyVerbW(const std::wstring& text, wchar_t* buffer, UINT cchMax) {
    if (!buffer || cchMax == 0)
        return;
    size_t count = std::min<size_t>(text.size(), cchMax - 1);
    wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
}

bool ReadDropList(HGLOBAL drop, std::vector<std::wstring>& paths) {
    // Read here rather than through DragQueryFileW, which trusts the block: a malformed one
    // would have it read past the end.
    if (!drop)
        return false;
    TGlobalLock<BYTE> lock(drop);
    if (!lock.Get())
        return false;
    const SIZE_T size = lock.Size();
    if (size < sizeof(DROPFILES))
        return false;
    DROPFILES header;
    // Copied rather than read in place, so the alignment of the block's data does not matter.
    memcpy(&header, lock.Get(), sizeof(header));
    // pFiles must lie past the header and inside the block, so begin < end before parsing.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size)
        return false;
    const BYTE* begin = lock.Get() + header.pFiles;
    const BYTE* end = lock.Get() + size;

    std::vector<std::wstring> read;
    if (header.fWide) {
        if (!ParseList<wchar_t>(begin, end, read))
            return false;
    } else {
        std::vector<std::string> ansi;
        if (!ParseList<char>(begin, end, ansi))
            return false;
        for (const std::string& path : ansi)
            read.push_back(AnsiToWide(path));
    }
    // Only a complete read replaces the caller's paths; every failure above leaves them untouched.
    paths = std::move(read);
    return true;
}
