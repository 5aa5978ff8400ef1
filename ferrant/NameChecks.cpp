/*
 * Checks names and destinations before a send, and reads back afterwards what arrived. Paths are
 * compared as text through CanonicalPath followed by FoldedCase. CheckNames and RowsOverSources
 * sort (key, row) pairs of that form, so rows naming the same file become neighbours or can be
 * found by binary search. Cheap attribute stamps from StampOf are read first, and the costlier
 * FileIdOf identity is asked only where stamps leave the question open. MakeFolders records each
 * folder it creates, so that RemoveEmptyFolders can take them away again innermost first.
 */
#include "NameChecks.h"

#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "Paths.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

const std::wstring_view KExtended = L"\\\\?\\";
const std::wstring_view KExtendedUnc = L"\\\\?\\UNC\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    // substr(0, n) clamps n to the text's length, so a text shorter than the prefix simply
    // compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// "X:" followed by a separator.
bool StartsWithDriveRoot(std::wstring_view path) {
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

// The name without the extended prefix, and without its drive when it has one.
std::wstring_view BodyOf(std::wstring_view name) {
    // The UNC prefix is tested first because it begins with the plain extended prefix; its body
    // starts at the server name and has no drive to strip.
    if (StartsWith(name, KExtendedUnc))
        return name.substr(KExtendedUnc.size());
    if (StartsWith(name, KExtended))
        name.remove_prefix(KExtended.size());
    // For "\\?\C:\a" the body is "\a", so the drive's own colon is never taken for a stray one.
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == L':')
        name.remove_prefix(2);
    return name;
}

ULONGLONG Join(DWORD high, DWORD low) {
    // Example: Join(1, 5) gives 4294967296 + 5 = 4294967301.
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

std::wstring UpperKey(const std::wstring& text) {
    return FoldedCase(text);
}

} // namespace

std::wstring FoldedCase(const std::wstring& text) {
    std::wstring upper(text.size(), L'\0');
    // An empty text is returned at once without calling LCMapStringEx; the result keeps the
    // input's length.
    if (!text.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(),
                        static_cast<int>(text.size()), upper.data(), static_cast<int>(upper.size()),
                        nullptr, nullptr, 0);
    return upper;
}

