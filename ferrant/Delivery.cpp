/*
 * Path rules for the source list: rejecting invalid characters, joining a folder and a name,
 * splitting a path into folder and name, and ordering paths case-blind by the user locale with
 * duplicates dropped. TSourceList holds the items either sorted that way or in the order received,
 * as its flag says at each Assign. DoubleNullList packs texts into one NUL-separated string.
 */
#include "Delivery.h"

#include "resource.h"

#include <windows.h>

#include <algorithm>

namespace {

const std::wstring_view KExtendedPrefix = L"\\\\?\\";

// substr clamps at the end, so a text shorter than the prefix compares unequal instead of
// throwing.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// The message is a string resource of the executable module.
EInvalidPathChars::EInvalidPathChars()
    : EVesmoError(LoadStr(::GetModuleHandleW(nullptr), IDS_INVALID_PATH_CHARS)) {}

bool HasInvalidPathChars(std::wstring_view path) {
    if (StartsWith(path, KExtendedPrefix))
        path.remove_prefix(KExtendedPrefix.size());
    return std::any_of(path.begin(), path.end(), [](wchar_t c) {
        // Below 32 covers NUL, tab and the other control characters.
        return c < 32 || c == L'"' || c == L'<' || c == L'>' || c == L'|';
    });
}

bool IsRootedName(std::wstring_view name) {
    return (name.size() >= 2 && name[1] == L':') ||
           (!name.empty() && (name[0] == L'\\' || name[0] == L'/')) ||
           StartsWith(name, KExtendedPrefix);
}

std::wstring CombinePath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    // The empty checks run first, so a name combined with an empty folder comes back unchecked.
    if (HasInvalidPathChars(folder) || HasInvalidPathChars(name))
        throw EInvalidPathChars();
    if (IsRootedName(name))
        return name;
    wchar_t last = folder.back();
    // "C:" and "a" give "C:a"; "C:\x" and "y" give "C:\x\y".
    if (last == L'\\' || last == L'/' || last == L':')
        return folder + name;
    return folder + L"\\" + name;
}

std::wstring FileNamePart(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\:");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring FolderPart(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\:");
    if (at == std::wstring::npos)
        return {};
    // "C:\a" keeps "C:\"; "C:\a\b" gives "C:\a".
    if (at > 0 && path[at] == L'\\' && path[at - 1] != L'\\' && path[at - 1] != L':')
        return path.substr(0, at);
    return path.substr(0, at + 1);
}

namespace {

// The path's sort key for the comparison of CompareTextLocale: comparing two keys bytewise
// orders and equates as that comparison does, at a fraction of its cost per pair.
std::string SortKey(const std::wstring& text) {
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    int size = ::LCMapStringW(LOCALE_USER_DEFAULT, flags, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
    // A size of zero yields an empty key, and all such paths then compare equal.
    std::string key(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        ::LCMapStringW(LOCALE_USER_DEFAULT, flags, text.data(), static_cast<int>(text.size()),
                       reinterpret_cast<wchar_t*>(key.data()), size);
    return key;
}

} // namespace

std::vector<std::wstring> SortedUnique(std::vector<std::wstring> paths) {
    std::vector<std::string> keys;
    keys.reserve(paths.size());
    for (const auto& path : paths)
        keys.push_back(SortKey(path));
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that of equal paths the one that came first leads and is the one kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<std::wstring> sorted;
    sorted.reserve(paths.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Equal keys sit next to each other after sorting, so comparing with the previous entry
        // drops each duplicate: {"b","B","a"} gives {"a","b"}.
        if (i > 0 && keys[order[i]] == keys[order[i - 1]])
            continue;
        sorted.push_back(std::move(paths[order[i]]));
    }
    return sorted;
}

void TSourceList::Assign(std::vector<std::wstring> paths) {
    FItems = FSorted ? SortedUnique(std::move(paths)) : std::move(paths);
}

void TSourceList::Keep(const std::vector<size_t>& indexes) {
    std::vector<std::wstring> kept;
    kept.reserve(indexes.size());
    for (size_t index : indexes)
        kept.push_back(std::move(FItems.at(index)));
    FItems = std::move(kept);
}

std::wstring DoubleNullList(const std::vector<std::wstring>& texts) {
    std::wstring list;
    for (const auto& text : texts) {
        list += text;
        list += L'\0';
    }
    // The final NUL ends the list; an empty vector gives a single NUL.
    list += L'\0';
    return list;
}
