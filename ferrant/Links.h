// Ferrant's links without a window: the link list, the lines that would destroy their own
// source, the overwrite questions, and creation that keeps the old file until the new link
// stands in its place.
#pragma once

#include "NameChecks.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

enum TLinkKind { lkShortcut, lkSymbolicLink };

// One line of the link list: "Source>Link".
struct TLinkLine {
    std::wstring Source;
    std::wstring Link;
    size_t Row = 0; // the grid row it came from; not carried to the elevated instance
    bool operator==(const TLinkLine& other) const {
        return Source == other.Source && Link == other.Link;
    }
};
using TLinkList = std::vector<TLinkLine>;

// The folder combined with the name; a shortcut gets ".lnk" unless the name already ends so (in
// any letter case). Throws the combination's error.
std::wstring LinkPathFor(TLinkKind kind, const std::wstring& folder, const std::wstring& name);
// One line per source, in order: `names[i]` is the grid's name for `sources[i]`.
TLinkList BuildLinkList(TLinkKind kind, const std::vector<std::wstring>& sources,
                        const std::vector<std::wstring>& names, const std::wstring& folder);

// The links of the lines that name their own source or another listed source, by path or by
// file identity.
std::vector<std::wstring> LinksOverSources(const TLinkList& list);

enum TOverwriteAnswer { oaYes, oaNo, oaCancel, oaNoToAll, oaYesToAll, oaOther };
// The question: the file-name part, then " はすでに存在します。", a line feed, a carriage
// return and "上書きしますか？".
std::wstring OverwriteQuestion(const std::wstring& linkPath);
// Asks about each line, last to first, whose link names an existing file; `ask` receives the
// link and whether the five-button form applies (two or more lines at entry). Only Yes and Yes to
// all keep a line; Cancel clears the list; every other answer (No, No to all, a box closed
// otherwise or failing) drops it. Nothing on disk changes: the approved lines stay, and their old
// files are replaced only when created. False when the user cancelled.
bool ConfirmOverwriteLines(TLinkList& list,
                           const std::function<TOverwriteAnswer(const std::wstring&, bool)>& ask);

// A free name in the link's folder for the new link before it replaces the old file; ends in
// ".lnk" for a shortcut.
std::wstring TemporaryLinkName(TLinkKind kind, const std::wstring& linkPath);
// Creates the link of the line (the shortcut makers' and symbolic-link makers' codes, 0 on
// success). Over an existing file the link is made under a temporary name and put in its place
// with one replacing rename; on any failure the temporary link is removed and the old file
// stays (the rename's Win32 code is given then). Throws as the makers do.
DWORD CreateLink(TLinkKind kind, const TLinkLine& line);

// The entry at the path is a link of the kind: a shortcut file that loads as one, or a symbolic
// link. Only such an entry is replaced by a new link.
bool IsLinkOfKind(TLinkKind kind, const std::wstring& path);
// Anything is at the path (a file, a folder, a link, also a dangling one).
bool EntryExists(const std::wstring& path);

// The system's message for the code, without trailing control characters, blanks and ".".
std::wstring LinkErrorText(DWORD code);
