#include "AppData.h"

#include "Errors.h"
#include "Handles.h"

#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string_view>

namespace {

// The most characters one read asks for: a damaged file cannot make a read take all memory.
constexpr size_t KMaxRead = 1u << 24;

// A buffer that takes anything one read can give from the file: it holds no more characters
// than bytes. Each call of a profile function costs about as much as reading the whole file,
// so one call of the right size beats growing by steps.
size_t WholeFileBuffer(const std::wstring& fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data))
        return 2048;
    const unsigned long long size =
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return static_cast<size_t>(std::clamp<unsigned long long>(size + 3, 2048, KMaxRead));
}

// A double-null-terminated list from a profile function, read with a growing buffer.
template <typename Reader>
std::vector<std::wstring> ReadNullList(const std::wstring& fileName, Reader read) {
    std::vector<wchar_t> buffer(WholeFileBuffer(fileName));
    for (;;) {
        DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size() - 2 || buffer.size() >= KMaxRead) {
            std::vector<std::wstring> items;
            for (const wchar_t* p = buffer.data(); *p && p < buffer.data() + length;
                 p += wcslen(p) + 1)
                items.emplace_back(p);
            return items;
        }
        buffer.resize(buffer.size() * 4);
    }
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ForceFolders(const std::wstring& path) {
    if (path.empty() || FolderExists(path))
        return;
    size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':')
        ForceFolders(path.substr(0, slash));
    ::CreateDirectoryW(path.c_str(), nullptr);
}

std::wstring_view TrimBlanks(std::wstring_view text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return std::wstring_view();
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A value between a pair of apostrophes or double quotes comes back without them, as the
// profile functions read it.
std::wstring_view Unquoted(std::wstring_view value) {
    if (value.size() >= 2 && (value.front() == L'\'' || value.front() == L'"') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool IsAbsolutePath(const std::wstring& path) {
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           path.starts_with(L"\\\\");
}

// Whether the ANSI code page holds the text exactly (a round trip gives it back).
bool FitsCodePage(const std::wstring& text) {
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; }))
        return true;
    const int length = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), bytes, nullptr, nullptr);
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, nullptr, 0);
    std::wstring back(static_cast<size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, back.data(), chars);
    return back == text;
}

enum class TFileKind { Missing, Empty, Ansi, Other };

// What a write finds: no file, an empty one, one without a byte-order mark (ANSI, as the
// profile functions read it), or anything else (UTF-16, or a file that cannot be read), which
// is left to the profile functions.
TFileKind FileKind(const std::wstring& name) {
    TFileHandle file(::CreateFileW(name.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? TFileKind::Missing : TFileKind::Other;
    }
    unsigned char head[3] = {};
    DWORD read = 0;
    if (!::ReadFile(file.Get(), head, sizeof(head), &read, nullptr))
        return TFileKind::Other;
    if (read == 0)
        return TFileKind::Empty;
    const bool utf16 =
        read >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    const bool utf8 = read == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    return utf16 || utf8 ? TFileKind::Other : TFileKind::Ansi;
}

constexpr wchar_t KByteOrderMark = 0xFEFF;

// Writes the text as UTF-16 LE; 'creation' CREATE_NEW never replaces a file.
bool WriteUtf16File(const std::wstring& name, const std::wstring& text, DWORD creation) {
    TFileHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, creation,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    const char* data = reinterpret_cast<const char*>(text.data());
    size_t left = text.size() * sizeof(wchar_t);
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 24));
        if (!::WriteFile(file.Get(), data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return ::FlushFileBuffers(file.Get()) != FALSE;
}

bool ReadWholeFile(const std::wstring& name, std::string& bytes) {
    TFileHandle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                        &read, nullptr) ||
            read == 0)
            return false;
        done += read;
    }
    return true;
}

std::wstring AnsiToWide(const std::string& bytes) {
    if (bytes.empty())
        return std::wstring();
    const int length = static_cast<int>(bytes.size());
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), chars);
    return text;
}

// Drops what the profile functions hold of a file, so the next call reads the file itself.
void FlushProfileCache(const std::wstring& name) {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, name.c_str());
}

std::vector<std::wstring> SectionLines(const std::wstring& fileName, const std::wstring& section) {
    return ReadNullList(fileName, [&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileSectionW(section.c_str(), buffer, size, fileName.c_str());
    });
}

// Whether two files give the same sections with the same lines through the profile functions.
bool SameValues(const TIniFile& a, const TIniFile& b) {
    const std::vector<std::wstring> sections = a.ReadSections();
    if (sections != b.ReadSections())
        return false;
    for (const std::wstring& section : sections)
        if (SectionLines(a.FileName(), section) != SectionLines(b.FileName(), section))
            return false;
    return true;
}

} // namespace