bool IsFullFileSystemPath(const std::wstring& path) {
    // The bare prefix "\\?\" alone is not a full path; anything after it is accepted.
    if (StartsWith(path, KExtended))
        return path.size() > KExtended.size();
    if (StartsWithDriveRoot(path))
        return true;
    // "\\server\share" (or "\\.\..."), not a root-relative "\name".
    return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool IsFileSystemFolder(const std::wstring& path) {
    if (!IsFullFileSystemPath(path))
        return false;
    // The path must be readable and carry the directory bit; a missing path gives
    // INVALID_FILE_ATTRIBUTES.
    DWORD attributes = ::GetFileAttributesW(FileCallPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TNameFault NameFault(const std::wstring& name, bool targetIsFolder) {
    size_t lastSeparator = name.find_last_of(L"\\/");
    std::wstring_view last =
        std::wstring_view(name).substr(lastSeparator == std::wstring::npos ? 0 : lastSeparator + 1);
    // The system drops trailing dots and blanks: "..", " " and "sub\" name no file.
    size_t kept = last.find_last_not_of(L". ");
    // Only the last part is looked at: "dir\.." leaves "..", and "sub\" leaves "". Both hold
    // nothing but dots and blanks, so both give nfEmpty.
    if (kept == std::wstring_view::npos)
        return nfEmpty;
    bool full = IsFullFileSystemPath(name);
    // When the target is not a folder, any name that is not a full path is refused here, before
    // the drive-relative tests run.
    if (!targetIsFolder && !full)
        return nfNoTarget;
    // "c:" and "c:name" are drive-relative, but "c:\name" is not.
    bool driveRelative = name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == L':' &&
                         (name.size() == 2 || !IsSeparator(name[2]));
    bool rootRelative = !name.empty() && IsSeparator(name[0]) && !full;
    if (driveRelative || rootRelative)
        return nfDriveRelative;
    std::wstring_view body = BodyOf(name);
    // The search runs on the body, so the "?" of a "\\?\" prefix is not taken for a wildcard.
    if (body.find_first_of(L"*?") != std::wstring_view::npos)
        return nfWildcard;
    if (body.find(L':') != std::wstring_view::npos)
        return nfStrayColon;
    size_t start = 0;
    // Using <= lets the part after the last separator be measured too. When end reaches
    // body.size(), start moves past it and the loop stops. For "a\bc" the parts are 1 and 2 long;
    // a doubled separator gives a part of length 0.
    while (start <= body.size()) {
        size_t end = body.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos)
            end = body.size();
        if (end - start > KMaxNamePart)
            return nfLongPart;
        start = end + 1;
    }
    return nfNone;
}

std::vector<TNameFault> CheckNames(const std::vector<std::wstring>& names,
                                   const std::vector<std::wstring>& destinations,
                                   bool targetIsFolder) {
    std::vector<TNameFault> faults(names.size(), nfNone);
    std::vector<std::pair<std::wstring, size_t>> keys;
    for (size_t i = 0; i < names.size(); ++i) {
        faults[i] = NameFault(names[i], targetIsFolder);
        // Only rows without a fault of their own get a key, so a faulty row is never also reported
        // as a duplicate.
        if (faults[i] == nfNone && i < destinations.size())
            keys.emplace_back(UpperKey(CanonicalPath(destinations[i])), i);
    }
    std::sort(keys.begin(), keys.end());
    // After sorting, equal keys sit next to each other. Marking every equal neighbour pair marks
    // all rows of a group, for example all three rows of a triple.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (keys[i].first == keys[i + 1].first)
            faults[keys[i].second] = faults[keys[i + 1].second] = nfDuplicate;
    return faults;
}

std::wstring CanonicalPath(const std::wstring& path) {
    // The extended forms name the same files as their plain spellings.
    std::wstring text = path;
    if (StartsWith(text, KExtendedUnc))
        text = L"\\\\" + text.substr(KExtendedUnc.size());
    else if (StartsWith(text, KExtended))
        text = text.substr(KExtended.size());
    std::wstring full = text;
    // The first call returns the size needed, including the terminating null. The second returns
    // the length without it, so length < size confirms the text fitted. On any failure the
    // unresolved text is kept.
    DWORD size = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (size) {
        std::wstring buffer(size, L'\0');
        DWORD length = ::GetFullPathNameW(text.c_str(), size, buffer.data(), nullptr);
        if (length && length < size) {
            buffer.resize(length);
            full = std::move(buffer);
        }
    }
    // A name part read as a device ("nul.txt") is still that file's name here.
    if (StartsWith(full, L"\\\\.\\") && !StartsWith(text, L"\\\\.\\"))
        full = DisplayPath(FileCallPath(text));
    std::replace(full.begin(), full.end(), L'/', L'\\');
    // The size > 3 check keeps the "C:\" root whole, while "C:\a\" becomes "C:\a".
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    std::wstring ca = CanonicalPath(a), cb = CanonicalPath(b);
    // TRUE makes the ordinal comparison ignore letter case.
    return ::CompareStringOrdinal(ca.c_str(), static_cast<int>(ca.size()), cb.c_str(),
                                  static_cast<int>(cb.size()), TRUE) == CSTR_EQUAL;
}

std::vector<bool> RowsOverSources(const std::vector<std::wstring>& sources,
                                  const std::vector<std::wstring>& destinations, bool ownAllowed) {
    std::vector<bool> over(destinations.size(), false);
    // With ownAllowed set, source i never counts against row i; otherwise every source counts.
    auto counts = [&](size_t row, size_t source) { return !(ownAllowed && row == source); };

    // By text: the upper-cased canonical forms, sorted, one search per row.
    std::vector<std::pair<std::wstring, size_t>> keys;
    keys.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        keys.emplace_back(UpperKey(CanonicalPath(sources[i])), i);
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<size_t, TFileStamp>> existing;
    for (size_t row = 0; row < destinations.size(); ++row) {
        std::wstring key = UpperKey(CanonicalPath(destinations[row]));
        // Pairing the key with index 0, the smallest possible, lands on the first pair with that
        // key. The loop then visits every source that shares it.
        auto at = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, size_t(0)));
        for (; at != keys.end() && at->first == key; ++at)
            if (counts(row, at->second))
                over[row] = true;
        // Only a row not already caught by text, whose destination exists, goes on to the identity
        // check.
        if (!over[row])
            if (TFileStamp stamp = StampOf(destinations[row]); stamp.Exists)
                existing.emplace_back(row, stamp);
    }
    // Returning here avoids stamping the sources when no destination exists at all.
    if (existing.empty())
        return over;

    // By identity, only for a destination that exists, and only against the sources that could
    // be it: of the same kind, size and last-write time, or links (they may lead to it). Asking
    // a file for its identity is costly on some systems.
    std::multimap<std::tuple<bool, ULONGLONG, ULONGLONG>, size_t> byStamp;
    std::vector<size_t> links;
    std::vector<bool> isLink(sources.size(), false);
    for (size_t i = 0; i < sources.size(); ++i) {
        TFileStamp stamp = StampOf(sources[i]);
        // A link's own stamp does not describe what it leads to, so each link stays a candidate
        // for every row instead of being filed by stamp.
        if (stamp.Link) {
            links.push_back(i);
            isLink[i] = true;
        } else if (stamp.Exists)
            byStamp.emplace(std::make_tuple(stamp.Folder, stamp.Size, stamp.LastWrite), i);
    }
    std::map<size_t, std::vector<TFileId>> sourceIds; // each source asked once
    // try_emplace inserts an empty list the first time, so each source is asked at most once even
    // when it is a candidate for many rows. A source whose identity cannot be read keeps an empty
    // list and matches nothing.
    auto idsOf = [&](size_t source) -> const std::vector<TFileId>& {
        auto [at, added] = sourceIds.try_emplace(source);
        if (added) {
            TFileId entry, target;
            if (FileIdOf(sources[source], false, entry))
                at->second.push_back(entry);
            if (isLink[source] && FileIdOf(sources[source], true, target))
                at->second.push_back(target);
        }
        return at->second;
    };
    for (const auto& [row, stamp] : existing) {
        // Links are never in byStamp, so no source appears twice among the candidates.
        std::vector<size_t> candidates = links;
        auto [first, last] =
            byStamp.equal_range(std::make_tuple(stamp.Folder, stamp.Size, stamp.LastWrite));
        for (auto it = first; it != last; ++it)
            candidates.push_back(it->second);
        std::erase_if(candidates, [&](size_t source) { return !counts(row, source); });
        TFileId id;
        // The destination's identity is asked only when some candidate is left after own-source
        // rows are removed.
        if (candidates.empty() || !FileIdOf(destinations[row], false, id))
            continue;
        for (size_t source : candidates)
            for (const TFileId& sourceId : idsOf(source))
                if (sourceId == id)
                    over[row] = true;
    }
    return over;
}

