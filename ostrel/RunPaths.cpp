/*
 * Reads the PATHEXT variable, splits it at semicolons and tests a path's extension against the
 * parts, ASCII letters matched without case. ReadPathExt feeds SplitPathExt, whose list
 * HasExecutableExtension takes together with a path. ShowCommandOf maps the window-state list's
 * index to a show command.
 */
#include "RunPaths.h"

#include <windows.h>

std::vector<std::wstring> SplitPathExt(const std::wstring& value) {
    std::vector<std::wstring> elements;
    if (value.empty())
        return elements;
    size_t start = 0;
    for (;;) {
        size_t end = value.find(L';', start);
        // At the last element end is npos, and substr clips the oversized count to the string's
        // end, so ".EXE;" gives ".EXE" and then an empty element.
        elements.push_back(value.substr(start, end - start));
        if (end == std::wstring::npos)
            return elements;
        start = end + 1;
    }
}

std::wstring ReadPathExt() {
    // Asked with no buffer, the call returns the size including the terminating null; the second
    // call returns the length without it, so the resize drops the null.
    DWORD size = ::GetEnvironmentVariableW(L"PATHEXT", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    size = ::GetEnvironmentVariableW(L"PATHEXT", value.data(), size);
    value.resize(size);
    return value;
}

std::wstring PathExtension(const std::wstring& path) {
    size_t component = path.find_last_of(L"\\/");
    component = component == std::wstring::npos ? 0 : component + 1;
    size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < component)
        return {};
    return path.substr(dot);
}

namespace {

bool SameAsciiIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

bool HasExecutableExtension(const std::wstring& path, const std::vector<std::wstring>& elements) {
    // A name with no dot has an empty extension, which matches an empty element.
    std::wstring extension = PathExtension(path);
    for (const auto& element : elements)
        if (SameAsciiIgnoringCase(extension, element))
            return true;
    return false;
}

int ShowCommandOf(int index) {
    switch (index) {
    case 1:
        return SW_MINIMIZE;
    case 2:
        return SW_SHOWMAXIMIZED;
    default:
        return SW_SHOWNORMAL;
    }
}
