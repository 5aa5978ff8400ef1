#include "Links.h"

#include "Delivery.h"
#include "Errors.h"
#include "Handles.h"
#include "ShellLink.h"
#include "WndInfo.h"

#include <bcrypt.h>
#include <tlhelp32.h>

#include <algorithm>

ULONG_PTR LinkOpOf(TLinkKind kind) {
    return kind == lkShortcut ? LinkOpShortcuts : LinkOpSymbolicLinks;
}

std::wstring LinkPathFor(TLinkKind kind, const std::wstring& folder, const std::wstring& name) {
    std::wstring path = CombinePath(folder, name);
    if (kind == lkShortcut && !HasLinkExtension(path))
        path += L".lnk";
    return path;
}

TLinkList BuildLinkList(TLinkKind kind, const std::vector<std::wstring>& sources,
                        const std::vector<std::wstring>& names, const std::wstring& folder) {
    TLinkList list;
    list.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
        list.push_back({sources[i], LinkPathFor(kind, folder, i < names.size() ? names[i] : L"")});
    return list;
}

std::wstring CanonicalPath(const std::wstring& path) {
    std::wstring full = path;
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size) {
        std::wstring buffer(size, L'\0');
        DWORD length = ::GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
        if (length && length < size) {
            buffer.resize(length);
            full = std::move(buffer);
        }
    }
    std::replace(full.begin(), full.end(), L'/', L'\\');
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    std::wstring ca = CanonicalPath(a), cb = CanonicalPath(b);
    return ::CompareStringOrdinal(ca.c_str(), static_cast<int>(ca.size()), cb.c_str(),
                                  static_cast<int>(cb.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> LinksOverSources(const TLinkList& list) {
    // Upper-cased canonical forms, so one sorted search per line stays fast for long lists.
    auto key = [](const std::wstring& path) {
        std::wstring c = CanonicalPath(path);
        if (!c.empty())
            ::CharUpperBuffW(c.data(), static_cast<DWORD>(c.size()));
        return c;
    };
    std::vector<std::wstring> sources;
    sources.reserve(list.size());
    for (const TLinkLine& line : list)
        sources.push_back(key(line.Source));
    std::sort(sources.begin(), sources.end());
    std::vector<std::wstring> result;
    for (const TLinkLine& line : list)
        if (std::binary_search(sources.begin(), sources.end(), key(line.Link)))
            result.push_back(line.Link);
    return result;
}

std::wstring OverwriteQuestion(const std::wstring& linkPath) {
    return FileNamePart(linkPath) + L" はすでに存在します。\n\r上書きしますか？";
}

void ConfirmOverwriteLines(TLinkList& list,
                           const std::function<TOverwriteAnswer(const std::wstring&, bool)>& ask) {
    bool several = list.size() >= 2;
    TOverwriteAnswer last = oaOther;
    for (size_t i = list.size(); i-- > 0;) {
        if (!ExistingFile(list[i].Link))
            continue;
        if (last == oaNoToAll) {
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (last == oaYesToAll)
            continue;
        last = ask(list[i].Link, several);
        if (last == oaNo || last == oaNoToAll) {
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        } else if (last == oaCancel) {
            list.clear();
            return;
        }
    }
}

namespace {

unsigned RandomWord() {
    unsigned value = 0;
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        value = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    return value;
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD MakeLink(TLinkKind kind, const std::wstring& link, const std::wstring& source) {
    return kind == lkShortcut ? MakeShortcut(link, source) : MakeSymbolicLink(link, source);
}

// Removes a link made under a temporary name; a directory link is removed as a folder.
void RemoveLink(const std::wstring& path) {
    if (!::DeleteFileW(path.c_str()))
        ::RemoveDirectoryW(path.c_str());
}

} // namespace

std::wstring TemporaryLinkName(TLinkKind kind, const std::wstring& linkPath) {
    std::wstring folder = LinkFolder(linkPath);
    for (;;) {
        std::wstring name = folder + Format(L"~vesmo%08x.tmp", RandomWord());
        if (kind == lkShortcut)
            name += L".lnk";
        if (!Exists(name))
            return name;
    }
}

DWORD CreateLink(TLinkKind kind, const TLinkLine& line) {
    if (!ExistingFile(line.Link))
        return MakeLink(kind, line.Link, line.Source);
    std::wstring temporary = TemporaryLinkName(kind, line.Link);
    DWORD result = MakeLink(kind, temporary, line.Source);
    if (result != 0) {
        if (Exists(temporary))
            RemoveLink(temporary);
        return result;
    }
    if (::MoveFileExW(temporary.c_str(), line.Link.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 0;
    DWORD error = ::GetLastError();
    RemoveLink(temporary);
    return error ? error : static_cast<DWORD>(ERROR_GEN_FAILURE);
}

std::wstring LinkErrorText(DWORD code) {
    std::wstring text = SysErrorMessage(code);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.' || text.back() == 0x7F ||
                             text.back() == 0x3000))
        text.pop_back();
    return text;
}

std::wstring NewHandOverToken() {
    unsigned char bytes[16];
    NTSTATUS status =
        ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status))
        throw EVesmoError(SysErrorMessage(ERROR_GEN_FAILURE));
    std::wstring token;
    for (unsigned char b : bytes)
        token += Format(L"%02x", b);
    ::SecureZeroMemory(bytes, sizeof bytes);
    return token;
}

bool TokensEqual(const std::wstring& a, const std::wstring& b) {
    // The length is no secret; the contents are compared in full whatever they hold.
    if (a.size() != b.size())
        return false;
    unsigned difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned>(a[i] ^ b[i]);
    return difference == 0;
}

namespace {

const wchar_t TokenPrefix[] = L"/linktoken:";
constexpr size_t TokenLength = 32;

bool IsToken(const std::wstring& text) {
    return text.size() == TokenLength && std::all_of(text.begin(), text.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
           });
}

bool IsFullPath(const std::wstring& path) {
    bool drive = path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
                 path[1] == L':' && path[2] == L'\\';
    bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
    return (drive || unc) && !HasInvalidPathChars(path);
}

} // namespace

std::wstring HandOverArgument(const std::wstring& token) {
    return TokenPrefix + token;
}

std::wstring TakeHandOverToken(std::vector<std::wstring>& params) {
    size_t prefix = std::size(TokenPrefix) - 1;
    if (params.size() != 1 || params[0].compare(0, prefix, TokenPrefix) != 0)
        return L"";
    std::wstring token = params[0].substr(prefix);
    if (!IsToken(token))
        return L"";
    params.clear();
    return token;
}

std::wstring HandOverText(const std::wstring& token, const TLinkList& list) {
    std::wstring text = token + L"\r\n";
    for (const TLinkLine& line : list)
        text += line.Source + L">" + line.Link + L"\r\n";
    return text;
}

bool ParseHandOver(ULONG_PTR op, const void* data, DWORD byteCount, THandOver& result) {
    if ((op != LinkOpShortcuts && op != LinkOpSymbolicLinks) || !data || byteCount < 2 ||
        byteCount % 2 != 0)
        return false;
    const wchar_t* chars = static_cast<const wchar_t*>(data);
    size_t count = byteCount / 2;
    std::wstring text(chars, std::find(chars, chars + count, L'\0'));

    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start =
            end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
    }
    if (lines.size() < 2)
        return false;

    THandOver parsed;
    parsed.Op = op;
    parsed.Token = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t separator = lines[i].find(L'>');
        if (separator == std::wstring::npos)
            return false;
        TLinkLine line{lines[i].substr(0, separator), lines[i].substr(separator + 1)};
        if (!IsFullPath(line.Source) || !IsFullPath(line.Link))
            return false;
        parsed.Lines.push_back(std::move(line));
    }
    result = std::move(parsed);
    return true;
}

