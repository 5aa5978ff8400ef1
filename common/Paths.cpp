/*
 * Decides how a full path must be handed to file-system calls so that they reach exactly the file
 * it names. IsFullPath and PlainFormAltersPart classify paths and name parts. FileCallPath splits
 * a full path into its root and parts with SplitFull and resolves "." and ".." itself. It switches
 * to the "\\?\" form only when some part would be changed by the plain functions or the path
 * reaches KPlainLimit. DisplayPath removes that prefix again, and FileIdOf opens a path through
 * FileCallPath to read the volume serial number and file index that identify the file.
 */
#include "Paths.h"

#include "Handles.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// KExtendedUnc is the extended form for "\\server\share" paths, in which "UNC\" stands for the
// path's own two leading backslashes.
const std::wstring_view KExtended = L"\\\\?\\";
const std::wstring_view KExtendedUnc = L"\\\\?\\UNC\\";
// FileCallPath passes device-namespace paths through unchanged.
const std::wstring_view KDevicePrefix = L"\\\\.\\";
// The plain functions take up to MAX_PATH; a folder's path must leave room for an 8.3 name.
constexpr size_t KPlainLimit = MAX_PATH - 12;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDriveRooted(std::wstring_view path) {
    // Only "C:\" or "C:/" counts, so a drive-relative "C:x" is not full.
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

bool IsUnc(std::wstring_view path) {
    // Requiring a third character that is no separator, "?" or "." leaves out "\\\", "\\?\" and
    // "\\.\": a server name must follow the two separators.
    return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
           !IsSeparator(path[2]) && path[2] != L'?' && path[2] != L'.';
}

wchar_t Upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Only ASCII letters are folded, so `upper` must be written in capitals.
bool EqualsAscii(std::wstring_view text, std::wstring_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](wchar_t a, wchar_t b) { return Upper(a) == b; });
}

// The names the system reads as devices in any folder, whatever follows a dot.
bool IsDeviceName(std::wstring_view base) {
    static const std::array<std::wstring_view, 6> plain = {L"CON", L"PRN",    L"AUX",
                                                           L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view name : plain)
        if (EqualsAscii(base, name))
            return true;
    // COM and LPT need exactly one trailing digit: "com1" matches, while "COM10" is five
    // characters long and does not.
    if (base.size() != 4 ||
        !(EqualsAscii(base.substr(0, 3), L"COM") || EqualsAscii(base.substr(0, 3), L"LPT")))
        return false;
    wchar_t digit = base[3];
    // Superscript one, two and three count as digits there too.
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

// The root ("C:\" or "\\server\share\") and the parts after it, split at separators.
void SplitFull(std::wstring_view path, std::wstring& root, std::vector<std::wstring_view>& parts) {
    size_t start;
    if (IsDriveRooted(path)) {
        root.assign(path.substr(0, 2));
        root += L'\\';
        start = 3;
    } else {
        // "\\server\share": the first two parts belong to the root.
        size_t server = path.find_first_of(L"\\/", 2);
        // For "\\srv\sh\a": server is 5 and share is 8. The root becomes "\\srv\sh\" and the parts
        // start at 9.
        size_t share =
            server == std::wstring_view::npos ? server : path.find_first_of(L"\\/", server + 1);
        root = L"\\\\";
        root.append(path.substr(2, server == std::wstring_view::npos ? server : server - 2));
        if (server != std::wstring_view::npos) {
            root += L'\\';
            root.append(path.substr(server + 1,
                                    share == std::wstring_view::npos ? share : share - server - 1));
        }
        root += L'\\';
        // A path with no separator after the share has no parts.
        start = share == std::wstring_view::npos ? path.size() : share + 1;
    }
    while (start < path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos)
            end = path.size();
        // Empty parts from doubled separators ("a\\b") are dropped.
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

bool IsFullPath(const std::wstring& path) {
    // A bare "\\?\" with nothing after it is not full.
    if (StartsWith(path, KExtended))
        return path.size() > KExtended.size();
    return IsDriveRooted(path) || IsUnc(path);
}

bool PlainFormAltersPart(const std::wstring& part) {
    if (part.empty() || part == L"." || part == L"..")
        return false;
    // The plain functions strip trailing dots and blanks, so such a name reaches another file.
    if (part.back() == L'.' || part.back() == L' ')
        return true;
    std::wstring_view base(part);
    // The base is what precedes the first dot or colon, less its trailing blanks: "nul .txt" and
    // "con:x" give "nul" and "con".
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    return IsDeviceName(base);
}

std::wstring FileCallPath(const std::wstring& path) {
    if (StartsWith(path, KExtended) || StartsWith(path, KDevicePrefix) ||
        !(IsDriveRooted(path) || IsUnc(path)))
        return path;
    std::wstring root;
    std::vector<std::wstring_view> parts;
    SplitFull(path, root, parts);
    std::vector<std::wstring_view> resolved;
    bool alters = false;
    for (std::wstring_view part : parts) {
        // The "\\?\" form takes parts literally, so they are resolved here. ".." never climbs
        // above the root: "C:\..\a" gives "C:\a".
        if (part == L".")
            continue;
        if (part == L"..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        alters = alters || PlainFormAltersPart(std::wstring(part));
        resolved.push_back(part);
    }
    // A short path that nothing alters goes back exactly as given, its ".", ".." and "/" left for
    // the plain functions to resolve.
    if (!alters && path.size() < KPlainLimit)
        return path;
    // root.substr(2) drops the root's leading "\\": "\\srv\sh\a" becomes "\\?\UNC\srv\sh\a".
    // Because the root ends in a backslash, only the later parts need a separator.
    std::wstring extended =
        IsUnc(path) ? std::wstring(KExtendedUnc) + root.substr(2) : std::wstring(KExtended) + root;
    for (size_t i = 0; i < resolved.size(); ++i) {
        if (i)
            extended += L'\\';
        extended.append(resolved[i]);
    }
    return extended;
}

std::wstring DisplayPath(const std::wstring& path) {
    // This is checked before KExtended because every "\\?\UNC\" path also starts with "\\?\".
    if (StartsWith(path, KExtendedUnc))
        return L"\\\\" + path.substr(KExtendedUnc.size());
    if (StartsWith(path, KExtended))
        return path.substr(KExtended.size());
    return path;
}

bool FileIdOf(const std::wstring& path, bool followLink, TFileId& id) {
    // Backup semantics let a folder be opened too. The reparse-point flag opens a link itself
    // instead of its target.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    TFileHandle file(::CreateFileW(FileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.Get(), &info))
        return false;
    // The index is joined from its two 32-bit halves. Together with the volume serial number it
    // names the same file under any spelling of its path.
    id = {info.dwVolumeSerialNumber,
          (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}
