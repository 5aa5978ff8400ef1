// Ferrant's links without a window: the link list, the lines that would destroy their own
// source, the overwrite questions, creation that keeps the old file until the new link stands in
// its place, and the hand-over to the elevated instance (its message, its one-time token, the
// parent check and the bounded wait for its window).
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

enum TLinkKind { lkShortcut, lkSymbolicLink };

// The operation codes the hand-over message carries in dwData.
constexpr ULONG_PTR LinkOpShortcuts = 5;
constexpr ULONG_PTR LinkOpSymbolicLinks = 6;
ULONG_PTR LinkOpOf(TLinkKind kind);

// One line of the link list: "Source>Link".
struct TLinkLine {
    std::wstring Source;
    std::wstring Link;
    bool operator==(const TLinkLine&) const = default;
};
using TLinkList = std::vector<TLinkLine>;

// The folder combined with the name; a shortcut gets ".lnk" unless the name already ends so (in
// any letter case). Throws the combination's error.
std::wstring LinkPathFor(TLinkKind kind, const std::wstring& folder, const std::wstring& name);
// One line per source, in order: `names[i]` is the grid's name for `sources[i]`.
TLinkList BuildLinkList(TLinkKind kind, const std::vector<std::wstring>& sources,
                        const std::vector<std::wstring>& names, const std::wstring& folder);

// The path as the file system compares it: made full, "." and ".." resolved, separators unified,
// trailing "\" dropped except at a root.
std::wstring CanonicalPath(const std::wstring& path);
// Same path for the file system: canonical forms equal without regard to letter case.
bool SamePath(const std::wstring& a, const std::wstring& b);
// The links of the lines that name their own source or another listed source.
std::vector<std::wstring> LinksOverSources(const TLinkList& list);

enum TOverwriteAnswer { oaYes, oaNo, oaCancel, oaNoToAll, oaYesToAll, oaOther };
// The question: the file-name part, then " はすでに存在します。", a line feed, a carriage
// return and "上書きしますか？".
std::wstring OverwriteQuestion(const std::wstring& linkPath);
// Asks about each line, last to first, whose link names an existing file; `ask` receives the
// link and whether the five-button form applies (two or more lines at entry). No or No to all
// drops the line; Cancel clears the list. Nothing on disk changes: the approved lines stay, and
// their old files are replaced only when created.
void ConfirmOverwriteLines(TLinkList& list,
                           const std::function<TOverwriteAnswer(const std::wstring&, bool)>& ask);

// A free name in the link's folder for the new link before it replaces the old file; ends in
// ".lnk" for a shortcut.
std::wstring TemporaryLinkName(TLinkKind kind, const std::wstring& linkPath);
// Creates the link of the line (the shortcut makers' and symbolic-link makers' codes, 0 on
// success). Over an existing file the link is made under a temporary name and put in its place
// with one replacing rename; on any failure the temporary link is removed and the old file
// stays (the rename's Win32 code is given then). Throws as the makers do.
DWORD CreateLink(TLinkKind kind, const TLinkLine& line);

// The system's message for the code, without trailing control characters, blanks and ".".
std::wstring LinkErrorText(DWORD code);

// 128 bits from the system's random source as 32 lowercase hexadecimal digits. Throws
// EVesmoError when the source fails.
std::wstring NewHandOverToken();
// Equal texts, in a time that does not depend on where they differ.
bool TokensEqual(const std::wstring& a, const std::wstring& b);
// The command-line argument that carries the token to the elevated instance.
std::wstring HandOverArgument(const std::wstring& token);
// When `params` is exactly one well-formed token argument: removes it and gives the token;
// otherwise leaves `params` alone and gives "".
std::wstring TakeHandOverToken(std::vector<std::wstring>& params);

// The message text: the token, then every line "Source>Link", each followed by CR LF.
std::wstring HandOverText(const std::wstring& token, const TLinkList& list);
struct THandOver {
    ULONG_PTR Op = 0;
    std::wstring Token;
    TLinkList Lines;
};
// Reads a received message: op 5 or 6, cbData at least 2 and even, text read only within cbData
// up to the first zero, a token line and at least one line, each with ">" between two full
// paths. False for anything else.
bool ParseHandOver(ULONG_PTR op, const void* data, DWORD byteCount, THandOver& result);

// A process and its creation time: an identifier alone may have been reused.
struct TProcessStamp {
    DWORD Id = 0;
    ULONGLONG Created = 0;
    explicit operator bool() const { return Id != 0; }
};
// The process's creation time, or 0 when it cannot be opened.
ULONGLONG ProcessCreationTime(DWORD processId);
// The process that started this one, from a process snapshot, trusted only when it was created
// before this one and still runs; empty otherwise.
TProcessStamp ParentProcess();
// The window belongs to that very process (same identifier and creation time).
bool WindowOfProcess(HWND window, const TProcessStamp& process);

// Lets WM_COPYDATA from processes of lower rights reach this window only (the whole process
// on a system that cannot filter per window).
void AllowCopyData(HWND window);

// Waits for an enabled top-level window of class "TMainForm", caption "Ferrant" in the started
// process: searches every 100 ms, ends early when the process has exited; nullptr when it exits
// or the time limit passes.
HWND WaitForElevatedWindow(HANDLE process, std::chrono::milliseconds limit);