ULONGLONG ProcessCreationTime(DWORD processId) {
    TUniqueHandleH process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !::GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        return 0;
    // A process that has ended no longer owns windows to trust.
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.Get(), &code) || code != STILL_ACTIVE)
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

TProcessStamp ParentProcess() {
    TFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return {};
    DWORD self = ::GetCurrentProcessId(), parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    if (parent == 0 || parent == self)
        return {};
    ULONGLONG parentCreated = ProcessCreationTime(parent);
    ULONGLONG selfCreated = ProcessCreationTime(self);
    // A process made after this one cannot have started it: its identifier was reused.
    if (parentCreated == 0 || selfCreated == 0 || parentCreated > selfCreated)
        return {};
    return {parent, parentCreated};
}

bool WindowOfProcess(HWND window, const TProcessStamp& process) {
    if (!process || !window || !::IsWindow(window))
        return false;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    return owner == process.Id && ProcessCreationTime(owner) == process.Created;
}

HWND WaitForElevatedWindow(HANDLE process, std::chrono::milliseconds limit) {
    DWORD id = ::GetProcessId(process);
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        HWND window = FindProcessWindow(id, L"TMainForm", L"Ferrant");
        if (window && ::IsWindowEnabled(window))
            return window;
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        if (::WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
            return nullptr;
    }
}

void AllowCopyData(HWND window) {
    using TFilterEx = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    auto filterEx = reinterpret_cast<TFilterEx>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    const DWORD allow = 1; // MSGFLT_ALLOW
    if (filterEx)
        filterEx(window, WM_COPYDATA, allow, nullptr);
    else
        ::ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
}
