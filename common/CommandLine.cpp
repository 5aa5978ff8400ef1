#include "CommandLine.h"

#include <windows.h>

#include <vector>

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

std::vector<std::wstring> CommandLineParams(std::wstring_view line) {
    size_t at = 0;
    const size_t end = line.size();
    // The program name follows its own rules: no escapes, a quote runs to the next quote.
    if (at < end && line[at] == L'"') {
        ++at;
        while (at < end && line[at++] != L'"') {
        }
    } else {
        while (at < end && !IsBlank(line[at]))
            ++at;
    }
    while (at < end && IsBlank(line[at]))
        ++at;

    std::vector<std::wstring> params;
    if (at >= end)
        return params;
    std::wstring current;
    // `quotes` counts the quotes of a run: odd means inside a quoted part; three in a row give
    // a literal quote, as the system counts them.
    int quotes = 0;
    size_t backslashes = 0;
    while (at < end) {
        wchar_t c = line[at];
        if (IsBlank(c) && quotes == 0) {
            params.push_back(std::move(current));
            current.clear();
            backslashes = 0;
            while (at < end && IsBlank(line[at]))
                ++at;
            if (at >= end)
                return params;
        } else if (c == L'\\') {
            current.push_back(c);
            ++backslashes;
            ++at;
        } else if (c == L'"') {
            // Backslashes before a quote: each pair is one backslash; an odd one escapes it.
            current.resize(current.size() - (backslashes + 1) / 2);
            if (backslashes % 2 == 0)
                ++quotes;
            else
                current.push_back(L'"');
            backslashes = 0;
            ++at;
            while (at < end && line[at] == L'"') {
                if (++quotes == 3) {
                    current.push_back(L'"');
                    quotes = 0;
                }
                ++at;
            }
            if (quotes == 2)
                quotes = 0;
        } else {
            current.push_back(c);
            backslashes = 0;
            ++at;
        }
    }
    params.push_back(std::move(current));
    return params;
}

std::vector<std::wstring> CommandLineParams() {
    return CommandLineParams(::GetCommandLineW());
}

std::wstring QuoteArgument(const std::wstring& argument) {
    // Backslashes are literal except before a quote: double those, and escape inner quotes.
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring ModuleFileName() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring FullPathOf(const std::wstring& path) {
    bool full = (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                path.starts_with(L"\\\\");
    if (full || path.empty())
        return path;
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring result(size, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), size, result.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    result.resize(length);
    return result;
}