TFileStamp StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    // A failed read returns the all-false stamp, so an unreadable path counts as one that does not
    // exist.
    return {true, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
            Join(data.nFileSizeHigh, data.nFileSizeLow),
            Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
}

std::vector<bool> KindClashes(const std::vector<std::wstring>& sources,
                              const std::vector<std::wstring>& destinations) {
    std::vector<bool> clashes(destinations.size(), false);
    // Rows beyond the sources stay false. A clash needs both paths to exist with different kinds.
    for (size_t row = 0; row < destinations.size() && row < sources.size(); ++row) {
        TFileStamp destination = StampOf(destinations[row]);
        if (destination.Exists) {
            TFileStamp source = StampOf(sources[row]);
            clashes[row] = source.Exists && source.Folder != destination.Folder;
        }
    }
    return clashes;
}

bool Arrived(UINT operation, const TFileStamp& sourceBefore, const TFileStamp& sourceAfter,
             const TFileStamp& destinationAfter, bool sameFile) {
    // A source that was missing beforehand, a missing destination, or a change between file and
    // folder all mean the row did not arrive.
    if (!sourceBefore.Exists || !destinationAfter.Exists ||
        destinationAfter.Folder != sourceBefore.Folder)
        return false;
    if (operation == FO_MOVE)
        return !sourceAfter.Exists || sameFile;
    // A file the copy declined to replace keeps its own stamp.
    return sourceBefore.Folder || (destinationAfter.Size == sourceBefore.Size &&
                                   destinationAfter.LastWrite == sourceBefore.LastWrite);
}

