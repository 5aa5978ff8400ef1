#include "CopyText.h"

#include "CodePage.h"
#include "Errors.h"
#include "Handles.h"
#include "StringList.h"
#include "resource.h"

std::wstring QuoteIfBlank(const std::wstring& text) {
    if (text.find(L' ') == std::wstring::npos)
        return text;
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        quoted += c;
        if (c == L'"')
            quoted += L'"';
    }
    return quoted + L"\"";
}

std::wstring ExtractName(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring RemoveExtension(const std::wstring& path) {
    size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return path;
    return path.substr(0, dot);
}

std::wstring ShortPathOf(const std::wstring& path) {
    DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (!length)
        return {};
    std::wstring shortPath(length, L'\0');
    length = ::GetShortPathNameW(path.c_str(), shortPath.data(), length);
    if (!length || length >= shortPath.size())
        return {};
    shortPath.resize(length);
    return shortPath;
}

std::wstring BuildNamesText(const std::vector<std::wstring>& sources, const TNameOptions& options) {
    std::wstring text;
    for (std::wstring name : sources) {
        if (options.ShortName)
            name = ShortPathOf(name);
        if (options.NameOnly)
            name = ExtractName(name);
        if (options.ExcludeExt)
            name = RemoveExtension(name);
        switch (options.Separator) {
        case spSemicolon:
            text += name + L";";
            break;
        case spLineBreak:
            text += name + L"\r\n";
            break;
        case spBlank:
            text += QuoteIfBlank(name) + L" ";
            break;
        }
    }
    if (options.Separator != spLineBreak && !text.empty())
        text.pop_back();
    return text;
}

std::vector<std::wstring> ReadFileLines(const std::wstring& path) {
    TFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        DWORD error = ::GetLastError();
        throw EVesmoError(Format(LoadStr(::GetModuleHandleW(nullptr), IDS_FILE_OPEN_ERROR).c_str(),
                                 path.c_str(), SysErrorMessage(error).c_str()));
    }
    auto encoding = EncodingForCodePage(DetectStreamCodePage(0, 0, file.Get()));
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read)
        bytes.append(buffer, read);
    return SplitLines(encoding->Decode(bytes));
}

std::wstring
BuildContentsText(const std::vector<std::wstring>& sources, TInsertName insert,
                  const std::function<std::vector<std::wstring>(const std::wstring&)>& readLines) {
    std::wstring text;
    auto add = [&text](const std::wstring& line) { text += line + L"\r\n"; };
    for (const auto& source : sources) {
        std::wstring name = ExtractName(source);
        if (insert == inHead || insert == inBoth)
            add(name);
        else if (insert == inYab)
            add(L"-^ " + QuoteIfBlank(name));
        for (const auto& line : readLines(source))
            add(line);
        if (insert == inTail || insert == inBoth)
            add(name);
        else if (insert == inYab)
            add(L"-$ " + QuoteIfBlank(name));
    }
    return text;
}
