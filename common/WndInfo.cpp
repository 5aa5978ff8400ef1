/*
 * Builds shortcut files and symbolic links, returning failures as error codes, and finds a
 * process's top-level window by matching its class name and caption against glob-style masks.
 * MakeShortcut takes its working folder from ShortcutWorkingDirectory and saves through
 * TShellLink. MakeSymbolicLink checks the link's folder and whether its volume supports reparse
 * points, picks the directory flag by probing the target, and then confirms that the link exists.
 * TMask compiles a mask once into tokens, and Matches walks them with a single backtracking point.
 * FindProcessWindow compiles both masks before EnumWindows so that every window reuses them, and
 * SearchWindow stops the enumeration at the first hit.
 */
#include "WndInfo.h"

#include "Handles.h"
#include "ShellLink.h"

#include <memory>

namespace {

// Only 'a'..'z' change; every other character, including non-ASCII letters, is returned as is.
// This is why masks ignore case for ASCII letters only.
wchar_t AsciiUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// A leading "\" or "/" (rooted or UNC) or a ":" as second character counts as absolute, so "C:x"
// is absolute and "a\b" is relative.
bool IsAbsolutePath(const std::wstring& path) {
    return (!path.empty() && (path[0] == L'\\' || path[0] == L'/')) ||
           (path.size() >= 2 && path[1] == L':');
}

// The volume that holds `folder` (its mount point, else its drive or share root).
std::wstring VolumeRoot(const std::wstring& folder) {
    // The buffer is sized from the folder's own length plus MAX_PATH, so a long folder path still
    // has room for its volume path.
    std::vector<wchar_t> buffer(folder.size() + MAX_PATH + 2, L'\0');
    if (::GetVolumePathNameW(folder.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())))
        return buffer.data();
    // When the call fails, the first three characters are used, e.g. "C:\" from "C:\a\b\".
    return folder.substr(0, 3);
}

using TCreateSymbolicLink = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

// Looked up at run time: older systems have no symbolic links.
TCreateSymbolicLink CreateSymbolicLinkFunction() {
    // kernel32 is loaded in every process, so GetModuleHandleW finds it without LoadLibrary and
    // leaves no reference to release.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<TCreateSymbolicLink>(
                        reinterpret_cast<void*>(::GetProcAddress(kernel, "CreateSymbolicLinkW")))
                  : nullptr;
}

} // namespace

std::wstring ShortcutWorkingDirectory(const std::wstring& target) {
    // Traces: "C:\a\x.txt" gives "C:\a"; "C:\x.txt" gives "C:\" (the "\" follows ":"); "C:x.txt"
    // stops at ":" and gives "C:"; "x.txt" gives "".
    size_t pos = target.find_last_of(L"\\:");
    if (pos == std::wstring::npos)
        return std::wstring();
    // The "\" is dropped only when a character other than ":" or "\" precedes it, so drive roots
    // and "\\" prefixes stay intact.
    if (pos > 0 && target[pos] == L'\\' && target[pos - 1] != L'\\' && target[pos - 1] != L':')
        return target.substr(0, pos);
    return target.substr(0, pos + 1);
}

DWORD MakeShortcut(const std::wstring& linkName, const std::wstring& target) {
    std::wstring fileName = HasLinkExtension(linkName) ? linkName : linkName + L".lnk";
    TShellLink link;
    // Arguments are set explicitly to empty so the shortcut carries none.
    link.SetArguments(L"");
    HRESULT result = link.SetTargetPath(target);
    if (SUCCEEDED(result))
        result = link.SetWorkingDirectory(ShortcutWorkingDirectory(target));
    if (FAILED(result))
        return static_cast<DWORD>(result);
    if (link.Save(fileName, false))
        return 0;
    // Save reports failure only as a bool, so the thread's last error supplies the code; E_FAIL is
    // returned when none was set, so a failure never reads as 0.
    DWORD error = ::GetLastError();
    return error ? error : static_cast<DWORD>(E_FAIL);
}

std::wstring LinkFolder(const std::wstring& linkName) {
    size_t pos = linkName.rfind(L'\\');
    // Only "\" separates: "C:\d\l.lnk" gives "C:\d\", while "d/l" gives "".
    return pos == std::wstring::npos ? std::wstring() : linkName.substr(0, pos + 1);
}

std::wstring SymbolicLinkProbePath(const std::wstring& linkName, const std::wstring& target) {
    // The system resolves a relative link target from the link's own folder, so the probe does the
    // same: link "C:\l\x" with target "..\d" probes "C:\l\..\d".
    return IsAbsolutePath(target) ? target : LinkFolder(linkName) + target;
}

