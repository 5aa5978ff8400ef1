/*
 * Finds settings files under a shell special folder, creating the folders they need, and
 * implements an ini file held as decoded text. Reads decode the whole file and cache the text,
 * keyed by the file's identity, size and write time, so an unchanged file is not read twice. Each
 * change reloads the file, edits a copy of the text and saves it through a temporary file that
 * replaces the original only if nothing else changed it since the load. A TUpdate holds one loaded
 * text open, so many changes cost one load and one save.
 */
#include "AppData.h"

#include "Errors.h"
#include "Handles.h"
#include "Paths.h"

#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace {

// A settings file larger than this is damaged: it reads as empty and no write replaces it.
constexpr ULONGLONG KMaxFileSize = 64ull << 20;

bool FolderExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates parents first and stops at a drive root. For "C:\a\b" it recurses into "C:\a", then
// stops because ':' precedes the next slash; "C:\a" is made, then "C:\a\b". A failed
// CreateDirectoryW is ignored here.
void ForceFolders(const std::wstring& path) {
    if (path.empty() || FolderExists(path))
        return;
    size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':')
        ForceFolders(path.substr(0, slash));
    ::CreateDirectoryW(path.c_str(), nullptr);
}

// The whole file, at most 'limit' bytes; the error code, or 0.
DWORD ReadBytes(HANDLE file, ULONGLONG limit, std::string& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size))
        return ::GetLastError();
    // The size is checked before anything is allocated; with the 64 MiB limit the count passed to
    // ReadFile fits a DWORD.
    if (static_cast<ULONGLONG>(size.QuadPart) > limit)
        return ERROR_FILE_TOO_LARGE;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    for (size_t done = 0; done < bytes.size();) {
        DWORD read = 0;
        if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                        nullptr))
            return ::GetLastError();
        if (read == 0) // shorter than it was a moment ago: another writer is at work
            return ERROR_HANDLE_EOF;
        done += read;
    }
    return 0;
}

// A new file holding exactly 'bytes', on the disk when this returns 0 (else the error code).
DWORD WriteNewFile(const std::wstring& name, const std::string& bytes) {
    TFileHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return ::GetLastError();
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        // Writes at most 16 MiB per call, keeping each count well inside a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr))
            return ::GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        done += written;
    }
    // Flushed, so the data is on the disk before the temporary file replaces the target.
    return ::FlushFileBuffers(file.Get()) ? 0 : ::GetLastError();
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    // Volume and file index name the file; size and write time catch a rewrite in place.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow &&
           a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           ::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

} // namespace

std::wstring SpecialFolderFileName(int csidl, const std::wstring& relativeName) {
    // Splits at the last '\' or ':', e.g. "App\set.ini" into folder "App" and file "set.ini";
    // without a separator the whole name is the file.
    size_t slash = relativeName.find_last_of(L"\\:");
    std::wstring folderPart = slash == std::wstring::npos ? L"" : relativeName.substr(0, slash);
    std::wstring filePart =
        slash == std::wstring::npos ? relativeName : relativeName.substr(slash + 1);

    wchar_t special[MAX_PATH + 1] = L"";
    // Without the special folder no folders are made anywhere else: the relative name comes
    // back as it is, the profile functions look for it in the Windows folder, reads give
    // their defaults and a write fails with the ini class's message.
    if (!::SHGetSpecialFolderPathW(nullptr, special, csidl, FALSE))
        return relativeName;

    std::wstring folder = std::wstring(special) + L"\\" + folderPart;
    ForceFolders(folder);
    return folder + L"\\" + filePart;
}

std::wstring AppDataFileName(const std::wstring& relativeName) {
    return SpecialFolderFileName(CSIDL_APPDATA, relativeName);
}

// What one read found.
struct TIniFile::TContent {
    bool Exists = false;
    bool Known = false; // the file an earlier read found, not read again
    DWORD Error = 0;    // the file is there but could not be read: it is no write's to replace
    TIniDecoded Decoded;
    BY_HANDLE_FILE_INFORMATION Info{}; // which file, its size, time and attributes
};

struct TIniFile::TOpenUpdate {
    TContent Before;
    TIniText Text;
};

struct TIniFile::TReadCache {
    BY_HANDLE_FILE_INFORMATION Info;
    TIniText Text;
};

