// Link makers (shortcut files and symbolic links, failures as error codes) and the window finder
// (the first top-level window of a process whose class name and caption match two masks).
#pragma once

#include "Errors.h"

#include <windows.h>

#include <bitset>
#include <string>
#include <vector>

// Creates the shortcut `linkName` (".lnk" added unless it already ends so, in any letter case)
// pointing to `target`, with the target's folder as working folder. Gives 0, or the failing
// HRESULT of setting the target, the working folder or of the save (such as E_ACCESSDENIED).
// Nothing is saved when setting the target or the working folder fails.
DWORD MakeShortcut(const std::wstring& linkName, const std::wstring& target);

// The working folder a shortcut gets: `target` up to its last "\", the "\" kept only after a
// drive ("C:\x.txt" gives "C:\", "C:\a\x.txt" gives "C:\a").
std::wstring ShortcutWorkingDirectory(const std::wstring& target);

// Creates the symbolic link `linkName` to `target` (kept as given; a relative target is taken
// relative to the link's folder). Gives 0, a system error code (ERROR_PRIVILEGE_NOT_HELD without
// the right), ERROR_INVALID_PARAMETER for an empty name or target, or ERROR_NOT_SUPPORTED where
// the system or the link's volume cannot hold symbolic links. Throws EVesmoError
// "ドライブが見つかりません" when the link's folder does not exist, and the system's text when
// its volume cannot be queried.
DWORD MakeSymbolicLink(const std::wstring& linkName, const std::wstring& target);

// The link's folder: `linkName` up to and including its last "\" ("" without one).
std::wstring LinkFolder(const std::wstring& linkName);
// The path whose attributes decide the link's kind: `target` when absolute, else the link's
// folder joined with it.
std::wstring SymbolicLinkProbePath(const std::wstring& linkName, const std::wstring& target);
// SYMBOLIC_LINK_FLAG_DIRECTORY when the probed target is an existing folder, else 0 (a file or
// a missing target).
DWORD SymbolicLinkFlags(const std::wstring& linkName, const std::wstring& target);
// An existing file, not a folder, at the path; a symbolic link counts by what it leads to.
bool ExistingFile(const std::wstring& path);

// The mask of an invalid file-name mask.
class EMaskError : public EVesmoError {
  public:
    using EVesmoError::EVesmoError;
};

// A file-name mask: "*" any run (also empty), "?" one character, "[...]" one character of a set
// ("!" first negates, "a-z" a range; set characters below 256), anything else itself. ASCII
// letters match without regard to case, every other character exactly; the whole text must match.
class TMask {
  public:
    // Throws EMaskError for a malformed set (unclosed, empty, a range without an end).
    explicit TMask(const std::wstring& mask);
    bool Matches(const std::wstring& text) const;

  private:
    enum TKind { mkLiteral, mkAnyChar, mkAnyRun, mkSet };
    struct TToken {
        explicit TToken(TKind kind, wchar_t c = 0) : Kind(kind), Char(c) {}
        TKind Kind;
        wchar_t Char;
        bool Negated = false;
        std::bitset<256> Set;
    };
    bool TokenMatches(const TToken& token, wchar_t c) const;
    std::vector<TToken> FTokens;
};

bool MatchesMask(const std::wstring& text, const std::wstring& mask);

// The window's caption, whole.
std::wstring GetWindowCaption(HWND window);
std::wstring GetWindowClass(HWND window);
// Class name matches `classMask` and caption matches `captionMask` (masks as TMask).
bool WindowMatches(HWND window, const std::wstring& classMask, const std::wstring& captionMask);
// The first top-level window, in the system's order, of the process whose class name and
// caption match the masks; nullptr when none does. Never waits. Throws EMaskError for a
// malformed mask.
HWND FindProcessWindow(DWORD processId, const std::wstring& classMask,
                       const std::wstring& captionMask);
