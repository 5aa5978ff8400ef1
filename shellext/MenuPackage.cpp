/*
 * Decides whether the classic handler should add nothing because the package's command already
 * serves the menu. MenuLeftToPackage requires both the state the setup program records in the
 * registry and a check of the host process and the selection.
 */
#include "MenuPackage.h"

#include "CommandLine.h"

#include <windows.h>

#include <cwctype>

namespace {

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    // Sizes are compared first; CompareStringOrdinal with TRUE then compares the characters
    // ordinally, ignoring case.
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() && EqualNoCase(text.substr(text.size() - end.size()), end);
}

// "C:\": a drive, whose menu the package does not declare.
bool IsDriveRoot(std::wstring_view path) {
    // Only exactly "X:\" counts: "C:" and "C:\dir" are not roots.
    return path.size() == 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
}

} // namespace

bool MenuPackageRegistered() {
    wchar_t state[16] = L"";
    // The size is in bytes, as RegGetValueW takes it; a longer value does not fit the buffer, the
    // call fails and the package counts as not registered.
    DWORD size = sizeof(state);
    return ::RegGetValueW(HKEY_CURRENT_USER, UninstallKeyPath, MenuPackageValue, RRF_RT_REG_SZ,
                          nullptr, state, &size) == ERROR_SUCCESS &&
           std::wstring_view(state) == L"registered";
}

bool PackageCommandServes(std::wstring_view hostModule, std::wstring_view files) {
    const size_t slash = hostModule.find_last_of(L"\\/");
    const std::wstring_view host =
        slash == std::wstring_view::npos ? hostModule : hostModule.substr(slash + 1);
    // An empty selection never counts as served.
    if (!EqualNoCase(host, L"explorer.exe") || files.empty())
        return false;
    for (size_t start = 0; start < files.size();) {
        size_t end = files.find(L"\r\n", start);
        if (end == std::wstring_view::npos)
            end = files.size();
        const std::wstring_view path = files.substr(start, end - start);
        if (IsDriveRoot(path) || EndsWithNoCase(path, L".lnk"))
            return false;
        // Skips the CR LF; for "C:\a.txt\r\nD:\\r\n" the second path is a drive root, so the
        // result is false.
        start = end + 2;
    }
    return true;
}

bool MenuLeftToPackage(std::wstring_view files) {
    return MenuPackageRegistered() && PackageCommandServes(ModuleFileName(), files);
}