bool RowArrived(UINT operation, const std::wstring& source, const std::wstring& destination,
                const TFileStamp& sourceBefore) {
    TFileStamp destinationAfter = StampOf(destination);
    // For a copy the source is not read again; its empty stamp leaves sameFile false.
    TFileStamp sourceAfter = operation == FO_MOVE ? StampOf(source) : TFileStamp{};
    bool sameFile = false;
    // Two spellings of one file show the same stamp; only then is the costly identity asked.
    if (sourceAfter.Exists && destinationAfter.Exists &&
        sourceAfter.Size == destinationAfter.Size &&
        sourceAfter.LastWrite == destinationAfter.LastWrite) {
        TFileId a, b;
        sameFile = FileIdOf(source, false, a) && FileIdOf(destination, false, b) && a == b;
    }
    return Arrived(operation, sourceBefore, sourceAfter, destinationAfter, sameFile);
}

bool MakeFolders(const std::wstring& folder, std::vector<std::wstring>& made) {
    std::vector<std::wstring> missing;
    // The walk goes up from the folder, collecting the missing levels. It stops at the first
    // existing folder, or when FolderPart no longer shortens the path, as at a root.
    for (std::wstring at = folder; !at.empty();) {
        TFileStamp stamp = StampOf(at);
        // A file where a folder must be: nothing can arrive below it.
        if (stamp.Exists && !stamp.Folder)
            return false;
        if (stamp.Exists)
            break;
        missing.push_back(at);
        std::wstring parent = FolderPart(at);
        if (parent.size() >= at.size())
            break;
        at = std::move(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Folders are created outermost first, since each one needs its parent. Only folders this
        // call actually creates are added to made.
        if (!::CreateDirectoryW(FileCallPath(*it).c_str(), nullptr))
            return ::GetLastError() == ERROR_ALREADY_EXISTS && StampOf(*it).Folder;
        made.push_back(*it);
    }
    return true;
}

void RemoveEmptyFolders(const std::vector<std::wstring>& made) {
    // RemoveDirectoryW leaves a non-empty folder in place. Going innermost first lets a parent
    // become empty once its child is gone.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::RemoveDirectoryW(FileCallPath(*it).c_str());
}

std::wstring ListForMessage(const std::vector<std::wstring>& texts, size_t limit,
                            const std::wstring& more) {
    std::wstring list;
    size_t shown = std::min(limit, texts.size());
    for (size_t i = 0; i < shown; ++i)
        list += (i ? L"\n" : L"") + texts[i];
    // Example: with 12 texts and a limit of 10, ten lines are listed, followed by more formatted
    // with 2.
    if (texts.size() > shown)
        list += L"\n" + Format(more.c_str(), static_cast<int>(texts.size() - shown));
    return list;
}