TIniFile::TIniFile(std::wstring fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

TIniFile::TContent TIniFile::Load(const BY_HANDLE_FILE_INFORMATION* known) const {
    TContent content;
    // A name that is no full path (no settings folder) names no file here.
    if (!IsFullPath(FFileName))
        return content;
    // Opened with every share flag, so other programs may keep writing, renaming or deleting the
    // file while it is read.
    TFileHandle file(::CreateFileW(FileCallPath(FFileName).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        // A missing file or folder reads as absent, not as an error; any other failure blocks
        // later saves.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            content.Error = error;
        return content;
    }
    content.Exists = true;
    std::string bytes;
    if (!::GetFileInformationByHandle(file.Get(), &content.Info))
        content.Error = ::GetLastError();
    else if (known && SameFile(content.Info, *known))
        content.Known = true;
    else
        content.Error = ReadBytes(file.Get(), KMaxFileSize, bytes);
    if (!content.Error)
        content.Decoded = DecodeIniBytes(bytes);
    return content;
}

void TIniFile::Read(const std::function<void(const TIniText&)>& read) const {
    // During an open TUpdate, reads see the pending text, not the file.
    if (FUpdate) {
        read(FUpdate->Text);
        return;
    }
    TContent content = Load(FReadCache ? &FReadCache->Info : nullptr);
    if (!content.Known) {
        FReadCache.reset();
        // A missing or unreadable file reads as empty, and the cache is dropped so a stale copy is
        // never served.
        if (!content.Exists || content.Error)
            return read(TIniText());
        FReadCache.reset(
            new TReadCache{content.Info, TIniText(std::move(content.Decoded.Text))});
    }
    read(FReadCache->Text);
}

void TIniFile::Change(const std::function<void(TIniText&)>& change) {
    if (FUpdate) {
        change(FUpdate->Text);
        return;
    }
    // Loaded without the cache's identity, since Save needs the decoded text and the file
    // information of this very load.
    const TContent before = Load();
    TIniText text(before.Decoded.Text);
    change(text);
    Save(before, text);
}

void TIniFile::WriteFailed(const std::wstring& reason) const {
    throw EVesmoError(Format(L"%s に書き込めません", FFileName.c_str()) + L"\r\n" + reason +
                      L"\r\nファイルは変更していません。");
}

// The checks come in this order: an unreadable file refuses even a change that alters nothing,
// then an unchanged text returns without touching the disk, then no full path, inexact decoding
// and a read-only file each refuse.
void TIniFile::Save(const TContent& before, const TIniText& after) const {
    if (before.Error)
        WriteFailed(SysErrorMessage(before.Error));
    if (after.Text() == before.Decoded.Text)
        return;
    if (!IsFullPath(FFileName))
        WriteFailed(SysErrorMessage(ERROR_PATH_NOT_FOUND));
    if (!before.Decoded.Exact)
        WriteFailed(L"UTF-8 としてもシステムのコード ページとしても読めない文字があり、書き直すと"
                    L"失われます。");
    if (before.Exists && (before.Info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        WriteFailed(L"読み取り専用のファイルです。");

    // An earlier version's ANSI file stays readable by it as long as its code page holds the
    // text; any other file becomes UTF-16, which holds every character.
    const bool ansi = before.Decoded.Encoding == TIniEncoding::Ansi &&
                      !before.Decoded.Text.empty() && FitsCodePage(after.Text());
    const std::string bytes =
        EncodeIniText(after.Text(), ansi ? TIniEncoding::Ansi : TIniEncoding::Utf16);
    const std::wstring target = FileCallPath(FFileName);
    // The process id keeps two processes from writing the same temporary file.
    const std::wstring temporary =
        FileCallPath(FFileName + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp");

    DWORD error = WriteNewFile(temporary, bytes);
    bool changed = false;
    // Only an existing file can have been changed by someone else; a missing one is handled by the
    // move below.
    if (!error && before.Exists) {
        // Hidden or system, as the user made it.
        ::SetFileAttributesW(temporary.c_str(),
                             before.Info.dwFileAttributes &
                                 (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE));
        // Whatever another program did since the read is not overwritten.
        TFileHandle now(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!now || !::GetFileInformationByHandle(now.Get(), &info))
            error = ::GetLastError();
        else
            changed = !SameFile(info, before.Info);
    }
    if (!error && !changed) {
        // A new file never takes the place of one another program made meanwhile.
        const BOOL done =
            before.Exists
                ? ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                 nullptr, nullptr)
                : ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!done)
            error = ::GetLastError();
    }
    if (error || changed) {
        ::DeleteFileW(temporary.c_str());
        WriteFailed(changed ? L"読み込んだ後にほかのプログラムがファイルを変更しました。"
                            : SysErrorMessage(error));
    }
    // The file now differs from anything cached, so the next read loads it again.
    FReadCache.reset();
    // No call's silence counts: the file holds what was written.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The size on disk must equal the bytes written, or the save counts as failed.
    if (!::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data) ||
        ((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) != bytes.size())
        throw EVesmoError(Format(L"%s に書き込めません", FFileName.c_str()) + L"\r\n" +
                          SysErrorMessage(ERROR_WRITE_FAULT));
}

std::wstring TIniFile::ReadString(const std::wstring& section, const std::wstring& ident,
                                  const std::wstring& defaultValue) const {
    std::optional<std::wstring> value;
    Read([&](const TIniText& text) { value = text.Value(section, ident); });
    return value ? std::move(*value) : defaultValue;
}

// Takes an optional sign, then decimal, "0x" or "$" hex, and the rest must parse to the end;
// anything else gives defaultValue. Values up to 0xFFFFFFFF wrap into int: "0xFFFFFFFF" and
// "4294967295" both give -1, and "-0x10" gives -16.
int TIniFile::ReadInteger(const std::wstring& section, const std::wstring& ident,
                          int defaultValue) const {
    std::wstring text = ReadString(section, ident, L"");
    if (text.empty())
        return defaultValue;
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    int base = 10;
    bool negative = false;
    if (*start == L'-' || *start == L'+') {
        negative = *start == L'-';
        ++start;
    }
    if (start[0] == L'0' && (start[1] == L'x' || start[1] == L'X')) {
        base = 16;
        start += 2;
    } else if (start[0] == L'$') {
        base = 16;
        start += 1;
    }
    // wcstoull would skip spaces and accept a second sign; requiring a digit first rules both out.
    if (!iswxdigit(*start))
        return defaultValue;
    errno = 0;
    unsigned long long value = wcstoull(start, &end, base);
    if (*end != L'\0' || errno == ERANGE || value > 0xFFFFFFFFull)
        return defaultValue;
    // Negated as unsigned: "-2147483648" is the lowest int, not an overflow.
    const auto bits = static_cast<unsigned>(value);
    return static_cast<int>(negative ? 0u - bits : bits);
}

bool TIniFile::ReadBool(const std::wstring& section, const std::wstring& ident,
                        bool defaultValue) const {
    // Any non-zero integer is true; text that is no integer gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::wstring& section, const std::wstring& ident,
                           const std::wstring& value) {
    Change([&](TIniText& text) { text.Write(section, ident, value); });
}

void TIniFile::WriteInteger(const std::wstring& section, const std::wstring& ident, int value) {
    WriteString(section, ident, std::to_wstring(value));
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& ident, bool value) {
    WriteString(section, ident, value ? L"1" : L"0");
}

std::vector<std::wstring> TIniFile::ReadSection(const std::wstring& section) const {
    std::vector<std::wstring> keys;
    Read([&](const TIniText& text) { keys = text.Keys(section); });
    return keys;
}

std::vector<std::wstring> TIniFile::ReadSections() const {
    std::vector<std::wstring> sections;
    Read([&](const TIniText& text) { sections = text.Sections(); });
    return sections;
}

std::vector<std::wstring> TIniFile::ReadSectionValues(const std::wstring& section) const {
    std::vector<std::wstring> lines;
    Read([&](const TIniText& text) { lines = text.Lines(section); });
    return lines;
}

bool TIniFile::SectionExists(const std::wstring& section) const {
    return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::wstring& section, const std::wstring& ident) const {
    bool exists = false;
    Read([&](const TIniText& text) { exists = text.Value(section, ident).has_value(); });
    return exists;
}

void TIniFile::EraseSection(const std::wstring& section) {
    Change([&](TIniText& text) { text.EraseSection(section); });
}

void TIniFile::DeleteKey(const std::wstring& section, const std::wstring& ident) {
    Change([&](TIniText& text) { text.DeleteKey(section, ident); });
}

// Only the outermost TUpdate loads and owns the open text; nested ones share it and do nothing of
// their own.
TIniFile::TUpdate::TUpdate(TIniFile& ini) : FIni(ini), FOwn(!ini.FUpdate) {
    if (FOwn) {
        TContent before = ini.Load();
        TIniText text(before.Decoded.Text);
        ini.FUpdate.reset(new TOpenUpdate{std::move(before), std::move(text)});
    }
}

// Destroyed without Commit, the owner discards every pending change.
TIniFile::TUpdate::~TUpdate() {
    if (FOwn)
        FIni.FUpdate.reset();
}

// A nested TUpdate or a second Commit does nothing. Save still returns without writing when the
// text did not change.
void TIniFile::TUpdate::Commit() {
    if (!FOwn || !FIni.FUpdate)
        return;
    // Closed first: a write that fails leaves no update open.
    const std::unique_ptr<TOpenUpdate> update = std::move(FIni.FUpdate);
    FIni.Save(update->Before, update->Text);
}

void TAppIniFile::WriteQuotedString(const std::wstring& section, const std::wstring& ident,
                                    const std::wstring& value) {
    // Wrapped in single quotes.
    WriteString(section, ident, L"'" + value + L"'");
}

void TAppIniFile::DeleteSection(const std::wstring& section) {
    // SectionExists counts keys, so a section with none is left as it is.
    if (SectionExists(section))
        EraseSection(section);
}

void TAppIniFile::Clear() {
    // One load and one save for all sections; ReadSections inside the update lists the pending
    // text.
    TUpdate update(*this);
    for (const std::wstring& section : ReadSections())
        EraseSection(section);
    update.Commit();
}