std::wstring SpecialFolderFileName(int csidl, const std::wstring& relativeName) {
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

std::wstring TIniFile::ReadString(const std::wstring& section, const std::wstring& ident,
                                  const std::wstring& defaultValue) const {
    // The function cuts a value at the buffer: one that fills it is asked for again, with room
    // for the whole file (or the default, when that is longer).
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        DWORD length = ::GetPrivateProfileStringW(
            section.c_str(), ident.c_str(), defaultValue.c_str(), buffer.data(),
            static_cast<DWORD>(buffer.size()), FFileName.c_str());
        if (length + 1 < buffer.size() || buffer.size() >= KMaxRead)
            return std::wstring(buffer.data(), length);
        buffer.resize(std::min(
            std::max({buffer.size() * 4, WholeFileBuffer(FFileName), defaultValue.size() + 2}),
            KMaxRead));
    }
}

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
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::CheckWrite(BOOL ok) const {
    if (!ok)
        throw EVesmoError(Format(L"%s に書き込めません", FFileName.c_str()));
}

void TIniFile::PrepareWrite(const std::wstring& text) const {
    // A name the profile functions resolve themselves (in the Windows folder) is theirs.
    if (!IsAbsolutePath(FFileName))
        return;
    switch (FileKind(FFileName)) {
    case TFileKind::Missing:
        // Fails when another writer made the file meanwhile, or the folder is missing, which
        // the write itself then reports.
        WriteUtf16File(FFileName, std::wstring(1, KByteOrderMark), CREATE_NEW);
        break;
    case TFileKind::Empty:
        ConvertToUnicode();
        break;
    case TFileKind::Ansi:
        if (!FitsCodePage(text))
            ConvertToUnicode();
        break;
    case TFileKind::Other:
        break;
    }
}

void TIniFile::ConvertToUnicode() const {
    FlushProfileCache(FFileName);
    std::string bytes;
    if (!ReadWholeFile(FFileName, bytes))
        CheckWrite(FALSE);
    const std::wstring temporary =
        FFileName + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    bool done = WriteUtf16File(temporary, KByteOrderMark + AnsiToWide(bytes), CREATE_ALWAYS) &&
                SameValues(*this, TIniFile(temporary));
    FlushProfileCache(temporary);
    if (done) {
        // Hidden or system, as the user made it.
        const DWORD attributes = ::GetFileAttributesW(FFileName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(temporary.c_str(),
                                 attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
        done = ::MoveFileExW(temporary.c_str(), FFileName.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    if (!done)
        ::DeleteFileW(temporary.c_str());
    FlushProfileCache(FFileName);
    CheckWrite(done);
}

void TIniFile::WriteString(const std::wstring& section, const std::wstring& ident,
                           const std::wstring& value) {
    PrepareWrite(section + ident + value);
    CheckWrite(::WritePrivateProfileStringW(section.c_str(), ident.c_str(), value.c_str(),
                                            FFileName.c_str()));
}

void TIniFile::WriteInteger(const std::wstring& section, const std::wstring& ident, int value) {
    WriteString(section, ident, std::to_wstring(value));
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& ident, bool value) {
    WriteString(section, ident, value ? L"1" : L"0");
}

std::vector<std::wstring> TIniFile::ReadSection(const std::wstring& section) const {
    return ReadNullList(FFileName, [&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, size,
                                          FFileName.c_str());
    });
}

std::vector<std::wstring> TIniFile::ReadSections() const {
    return ReadNullList(FFileName, [&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileSectionNamesW(buffer, size, FFileName.c_str());
    });
}

std::vector<std::wstring> TIniFile::ReadSectionValues(const std::wstring& section) const {
    std::vector<std::wstring> values;
    for (const std::wstring& line : SectionLines(FFileName, section)) {
        // A line without a value (a comment, a bare word) has no key either.
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos || line.front() == L';')
            continue;
        const std::wstring_view view = line;
        const std::wstring_view key = TrimBlanks(view.substr(0, equals));
        const std::wstring_view value = Unquoted(TrimBlanks(view.substr(equals + 1)));
        std::wstring& out = values.emplace_back();
        out.reserve(key.size() + 1 + value.size());
        out.append(key).append(1, L'=').append(value);
    }
    return values;
}

bool TIniFile::SectionExists(const std::wstring& section) const {
    return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::wstring& section, const std::wstring& ident) const {
    for (const std::wstring& key : ReadSection(section))
        if (::CompareStringOrdinal(key.c_str(), -1, ident.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

void TIniFile::EraseSection(const std::wstring& section) {
    CheckWrite(::WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, FFileName.c_str()));
}

void TIniFile::DeleteKey(const std::wstring& section, const std::wstring& ident) {
    ::WritePrivateProfileStringW(section.c_str(), ident.c_str(), nullptr, FFileName.c_str());
}

void TAppIniFile::WriteQuotedString(const std::wstring& section, const std::wstring& ident,
                                    const std::wstring& value) {
    WriteString(section, ident, L"'" + value + L"'");
}

void TAppIniFile::DeleteSection(const std::wstring& section) {
    if (SectionExists(section))
        EraseSection(section);
}

void TAppIniFile::Clear() {
    for (const std::wstring& section : ReadSections())
        EraseSection(section);
}
