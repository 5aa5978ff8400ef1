/*
 * Builds the link list from sources, grid names and a target folder, finds the lines whose link
 * would land on a listed source, asks about existing files, and creates each link. CreateLink
 * writes straight to the link path when nothing is there. Otherwise it makes the link under a free
 * temporary name in the same folder and renames it over the old file, so a failure leaves the old
 * file in place. TemporaryLinkName draws words from RandomWord until it finds a name that is not
 * taken.
 */
#include "Links.h"

#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "Paths.h"
#include "ShellLink.h"
#include "WndInfo.h"

#include <bcrypt.h>

#include <algorithm>

std::wstring LinkPathFor(TLinkKind kind, const std::wstring& folder, const std::wstring& name) {
    std::wstring path = CombinePath(folder, name);
    // Only a shortcut gets ".lnk" appended; a symbolic link keeps the name exactly as given.
    if (kind == lkShortcut && !HasLinkExtension(path))
        path += L".lnk";
    return path;
}

TLinkList BuildLinkList(TLinkKind kind, const std::vector<std::wstring>& sources,
                        const std::vector<std::wstring>& names, const std::wstring& folder) {
    TLinkList list;
    list.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        list.push_back(
            {sources[i], LinkPathFor(kind, folder, i < names.size() ? names[i] : L""), i});
    return list;
}

std::vector<std::wstring> LinksOverSources(const TLinkList& list) {
    std::vector<std::wstring> sources, links;
    for (const TLinkLine& line : list) {
        sources.push_back(line.Source);
        links.push_back(line.Link);
    }
    // RowsOverSources gives one flag per row, parallel to `sources` and `links`, so `over[i]`
    // belongs to `list[i]` and the result keeps the list's order.
    std::vector<bool> over = RowsOverSources(sources, links, false);
    std::vector<std::wstring> result;
    for (size_t i = 0; i < list.size(); ++i)
        if (over[i])
            result.push_back(list[i].Link);
    return result;
}

std::wstring OverwriteQuestion(const std::wstring& linkPath) {
    return FileNamePart(linkPath) + L" はすでに存在します。\n\r上書きしますか？";
}

bool ConfirmOverwriteLines(TLinkList& list,
                           const std::function<TOverwriteAnswer(const std::wstring&, bool)>& ask) {
    // Measured once at entry, so the five-button form stays even after lines are dropped.
    bool several = list.size() >= 2;
    TOverwriteAnswer last = oaOther;
    // Walks from the last index down, so erasing index i never shifts the indices still to visit.
    for (size_t i = list.size(); i-- > 0;) {
        if (!ExistingFile(list[i].Link))
            continue;
        // A sticky answer settles every earlier existing file without asking. With three existing
        // lines and No to all given at the last one, the two earlier lines are erased unasked.
        if (last == oaNoToAll) {
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (last == oaYesToAll)
            continue;
        last = ask(list[i].Link, several);
        if (last == oaCancel) {
            list.clear();
            return false;
        }
        // Only a Yes replaces a file: Escape, a closed or a failed box decline.
        if (last != oaYes && last != oaYesToAll)
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
    }
    return true;
}

namespace {

unsigned RandomWord() {
    unsigned value = 0;
    // If the system generator fails, the tick count mixed with the process identifier shifted 16
    // bits takes its place.
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        value = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    return value;
}

DWORD MakeLink(TLinkKind kind, const std::wstring& link, const std::wstring& source) {
    return kind == lkShortcut ? MakeShortcut(link, source) : MakeSymbolicLink(link, source);
}

// Removes a link made under a temporary name; a directory link is removed as a folder.
void RemoveLink(const std::wstring& path) {
    // A file link goes with DeleteFileW; when that fails, the entry is tried as a directory.
    if (!::DeleteFileW(FileCallPath(path).c_str()))
        ::RemoveDirectoryW(FileCallPath(path).c_str());
}

} // namespace

bool EntryExists(const std::wstring& path) {
    return ::GetFileAttributesW(FileCallPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsLinkOfKind(TLinkKind kind, const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(FileCallPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // For symbolic links, any reparse point counts.
    if (kind == lkSymbolicLink)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A shortcut must be a non-directory with the link extension that TShellLink loads read-only.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !HasLinkExtension(path))
        return false;
    TShellLink link;
    return link.Load(path, STGM_READ);
}

std::wstring TemporaryLinkName(TLinkKind kind, const std::wstring& linkPath) {
    std::wstring folder = LinkFolder(linkPath);
    // Tries until a name is free. The word 42 gives "~vesmo0000002a.tmp", and
    // "~vesmo0000002a.tmp.lnk" for a shortcut.
    for (;;) {
        std::wstring name = folder + Format(L"~vesmo%08x.tmp", RandomWord());
        if (kind == lkShortcut)
            name += L".lnk";
        if (!EntryExists(name))
            return name;
    }
}

DWORD CreateLink(TLinkKind kind, const TLinkLine& line) {
    // With no existing file at the link, no temporary name is needed.
    if (!ExistingFile(line.Link))
        return MakeLink(kind, line.Link, line.Source);
    std::wstring temporary = TemporaryLinkName(kind, line.Link);
    DWORD result = MakeLink(kind, temporary, line.Source);
    if (result != 0) {
        // After a failed make, anything the maker left under the temporary name is removed before
        // its code is returned.
        if (EntryExists(temporary))
            RemoveLink(temporary);
        return result;
    }
    // MOVEFILE_REPLACE_EXISTING puts the new link in place of the old file with a single rename.
    if (::MoveFileExW(FileCallPath(temporary).c_str(), FileCallPath(line.Link).c_str(),
                      MOVEFILE_REPLACE_EXISTING))
        return 0;
    DWORD error = ::GetLastError();
    RemoveLink(temporary);
    // A zero last error becomes ERROR_GEN_FAILURE, so a failure never reads as success (0).
    return error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE);
}

std::wstring LinkErrorText(DWORD code) {
    std::wstring text = SysErrorMessage(code);
    // Trims trailing characters up to the space (CR, LF and other controls, blanks), '.', DEL and
    // the ideographic space U+3000.
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.' || text.back() == 0x7F ||
                             text.back() == 0x3000))
        text.pop_back();
    return text;
}
