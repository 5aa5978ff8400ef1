// What Ferrant checks before a send or a link action touches anything (the names, the
// destinations they give, the target), and after the shell's operation (what arrived). No window:
// the form shows the one message these give it.
#pragma once

#include "Paths.h"

#include <windows.h>

#include <string>
#include <vector>

// Why a row cannot be delivered under its name; in the order they are looked for.
enum TNameFault {
    nfNone,
    nfEmpty,         // no file name: empty, blanks or dots only, or ending in a separator
    nfNoTarget,      // the target is no file-system folder, and the name no full path
    nfDriveRelative, // "c:name" or "\name": neither below the target nor a full path
    nfWildcard,      // "*" or "?"
    nfStrayColon,    // ":" other than a leading drive's (on NTFS: a hidden stream)
    nfLongPart,      // a part longer than a file system allows
    nfDuplicate,     // another row's destination is the same file
    nfOverSource,    // the destination is a listed source
    nfKindClash,     // a folder stands where a file would go, or a file where a folder would
    nfNested,        // a folder another row's name makes, or inside another row's destination
    nfBelowSource,   // inside a folder that another row (or this one) sends
    nfShellName,     // a name the shell's operation would read as another file
};
constexpr size_t KMaxNamePart = 255;

// A full file-system path: a drive with its separator, a UNC path or the "\\?\" form.
bool IsFullFileSystemPath(const std::wstring& path);
// A full file-system path of an existing folder (not a virtual one of the shell, nor a file).
bool IsFileSystemFolder(const std::wstring& path);

// The fault of one name on its own. Only the name is looked at: the target is an existing
// folder of the file system (`targetIsFolder`), or no folder at all.
TNameFault NameFault(const std::wstring& name, bool targetIsFolder);
// Each row's first fault: its name's own, else a destination that another row shares (as the
// file system compares paths). O(n log n).
std::vector<TNameFault> CheckNames(const std::vector<std::wstring>& names,
                                   const std::vector<std::wstring>& destinations,
                                   bool targetIsFolder);

// The path as the file system compares it: without the "\\?\" or "\\?\UNC\" prefix, made full,
// "." and ".." resolved, trailing dots and blanks of the last part dropped, separators unified,
// a trailing "\" dropped except at a root.
std::wstring CanonicalPath(const std::wstring& path);
// The text upper-cased as the file system folds names.
std::wstring FoldedCase(const std::wstring& text);
// Same path for the file system: canonical forms equal without regard to letter case.
bool SamePath(const std::wstring& a, const std::wstring& b);

// The rows whose destination is a listed source, by canonical path or by identity (the entry
// at the destination is the source, or what a source that is a link leads to). `ownAllowed`:
// a row's own source does not count (a move onto itself changes nothing). Identities are asked
// only of destinations that exist and of the sources that could be them.
std::vector<bool> RowsOverSources(const std::vector<std::wstring>& sources,
                                  const std::vector<std::wstring>& destinations, bool ownAllowed);

// The rows whose destination exists as a folder where the source is a file, or as a file where
// the source is a folder: the shell would put the file inside the folder, or fail.
std::vector<bool> KindClashes(const std::vector<std::wstring>& sources,
                              const std::vector<std::wstring>& destinations);

// What a path held at a moment: enough to tell whether a file arrived.
struct TFileStamp {
    bool Exists = false;
    bool Folder = false;
    ULONGLONG Size = 0;
    ULONGLONG LastWrite = 0;
    bool Link = false; // a reparse point: a symbolic link or junction
};
TFileStamp StampOf(const std::wstring& path);
// A row of a copy (FO_COPY) or move (FO_MOVE) arrived: the destination holds the source (for a
// copy of a file: a file of the source's size and last-write time, which the copy keeps; for a
// folder: a folder), and after a move the source is gone or is the destination itself
// (`sameFile`: both exist and are one file).
bool Arrived(UINT operation, const TFileStamp& sourceBefore, const TFileStamp& sourceAfter,
             const TFileStamp& destinationAfter, bool sameFile);
// The same, reading the files now.
bool RowArrived(UINT operation, const std::wstring& source, const std::wstring& destination,
                const TFileStamp& sourceBefore);

// Makes the folders missing on the way to `folder`, outermost first, adding each one made to
// `made`; false when one cannot be made.
bool MakeFolders(const std::wstring& folder, std::vector<std::wstring>& made);
// Removes the folders made for a send that are still empty, innermost first.
void RemoveEmptyFolders(const std::vector<std::wstring>& made);

// Rows named in a message; the rest are counted.
constexpr size_t KListedRows = 10;
// Lines for a message: at most `limit` texts, then `more` formatted with the count left out
// (a "%d" in it), one per line.
std::wstring ListForMessage(const std::vector<std::wstring>& texts, size_t limit,
                            const std::wstring& more);