DWORD SymbolicLinkFlags(const std::wstring& linkName, const std::wstring& target) {
    // A missing target yields 0, so a link to a folder that does not exist yet becomes a file
    // link.
    DWORD attributes = ::GetFileAttributesW(SymbolicLinkProbePath(linkName, target).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
               ? SYMBOLIC_LINK_FLAG_DIRECTORY
               : 0;
}

bool ExistingFile(const std::wstring& path) {
    DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        return !(attrs & FILE_ATTRIBUTE_DIRECTORY);
    // A link: what counts is what it leads to.
    TFileHandle file(::CreateFileW(path.c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The open uses access 0 and FILE_FLAG_BACKUP_SEMANTICS, which lets folders open too, and no
    // FILE_FLAG_OPEN_REPARSE_POINT, so it follows the link and the attributes describe the final
    // target; a link whose target cannot be opened gives false.
    BY_HANDLE_FILE_INFORMATION info{};
    return file && ::GetFileInformationByHandle(file.Get(), &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD MakeSymbolicLink(const std::wstring& linkName, const std::wstring& target) {
    if (linkName.empty() || target.empty())
        return ERROR_INVALID_PARAMETER;
    // The function is looked up on each call; when it is absent, ERROR_NOT_SUPPORTED returns
    // before any file-system access.
    TCreateSymbolicLink create = CreateSymbolicLinkFunction();
    if (!create)
        return ERROR_NOT_SUPPORTED;

    std::wstring folder = LinkFolder(linkName);
    // A name without "\" gives an empty folder, so a bare name throws here instead of using the
    // current folder.
    if (folder.empty() || ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw EVesmoError(L"ドライブが見つかりません");
    DWORD flags = 0;
    // Only the file-system flags are wanted; every other output is null with zero size.
    if (!::GetVolumeInformationW(VolumeRoot(folder).c_str(), nullptr, 0, nullptr, nullptr, &flags,
                                 nullptr, 0))
        throw EVesmoError(SysErrorMessage(::GetLastError()));
    if (!(flags & FILE_SUPPORTS_REPARSE_POINTS))
        return ERROR_NOT_SUPPORTED;

    ::SetLastError(0);
    // Last error was cleared just before this call, so a failure that sets none is recognized and
    // reported as ERROR_GEN_FAILURE.
    if (!create(linkName.c_str(), target.c_str(), SymbolicLinkFlags(linkName, target))) {
        DWORD error = ::GetLastError();
        return error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE);
    }
    // A system that reports success without making the link must not pass for a success.
    if (::GetFileAttributesW(linkName.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ERROR_NOT_SUPPORTED;
    return 0;
}

TMask::TMask(const std::wstring& mask) {
    // The mask is compiled left to right; invalid builds the exception with the whole mask text.
    auto invalid = [&] { return EMaskError(Format(L"'%s' は無効なマスクです", mask.c_str())); };
    for (size_t i = 0; i < mask.size(); ++i) {
        wchar_t c = mask[i];
        if (c == L'*') {
            // Consecutive "*" collapse into one token ("a**b" gives three tokens), which keeps
            // backtracking in Matches from retrying the same run.
            if (FTokens.empty() || FTokens.back().Kind != mkAnyRun)
                FTokens.emplace_back(mkAnyRun);
        } else if (c == L'?') {
            FTokens.emplace_back(mkAnyChar);
        } else if (c == L'[') {
            // Example: "[!a-c]" gives Negated plus bits a, b, c, A, B, C, and i ends on "]".
            TToken token(mkSet);
            size_t j = i + 1;
            if (j < mask.size() && mask[j] == L'!') {
                token.Negated = true;
                ++j;
            }
            bool any = false;
            for (; j < mask.size() && mask[j] != L']'; ++j) {
                wchar_t first = mask[j], last = first;
                // A "-" is accepted only between two characters, so "[-a]" and "[a-b-c]" both
                // throw (after "a-b" the next "-" comes first).
                if (first == L'-')
                    throw invalid();
                if (j + 1 < mask.size() && mask[j + 1] == L'-') {
                    // "[a-]" and an unterminated "[a-" throw.
                    if (j + 2 >= mask.size() || mask[j + 2] == L']')
                        throw invalid();
                    last = mask[j + 2];
                    j += 2;
                }
                // The bitset holds 256 bits, so characters above 255 and reversed ranges such as
                // "[z-a]" are rejected.
                if (first > 255 || last > 255 || last < first)
                    throw invalid();
                // TokenMatches tests the text character unconverted, so both cases of each ASCII
                // letter go into the set; "[a]" matches "A".
                for (wchar_t k = first; k <= last; ++k) {
                    token.Set.set(k);
                    token.Set.set(AsciiUpper(k));
                    if (k >= L'A' && k <= L'Z')
                        token.Set.set(k - L'A' + L'a');
                }
                any = true;
            }
            // Running off the end without "]", or a set with no member ("[]", "[!]"), throws.
            if (j >= mask.size() || !any)
                throw invalid();
            FTokens.push_back(token);
            // i is left on "]", and the loop's ++i moves past it.
            i = j;
        } else {
            FTokens.emplace_back(mkLiteral, AsciiUpper(c));
        }
    }
}

bool TMask::TokenMatches(const TToken& token, wchar_t c) const {
    switch (token.Kind) {
    case mkLiteral:
        // The literal is stored upper-cased, so only the text character needs converting.
        return AsciiUpper(c) == token.Char;
    case mkSet:
        // A character of 256 or more is never in the set, so it matches exactly when the set is
        // negated.
        return (c < 256 && token.Set.test(c)) != token.Negated;
    default:
        // Covers mkAnyChar; Matches handles mkAnyRun itself before calling here.
        return true;
    }
}

bool TMask::Matches(const std::wstring& text) const {
    // Glob matching with one back-tracking point: the last "*" seen and where it resumed.
    size_t t = 0, m = 0;
    size_t starToken = std::wstring::npos, starText = 0;
    // Trace for tokens [a,*,c] and text "abcbc": "a" matches and "*" is recorded at text 1; "b"
    // fails against "c", so the "*" absorbs it and "c" matches at 2; the leftover "b" forces
    // further retries, and "c" finally matches at 4, giving true.
    while (t < text.size()) {
        if (m < FTokens.size() && FTokens[m].Kind == mkAnyRun) {
            starToken = m++;
            starText = t;
        } else if (m < FTokens.size() && TokenMatches(FTokens[m], text[t])) {
            ++m;
            ++t;
        } else if (starToken != std::wstring::npos) {
            m = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing "*" tokens match the empty rest, so "abc*" matches "abc" and "*" matches "".
    while (m < FTokens.size() && FTokens[m].Kind == mkAnyRun)
        ++m;
    return m == FTokens.size();
}

bool MatchesMask(const std::wstring& text, const std::wstring& mask) {
    // The mask is compiled on every call, so a malformed mask throws here; repeated matching
    // should build one TMask.
    return TMask(mask).Matches(text);
}

std::wstring GetWindowCaption(HWND window) {
    // Read without asking the text's length first: for another process's window that would
    // send it a message, and a busy process would stall the search.
    for (int capacity = 260;; capacity *= 2) {
        std::vector<wchar_t> buffer(static_cast<size_t>(capacity), L'\0');
        int length = ::GetWindowTextW(window, buffer.data(), capacity);
        // A result of capacity-1 may mean truncation, so the capacity doubles (260, 520, … 66560,
        // the first size at or above 65536, after which the result is kept). A 300-character
        // caption returns on the second try. A failure returns 0, giving "".
        if (length < capacity - 1 || capacity >= 65536)
            return std::wstring(buffer.data(), static_cast<size_t>(length > 0 ? length : 0));
    }
}

std::wstring GetWindowClass(HWND window) {
    wchar_t buffer[260];
    // Class names are limited to 256 characters, so 260 holds any; a failed call gives "".
    int length = ::GetClassNameW(window, buffer, 260);
    return std::wstring(buffer, static_cast<size_t>(length > 0 ? length : 0));
}

namespace {

struct TWindowSearch {
    DWORD ProcessId;
    // The masks are references to the TMask objects on FindProcessWindow's stack, which outlive
    // the enumeration.
    const TMask& ClassMask;
    const TMask& CaptionMask;
    HWND Found = nullptr;
};

BOOL CALLBACK SearchWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<TWindowSearch*>(param);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    // The process id is checked first and the class before the caption, so the caption is read
    // only for windows that already passed both.
    if (processId == search.ProcessId && search.ClassMask.Matches(GetWindowClass(window)) &&
        search.CaptionMask.Matches(GetWindowCaption(window))) {
        search.Found = window;
        // FALSE ends EnumWindows at the first match; its return value is ignored, and Found
        // carries the result.
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool WindowMatches(HWND window, const std::wstring& classMask, const std::wstring& captionMask) {
    // The caption mask is compiled only when the class matches, so a malformed captionMask throws
    // only for such a window.
    return MatchesMask(GetWindowClass(window), classMask) &&
           MatchesMask(GetWindowCaption(window), captionMask);
}

HWND FindProcessWindow(DWORD processId, const std::wstring& classMask,
                       const std::wstring& captionMask) {
    // Both masks are compiled before enumeration, so a malformed mask throws before any window is
    // examined.
    TMask classes(classMask), captions(captionMask);
    TWindowSearch search{processId, classes, captions};
    ::EnumWindows(&SearchWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
