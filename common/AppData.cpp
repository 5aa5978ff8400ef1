#include "AppData.h"

#include "Errors.h"

#include <shlobj.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace {

// A double-null-terminated list from a profile function, read with a growing buffer.
template <typename Reader> std::vector<std::wstring> ReadNullList(Reader read) {
    std::vector<wchar_t> buffer(2048);
    for (;;) {
        DWORD length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size() - 2 || buffer.size() >= (1u << 24)) {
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
    wchar_t buffer[2048];
    DWORD length =
        ::GetPrivateProfileStringW(section.c_str(), ident.c_str(), defaultValue.c_str(), buffer,
                                   static_cast<DWORD>(std::size(buffer)), FFileName.c_str());
    return std::wstring(buffer, length);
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

void TIniFile::WriteString(const std::wstring& section, const std::wstring& ident,
                           const std::wstring& value) {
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
    return ReadNullList([&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, size,
                                          FFileName.c_str());
    });
}

std::vector<std::wstring> TIniFile::ReadSections() const {
    return ReadNullList([&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileSectionNamesW(buffer, size, FFileName.c_str());
    });
}

std::vector<std::wstring> TIniFile::ReadSectionValues(const std::wstring& section) const {
    std::vector<std::wstring> lines;
    for (const std::wstring& key : ReadSection(section))
        lines.push_back(key + L"=" + ReadString(section, key, L""));
    return lines;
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
