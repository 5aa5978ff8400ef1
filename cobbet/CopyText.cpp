/*
 * Builds the clipboard texts from a list of paths. The names text joins the paths with a chosen
 * separator, each one optionally shortened, cut to its name or stripped of its extension. The
 * contents text frames each file's text with name lines. WriteContentsText lays out that framing
 * and hands each file's body to a callback, so the whole-lines builder here and the streaming
 * block builder share one layout. Files are opened without sharing; ReadFileLines detects the open
 * file's encoding, streams its text into a string and splits it.
 */
#include "CopyText.h"

#include "CodePage.h"
#include "ContentsCopy.h"
#include "Errors.h"
#include "Handles.h"
#include "StringList.h"
#include "resource.h"

std::wstring QuoteIfBlank(const std::wstring& text) {
    // Example: `a "b` becomes `"a ""b"`; a text with a quote but no blank is returned unchanged.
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
    // "C:\dir\a.txt" and "C:a.txt" both give "a.txt".
    size_t cut = path.find_last_of(L"\\:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring RemoveExtension(const std::wstring& path) {
    // A dot counts only when it comes after the last separator: "a.tar.gz" gives "a.tar", while
    // "dir.v2\file" stays whole.
    size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return path;
    return path.substr(0, dot);
}

std::wstring ShortPathOf(const std::wstring& path) {
    // The first call gives the size including the NUL and the second the length without it; a
    // result that is not smaller means the needed size changed between the calls, and the path is
    // given up.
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
        // An empty short form leaves an empty entry, which still gets its separator.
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
    // Drops the one trailing semicolon or blank; the last line break stays.
    if (options.Separator != spLineBreak && !text.empty())
        text.pop_back();
    return text;
}

TFileHandle TryOpenSourceFile(const std::wstring& path) {
    // Share mode 0: the open fails while any other handle to the file exists.
    return TFileHandle(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFileHandle OpenSourceFile(const std::wstring& path) {
    TFileHandle file = TryOpenSourceFile(path);
    if (!file)
        ThrowOpenError(path, ::GetLastError());
    return file;
}

void ThrowOpenError(const std::wstring& path, DWORD error) {
    throw EVesmoError(Format(LoadStr(::GetModuleHandleW(nullptr), IDS_FILE_OPEN_ERROR).c_str(),
                             path.c_str(), SysErrorMessage(error).c_str()));
}

namespace {

struct TStringSink : TTextSink {
    std::wstring Text;
    void Append(std::wstring_view text) override { Text += text; }
};

} // namespace

std::vector<std::wstring> ReadFileLines(const std::wstring& path) {
    TFileHandle file = OpenSourceFile(path);
    auto encoding = EncodingForCodePage(DetectStreamCodePage(0, 0, file.Get()));
    TStringSink text;
    StreamFileText(file.Get(), *encoding, text);
    return SplitLines(text.Text);
}

bool WriteContentsText(const std::vector<std::wstring>& sources, TInsertName insert,
                       TTextSink& sink, const std::function<bool(size_t index)>& writeFile) {
    auto line = [&sink](std::wstring_view prefix, const std::wstring& text) {
        sink.Append(prefix);
        sink.Append(text);
        sink.Append(L"\r\n");
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        std::wstring name = ExtractName(sources[i]);
        // inYab frames the name with "-^ " before the text and "-$ " after it, quoting names that
        // hold a blank.
        if (insert == inHead || insert == inBoth)
            line({}, name);
        else if (insert == inYab)
            line(L"-^ ", QuoteIfBlank(name));
        // When stopped, this file's closing name line is not written.
        if (!writeFile(i))
            return false;
        if (insert == inTail || insert == inBoth)
            line({}, name);
        else if (insert == inYab)
            line(L"-$ ", QuoteIfBlank(name));
    }
    return true;
}

std::wstring
BuildContentsText(const std::vector<std::wstring>& sources, TInsertName insert,
                  const std::function<std::vector<std::wstring>(const std::wstring&)>& readLines) {
    TStringSink text;
    // The callback always returns true, so the pass runs over every source.
    WriteContentsText(sources, insert, text, [&](size_t index) {
        for (const auto& line : readLines(sources[index])) {
            text.Append(line);
            text.Append(L"\r\n");
        }
        return true;
    });
    return text.Text;
}
